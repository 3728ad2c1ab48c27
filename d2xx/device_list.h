// The devices D2XX indices count: the USB converters first, then the
// serial ports named in D2XX_PORTS, in the order written there.
// D2XX_USB=off leaves the USB converters out; D2XX_USB=SERIAL[,SERIAL...]
// keeps only the converters with those serial numbers.
#ifndef D2XX_DEVICE_LIST_H
#define D2XX_DEVICE_LIST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port.h"

namespace d2xx {

// The paths of a colon-separated list, empty entries left out.
std::vector<std::string> splitPortList(const std::string &list);

// The entries of a comma-separated list, empty entries left out.
std::vector<std::string> splitSerialList(const std::string &list);

// The serial ports that D2XX_PORTS names.
std::vector<std::string> serialPortsFromEnvironment();

uint32_t countDevices();

// Lists the devices afresh and opens the one at `index`:
// FT_DEVICE_NOT_FOUND when there is none, FT_DEVICE_NOT_OPENED when it
// cannot be opened.
FT_STATUS openListedDevice(uint32_t index, std::unique_ptr<Port> &port);

} // namespace d2xx

#endif
