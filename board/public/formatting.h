// The board's values as text for people and as JSON for scripts.
#ifndef TQ735_BOARD_FORMATTING_H
#define TQ735_BOARD_FORMATTING_H

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "board_state.h"

namespace tq735 {

// What the terminal or file can show: the degree sign only in UTF-8.
enum class Charset { kAscii, kUtf8 };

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
std::string StateText(const BoardState &state, Charset charset);
nlohmann::ordered_json StateJson(const BoardState &state);

// The outputs byte with each named output as true or false.
nlohmann::ordered_json OutputsJson(uint8_t bits);

// One poll: a line of text, one object with the reading's values in the
// same shape as in the whole state, or one CSV row under the header.
std::string WatchText(const std::string &timestamp, const Reading &reading, Charset charset);
nlohmann::ordered_json WatchJson(const std::string &timestamp, const Reading &reading);
std::string WatchCsvHeader();
std::string WatchCsv(const std::string &timestamp, const Reading &reading);

// A poll that failed, in the same three forms.
std::string WatchErrorText(const std::string &timestamp, const std::string &error);
nlohmann::ordered_json WatchErrorJson(const std::string &timestamp, const std::string &error);
std::string WatchErrorCsv(const std::string &timestamp, const std::string &error);

// One JSON value on one line. Bytes that are not UTF-8 become U+FFFD
// instead of making the dump throw.
std::string JsonLine(const nlohmann::ordered_json &value);

} // namespace tq735

#endif
