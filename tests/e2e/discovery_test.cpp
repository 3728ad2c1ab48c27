// Finding the board among the ports, opening it again and closing it.
#include "board_session.h"

namespace e2e {
namespace {

TEST(Discovery, AsksAForeignDeviceOnceAndOpensTheBoardBehindIt)
{
    SimulatorProcess foreign({"--info", "OTHER DEVICE"});
    SimulatorProcess board({"--info", kBoardInfo});
    ASSERT_FALSE(foreign.Pty().empty());
    ASSERT_FALSE(board.Pty().empty());
    // The foreign device is listed first, so the open asks it before it asks the board.
    UsePorts({foreign.Pty(), board.Pty()});

    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Info(), kBoardInfo);
    EXPECT_TRUE(TQ735_CloseDevice());

    ASSERT_EQ(foreign.Stop(), 0);
    // The foreign device is passed over after one identity query, with no retry.
    EXPECT_EQ(foreign.Stats()["requests"], 1);
    ASSERT_EQ(board.Stop(), 0);
    EXPECT_EQ(board.Stats()["requests"], 2) << "the identity query and our own";
}

TEST(Discovery, AForeignDeviceAloneIsNoBoard)
{
    SimulatorProcess foreign({"--info", "OTHER DEVICE"});
    ASSERT_FALSE(foreign.Pty().empty());
    UsePorts({foreign.Pty()});

    // When no board is found, the open reports failure without setting any error text.
    EXPECT_FALSE(TQ735_OpenDevice());
    EXPECT_EQ(LastError(), "") << "the identity query itself went well";
    ASSERT_EQ(foreign.Stop(), 0);
    EXPECT_EQ(foreign.Stats()["requests"], 1);
}

// The longest information text the simulator lets a board answer is one
// the library still takes whole; one byte more is refused before serving.
TEST(Discovery, TheLongestInfoTextTheSimulatorTakesStillFindsTheBoard)
{
    std::string longest = kBoardInfo;
    // kBoardInfo padded with dots to 199 bytes.
    longest.resize(199, '.');
    SimulatorProcess board({"--info", longest});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    UsePorts({board.Pty()});

    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    EXPECT_EQ(Info(), longest);
    EXPECT_TRUE(TQ735_CloseDevice());

    SimulatorProcess refused({"--info", longest + "."});
    EXPECT_TRUE(refused.Pty().empty());
    // The simulator exits with status 2 when the text is too long, and makes no pty.
    EXPECT_EQ(refused.Wait(), 2);
    EXPECT_NE(refused.StandardError().find("200 bytes; a host takes at most 199"),
              std::string::npos)
        << refused.StandardError();
}

struct NoBoardCase {
    const char *name;
    std::optional<std::vector<std::string>> ports; // none: D2XX_PORTS unset
};

// By name: GoogleTest would otherwise dump the bytes, padding and all.
void PrintTo(const NoBoardCase &no_board, std::ostream *out)
{
    *out << no_board.name;
}

class NoBoard : public testing::TestWithParam<NoBoardCase> {};

TEST_P(NoBoard, OpenFailsAndLeavesTheLastErrorAlone)
{
    // A list sets the ports to try; none clears the setting altogether.
    if (GetParam().ports)
        UsePorts(*GetParam().ports);
    else
        UseNoPorts();
    TQ735_SetOuts(1); // leaves some last-error text behind
    const std::string before = LastError();

    EXPECT_FALSE(TQ735_OpenDevice());
    // Whatever the ports, a failed search keeps the earlier text rather than replacing it.
    EXPECT_EQ(LastError(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, NoBoard,
    testing::Values(NoBoardCase{"missing_path", std::vector<std::string>{"/nonexistent/tq735"}},
                    NoBoardCase{"not_a_tty", std::vector<std::string>{"/dev/null"}},
                    NoBoardCase{"empty_list", std::vector<std::string>{}},
                    NoBoardCase{"unset", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

class Session : public BoardTest {};

TEST_F(Session, OpenWhileOpenFindsTheBoardAgain)
{
    OpenBoard();
    // A second open on an open session searches the ports again and finds the same board, and the
    // session still works afterwards.
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    EXPECT_EQ(Info(), kBoardInfo);
    int32_t outs = -1;
    EXPECT_TRUE(TQ735_SetOuts(0x21));
    EXPECT_TRUE(TQ735_GetOuts(&outs));
    EXPECT_EQ(outs, 0x21);
}

TEST_F(Session, SecondCloseReportsNothingOpenAndSendsNothing)
{
    OpenBoard();
    EXPECT_TRUE(TQ735_CloseDevice());
    // With nothing open, the second close reports failure.
    EXPECT_FALSE(TQ735_CloseDevice());

    int32_t outs = -1;
    EXPECT_FALSE(TQ735_GetOuts(&outs));
    // GetOuts zeroes its output when it fails.
    EXPECT_EQ(outs, 0);
    EXPECT_EQ(LastError(), "IO error: device not ready.");
    ASSERT_EQ(board_->Stop(), 0);
    EXPECT_EQ(board_->Stats()["requests"], 1) << "only the identity query of the open";
}

} // namespace
} // namespace e2e
