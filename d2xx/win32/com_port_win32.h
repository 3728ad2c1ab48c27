// COM ports on Windows: a converter under its vendor's virtual COM port
// driver, a virtual COM port pair, or under wine a link to a Linux tty.
#ifndef D2XX_COM_PORT_WIN32_H
#define D2XX_COM_PORT_WIN32_H

#include <memory>
#include <optional>
#include <string>

#include "port.h"

namespace d2xx {

// The device path of a port named COM1 to COM255 (in any case):
// \\.\COMn, the form that also reaches COM10 and above; nullopt for
// anything else.
std::optional<std::wstring> ComDevicePath(const std::string &name);

// Opens the port `name` (COMn) for this process alone at 38400 baud, 8N1,
// without flow control; or why it did not open ("does not exist", "busy
// (held by another process)" and the like).
OpenedPort OpenComPort(const std::string &name);

} // namespace d2xx

#endif
