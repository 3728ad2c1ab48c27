#include "arguments.h"

#include <charconv>

#include "board_state.h"

namespace tq735 {

namespace {

constexpr double kMinIntervalSeconds = 0.01;
constexpr double kMaxIntervalSeconds = 3600.0;

// The whole text as a number in the given base; nothing before or after it.
template <typename T> std::optional<T> WholeNumber(std::string_view text, int base = 10)
{
    T value{};
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

std::optional<double> WholeDecimal(std::string_view text)
{
    double value = 0.0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

// 0..255 from decimal or 0x-hex text; from_chars takes neither signs nor blanks.
std::optional<unsigned> ByteNumber(std::string_view text)
{
    std::optional<unsigned> value;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        value = WholeNumber<unsigned>(text.substr(2), 16);
    else
        value = WholeNumber<unsigned>(text);
    if (value && *value > 0xFF)
        return std::nullopt;
    return value;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

std::optional<uint8_t> OutputMask(std::string_view name)
{
    for (const OutputName &output : kOutputNames) {
        if (SameLetters(name, output.name))
            return output.mask;
    }
    return std::nullopt;
}

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

} // namespace

Parsed<uint8_t> ParseOutputs(std::string_view text)
{
    if (const auto number = ByteNumber(text))
        return {uint8_t(*number), {}};
    if (SameLetters(text, "none"))
        return {uint8_t(0), {}};

    const std::string refused = Quoted(text) + ": ";
    const std::string allowed =
        "; expected a number 0..255 (decimal or 0x-hex), 'none', or names from OUT1..OUT6, "
        "ENABLE separated by commas";
    if (!text.empty() && text.front() >= '0' && text.front() <= '9')
        return {std::nullopt, refused + "out of range or not a number" + allowed};

    uint8_t bits = 0;
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        const auto mask = OutputMask(name);
        if (!mask) {
            const std::string what =
                name.empty() ? "an empty name" : "unknown output " + Quoted(name);
            return {std::nullopt, refused + what + allowed};
        }
        bits |= *mask;
        if (comma == std::string_view::npos)
            return {bits, {}};
        rest.remove_prefix(comma + 1);
    }
}

Parsed<uint8_t> ParseThreshold(std::string_view text)
{
    const auto number = WholeNumber<unsigned>(text);
    if (!number || *number > kMaxDegrees)
        return {std::nullopt, Quoted(text) + " is not a whole number of degrees from 0 to " +
                                  std::to_string(kMaxDegrees)};
    return {uint8_t(*number), {}};
}

Parsed<double> ParseInterval(std::string_view text)
{
    const auto seconds = WholeDecimal(text);
    if (!seconds || !(*seconds >= kMinIntervalSeconds && *seconds <= kMaxIntervalSeconds))
        return {std::nullopt, Quoted(text) + " is not a number of seconds from 0.01 to 3600"};
    return {*seconds, {}};
}

Parsed<uint64_t> ParseCount(std::string_view text)
{
    const auto count = WholeNumber<uint64_t>(text);
    if (!count || *count == 0)
        return {std::nullopt, Quoted(text) + " is not a whole number of polls of 1 or more"};
    return {*count, {}};
}

} // namespace tq735
