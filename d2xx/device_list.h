// The devices D2XX indices count: the USB converters first, then the
// ports named in D2XX_PORTS, in the order written there (see
// device_choice.h for the settings).
#ifndef D2XX_DEVICE_LIST_H
#define D2XX_DEVICE_LIST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port.h"
#include "usb_port.h"

namespace d2xx {

uint32_t CountDevices();

// The USB converters discovery tries, in the order of their indices.
std::vector<UsbConverterStrings> ListUsbConverters();

// Opens the device at `index`: the USB converters as CountDevices listed
// them a moment ago (afresh when it has not), the named ports as they are
// named now. FT_DEVICE_NOT_FOUND when there is none, FT_DEVICE_NOT_OPENED
// when it cannot be opened.
FT_STATUS OpenListedDevice(uint32_t index, std::unique_ptr<Port> &port);

// Opens a port as D2XX_PORTS names it: a serial tty or a network port. The
// outcome is kept for KeptOpenProblem.
OpenedPort OpenNamedPort(const std::string &name);

} // namespace d2xx

#endif
