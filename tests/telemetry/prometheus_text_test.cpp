// The Prometheus text, read back by a strict reader of the format.
#include <string>

#include <gtest/gtest.h>

#include "formatting.h"
#include "prometheus_parser.h"
#include "prometheus_text.h"

namespace tq735 {
namespace {

using tq735test::Exposition;
using tq735test::Labels;
using tq735test::ParsePrometheusText;
using tq735test::Sample;

// A board state whose info holds a quote, a backslash, a newline and two bytes above 0x7F, so that
// label escaping is tested. TH4 is 255.
BoardState Board()
{
    BoardState state;
    state.info = "TQ-735 \"lab\" \\ board\n\xC3\xA9";
    state.temperatures.th = {21, 22, 23, 255};
    // The test below expects tq735_fan_on 1 and tq735_alarm_on 0 from this state.
    state.temperatures.state = 0x01;
    state.fan = {50, 45};
    state.alarm = {60, 55};
    // 0x45 is 0b1000101: bits 0, 2 and 6 are set, which the test expects as OUT1, OUT3 and ENABLE
    // on and all others off.
    state.outputs = 0x45;
    return state;
}

// On a parse failure, this records a non-fatal failure with the error and the text, and returns an
// empty exposition, so later Value checks fail instead of crashing.
Exposition Parsed(const std::string &text)
{
    const tq735test::ParsedExposition parsed = ParsePrometheusText(text);
    EXPECT_TRUE(parsed.exposition) << parsed.error << "\n" << text;
    return parsed.exposition.value_or(Exposition{});
}

// Adds the board label that every series carries.
Labels Board(Labels labels)
{
    labels["board"] = "bench-1";
    return labels;
}

TEST(PrometheusText, HoldsEveryValueOfAGoodPoll)
{
    // The test reads 7 polls, 2 failed, and the last good poll's timestamp from these fields.
    PollHistory history{Board(), 7, 2, 1765000000.25};
    const Exposition exposition = Parsed(PrometheusText("bench-1", history));

    EXPECT_EQ(exposition.Value("tq735_up", Board({})), 1);
    // The series is expected to carry the PrintableText form of the info, not its raw bytes.
    EXPECT_EQ(exposition.Value("tq735_info", Board({{"info", PrintableText(Board().info)}})), 1);
    const double th[] = {21, 22, 23, 255};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(exposition.Value("tq735_temperature_celsius",
                                   Board({{"sensor", "TH" + std::to_string(i + 1)}})),
                  th[i]);
    EXPECT_EQ(exposition.Value("tq735_fan_on", Board({})), 1);
    EXPECT_EQ(exposition.Value("tq735_alarm_on", Board({})), 0);
    const std::tuple<const char *, const char *, double> thresholds[] = {
        {"fan", "on", 50}, {"fan", "off", 45}, {"alarm", "on", 60}, {"alarm", "off", 55}};
    for (const auto &[which, edge, degrees] : thresholds)
        EXPECT_EQ(
            exposition.Value("tq735_threshold_celsius", Board({{"switch", which}, {"edge", edge}})),
            degrees);
    const std::pair<const char *, double> outputs[] = {{"OUT1", 1},  {"OUT2", 0}, {"OUT3", 1},
                                                       {"OUT4", 0},  {"OUT5", 0}, {"OUT6", 0},
                                                       {"ENABLE", 1}};
    for (const auto &[name, on] : outputs)
        EXPECT_EQ(exposition.Value("tq735_output_on", Board({{"output", name}})), on) << name;
    EXPECT_EQ(exposition.Value("tq735_polls_total", Board({})), 7);
    EXPECT_EQ(exposition.Value("tq735_polls_failed_total", Board({})), 2);
    EXPECT_EQ(exposition.Value("tq735_last_good_poll_timestamp_seconds", Board({})), 1765000000.25);
    EXPECT_EQ(exposition.types.at("tq735_polls_failed_total"), "counter");
    EXPECT_EQ(exposition.types.at("tq735_temperature_celsius"), "gauge");
    // 22 series: up, info, 4 temperatures, fan and alarm state, 4 thresholds, 7 outputs, and the 3
    // poll series.
    EXPECT_EQ(exposition.samples.size(), 1u + 1 + 4 + 2 + 4 + 7 + 3);
}

TEST(PrometheusText, AfterAFailedPollHoldsTheCountsAndNoValues)
{
    // Runs once with no last good poll, where the timestamp series is expected to be absent, and
    // once with 12.5.
    for (const std::optional<double> last_good :
         {std::optional<double>(), std::optional<double>(12.5)}) {
        const Exposition exposition =
            Parsed(PrometheusText("bench-1", {std::nullopt, 3, 3, last_good}));
        EXPECT_EQ(exposition.Value("tq735_up", Board({})), 0);
        EXPECT_EQ(exposition.Value("tq735_polls_failed_total", Board({})), 3);
        EXPECT_EQ(exposition.Value("tq735_last_good_poll_timestamp_seconds", Board({})), last_good);
        // After a failed poll, no temperature or threshold series may appear.
        for (const Sample &sample : exposition.samples)
            EXPECT_EQ(sample.name.find("celsius"), std::string::npos) << sample.name;
    }
}

TEST(PrometheusText, TheBoardLabelIsEscaped)
{
    // A board name with a quote, a backslash and a newline, each of which must be escaped in a
    // label value.
    const std::string board = "a\"b\\c\nd";
    const Exposition exposition = Parsed(PrometheusText(board, {std::nullopt, 1, 1, {}}));
    Labels labels{{"board", PrintableText(board)}};
    EXPECT_EQ(exposition.Value("tq735_up", labels), 0);
}

TEST(PrometheusBoardName, IsTheFileNameWithoutItsSuffix)
{
    // Only one trailing ".prom" and any directory are removed; ".prom" alone stays whole rather
    // than becoming an empty name.
    const std::pair<const char *, const char *> cases[] = {
        {"/var/lib/node_exporter/bench-1.prom", "bench-1"},
        {"bench.prom", "bench"},
        {"dir/board", "board"},
        {"a.prom.prom", "a.prom"},
        {".prom", ".prom"},
    };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(PrometheusBoardName(path), name) << path;
}

// The reader itself refuses what the collector would.
TEST(PrometheusParser, RefusesWhatTheFormatDoesNot)
{
    const std::string family = "# HELP m A metric.\n# TYPE m gauge\n";
    // Each text is paired with a fragment that the reader's error message must contain.
    const std::pair<std::string, const char *> cases[] = {
        {family + "m 1", "not ended"},
        {family + "m{a=\"1\"} 1\nm{a=\"1\"} 2\n", "the same series twice"},
        {"m 1\n", "before its family's TYPE"},
        {family + "m 1 1700000000\n", "not one number"},
        {family + "m{a=\"x\\q\"} 1\n", "known escapes"},
        {family + "m{a=\"x} 1\n", "known escapes"},
        {family + "m{a=1} 1\n", "known escapes"},
        {family + "m{a=\"1\" b=\"2\"} 1\n", "separated by commas"},
        {family + "# TYPE m gauge\nm 1\n", "given twice"},
        {family + "m 1\n\n", "empty line"},
        {family + "m  1\n", "not one number"},
        {family + "m one\n", "not one number"},
        {"# TYPE m gauge\n# HELP m x\nm 1\n# HELP m again\n", "comes after"},
        {"# TYPE m meter\n", "unknown type"},
        {"#x\n", "'# HELP' or '# TYPE'"},
        {"", "empty"},
    };
    for (const auto &[text, why] : cases) {
        const tq735test::ParsedExposition parsed = ParsePrometheusText(text);
        EXPECT_FALSE(parsed.exposition) << text;
        EXPECT_NE(parsed.error.find(why), std::string::npos) << text << ": " << parsed.error;
    }
}

} // namespace
} // namespace tq735
