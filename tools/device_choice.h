// Which devices libftd2xx tries, through its settings D2XX_USB (off, or a
// list of serial numbers) and D2XX_PORTS (a list of serial port paths).
#ifndef TQ735_TOOLS_DEVICE_CHOICE_H
#define TQ735_TOOLS_DEVICE_CHOICE_H

#include <string>
#include <vector>

namespace tq735 {

struct UsbConverter {
    std::string serial;
    std::string description;
};

// The FTDI converters on the USB bus, read without opening them.
std::vector<UsbConverter> UsbConverters();

// The serial ports D2XX_PORTS names, in order.
std::vector<std::string> NamedPorts();
// Whether D2XX_USB lets discovery try USB converters at all, and this one.
bool UsbTried();
bool UsbConverterTried(const std::string &serial);

// From now on only these ports, and no USB converter.
void ChoosePortsOnly(const std::vector<std::string> &paths);
// From now on only the USB converter with this serial number.
void ChooseUsbOnly(const std::string &serial);

} // namespace tq735

#endif
