/*
 * Tests the text console that edits a board and a fault injector. RunConsoleLine runs one line and
 * returns its answer text, and ConsoleReader gathers lines from a file descriptor and runs them.
 * The tests check that a set temperature appears in the next GetTemp reply, and that fault kinds
 * switch on and off. They also check that refused lines leave both board and faults unchanged, and
 * that the reader runs only finished lines and skips an overlong one.
 */
#include "console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

using namespace tq735sim;

namespace {

class ConsoleTest : public testing::Test {
protected:
    // Passes the fixture's board and injector, so each line's effect can be read back from them.
    std::string Run(const std::string &line) { return RunConsoleLine(line, board_, faults_); }

    Board board_{"TQ-735 under test", 25.0};
    // With default settings Roll strikes nothing, which ChangesNothing depends on after a refused
    // line.
    FaultInjector faults_{FaultSettings{}};
};

TEST_F(ConsoleTest, SetTemperatureIsWhatTheBoardReportsNext)
{
    // rfind at position 0 tests for a prefix: the answer starts with all four readings,
    // thermometer 3 now at 80.
    EXPECT_EQ(Run("temp 3 80").rfind("th 25 26 80 27", 0), 0u);
    const Frame reply = HandleRequest(board_, Frame{0, CmdGetTemp, {}});
    ASSERT_EQ(reply.data.size(), 6u);
    // data[0] is the status, so data[3] is the third thermometer's reading.
    EXPECT_EQ(reply.data[3], 80);
    // 80 is past both T_ON, so the fan and the alarm are on at once.
    EXPECT_EQ(reply.data[5], 3);
}

TEST_F(ConsoleTest, FaultKindStartsAndStops)
{
    Run("fault busy 1");
    // A single Roll shows whether busy is on, given rate 1 and then rate 0.
    EXPECT_TRUE(faults_.Roll()[kBusy]);
    Run("fault busy 0");
    EXPECT_FALSE(faults_.Roll()[kBusy]);
}

struct Refusal {
    const char *name;
    const char *line;
    const char *answer_start;
};

class ConsoleRefusal : public ConsoleTest, public testing::WithParamInterface<Refusal> {};

TEST_P(ConsoleRefusal, ChangesNothing)
{
    const std::string before = Run("state");
    // The refused line runs a second time only to print its answer when the prefix check fails.
    EXPECT_EQ(Run(GetParam().line).rfind(GetParam().answer_start, 0), 0u) << Run(GetParam().line);
    EXPECT_EQ(Run("state"), before);
    EXPECT_FALSE(faults_.Roll().any());
}

// Thermometers are numbered 1 to 4, a reading must fit a byte, and a rate must be a number no
// greater than 1; nan is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleRefusal,
    testing::Values(Refusal{"thermometer_0", "temp 0 30", "temp takes"},
                    Refusal{"thermometer_5", "temp 5 30", "temp takes"},
                    Refusal{"reading_256", "temp 1 256", "temp takes"},
                    Refusal{"reading_not_a_number", "temp 1 hot", "temp takes"},
                    Refusal{"unknown_kind", "fault sparks 1", "unknown fault kind 'sparks'"},
                    Refusal{"rate_above_1", "fault busy 2", "fault takes"},
                    Refusal{"rate_nan", "fault busy nan", "fault takes"},
                    Refusal{"too_many_words", "temp 1 30 40", "too many words"},
                    Refusal{"unknown_command", "reboot", "unknown command 'reboot'"}),
    [](const testing::TestParamInfo<Refusal> &info) { return info.param.name; });

TEST_F(ConsoleTest, ReaderRunsWholeLinesAndRefusesAnOverlongOne)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ConsoleReader reader;
    const std::string overlong(ConsoleReader::kMaxLine + 1, '1');
    // Three lines in one write: "temp 1 40", then a line longer than kMaxLine, then "temp 4 9"
    // with no newline yet.
    const std::string input = "temp 1 4" + std::string("0\ntemp 2 ") + overlong + "\ntemp 4 9";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    EXPECT_TRUE(reader.ReadFrom(fds[0], board_, faults_)); // all of it fits one read
    auto readings = board_.thermal.Readings();
    EXPECT_EQ(readings[0], 40);
    EXPECT_EQ(readings[1], 26); // the overlong line did nothing
    EXPECT_EQ(readings[3], 27); // the last line has not ended yet
    ASSERT_EQ(write(fds[1], "\n", 1), 1);
    close(fds[1]);
    EXPECT_TRUE(reader.ReadFrom(fds[0], board_, faults_));
    EXPECT_EQ(board_.thermal.Readings()[3], 9);
    // ReadFrom returns true while input continues and false once the write end is closed and
    // drained.
    EXPECT_FALSE(reader.ReadFrom(fds[0], board_, faults_)); // input ended
    close(fds[0]);
}

} // namespace
