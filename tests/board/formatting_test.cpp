/*
 * Tests the formatters that turn board data into text, JSON and CSV: output bit names, escaping of
 * the board's text, UTC timestamps, the multi-line state block, the JSON state object, and the
 * per-poll watch line with its error rows. Each parameterized suite pairs an input with its
 * expected output, and its PrintTo names the case in failure messages. SampleState and
 * SampleReading supply fixed values so that expected strings can be written out in full. JSON
 * results are parsed back with nlohmann::json, so tests compare values rather than key order or
 * spacing.
 */
#include "formatting.h"

#include <string>

#include <gtest/gtest.h>

namespace tq735 {
namespace {

using nlohmann::json;

// One OutputNames case: an output byte and the space-separated names expected for it.
struct NamesCase {
    uint8_t bits;
    const char *names;
};

// The cast prints the byte as a number, since a uint8_t streams as a character.
void PrintTo(const NamesCase &names, std::ostream *out)
{
    *out << "bits " << unsigned(names.bits);
}

class OutputNamesOf : public testing::TestWithParam<NamesCase> {};

TEST_P(OutputNamesOf, ListsTheSetBits)
{
    EXPECT_EQ(OutputNames(GetParam().bits), GetParam().names);
}

// Bit 0 is OUT1, bit 6 is ENABLE and bit 7 has no name: 0x80 alone gives "none", and 0xFF lists
// only seven names. 0x61 sets bits 0, 5 and 6, giving OUT1 OUT6 ENABLE.
INSTANTIATE_TEST_SUITE_P(Bits, OutputNamesOf,
                         testing::Values(NamesCase{0x00, "none"}, NamesCase{0x80, "none"},
                                         NamesCase{0x01, "OUT1"}, NamesCase{0x40, "ENABLE"},
                                         NamesCase{0x61, "OUT1 OUT6 ENABLE"},
                                         NamesCase{0xFF, "OUT1 OUT2 OUT3 OUT4 OUT5 OUT6 ENABLE"}));

struct PrintableCase {
    std::string text;
    std::string printable;
};

// Prints the input through gtest so that control bytes in it appear escaped in a failure message.
void PrintTo(const PrintableCase &printable, std::ostream *out)
{
    *out << testing::PrintToString(printable.text);
}

class PrintableTextOf : public testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTextOf, EscapesWhatATerminalWouldActOn)
{
    EXPECT_EQ(PrintableText(GetParam().text), GetParam().printable);
}

// Printable ASCII passes unchanged, while newline, ESC, DEL, bytes from 0x80 up and the backslash
// itself become \xHH in uppercase hex. Escaping the backslash keeps a literal "\x0A" in the input
// from printing the same as a real newline.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTextOf,
    testing::Values(PrintableCase{"TQ-735 rev. 2 (c) 2004", "TQ-735 rev. 2 (c) 2004"},
                    PrintableCase{"", ""}, PrintableCase{"a\nb", "a\\x0Ab"},
                    PrintableCase{"\x1B[2J", "\\x1B[2J"},
                    PrintableCase{"back\\slash", "back\\x5Cslash"}, PrintableCase{"\x7F", "\\x7F"},
                    PrintableCase{"\xC3\xA9", "\\xC3\\xA9"}));

// One Timestamp case: milliseconds since the Unix epoch, which may be negative, and the expected
// text.
struct TimestampCase {
    int64_t ms_since_epoch;
    const char *text;
};

void PrintTo(const TimestampCase &timestamp, std::ostream *out)
{
    *out << timestamp.text;
}

class TimestampOf : public testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampOf, IsIso8601InUtc)
{
    // Milliseconds go straight into the time point, so the fraction reaches Timestamp exactly.
    const std::chrono::system_clock::time_point when{
        std::chrono::milliseconds(GetParam().ms_since_epoch)};
    EXPECT_EQ(Timestamp(when), GetParam().text);
}

// The cases cover the epoch, the leap day of 2000, a year end at .999, 2100 (no leap day, so March
// 1 follows February 28) and times before the epoch. At -1 ms the result must be the previous
// second with .999, not a truncation toward zero.
INSTANTIATE_TEST_SUITE_P(Instants, TimestampOf,
                         testing::Values(TimestampCase{0, "1970-01-01T00:00:00.000Z"},
                                         TimestampCase{951782400999, "2000-02-29T00:00:00.999Z"},
                                         TimestampCase{1714564800250, "2024-05-01T12:00:00.250Z"},
                                         TimestampCase{946684799999, "1999-12-31T23:59:59.999Z"},
                                         TimestampCase{4107542400000, "2100-03-01T00:00:00.000Z"},
                                         TimestampCase{-1, "1969-12-31T23:59:59.999Z"},
                                         TimestampCase{-2203977600000,
                                                       "1900-02-28T00:00:00.000Z"}));

// Fixed state: TH4 reads 255, the fan and alarm are off (state 0), and outputs 0x61 mean OUT1,
// OUT6 and ENABLE.
BoardState SampleState()
{
    BoardState state;
    state.info = "TQ-735 v1.2";
    state.temperatures.th = {24, 25, 23, 255};
    state.temperatures.state = 0x00;
    state.fan = {50, 45};
    state.alarm = {55, 50};
    state.outputs = 0x61;
    return state;
}

TEST(StateText, IsACompactBlock)
{
    // In UTF-8 the unit is "°C" (U+00B0). Labels are padded to eight columns ("Board   ", "Outputs
    // ") so values line up, and the outputs line ends with the raw byte in hex.
    EXPECT_EQ(StateText(SampleState(), Charset::kUtf8),
              "Board   TQ-735 v1.2\n"
              "TH1 24 \u00B0C  TH2 25 \u00B0C  TH3 23 \u00B0C  TH4 255 \u00B0C\n"
              "Fan     OFF  (on at 50 \u00B0C, off at 45 \u00B0C)\n"
              "Alarm   OFF  (on at 55 \u00B0C, off at 50 \u00B0C)\n"
              "Outputs OUT1 OUT6 ENABLE  (0x61)\n");
}

TEST(StateText, IsPlainAsciiOutsideUtf8)
{
    // With kAscii the degree sign is dropped and only "C" remains, so the block is pure ASCII.
    EXPECT_EQ(StateText(SampleState(), Charset::kAscii), "Board   TQ-735 v1.2\n"
                                                         "TH1 24 C  TH2 25 C  TH3 23 C  TH4 255 C\n"
                                                         "Fan     OFF  (on at 50 C, off at 45 C)\n"
                                                         "Alarm   OFF  (on at 55 C, off at 50 C)\n"
                                                         "Outputs OUT1 OUT6 ENABLE  (0x61)\n");
}

TEST(StateText, ShowsOnStatesAndTheRawOutputs)
{
    BoardState state = SampleState();
    // State bit 0 turns the fan on and bit 1 the alarm. "ON" carries an extra space so it fills
    // the width of "OFF". 0x80 names no output, so only the hex shows the set bit.
    state.temperatures.state = 0x03;
    state.outputs = 0x80;
    const std::string text = StateText(state, Charset::kUtf8);
    EXPECT_NE(text.find("Fan     ON   (on at 50"), std::string::npos) << text;
    EXPECT_NE(text.find("Alarm   ON   (on at 55"), std::string::npos) << text;
    EXPECT_NE(text.find("Outputs none  (0x80)"), std::string::npos) << text;
}

TEST(StateText, EscapesTheBoardsText)
{
    BoardState state = SampleState();
    // The info holds an ESC-started sequence ending in BEL. No raw ESC may reach the output, and
    // the whole sequence must appear in \xHH form.
    state.info = "TQ-735\x1B]0;owned\x07";
    const std::string text = StateText(state, Charset::kUtf8);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
    EXPECT_NE(text.find("Board   TQ-735\\x1B]0;owned\\x07\n"), std::string::npos) << text;
}

// One state byte with the fan and alarm flags expected from it; both the state-JSON and watch
// suites use it.
struct StateBitsCase {
    uint8_t state;
    bool fan_on;
    bool alarm_on;
};

void PrintTo(const StateBitsCase &bits, std::ostream *out)
{
    *out << "state " << unsigned(bits.state);
}

class StateJsonWith : public testing::TestWithParam<StateBitsCase> {};

TEST_P(StateJsonWith, HoldsEveryValue)
{
    BoardState state = SampleState();
    state.temperatures.state = GetParam().state;
    // 0xC2 sets bits 1, 6 and 7: OUT2 and ENABLE are true, and bit 7, which has no name, shows
    // only in "value".
    state.outputs = 0xC2;
    // Round-tripping through JsonLine and parse also proves the line is valid JSON.
    const json got = json::parse(JsonLine(StateJson(state)));

    const json expected = {
        {"info", "TQ-735 v1.2"},
        {"temperatures", {{"th1", 24}, {"th2", 25}, {"th3", 23}, {"th4", 255}}},
        {"state", GetParam().state},
        {"fan", {{"on", GetParam().fan_on}, {"t_on", 50}, {"t_off", 45}}},
        {"alarm", {{"on", GetParam().alarm_on}, {"t_on", 55}, {"t_off", 50}}},
        {"outputs",
         {{"value", 0xC2},
          {"OUT1", false},
          {"OUT2", true},
          {"OUT3", false},
          {"OUT4", false},
          {"OUT5", false},
          {"OUT6", false},
          {"ENABLE", true}}},
    };
    EXPECT_EQ(got, expected) << got.dump(2);
}

// 0x83 shows that bits above bit 1 leave fan and alarm alone, while "state" still holds the whole
// byte.
INSTANTIATE_TEST_SUITE_P(StateBits, StateJsonWith,
                         testing::Values(StateBitsCase{0x00, false, false},
                                         StateBitsCase{0x01, true, false},
                                         StateBitsCase{0x02, false, true},
                                         StateBitsCase{0x83, true, true}));

TEST(JsonLine, IsOneLineOfValidJsonWhateverTheBoardSends)
{
    // Besides a newline and quotes, the info ends in 0xFF and a lone UTF-8 lead byte 0xC3, neither
    // of which is valid UTF-8.
    const std::string info = "TQ-735\n\"quoted\"\xFF\xC3";
    const std::string line = JsonLine(InfoJson(info));
    ASSERT_FALSE(line.empty());
    // The only newline may be the terminating one, so the embedded newline must be escaped inside
    // the JSON string.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    const json parsed = json::parse(line);
    // Bytes that are not UTF-8 turn into the replacement character.
    EXPECT_EQ(parsed.at("info"), "TQ-735\n\"quoted\"\uFFFD\uFFFD");
}

TEST(InfoText, IsOneEscapedLine)
{
    EXPECT_EQ(InfoText("TQ-735 v1.2"), "TQ-735 v1.2\n");
    // CR and LF are escaped so the info stays on one line, and InfoText adds the single trailing
    // newline.
    EXPECT_EQ(InfoText("TQ-735\r\n"), "TQ-735\\x0D\\x0A\n");
}

class WatchWith : public testing::TestWithParam<StateBitsCase> {};

// Temperatures 30 to 33 with the given state byte, fan 50/45 and alarm 55/50, in Reading's member
// order.
Reading SampleReading(uint8_t state)
{
    return {{{30, 31, 32, 33}, state}, {50, 45}, {55, 50}};
}

TEST_P(WatchWith, TextIsOneLine)
{
    // The suffix depends only on the state's two low bits and is the same in both charsets.
    const std::string on_off = std::string("  fan ") + (GetParam().fan_on ? "ON" : "OFF") +
                               "  alarm " + (GetParam().alarm_on ? "ON" : "OFF") + "\n";
    const Reading reading = SampleReading(GetParam().state);
    EXPECT_EQ(WatchText("2024-05-01T12:00:00.250Z", reading, Charset::kUtf8),
              "2024-05-01T12:00:00.250Z  TH1 30 \u00B0C  TH2 31 \u00B0C  TH3 32 \u00B0C  TH4 33 "
              "\u00B0C" +
                  on_off);
    EXPECT_EQ(WatchText("2024-05-01T12:00:00.250Z", reading, Charset::kAscii),
              "2024-05-01T12:00:00.250Z  TH1 30 C  TH2 31 C  TH3 32 C  TH4 33 C" + on_off);
}

TEST_P(WatchWith, JsonHasTheTimeAndTheReadingShapedAsInTheState)
{
    const json expected = {
        {"time", "2024-05-01T12:00:00.250Z"},
        {"temperatures", {{"th1", 30}, {"th2", 31}, {"th3", 32}, {"th4", 33}}},
        {"state", GetParam().state},
        {"fan", {{"on", GetParam().fan_on}, {"t_on", 50}, {"t_off", 45}}},
        {"alarm", {{"on", GetParam().alarm_on}, {"t_on", 55}, {"t_off", 50}}},
    };
    const Reading reading = SampleReading(GetParam().state);
    const json poll = json::parse(JsonLine(WatchJson("2024-05-01T12:00:00.250Z", reading)));
    EXPECT_EQ(poll, expected);

    // The values a poll and the whole state share have one shape.
    BoardState state;
    // Assigning through the Reading base leaves the state's own fields at their defaults, so only
    // the shared keys are compared.
    static_cast<Reading &>(state) = reading;
    const json whole = json::parse(JsonLine(StateJson(state)));
    for (const char *key : {"temperatures", "state", "fan", "alarm"})
        EXPECT_EQ(poll.at(key), whole.at(key)) << key;
}

TEST_P(WatchWith, CsvRowMatchesTheHeader)
{
    const std::string on = GetParam().fan_on ? "1" : "0";
    const std::string alarm = GetParam().alarm_on ? "1" : "0";
    // Row layout: time, th1 to th4, state in decimal, fan on/t_on/t_off, alarm on/t_on/t_off, then
    // an empty error column. The trailing comma makes that last field.
    EXPECT_EQ(WatchCsv("2024-05-01T12:00:00.250Z", SampleReading(GetParam().state)),
              "2024-05-01T12:00:00.250Z,30,31,32,33," + std::to_string(GetParam().state) + "," +
                  on + ",50,45," + alarm + ",55,50,\n");
}

INSTANTIATE_TEST_SUITE_P(StateBits, WatchWith,
                         testing::Values(StateBitsCase{0x00, false, false},
                                         StateBitsCase{0x01, true, false},
                                         StateBitsCase{0x02, false, true},
                                         StateBitsCase{0xFF, true, true}));

// Counts commas outside double quotes, plus one. A doubled quote "" toggles twice and so leaves
// the quoted state unchanged; for example, t,"a, b" counts 2.
size_t Fields(const std::string &row)
{
    size_t fields = 1;
    bool quoted = false;
    for (const char c : row) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++fields;
    }
    return fields;
}

TEST(WatchCsv, EveryRowHasTheHeadersFields)
{
    const size_t columns = Fields(WatchCsvHeader());
    // Thirteen columns: time, four temperatures, state, three for the fan, three for the alarm,
    // and the error.
    EXPECT_EQ(columns, 13u);
    EXPECT_EQ(Fields(WatchCsv("t", SampleReading(0))), columns);
    EXPECT_EQ(Fields(WatchErrorCsv("t", "IO error: device not responding.")), columns);
}

TEST(WatchCsv, ErrorRowQuotesWhatCsvWouldSplit)
{
    // An error row leaves the twelve value columns empty and writes a message with no comma, quote
    // or newline as it is.
    EXPECT_EQ(WatchErrorCsv("2024-05-01T12:00:00.250Z", "IO error: device not responding."),
              "2024-05-01T12:00:00.250Z,,,,,,,,,,,,IO error: device not responding.\n");
    // A message with a comma, quote or newline is wrapped in quotes with each inner quote doubled,
    // and its newline stays inside the quotes.
    EXPECT_EQ(WatchErrorCsv("t", "a, \"b\"\nc"), "t,,,,,,,,,,,,\"a, \"\"b\"\"\nc\"\n");
}

TEST(WatchError, IsOneLineOrOneObject)
{
    EXPECT_EQ(WatchErrorText("2024-05-01T12:00:00.250Z", "IO error: device not responding."),
              "2024-05-01T12:00:00.250Z  error: IO error: device not responding.\n");
    EXPECT_EQ(json::parse(JsonLine(WatchErrorJson("t", "lost"))),
              json({{"time", "t"}, {"error", "lost"}}));
}

} // namespace
} // namespace tq735
