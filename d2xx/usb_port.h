// FTDI converters on the USB bus, driven through libftdi1.
#ifndef D2XX_USB_PORT_H
#define D2XX_USB_PORT_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "port.h"

namespace d2xx {

// The converters with FTDI's own vendor and product ids that are attached
// now; 0 where the USB bus cannot be reached at all.
size_t CountUsbConverters();

struct UsbConverterStrings {
    std::string serial;
    std::string description;
};

// The serial number and product string of each converter, in the order the
// count sees them, read from their USB descriptors without taking them from
// their driver; empty where a converter has none or they cannot be read.
std::vector<UsbConverterStrings> ReadUsbConverterStrings();

// Opens the converter at `index` (in the order the count sees them),
// taking it from the kernel's ftdi_sio driver until it is closed; null
// when it is gone or held by someone else.
std::unique_ptr<Port> OpenUsbConverter(size_t index);

} // namespace d2xx

#endif
