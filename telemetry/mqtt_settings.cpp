/*
 * Reads the MQTT broker setting from a URL and the login password from a file or the environment,
 * refusing anything outside a narrow form before a connection is tried. ParseBrokerUrl splits off
 * the scheme, an optional user, the host, an optional port and the topic prefix, and checks each
 * against its own length limit and character set. MqttPassword then takes the parsed broker and
 * decides whether a password may be sent to it. BrokerUrl writes a broker back as a URL, with the
 * port always spelled out and no password.
 */
#include "mqtt_settings.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace tq735 {

namespace {

// These are the length limits each part is checked against; a part over its limit is refused, not
// cut.
constexpr size_t kMaxUrlLength = 512;
constexpr size_t kMaxUserLength = 64;
constexpr size_t kMaxHostLength = 253;
constexpr size_t kMaxPrefixLength = 128;
constexpr size_t kMaxPasswordLength = 1024;
constexpr uint16_t kMqttPort = 1883;
constexpr uint16_t kMqttsPort = 8883;

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Returns true for empty text, so callers check emptiness themselves.
bool AllOf(std::string_view text, bool (*allowed)(char))
{
    for (const char c : text) {
        if (!allowed(c))
            return false;
    }
    return true;
}

bool IsNameCharacter(char c)
{
    return IsLetterOrDigit(c) || c == '_' || c == '-' || c == '.';
}

bool IsHostCharacter(char c)
{
    return IsLetterOrDigit(c) || c == '-' || c == '.';
}

// Levels of name characters, none empty: no wildcard, no '$' topic, no
// leading or doubled slash.
bool IsTopicPrefix(std::string_view prefix)
{
    if (prefix.empty() || prefix.size() > kMaxPrefixLength)
        return false;
    size_t start = 0;
    while (true) {
        const size_t slash = prefix.find('/', start);
        // When no slash is left, slash - start wraps to a huge count and substr takes the rest of
        // the prefix. For example, home/tq yields home, then tq, and ends true; home/ yields an
        // empty last level and is refused.
        const std::string_view level = prefix.substr(start, slash - start);
        if (level.empty() || !AllOf(level, IsNameCharacter))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::optional<uint16_t> PortNumber(std::string_view text)
{
    unsigned port = 0;
    const char *end = text.data() + text.size();
    // from_chars accepts no sign or space, so +80 or a leading space stops early and fails the
    // stop != end check. A port of 0 or anything above 65535 is refused too.
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    if (text.empty() || error != std::errc{} || stop != end || port == 0 || port > 65535)
        return std::nullopt;
    return uint16_t(port);
}

Result<BrokerAddress> Refused(const std::string &why)
{
    // Every URL refusal ends with the expected form, so the user sees what to write.
    return Error{why + "; expected mqtt://[USER@]HOST[:PORT]/PREFIX or mqtts://..."};
}

// A broker on this machine, named so or by an IPv4 address of 127/8: a
// password to it never leaves the host.
bool IsLoopbackHost(const std::string &host)
{
    return host == "localhost" || (host.rfind("127.", 0) == 0 &&
                                   host.find_first_not_of("0123456789.") == std::string::npos);
}

} // namespace

Result<BrokerAddress> ParseBrokerUrl(std::string_view text)
{
    if (text.size() > kMaxUrlLength)
        return Refused("the URL is longer than " + std::to_string(kMaxUrlLength) + " characters");
    BrokerAddress broker;
    constexpr std::string_view kPlain = "mqtt://", kTls = "mqtts://";
    if (text.substr(0, kPlain.size()) == kPlain) {
        text.remove_prefix(kPlain.size());
    } else if (text.substr(0, kTls.size()) == kTls) {
        broker.tls = true;
        text.remove_prefix(kTls.size());
    } else {
        return Refused("the URL does not start with mqtt:// or mqtts://");
    }

    // The first slash ends the host part; everything after it, further slashes included, is the
    // prefix.
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return Refused("the URL has no topic prefix");
    std::string_view authority = text.substr(0, slash);
    const std::string_view prefix = text.substr(slash + 1);

    // The user is what comes before the first '@'; what follows it is the host and port.
    if (const size_t at = authority.find('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        // A colon here would make it user:password. That is refused, and the message points to the
        // password file or variable instead.
        if (user.find(':') != std::string_view::npos)
            return Refused("a password does not go in the URL; use --mqtt-password-file or " +
                           std::string(kMqttPasswordVariable));
        if (user.empty() || user.size() > kMaxUserLength || !AllOf(user, IsNameCharacter))
            return Refused("the user is not 1 to " + std::to_string(kMaxUserLength) +
                           " letters, digits, '_', '-' or '.'");
        broker.user = std::string(user);
        authority.remove_prefix(at + 1);
    }

    const size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    // Host characters exclude '@', ':' and '/', so a second '@' fails here. A host may not start
    // with '-' or '.'.
    if (host.empty() || host.size() > kMaxHostLength || !AllOf(host, IsHostCharacter) ||
        host.front() == '-' || host.front() == '.')
        return Refused("the host is not a host name or IPv4 address");
    broker.host = std::string(host);
    if (colon == std::string_view::npos) {
        broker.port = broker.tls ? kMqttsPort : kMqttPort;
    } else {
        const auto port = PortNumber(authority.substr(colon + 1));
        if (!port)
            return Refused("the port is not a number from 1 to 65535");
        broker.port = *port;
    }

    if (!IsTopicPrefix(prefix))
        return Refused("the topic prefix is not 1 to " + std::to_string(kMaxPrefixLength) +
                       " characters of levels made of letters, digits, '_', '-' and '.' "
                       "(no '+', '#', empty level or leading '/')");
    broker.prefix = std::string(prefix);
    return broker;
}

Result<std::string> MqttPassword(const MqttSettings &settings)
{
    std::string password;
    std::string source = kMqttPasswordVariable;
    // A password file, when set, wins over the environment variable, which is then not read.
    if (!settings.password_file.empty()) {
        source = settings.password_file;
        const std::string unread = "cannot read the password file " + source + ": ";
        // errno is cleared first, so the message reports the open's own failure.
        errno = 0;
        std::ifstream file(settings.password_file, std::ios::binary);
        if (!file)
            return Error{unread + std::strerror(errno)};
        // A directory opens, and its first read fails.
        std::getline(file, password);
        // Only the first line is the password. A failure without end of file is a read error.
        if (file.fail() && !file.eof())
            return Error{unread + std::strerror(errno)};
        // If nothing was read at end of file and errno is set, the read itself failed. If errno is
        // still zero, it falls through to the empty-line refusal below.
        if (password.empty() && file.eof() && errno != 0)
            return Error{unread + std::strerror(errno)};
        // A trailing carriage return, left by a line that ends in CRLF, is not kept as part of the
        // password.
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        if (password.empty())
            return Error{"the password file " + source + " starts with an empty line"};
    } else if (const char *variable = std::getenv(kMqttPasswordVariable)) {
        password = variable;
    }
    // When there is no file and no variable, the password is an empty string. That passes every
    // check below and is returned as is.
    if (password.size() > kMaxPasswordLength)
        return Error{"the password from " + source + " is longer than " +
                     std::to_string(kMaxPasswordLength) + " bytes"};
    if (!password.empty() && settings.broker.user.empty())
        return Error{"a password from " + source +
                     " needs a user in the URL (mqtt://USER@HOST/...)"};
    if (!password.empty() && !settings.broker.tls && !settings.cleartext_login &&
        !IsLoopbackHost(settings.broker.host))
        return Error{"a password goes to " + settings.broker.host +
                     " only over mqtts://; mqtt:// would send it in the clear "
                     "(--mqtt-cleartext-login sends it so all the same)"};
    return password;
}

std::string BrokerUrl(const BrokerAddress &broker)
{
    return std::string(broker.tls ? "mqtts://" : "mqtt://") +
           (broker.user.empty() ? "" : broker.user + "@") + broker.host + ":" +
           std::to_string(broker.port) + "/" + broker.prefix;
}

} // namespace tq735
