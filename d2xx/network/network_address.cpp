#include "network_address.h"

#include <algorithm>

namespace d2xx {

namespace {

constexpr const char kRfc2217Scheme[] = "rfc2217://";
constexpr const char kRawTcpScheme[] = "tcp://";

// The length of the scheme `text` starts with at `start`, 0 for none.
size_t SchemeLength(const std::string &text, size_t start)
{
    // A text shorter than the scheme from `start` compares unequal instead of matching a prefix of
    // it.
    for (const std::string scheme : {kRfc2217Scheme, kRawTcpScheme}) {
        if (text.compare(start, scheme.size(), scheme) == 0)
            return scheme.size();
    }
    return 0;
}

bool AllDigits(const std::string &text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ValidPort(const std::string &port)
{
    constexpr size_t kMaxDigits = 5;
    // The length check comes before stoul, so at most 99999 is converted and stoul cannot
    // overflow; "0" and "65536" fail the range.
    return AllDigits(port) && port.size() <= kMaxDigits && std::stoul(port) >= 1 &&
           std::stoul(port) <= 65535;
}

bool ValidHost(const std::string &host)
{
    constexpr size_t kMaxHostLength = 253; // the longest DNS name
    // Characters of the URL syntax and spaces are refused; an IPv6 host arrives here with its
    // brackets already stripped.
    return !host.empty() && host.size() <= kMaxHostLength &&
           host.find_first_of("[]/@ ") == std::string::npos;
}

} // namespace

bool IsNetworkName(const std::string &name)
{
    return SchemeLength(name, 0) != 0;
}

size_t NetworkNameEnd(const std::string &list, size_t start)
{
    const size_t scheme = SchemeLength(list, start);
    if (scheme == 0)
        return start;
    size_t host_end = start + scheme;
    if (host_end < list.size() && list[host_end] == '[') {
        host_end = list.find(']', host_end);
        // An unclosed bracket takes the rest of the list as this name.
        if (host_end == std::string::npos)
            return list.size();
    }
    const size_t port_colon = list.find(':', host_end);
    return port_colon == std::string::npos ? list.size() : port_colon + 1;
}

std::optional<NetworkAddress> ParseNetworkAddress(const std::string &name)
{
    const size_t scheme = SchemeLength(name, 0);
    if (scheme == 0)
        return std::nullopt;
    const NetworkProtocol protocol = name.compare(0, scheme, kRfc2217Scheme) == 0
                                         ? NetworkProtocol::kRfc2217
                                         : NetworkProtocol::kRawTcp;
    const std::string rest = name.substr(scheme);
    std::string host;
    size_t port_colon;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        host = rest.substr(1, close - 1);
        // Only an IPv6 address goes in brackets.
        if (host.find(':') == std::string::npos)
            return std::nullopt;
        port_colon = close + 1;
        if (port_colon >= rest.size() || rest[port_colon] != ':')
            return std::nullopt;
    } else {
        port_colon = rest.find(':');
        if (port_colon == std::string::npos)
            return std::nullopt;
        host = rest.substr(0, port_colon);
        if (host.find(':') != std::string::npos)
            return std::nullopt;
    }
    const std::string port = rest.substr(port_colon + 1);
    if (!ValidHost(host) || !ValidPort(port))
        return std::nullopt;
    return NetworkAddress{protocol, host, port};
}

} // namespace d2xx
