// Which devices discovery tries and why a port gave no board, as libftd2xx
// itself reads its settings D2XX_USB and D2XX_PORTS and opens the ports.
#ifndef TQ735_BOARD_PORT_CHOICE_H
#define TQ735_BOARD_PORT_CHOICE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tq735 {

// How D2XX_PORTS names several ports on this system, for help texts:
// Windows' own lists take ';'.
#ifdef _WIN32
constexpr const char *kPortsSettingForm = "D2XX_PORTS=PORT[;PORT...]";
#else
constexpr const char *kPortsSettingForm = "D2XX_PORTS=PATH[:PATH...]";
#endif

struct UsbConverter {
    std::string serial;
    std::string description;
    // The converter's place in the driver's own list, where the driver
    // lists its converters itself (FTDI's on Windows).
    std::optional<uint32_t> index{};
};

// Whether the driver in use is the converter vendor's own (FTDI's
// FTD2XX.DLL on Windows), which finds its converters on USB alone: it
// reads no D2XX_PORTS and has no ports to choose.
bool VendorDriver();

// The USB converters on the bus that discovery tries, read without opening
// them.
std::vector<UsbConverter> UsbConverters();

// The ports D2XX_PORTS names, in order.
std::vector<std::string> NamedPorts();
// Whether D2XX_USB lets discovery try USB converters at all.
bool UsbTried();

// From now on only these ports, and no USB converter; false, changing
// nothing, when one of them cannot be named in D2XX_PORTS.
bool ChoosePortsOnly(const std::vector<std::string> &ports);
// From now on only the USB converter with this serial number; under the
// vendor's driver by holding every other converter open meanwhile.
void ChooseUsbOnly(const std::string &serial);
// From now on the devices that D2XX_PORTS and D2XX_USB name again, and
// every converter held open for a choice let go.
void ChooseFromSettings();

// Why a port gave no board: "does not exist", "not a terminal", "permission
// denied", "busy (held by another process)", "connection refused" and the
// like, or "opened, but no TQ-735 answered": from the port's latest open,
// so call it after the failed discovery.
std::string PortProblem(const std::string &port);

} // namespace tq735

#endif
