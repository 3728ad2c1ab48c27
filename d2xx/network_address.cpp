#include "network_address.h"

#include <algorithm>

namespace d2xx {

namespace {

constexpr const char kRfc2217Scheme[] = "rfc2217://";
constexpr const char kRawTcpScheme[] = "tcp://";

// The length of the scheme `text` starts with at `start`, 0 for none.
size_t schemeLength(const std::string &text, size_t start)
{
    for (const std::string scheme : {kRfc2217Scheme, kRawTcpScheme}) {
        if (text.compare(start, scheme.size(), scheme) == 0)
            return scheme.size();
    }
    return 0;
}

bool allDigits(const std::string &text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool validPort(const std::string &port)
{
    constexpr size_t kMaxDigits = 5;
    // The length check comes before std::stoul, so it only ever sees up to five digits and cannot
    // overflow; "0" and "65536" fail the range test.
    return allDigits(port) && port.size() <= kMaxDigits && std::stoul(port) >= 1 &&
           std::stoul(port) <= 65535;
}

bool validHost(const std::string &host)
{
    constexpr size_t kMaxHostLength = 253; // the longest DNS name
    return !host.empty() && host.size() <= kMaxHostLength &&
           host.find_first_of("[]/@ ") == std::string::npos;
}

} // namespace

bool isNetworkName(const std::string &name)
{
    return schemeLength(name, 0) != 0;
}

size_t networkNameEnd(const std::string &list, size_t start)
{
    const size_t scheme = schemeLength(list, start);
    if (scheme == 0)
        return start;
    size_t hostEnd = start + scheme;
    if (hostEnd < list.size() && list[hostEnd] == '[') {
        hostEnd = list.find(']', hostEnd);
        if (hostEnd == std::string::npos)
            return list.size();
    }
    const size_t portColon = list.find(':', hostEnd);
    return portColon == std::string::npos ? list.size() : portColon + 1;
}

std::optional<NetworkAddress> parseNetworkAddress(const std::string &name)
{
    const size_t scheme = schemeLength(name, 0);
    if (scheme == 0)
        return std::nullopt;
    const NetworkProtocol protocol =
        name.compare(0, scheme, kRfc2217Scheme) == 0 ? NetworkProtocol::Rfc2217
                                                     : NetworkProtocol::RawTcp;
    const std::string rest = name.substr(scheme);
    std::string host;
    size_t portColon;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        host = rest.substr(1, close - 1);
        // Only an IPv6 address goes in brackets.
        if (host.find(':') == std::string::npos)
            return std::nullopt;
        // The port's colon must come right after the closing bracket, so "[::1]80" fails.
        portColon = close + 1;
        if (portColon >= rest.size() || rest[portColon] != ':')
            return std::nullopt;
    } else {
        portColon = rest.find(':');
        if (portColon == std::string::npos)
            return std::nullopt;
        host = rest.substr(0, portColon);
        if (host.find(':') != std::string::npos)
            return std::nullopt;
    }
    // The port is everything after the colon, so "host:80:x" fails the digit check.
    const std::string port = rest.substr(portColon + 1);
    if (!validHost(host) || !validPort(port))
        return std::nullopt;
    return NetworkAddress{protocol, host, port};
}

} // namespace d2xx
