// A serial port served over the network, as D2XX_PORTS names it:
// rfc2217://HOST:PORT (Telnet with COM port control) or tcp://HOST:PORT
// (raw bytes), HOST a name, an IPv4 address or an IPv6 address in brackets.
#ifndef D2XX_NETWORK_ADDRESS_H
#define D2XX_NETWORK_ADDRESS_H

#include <optional>
#include <string>

namespace d2xx {

enum class NetworkProtocol { kRfc2217, kRawTcp };

struct NetworkAddress {
    NetworkProtocol protocol;
    std::string host; // without the brackets of an IPv6 address
    std::string port; // decimal, 1 to 65535
};

// Whether `name` starts with one of the network schemes, well formed or not.
bool IsNetworkName(const std::string &name);

// Where in `list`, from `start` on, the network name there ends: past its
// HOST and the colon before PORT, so that the colons of the address are not
// taken for separators. `start` itself when no network name starts there.
size_t NetworkNameEnd(const std::string &list, size_t start);

// The address `name` gives; nullopt when it is no well-formed network name.
std::optional<NetworkAddress> ParseNetworkAddress(const std::string &name);

} // namespace d2xx

#endif
