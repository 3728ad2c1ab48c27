// The devices D2XX indices count on Windows: the COM ports and network
// ports (rfc2217://HOST:PORT, tcp://HOST:PORT) that D2XX_PORTS names,
// separated by ';' as Windows' own lists are (D2XX_PORTS=COM3;tcp://lab:2000),
// in the order written, or the ports a program chose in their place. USB
// converters are their vendor's driver's business there; this library has
// no USB part on Windows and ignores D2XX_USB.
#ifndef D2XX_COM_DEVICE_LIST_WIN32_H
#define D2XX_COM_DEVICE_LIST_WIN32_H

#include <string>
#include <vector>

namespace d2xx {

// The port names of a ';'-separated list, blanks around them and empty
// entries left out.
std::vector<std::string> SplitComPortList(const std::string &list);

} // namespace d2xx

#endif
