// The real simulator behind its pseudo-terminal, driven with raw frames.
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board.h"
#include "host_port.h"
#include "line_timing.h"
#include "link_lock.h"
#include "simulator_process.h"
#include "tq735_version.h"
#include "wire_frames.h"

using namespace tq735sim;
using tq735test::ScratchDir;
using tq735test::SimulatorProcess;

namespace {

// The longest wait for a reply's frames in Exchange, ReadFrames calls and PacedTest::Time.
constexpr int kReplyTimeoutMs = 1000;
// Long enough for any reply the simulator would send to a request.
constexpr int kQuietMs = 300;

// Gives each test its own scratch directory, a simulator and a host end, with helpers to send
// requests and check replies.
class SimTest : public testing::Test {
protected:
    // Starts the simulator with the extra arguments and opens its pty.
    void Start(std::vector<std::string> args = {})
    {
        // Every SimTest simulator publishes its pty as a link in the test's own directory; args is
        // taken by value, so the caller's list is unchanged.
        args.insert(args.end(), {"--link", LinkPath()});
        // emplace destroys any simulator already held before starting the new one, so a test can
        // call Start twice.
        sim_.emplace(args);
        ASSERT_FALSE(sim_->Pty().empty());
        // The host opens the pty path the simulator reported, not the link.
        host_.emplace(sim_->Pty());
        ASSERT_TRUE(host_->IsOpen());
    }

    std::vector<WireFrame> Exchange(uint8_t command, const Bytes &data = {}, size_t frames = 1)
    {
        host_->Send(EncodeRequest(command, data));
        // Reads until the given number of ended frames have come or one second passes, then
        // decodes all of them.
        return DecodeFrames(host_->ReadFrames(frames, kReplyTimeoutMs));
    }

    // The reply's data; fails the test unless exactly one good frame came
    // back under the request's code.
    Bytes Ask(uint8_t command, const Bytes &data = {})
    {
        const auto frames = Exchange(command, data);
        // A missing, extra or spoiled frame is a non-fatal failure; the empty result then fails
        // the caller's comparison as well.
        if (frames.size() != 1 || frames[0].step != kWakeFrameDone) {
            ADD_FAILURE() << "no good reply to command " << int(command);
            return {};
        }
        EXPECT_EQ(frames[0].command, command);
        return frames[0].data;
    }

    // True when nothing comes back within the time any reply would take.
    bool Unanswered(const Bytes &request)
    {
        host_->Send(request);
        // Always waits the full 300 ms, so each use costs that much time.
        return host_->ReadFor(kQuietMs).empty();
    }

    nlohmann::json StopAndReadStats(int signal = SIGTERM)
    {
        // The host's descriptor is closed before the simulator is signalled.
        host_.reset();
        // A stop by this signal must end in a normal exit with status 0.
        EXPECT_EQ(sim_->Stop(signal), 0);
        return sim_->Stats();
    }

    // The link path that Start passes with --link; tests also create or inspect it directly.
    std::string LinkPath() const { return dir_.Path("board"); }

    ScratchDir dir_;
    std::optional<SimulatorProcess> sim_;
    std::optional<HostPort> host_;
};

TEST_F(SimTest, AnswersTheCommandSet)
{
    // --time-scale 0 freezes simulated time, so the temperature readings can be predicted exactly.
    Start({"--ambient", "30", "--time-scale", "0"});

    const Bytes info = Ask(CmdGetInfo);
    ASSERT_FALSE(info.empty());
    // The info text starts with the board's name and ends with a zero byte.
    EXPECT_EQ(std::string(info.begin(), info.begin() + 6), "TQ-735");
    EXPECT_EQ(info.back(), 0);

    EXPECT_EQ(Ask(CmdSetOuts, {0x43}), Bytes{StatusOk});
    EXPECT_EQ(Ask(CmdGetOuts), (Bytes{StatusOk, 0x43}));
    // Refused because T_ON is below T_OFF; the GetFan that follows shows the factory 50 and 45
    // unchanged.
    EXPECT_EQ(Ask(CmdSetFan, {40, 45}), Bytes{StatusInvalidParameters});
    EXPECT_EQ(Ask(CmdGetFan), (Bytes{StatusOk, 50, 45}));
    EXPECT_EQ(Ask(CmdSetAlarm, {70, 60}), Bytes{StatusOk});
    EXPECT_EQ(Ask(CmdGetAlarm), (Bytes{StatusOk, 70, 60}));
    // A command code the board lacks is answered with a status, not ignored.
    EXPECT_EQ(Ask(40), Bytes{StatusInvalidPacket});

    // Frozen time: the readings are those of a board that has just started.
    const ThermalModel cold(30.0);
    // A fresh model at the same ambient that has never been advanced gives the readings that the
    // frozen simulator reports.
    const auto readings = cold.Readings();
    EXPECT_EQ(Ask(CmdGetTemp),
              (Bytes{StatusOk, readings[0], readings[1], readings[2], readings[3], 0}));
}

TEST_F(SimTest, PassesEveryByteValueUntranslated)
{
    Start();
    // Every byte value from 1 to 255, each once; zero is left out.
    Bytes all(255);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(Ask(CmdGetEcho, all), all);
    // CR, LF, Ctrl-C, Ctrl-D, XON, XOFF and DEL are bytes a cooked tty would translate or act on,
    // so echoing them back unchanged shows the pty is in raw mode.
    EXPECT_EQ(Ask(CmdGetEcho, {'\r', '\n', 0x03, 0x04, 0x11, 0x13, 0x7F}),
              (Bytes{'\r', '\n', 0x03, 0x04, 0x11, 0x13, 0x7F}));
}

TEST_F(SimTest, PlaysAForeignDevice)
{
    // --info replaces the text that GetInfo returns, which still gets a trailing zero byte.
    Start({"--info", "FT232R loopback"});
    const std::string text = "FT232R loopback";
    Bytes expected(text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(Ask(CmdGetInfo), expected);
}

TEST_F(SimTest, IgnoresCorruptRequestsAndCountsThem)
{
    Start();
    Bytes spoiled = EncodeRequest(CmdSetOuts, {0x41});
    // Flipping the lowest bit of the frame's last byte spoils it, so the simulator must drop the
    // request.
    spoiled.back() ^= 0x01;
    EXPECT_TRUE(Unanswered(spoiled));
    // Outputs are still 0, so the spoiled SetOuts was not carried out.
    EXPECT_EQ(Ask(CmdGetOuts), (Bytes{StatusOk, 0}));
    EXPECT_TRUE(Unanswered(EncodeRequest(CmdGetOuts, {}, 9))) << "a request for another board";
    EXPECT_FALSE(Ask(CmdGetInfo).empty());

    const nlohmann::json stats = StopAndReadStats();
    ASSERT_TRUE(stats.is_object());
    // Four frames went out: the spoiled one counts only as corrupt, and the other three count as
    // requests, the other board's among them, leaving two replies.
    EXPECT_EQ(stats["requests"], 3);
    EXPECT_EQ(stats["replies"], 2);
    EXPECT_EQ(stats["corrupt"], 1);
    EXPECT_EQ(stats["other_address"], 1);
}

class StopSignal : public SimTest, public testing::WithParamInterface<int> {};

TEST_P(StopSignal, WritesStatsAndRemovesTheLink)
{
    Start();
    char target[256] = {};
    // readlink does not add a terminator; the zeroed buffer and the size less one leave one in
    // place.
    ASSERT_GT(readlink(LinkPath().c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim_->Pty());
    // A second host end, opened through the link, stays open across the stop.
    HostPort through_link(LinkPath());
    ASSERT_TRUE(through_link.IsOpen());
    // The only request, giving the counts of 1 below.
    Ask(CmdGetTemp);

    const nlohmann::json stats = StopAndReadStats(GetParam());
    EXPECT_EQ(stats["requests"], 1);
    EXPECT_EQ(stats["replies"], 1);
    EXPECT_EQ(stats["corrupt"], 0);
    struct stat info {};
    // lstat looks at the link itself, so this passes only when the link is gone and not merely its
    // target.
    EXPECT_NE(lstat(LinkPath().c_str(), &info), 0);
}

// Both SIGTERM and SIGINT must lead to the same clean shutdown.
INSTANTIATE_TEST_SUITE_P(TermAndInt, StopSignal, testing::Values(SIGTERM, SIGINT));

TEST_F(SimTest, ReplacesAStaleLinkButNoOtherFile)
{
    // A link to a target that does not exist counts as stale and the first Start must replace it.
    ASSERT_EQ(symlink("/nonexistent/pts", LinkPath().c_str()), 0);
    Start();
    Ask(CmdGetInfo);
    StopAndReadStats();

    const std::string other = dir_.Path("precious");
    std::ofstream(other) << "keep me";
    // A regular file at the link path must make the simulator refuse and exit nonzero without
    // publishing a pty.
    SimulatorProcess refused({"--link", other});
    EXPECT_TRUE(refused.Pty().empty());
    EXPECT_NE(refused.Wait(), 0);
    std::string kept;
    std::getline(std::ifstream(other), kept);
    EXPECT_EQ(kept, "keep me");
}

TEST_F(SimTest, RefusesToTakeOverALiveSimulatorsLink)
{
    Start();
    SimulatorProcess second({"--link", LinkPath()});
    EXPECT_TRUE(second.Pty().empty());
    // Exit status 1 with this message on standard error, printed on failure.
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.StandardError().find("another simulator that still serves"), std::string::npos)
        << second.StandardError();
    Ask(CmdGetInfo); // the first one still serves on its link
    StopAndReadStats();
    struct stat info {};
    // Once the first simulator stops, its lock file beside the link must be gone as well.
    EXPECT_NE(stat(LinkLock::PathFor(LinkPath()).c_str(), &info), 0)
        << "the lock file stays behind";
}

// A killed simulator's pty number goes to the next pty opened, which may be
// anyone's: its link then leads to a live pty, yet nobody serves it.
TEST_F(SimTest, TakesOverTheLinkOfAKilledSimulatorWhosePtyIsReused)
{
    Start();
    host_.reset();
    // SIGKILL gives the simulator no chance to clean up, and the exit is not a normal one.
    EXPECT_NE(sim_->Stop(SIGKILL), 0);
    int master = -1, slave = -1;
    // Stands in for the unrelated program whose pty took the dead simulator's number; slave stays
    // open until the end so the pty stays live while the new simulator starts.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The dead simulator's link, which the test's stop took away, now leads
    // to the live pty that took its number.
    ASSERT_EQ(symlink(ttyname(slave), LinkPath().c_str()), 0);

    // The second Start must replace the link instead of refusing it as another simulator's.
    Start();
    char target[256] = {};
    ASSERT_GT(readlink(LinkPath().c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim_->Pty());
    Ask(CmdGetInfo);
    StopAndReadStats();
    close(slave);
    close(master);
}

TEST_F(SimTest, ServesARealSerialPort)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The host takes the master end, and the simulator opens the slave by its name.
    HostPort host(master);
    char name[256];
    ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
    SimulatorProcess sim({"--port", name});
    // The test's own slave descriptor is closed once the simulator holds the port; Pty then
    // reports the given port's name instead of a new pty.
    close(slave);
    ASSERT_EQ(sim.Pty(), name);

    host.Send(EncodeRequest(CmdGetFan, {}));
    const auto frames = DecodeFrames(host.ReadFrames(1, kReplyTimeoutMs));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].step, kWakeFrameDone);
    // The factory fan thresholds, 50 and 45.
    EXPECT_EQ(frames[0].data, (Bytes{StatusOk, 50, 45}));
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

TEST_F(SimTest, HeatsWithTheOutputsAndSwitchesFanAndAlarm)
{
    // A time scale of 1000 makes simulated time run fast enough for the heating cycle to fit
    // within the 5 s loop below.
    Start({"--time-scale", "1000"});
    const Bytes cold = Ask(CmdGetTemp);
    ASSERT_EQ(cold.size(), 6u);
    EXPECT_EQ(cold[5], 0);
    // Turns every output on together with the enable bit.
    ASSERT_EQ(Ask(CmdSetOuts, {kEnableBit | kOutputBits}), Bytes{StatusOk});
    // The board heats past both T_ONs within a simulated minute, and the fan
    // then cools it below its T_OFF: both switch on, and off again.
    bool both_on = false, off_again = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!off_again && std::chrono::steady_clock::now() < deadline) {
        const Bytes hot = Ask(CmdGetTemp);
        ASSERT_EQ(hot.size(), 6u);
        // Index 0 of the reply is the status, 1 to 4 the thermometers and 5 the state byte.
        if (hot[5] == (kFanOnBit | kAlarmOnBit)) {
            for (int th = 1; th <= kThermometers; ++th)
                EXPECT_GT(hot[th], cold[th]) << "TH" << th;
            both_on = true;
        }
        // Counts as off again only after both were seen on together.
        off_again = both_on && hot[5] == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(both_on);
    EXPECT_TRUE(off_again);
}

TEST_F(SimTest, BadCrcFaultSpoilsTheReply)
{
    // A rate of 1 spoils every reply.
    Start({"--bad-crc", "1"});
    const auto frames = Exchange(CmdGetOuts);
    ASSERT_EQ(frames.size(), 1u);
    // The frame still decodes with its data intact; only its step marks it as bad.
    EXPECT_EQ(frames[0].step, kWakeFrameBad);
    EXPECT_EQ(frames[0].data, (Bytes{StatusOk, 0}));
    EXPECT_EQ(StopAndReadStats()["faults"]["bad-crc"], 1);
}

TEST_F(SimTest, ExtraFrameFaultSendsTwoFrames)
{
    Start({"--extra-frame", "1"});
    // The reply is duplicated, so two frames are awaited.
    const auto frames = Exchange(CmdGetFan, {}, 2);
    ASSERT_EQ(frames.size(), 2u);
    for (const WireFrame &frame : frames) {
        EXPECT_EQ(frame.step, kWakeFrameDone);
        EXPECT_EQ(frame.data, (Bytes{StatusOk, 50, 45}));
    }
}

TEST_F(SimTest, FaultsStartAfterTheCleanReplies)
{
    // The first reply is always clean and the silent fault hits from the second on.
    Start({"--silent", "1", "--faults-after", "1"});
    EXPECT_FALSE(Ask(CmdGetInfo).empty());
    // A silent fault drops the reply: the request is counted but no reply is.
    EXPECT_TRUE(Unanswered(EncodeRequest(CmdSetOuts, {0x41})));
    const nlohmann::json stats = StopAndReadStats();
    EXPECT_EQ(stats["requests"], 2);
    EXPECT_EQ(stats["replies"], 1);
    EXPECT_EQ(stats["faults"]["silent"], 1);
}

TEST_F(SimTest, FaultLimitLetsTheFollowingRepliesThroughClean)
{
    // With a limit of one fault, only the second request goes unanswered and the rest are answered
    // normally.
    Start({"--silent", "1", "--faults-after", "1", "--fault-limit", "1"});
    EXPECT_FALSE(Ask(CmdGetInfo).empty());
    EXPECT_TRUE(Unanswered(EncodeRequest(CmdSetOuts, {0x41})));
    // The unanswered SetOuts was still carried out; only its reply was dropped.
    EXPECT_EQ(Ask(CmdGetOuts), (Bytes{StatusOk, 0x41}));
    EXPECT_EQ(Ask(CmdGetOuts), (Bytes{StatusOk, 0x41}));
    const nlohmann::json stats = StopAndReadStats();
    EXPECT_EQ(stats["requests"], 4);
    EXPECT_EQ(stats["replies"], 3);
    EXPECT_EQ(stats["faults"]["silent"], 1);
}

TEST_F(SimTest, BusyBoardDoesNotCarryOutTheCommand)
{
    // Each request has a 50% chance of a busy answer.
    Start({"--busy", "0.5"});
    uint8_t outs = 0;
    int busy = 0;
    for (uint8_t value = 1; value <= 20; ++value) {
        const Bytes status = Ask(CmdSetOuts, {value});
        // outs tracks the last value the board accepted; a busy answer must leave it unchanged.
        if (status == Bytes{StatusOk}) {
            outs = value;
        } else {
            EXPECT_EQ(status, Bytes{StatusBusy});
            ++busy;
        }
        Bytes reply;
        // GetOuts can be answered busy too, a reply of status alone, so it is retried up to 50
        // times until a two-byte reply comes.
        for (int attempt = 0; attempt < 50 && reply.size() != 2; ++attempt)
            reply = Ask(CmdGetOuts);
        EXPECT_EQ(reply, (Bytes{StatusOk, outs}));
    }
    // At least one request was refused and at least one accepted.
    EXPECT_GT(busy, 0);
    EXPECT_NE(outs, 0);
}

// Correctness bounds on pauses that the faults promise, not speed goals.
TEST_F(SimTest, StallHoldsBackTheSecondHalf)
{
    Start({"--stall", "400"});
    const auto start = std::chrono::steady_clock::now();
    host_->Send(EncodeRequest(CmdGetTemp, {}));
    // Takes what has come so far: part of the reply, but not yet an ended frame.
    const Bytes first_half = host_->ReadAvailable(kReplyTimeoutMs);
    EXPECT_FALSE(first_half.empty());
    EXPECT_FALSE(HasEndedFrames(first_half, 1));
    // Continues from the first half until the frame ends, allowing up to 2 s.
    const Bytes all = host_->ReadFrames(1, 2000, first_half);
    // The total time must cover the 400 ms stall.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    const auto frames = DecodeFrames(all);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].step, kWakeFrameDone);
}

TEST_F(SimTest, BaudPaceTakesTheLinesByteTime)
{
    // --baud-pace sends bytes no faster than the line's byte time.
    Start({"--baud-pace"});
    const Bytes data(200, 0x55);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask(CmdGetEcho, data), data);
    // 204 bytes at 10 bits each and 38400 baud take 53 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

// How long the host waits from writing a request until the reply's frame
// has ended, and how many bytes the two frames took on the wire.
struct RoundTrip {
    // Measured from just before the request is written until the reply's last frame has been read.
    std::chrono::nanoseconds took;
    // The sizes of the request frame and the reply bytes, added.
    size_t wire_bytes;
};

class PacedTest : public SimTest {
protected:
    RoundTrip Time(uint8_t command, const Bytes &data = {})
    {
        const Bytes request = EncodeRequest(command, data);
        const auto start = std::chrono::steady_clock::now();
        host_->Send(request);
        // The reply may come in several reads; ReadFrames gathers it whole.
        const Bytes reply = host_->ReadFrames(1, kReplyTimeoutMs);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(DecodeFrames(reply).size(), 1u) << "command " << int(command);
        // Any bytes beyond a single frame also count toward the wire time.
        return {took, request.size() + reply.size()};
    }
};

// One command and its data, with a name for the generated test's title.
struct PacedCase {
    const char *name;
    uint8_t command;
    Bytes data;
};

class PacedRoundTrip : public PacedTest, public testing::WithParamInterface<PacedCase> {};

// A request is in only when its last byte is, and a reply's bytes follow one
// another: no round trip is shorter than the wire time of both frames.
TEST_P(PacedRoundTrip, NeverBeatsTheWire)
{
    Start({"--baud-pace"});
    for (int repeat = 0; repeat < 3; ++repeat) {
        const RoundTrip trip = Time(GetParam().command, GetParam().data);
        // kByteTime per byte times every byte of both frames is the least a paced round trip can
        // take; three repeats catch a run that beats it.
        EXPECT_GE(trip.took, kByteTime * static_cast<int64_t>(trip.wire_bytes))
            << trip.wire_bytes << " bytes";
    }
}

// The lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Commands, PacedRoundTrip,
                         testing::Values(PacedCase{"get_temp", CmdGetTemp, {}},
                                         PacedCase{"get_info", CmdGetInfo, {}},
                                         PacedCase{"set_fan", CmdSetFan, {50, 45}},
                                         PacedCase{"long_echo", CmdGetEcho, Bytes(200, 0x55)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PacedTest, RequestIsAnsweredOnlyOnceItsLastByteIsIn)
{
    Start({"--baud-pace"});
    // The long request alone takes 53 ms on the line; its reply is short.
    const RoundTrip trip = Time(CmdSetFan, Bytes(200, 50));
    // A request with 200 data bytes is 204 bytes on the wire, so its paced time alone sets the
    // floor.
    EXPECT_GE(trip.took, kByteTime * 204);
}

// Two requests in one write: the second reply follows the first on the
// line instead of catching up with it.
TEST_F(PacedTest, BackToBackRepliesShareTheLine)
{
    Start({"--baud-pace"});
    Bytes requests = EncodeRequest(CmdGetTemp, {});
    const Bytes second = requests;
    // The same request twice in one write.
    requests.insert(requests.end(), second.begin(), second.end());
    const auto start = std::chrono::steady_clock::now();
    host_->Send(requests);
    const Bytes replies = host_->ReadFrames(2, kReplyTimeoutMs);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(DecodeFrames(replies).size(), 2u);
    // The first request, then both replies one after the other.
    EXPECT_GE(took, kByteTime * static_cast<int64_t>(second.size() + replies.size()));
}

// The converter sends a reply shorter than its packet when its latency
// timer, started by the reply's first byte, runs out.
TEST_F(PacedTest, ConverterHoldsAShortReplyForItsLatency)
{
    // A converter latency of 16 ms together with paced bytes.
    Start({"--baud-pace", "--converter-latency", "16"});
    const RoundTrip trip = Time(CmdGetTemp);
    EXPECT_GE(trip.took, kByteTime * 5 + std::chrono::milliseconds(16));
}

TEST_F(PacedTest, ConverterLatencyAloneHoldsAnInstantReply)
{
    // Without pacing the reply is ready at once, so only the converter's latency holds it back.
    Start({"--converter-latency", "20"});
    EXPECT_GE(Time(CmdGetOuts).took, std::chrono::milliseconds(20));
}

} // namespace

namespace {

// One set of options, the exit status the simulator must give for them, and a name for the test.
struct UsageCase {
    const char *name;
    std::vector<std::string> options;
    int exit_code;
};

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, RefusesBadOptionsBeforeServing)
{
    // Runs the binary directly, without SimulatorProcess, because it should end without serving.
    std::vector<std::string> command{TQ735_SIM_PATH};
    command.insert(command.end(), GetParam().options.begin(), GetParam().options.end());
    const tq735test::RunResult run = tq735test::Run(command, std::nullopt);
    EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.err;
    // A pty path in the output would mean the simulator started serving.
    EXPECT_EQ(run.out.find("/dev/"), std::string::npos) << "it must not start serving";
    if (GetParam().exit_code != 0) {
        // One line, named as ours, with a pointer to the help.
        EXPECT_EQ(run.err.rfind("tq735-sim: ", 0), 0u) << run.err;
        // The first newline must be the last character, so the message is exactly one line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_LT(run.err.size(), 200u) << "no number of hundreds of digits: " << run.err;
    }
}

TEST(SimTrace, ShowsARequestAndItsReplyInHex)
{
    // --trace logs every request and reply in hex on standard error.
    SimulatorProcess board({"--trace", "--info", "TQ-735"});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    const tq735test::RunResult run =
        tq735test::Run({TQ735_CLIENT_PATH, "--port", board.Pty(), "info"}, std::nullopt);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(board.Stop(), 0);
    // An ISO 8601 UTC timestamp to the microsecond, as each trace line begins.
    const std::string time = R"(tq735-sim: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z )";
    // GetInfo, and the board's text "TQ-735" with its zero under code 3, then the CRC.
    const std::regex exchange(time + "request c0 03 00 eb\n" + time +
                              "reply c0 03 07 54 51 2d 37 33 35 00 [0-9a-f]{2}\n");
    EXPECT_TRUE(std::regex_search(board.StandardError(), exchange)) << board.StandardError();
}

TEST(SimVersion, IsPrintedWithoutServing)
{
    // --version prints the name and version on standard output and exits 0.
    const tq735test::RunResult run = tq735test::Run({TQ735_SIM_PATH, "--version"}, std::nullopt);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "tq735-sim " TQ735_VERSION "\n");
}

// Help exits 0; bad values exit 2; a stats file that cannot be written exits 1.
INSTANTIATE_TEST_SUITE_P(
    Options, Usage,
    testing::Values(UsageCase{"help", {"--help"}, 0},
                    UsageCase{"unknown_option", {"--no-such-option"}, 2},
                    UsageCase{"rate_above_one", {"--silent", "2"}, 2},
                    UsageCase{"negative_fault_limit", {"--fault-limit", "-1"}, 2},
                    UsageCase{"converter_latency_zero", {"--converter-latency", "0"}, 2},
                    UsageCase{"converter_latency_above_255", {"--converter-latency", "256"}, 2},
                    UsageCase{"negative_faults_after", {"--faults-after", "-3"}, 2},
                    UsageCase{"negative_faults_until", {"--faults-until", "-1"}, 2},
                    UsageCase{"negative_seed", {"--seed", "-1"}, 2},
                    UsageCase{"stats_unwritable", {"--stats", "/nonexistent/dir/stats.json"}, 1},
                    UsageCase{"port_with_link", {"--port", "/dev/null", "--link", "/tmp/x"}, 2}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
