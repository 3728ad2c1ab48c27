// The line to the board over an emulated converter: how the library sets it
// up, the purge before each request, and a converter pulled out under it.
#include <algorithm>
#include <csignal>

#include <nlohmann/json.hpp>

#include "board_session.h"
#include "child_process.h"
#include "usb_session.h"

namespace e2e {
namespace {

using tq735test::ChildProcess;
using usbtest::kBoardSerial;
using usbtest::Only;
using usbtest::TestBus;

// What the converter was asked before and with the first request: libftdi1's
// own reset and default rate at open, then the library's set-up in its order.
TEST(UsbLink, IsSetUpAt38400BaudWithA2MsLatencyTimerBeforeTheFirstRequest)
{
    SimulatorProcess board({"--info", kBoardInfo});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    UseNoPorts();
    TestBus().Plug(kBoardSerial, usbtest::kConverterDescription, board.Pty());
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    TQ735_CloseDevice();

    const auto events = TestBus().Events(kBoardSerial);
    const auto first_write = std::find_if(events.begin(), events.end(),
                                          [](const auto &e) { return e.rfind("write", 0) == 0; });
    ASSERT_NE(first_write, events.end());
    const std::vector<std::string> setup(events.begin(), first_write);
    EXPECT_EQ(Only(setup, {"reset", "baud", "line", "latency", "purge", "unknown-request",
                           "refused-request"}),
              (std::vector<std::string>{"reset", "baud 9600", "latency 2", "baud 38400", "line 8N1",
                                        "purge tx", "purge rx", "purge rx"}));
    EXPECT_EQ(*first_write, "write c0 03 00 eb") << "the information request";
}

class UsbBoard : public BoardTest {};

// A late reply left in the chip would answer the next request; only the
// receive purge (the chip's buffer toward the host) drops it.
TEST_F(UsbBoard, EveryRequestFollowsAReceivePurge)
{
    OpenBoard();
    Temperatures now;
    ASSERT_TRUE(now.Read()) << LastError();
    int32_t outs = -1;
    ASSERT_TRUE(TQ735_GetOuts(&outs)) << LastError();

    const auto exchanges = Only(TestBus().Events(kBoardSerial), {"purge", "write"});
    std::vector<std::string> kinds;
    for (const std::string &event : exchanges)
        kinds.push_back(event.rfind("write", 0) == 0 ? "write" : event);
    const std::vector<std::string> after_setup(kinds.end() - 6, kinds.end());
    EXPECT_EQ(after_setup, (std::vector<std::string>{"purge rx", "write", "purge rx", "write",
                                                     "purge rx", "write"}))
        << "identity query, GetTemp, GetOuts";
}

constexpr milliseconds kWellWithin{1000};

TEST_F(UsbBoard, PulledOutCommandsFailAtOnceAndAReplugOpensAgain)
{
    OpenBoard();
    TestBus().Unplug(kBoardSerial);
    ExpectTwoCommandsFailWithin(kWellWithin);
    EXPECT_TRUE(TQ735_CloseDevice());
    EXPECT_FALSE(TQ735_OpenDevice()) << "nothing on the bus";

    TestBus().Replug(kBoardSerial, board_->Pty());
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    EXPECT_EQ(Info(), kBoardInfo);
    Temperatures now;
    EXPECT_TRUE(now.Read()) << LastError();
}

// The converter stays on the bus, but nothing answers on its line any more.
// A silent line costs the first command its byte time-out and each one after
// it the library's 1 s bound, since it lets the failed request's second run
// out before it sends; the scheduler gets a tenth of a second on top.
constexpr milliseconds kWithinTheCommandBound{1100};

TEST_F(UsbBoard, ABoardThatDiesBehindItsConverterFailsEachCommandInTime)
{
    OpenBoard();
    ASSERT_EQ(board_->Stop(SIGKILL), 128 + SIGKILL);
    ExpectTwoCommandsFailWithin(kWithinTheCommandBound);
}

TEST(UsbWatch, PulledOutMidWatchEndsWithNoResponseWithinTheTimeout)
{
    SimulatorProcess board({"--info", kBoardInfo});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    TestBus().Plug(kBoardSerial, usbtest::kConverterDescription, board.Pty());
    ChildProcess watch({TQ735_PATH, "watch", "--interval", "0.02"}, std::nullopt);
    ASSERT_TRUE(watch.Started());
    for (int line = 0; line < 3; ++line)
        ASSERT_TRUE(watch.ReadLine(milliseconds(5000))) << "line " << line << watch.StandardError();

    TestBus().Unplug(kBoardSerial);
    int status = -1;
    const milliseconds took = TimeOf([&] { status = watch.Wait(milliseconds(5000)); });
    EXPECT_EQ(status, 1);
    EXPECT_LT(took, kWellWithin) << "a byte time-out is 200 ms";
    EXPECT_NE(watch.StandardError().find(kNoResponse), std::string::npos) << watch.StandardError();
}

// The client's --port: the named port only, the converter on the bus never
// taken from its driver, so a demo cannot switch a real board's outputs.
TEST(UsbClient, PortWinsOverAUsbConverter)
{
    SimulatorProcess usb_board({"--info", kBoardInfo});
    SimulatorProcess pty_board({"--info", "TQ-735 on a pty"});
    ASSERT_FALSE(usb_board.Pty().empty()) << usb_board.StandardError();
    ASSERT_FALSE(pty_board.Pty().empty()) << pty_board.StandardError();
    TestBus().Plug(kBoardSerial, usbtest::kConverterDescription, usb_board.Pty());

    const auto run = tq735test::Run({TQ735_PATH, "--port", pty_board.Pty(), "info"}, std::nullopt);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "TQ-735 on a pty\n");
    EXPECT_EQ(Only(TestBus().Events(kBoardSerial), {"detach-kernel-driver", "write"}),
              std::vector<std::string>{});
    ASSERT_EQ(usb_board.Stop(), 0);
    EXPECT_EQ(usb_board.Stats()["requests"], 0);
}

TEST(UsbClient, ListShowsEachConverterAndWhetherATq735Answered)
{
    SimulatorProcess board({"--info", kBoardInfo});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    TestBus().Plug("FT0THER1", "USB <-> Serial");
    TestBus().Plug(kBoardSerial, usbtest::kConverterDescription, board.Pty());

    const auto run = tq735test::Run({TQ735_PATH, "list", "--json"}, std::nullopt);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto expected = nlohmann::json::array({
        {{"kind", "usb"},
         {"serial", "FT0THER1"},
         {"description", "USB <-> Serial"},
         {"tq735", false}},
        {{"kind", "usb"},
         {"serial", kBoardSerial},
         {"description", usbtest::kConverterDescription},
         {"tq735", true},
         {"info", kBoardInfo}},
    });
    EXPECT_EQ(nlohmann::json::parse(run.out, nullptr, false), expected) << run.out;
}

} // namespace
} // namespace e2e
