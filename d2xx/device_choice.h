// Which devices discovery tries, as two settings choose them, read with
// secure_getenv so that a program running with raised privileges does not
// let its caller pick the files it opens:
//   D2XX_USB    unset: every USB converter; "off": none; SERIAL[,SERIAL...]:
//               only the converters with these serial numbers.
//   D2XX_PORTS  PORT[:PORT...]: serial port paths and network ports
//               (rfc2217://HOST:PORT, tcp://HOST:PORT), tried after the USB
//               converters in the order written.
// A program may choose in their place for itself; its choice holds until it
// goes back to the settings, and the environment stays as it was.
#ifndef D2XX_DEVICE_CHOICE_H
#define D2XX_DEVICE_CHOICE_H

#include <optional>
#include <string>
#include <vector>

namespace d2xx {

// The ports of a D2XX_PORTS list, empty entries left out. The colons
// inside a network port's address do not separate.
std::vector<std::string> SplitPortList(const std::string &list);

// The entries of a comma-separated list, empty entries left out.
std::vector<std::string> SplitSerialList(const std::string &list);

// The ports D2XX_PORTS names, in order.
std::vector<std::string> NamedPorts();

// Whether D2XX_USB lets discovery try USB converters at all.
bool UsbTried();
// The serial numbers of the converters D2XX_USB keeps; empty for all.
std::vector<std::string> ChosenUsbSerials();

// The D2XX_PORTS list of `ports`; nullopt when one of them is empty or
// would not read back as itself (a path with a colon in it).
std::optional<std::string> JoinPortList(const std::vector<std::string> &ports);

// From now on these ports alone, and no USB converter; false, changing
// nothing, when they cannot be written as a list.
bool ChoosePortsOnly(const std::vector<std::string> &ports);
// From now on the USB converter with this serial number alone.
void ChooseUsbConverterOnly(const std::string &serial);
// From now on what D2XX_USB and D2XX_PORTS say again.
void ChooseFromSettings();

} // namespace d2xx

#endif
