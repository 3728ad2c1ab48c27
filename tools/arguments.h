// Strict parsing of the values a user types: whole text or nothing, no
// silent wrap-around, a message that says what is allowed.
#ifndef TQ735_TOOLS_ARGUMENTS_H
#define TQ735_TOOLS_ARGUMENTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq735 {

template <typename T> struct Parsed {
    std::optional<T> value;
    std::string error; // why the text was refused; empty when value is set
};

// A decimal or 0x-hex number 0..255, "none", or a comma-separated list of
// the names OUT1..OUT6 and ENABLE (any case; repeats are fine).
Parsed<uint8_t> ParseOutputs(std::string_view text);

// Whole degrees Celsius, decimal, 0..255.
Parsed<uint8_t> ParseThreshold(std::string_view text);

// Seconds between polls: a decimal number from 10 ms to one hour.
Parsed<double> ParseInterval(std::string_view text);

// How many polls: a decimal number 1 or more.
Parsed<uint64_t> ParseCount(std::string_view text);

} // namespace tq735

#endif
