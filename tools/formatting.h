// The board's values as text for people and as JSON for scripts.
#ifndef TQ735_TOOLS_FORMATTING_H
#define TQ735_TOOLS_FORMATTING_H

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "board_state.h"

namespace tq735 {

// The names of the set output bits ("OUT1 OUT6 ENABLE"), or "none".
std::string OutputNames(uint8_t bits);

// Text from the board, safe to put on a terminal: printable ASCII stays,
// every other byte and the backslash become \xNN escapes.
std::string PrintableText(std::string_view text);

// ISO-8601 in UTC with milliseconds: 2024-05-01T12:00:00.250Z
std::string Timestamp(std::chrono::system_clock::time_point when);

// The information text, one line.
std::string InfoText(const std::string &info);
nlohmann::ordered_json InfoJson(const std::string &info);

// The whole state as a short block of lines.
std::string StateText(const BoardState &state);
nlohmann::ordered_json StateJson(const BoardState &state);

// One poll of the temperatures: a line of text, or one object.
std::string WatchText(const std::string &timestamp, const Temperatures &temperatures);
nlohmann::ordered_json WatchJson(const std::string &timestamp, const Temperatures &temperatures);

// One JSON value on one line. Bytes that are not UTF-8 become U+FFFD
// instead of making the dump throw.
std::string JsonLine(const nlohmann::ordered_json &value);

} // namespace tq735

#endif
