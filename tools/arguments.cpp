/*
 * Parses the watch's interval and poll count from command-line text. It refuses anything that is
 * not a complete number in range, with a message naming what is allowed.
 */
#include "arguments.h"

#include <charconv>
#include <optional>
#include <string>

#include "value_parsing.h"

namespace tq735 {

namespace {

constexpr double kMinIntervalSeconds = 0.01;
constexpr double kMaxIntervalSeconds = 3600.0;

// from_chars must consume the whole text, so leading blanks, trailing characters or an empty
// string all give nullopt.
std::optional<double> WholeDecimal(std::string_view text)
{
    double value = 0.0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

Result<double> ParseInterval(std::string_view text)
{
    const auto seconds = WholeDecimal(text);
    // The range test is negated so that NaN, which fails every comparison, is refused too.
    if (!seconds || !(*seconds >= kMinIntervalSeconds && *seconds <= kMaxIntervalSeconds))
        return Error{Quoted(text) + " is not a number of seconds from 0.01 to 3600"};
    return *seconds;
}

Result<uint64_t> ParseCount(std::string_view text)
{
    const auto count = WholeNumber<uint64_t>(text);
    if (!count || *count == 0)
        return Error{Quoted(text) + " is not a whole number of polls of 1 or more"};
    return *count;
}

} // namespace tq735
