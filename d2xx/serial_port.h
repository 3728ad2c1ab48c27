// Serial ttys (converters under the kernel's driver, pseudo-terminals)
// through termios.
#ifndef D2XX_SERIAL_PORT_H
#define D2XX_SERIAL_PORT_H

#include <memory>
#include <optional>
#include <string>
#include <termios.h>

#include "port.h"

namespace d2xx {

// Opens the tty at `path` for this process alone, raw, without flow
// control; or says why not: "does not exist", "not a terminal",
// "permission denied", "busy (held by another process)", or the system's
// text for another failure.
OpenedPort OpenSerialPort(const std::string &path);

// The termios speed for `baud`; nullopt where termios has none.
std::optional<speed_t> TermiosSpeed(uint32_t baud);

// Sets word length, stop bits and parity in `attributes`, leaving the rest.
void ApplyLineFormat(termios &attributes, const LineFormat &format);

// The sysfs attribute holding the latency timer of the tty at the
// canonical `devicePath`; only /dev/ttyUSB<n> has one.
std::optional<std::string> LatencyTimerPath(const std::string &device_path);

// Writes `ms` to the latency timer `attribute`, best effort: a missing
// attribute and one this user may not write leave the timer as it is and
// give FT_OK; a value the device refuses gives FT_IO_ERROR.
FT_STATUS SetLatencyTimerAt(const std::string &attribute, uint8_t ms);

} // namespace d2xx

#endif
