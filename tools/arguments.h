// Strict parsing of the watch's own values: whole text or nothing, a
// message that says what is allowed. The board's values are parsed beside
// them, in board/.
#ifndef TQ735_TOOLS_ARGUMENTS_H
#define TQ735_TOOLS_ARGUMENTS_H

#include <cstdint>
#include <string_view>

#include "result.h"

namespace tq735 {

// Seconds between polls: a decimal number from 10 ms to one hour.
Result<double> ParseInterval(std::string_view text);

// How many polls: a decimal number 1 or more.
Result<uint64_t> ParseCount(std::string_view text);

} // namespace tq735

#endif
