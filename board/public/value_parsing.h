// Strict parsing of the board's values as a user types them: whole text or
// nothing, no silent wrap-around, a refusal that says what is allowed.
#ifndef TQ735_BOARD_VALUE_PARSING_H
#define TQ735_BOARD_VALUE_PARSING_H

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tq735 {

// A decimal or 0x-hex number 0..255, "none", or a comma-separated list of
// the names OUT1..OUT6 and ENABLE (any case; repeats are fine).
Result<uint8_t> ParseOutputs(std::string_view text);

// Whole degrees Celsius, decimal, 0..255.
Result<uint8_t> ParseThreshold(std::string_view text);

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

// The text as a refusal names it: between single quotes.
std::string Quoted(std::string_view text);

} // namespace tq735

#endif
