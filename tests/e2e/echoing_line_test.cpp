// A line that gives the host back what it sends, as a two-wire RS-485
// adapter or a loopback plug does: the board is found behind it, and every
// command gives the board's own answer, never the echo of its request.
#include "board_session.h"

namespace e2e {
namespace {

struct EchoLine {
    const char *name;
    std::vector<std::string> options;
};

void PrintTo(const EchoLine &line, std::ostream *os)
{
    *os << line.name;
}

class EchoingLine : public BoardTest, public testing::WithParamInterface<EchoLine> {
protected:
    void OpenEchoingBoard(std::vector<std::string> options = {})
    {
        options.insert(options.end(), {"--ambient", "22", "--time-scale", "0"});
        options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
        OpenBoard(options);
    }
};

TEST_P(EchoingLine, EveryCommandGivesTheBoardsOwnAnswer)
{
    OpenEchoingBoard();
    EXPECT_EQ(Info(), kBoardInfo);
    // The board's "done" to SetOuts(0) reads the same as the request.
    for (const int32_t outs : {0x00, 0x41, 0x00}) {
        ASSERT_TRUE(TQ735_SetOuts(outs)) << LastError();
        int32_t read = -1;
        ASSERT_TRUE(TQ735_GetOuts(&read)) << LastError();
        EXPECT_EQ(read, outs);
    }
    ASSERT_TRUE(TQ735_SetFan(60, 40)) << LastError();
    EXPECT_FALSE(TQ735_SetAlarm(40, 45));
    EXPECT_EQ(LastError(), "Set alarm error: invalid parameters.");
    int32_t on = -1, off = -1;
    ASSERT_TRUE(TQ735_GetFan(&on, &off)) << LastError();
    EXPECT_EQ(std::pair(on, off), std::pair(60, 40));
    ASSERT_TRUE(TQ735_GetAlarm(&on, &off)) << LastError();
    EXPECT_EQ(std::pair(on, off), std::pair(55, 50));
    Temperatures temperatures;
    ASSERT_TRUE(temperatures.Read()) << LastError();
    EXPECT_EQ(temperatures.th[0], 22);
    EXPECT_EQ(temperatures.state, 0);
}

TEST_P(EchoingLine, ABoardThatDoesNotAnswerIsNoResponseWhateverItsEcho)
{
    OpenEchoingBoard({"--silent", "1", "--faults-after", "1"});
    EXPECT_FALSE(TQ735_SetOuts(0));
    EXPECT_EQ(LastError(), kNoResponse);
    int32_t outs = -1;
    EXPECT_FALSE(TQ735_GetOuts(&outs));
    EXPECT_EQ(LastError(), kNoResponse);
}

INSTANTIATE_TEST_SUITE_P(Lines, EchoingLine,
                         testing::Values(EchoLine{"instant", {"--echo"}},
                                         EchoLine{"paced", {"--echo", "--baud-pace"}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EchoingDiscovery, FindsTheBoardPastAForeignDeviceOnEchoingLines)
{
    SimulatorProcess foreign({"--info", "Other device", "--echo"});
    SimulatorProcess board({"--info", kBoardInfo, "--echo", "--baud-pace"});
    ASSERT_FALSE(foreign.Pty().empty()) << foreign.StandardError();
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    UsePorts({foreign.Pty(), board.Pty()});
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    EXPECT_EQ(Info(), kBoardInfo);
    EXPECT_TRUE(TQ735_SetOuts(0)) << LastError();
    TQ735_CloseDevice();
}

} // namespace
} // namespace e2e
