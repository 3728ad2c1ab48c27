// Serial ports served over TCP: raw bytes, or Telnet with RFC 2217's COM
// port control (38400 8N1, no flow control, until FT_SetBaudRate and
// FT_SetDataCharacteristics say otherwise; FT_Purge purges the server's
// buffers too).
#ifndef D2XX_NETWORK_PORT_H
#define D2XX_NETWORK_PORT_H

#include <cstdint>
#include <string>

#include "network_address.h"
#include "port.h"

namespace d2xx {

// The longest an open waits for the connection and, with RFC 2217, for the
// server's consent: the bound of any one call.
constexpr uint32_t kNetworkOpenMs = 1000;

// Connects to `address` and, with RFC 2217, negotiates COM port control;
// or says why not ("connection refused", "the server did not answer").
OpenedPort OpenNetworkPort(const NetworkAddress &address);

// The same for a name that IsNetworkName takes, which may still be no
// well-formed address.
OpenedPort OpenNetworkPortNamed(const std::string &name);

} // namespace d2xx

#endif
