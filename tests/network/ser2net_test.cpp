// The client and libftd2xx against boards served by a real ser2net, with
// RFC 2217 and as raw TCP, and against servers that misbehave.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "board_protocol.h"
#include "child_process.h"
#include "ftd2xx.h"
#include "pseudo_terminal.h"
#include "ser2net_process.h"
#include "simulator_process.h"
#include "wake_codec.h"

namespace tq735test {
namespace {

using Arguments = std::vector<std::string>;

// Runs the client binary at TQ735_PATH with the given arguments after it and no standard input,
// and returns its exit code, standard output and standard error as one RunResult.
RunResult Tq735(const Arguments &arguments)
{
    Arguments argv{TQ735_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Run(argv, std::nullopt);
}

// One way of serving the board: name becomes the test-name suffix through PrintTo and the
// generator at the end, as picks RFC 2217 or raw TCP for ser2net, and simulator is appended to the
// board's options.
struct LineCase {
    const char *name;
    Served as;
    Arguments simulator; // the line's own options
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const LineCase &line, std::ostream *out)
{
    *out << line.name;
}

// Each test runs four times, once per LineCase in INSTANTIATE_TEST_SUITE_P below: both protocols,
// each with an instant and a paced line.
class ThroughSer2net : public testing::TestWithParam<LineCase> {
protected:
    // A board whose temperatures stand still, so that two reads agree.
    Arguments BoardOptions() const
    {
        Arguments options{"--info", "TQ-735 behind ser2net", "--time-scale", "0", "--ambient",
                          "31"};
        // The line's options come after the fixed ones, so a paced case runs with --baud-pace
        // added.
        options.insert(options.end(), GetParam().simulator.begin(), GetParam().simulator.end());
        return options;
    }
};

TEST_P(ThroughSer2net, ReadGivesWhatTheBoardGivesOnItsOwnPort)
{
    SimulatorProcess board(BoardOptions());
    ASSERT_FALSE(board.Pty().empty());
    // The read over the pty itself is the reference; the served read must match it byte for byte,
    // so any difference that ser2net brings into the JSON output fails the test.
    const RunResult direct = Tq735({"--port", board.Pty(), "read", "--json"});
    ASSERT_EQ(direct.exit_code, 0) << direct.err;

    // Url(0) below is the URL of this first and only served device.
    Ser2netProcess server({{GetParam().as, board.Pty()}});
    ASSERT_TRUE(server.Serving()) << server.StandardError();
    const RunResult served = Tq735({"--port", server.Url(0), "read", "--json"});
    ASSERT_EQ(served.exit_code, 0) << served.err;
    EXPECT_EQ(served.out, direct.out);
    EXPECT_EQ(nlohmann::json::parse(served.out).value("info", ""), "TQ-735 behind ser2net");
}

TEST_P(ThroughSer2net, SettingsGoThroughAndReadBack)
{
    SimulatorProcess board(BoardOptions());
    ASSERT_FALSE(board.Pty().empty());
    Ser2netProcess server({{GetParam().as, board.Pty()}});
    ASSERT_TRUE(server.Serving()) << server.StandardError();
    const std::string port = server.Url(0);
    // 255 is 0xFF on the wire, which Telnet doubles.
    for (const Arguments &command :
         {Arguments{"set-outs", "OUT2"}, Arguments{"set-fan", "255", "0"},
          Arguments{"set-alarm", "60", "40"}}) {
        // Each command runs as a separate client process, so each one opens and closes the
        // connection itself; EXPECT rather than ASSERT lets the later commands still run after one
        // fails.
        Arguments argv{"--port", port};
        argv.insert(argv.end(), command.begin(), command.end());
        const RunResult set = Tq735(argv);
        EXPECT_EQ(set.exit_code, 0) << command[0] << ": " << set.err;
    }
    const RunResult read = Tq735({"--port", port, "read", "--json"});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    const nlohmann::json state = nlohmann::json::parse(read.out);
    // The read checks every setting; OUT1 false shows that set-outs OUT2 left OUT1 off.
    EXPECT_EQ(state["outputs"]["OUT2"], true) << read.out;
    EXPECT_EQ(state["outputs"]["OUT1"], false) << read.out;
    // 255 comes back only if the doubled 0xFF is undone on the way in and on the way back out.
    EXPECT_EQ(state["fan"]["t_on"], 255) << read.out;
    EXPECT_EQ(state["fan"]["t_off"], 0) << read.out;
    EXPECT_EQ(state["alarm"]["t_on"], 60) << read.out;
    EXPECT_EQ(state["alarm"]["t_off"], 40) << read.out;
}

// The first fan thresholds, T_OFF not above T_ON, whose frame of this
// command ends in a CRC of 0xFF: the one byte that Telnet doubles.
std::pair<int, int> FanPairWithCrcFF(uint8_t command, bool with_status)
{
    // Searches on from 0 upward and, for each on, off from 0 to on, so the pair returned is the
    // one with the smallest T_ON and then the smallest T_OFF that still keeps T_OFF not above
    // T_ON.
    for (int on = 0; on < 256; ++on) {
        for (int off = 0; off <= on; ++off) {
            std::vector<uint8_t> data{static_cast<uint8_t>(on), static_cast<uint8_t>(off)};
            // A reply frame carries StatusOk ahead of the two thresholds, so its CRC differs from
            // that of the request carrying the same pair.
            if (with_status)
                data.insert(data.begin(), StatusOk);
            uint8_t wire[kWakeMaxFrame];
            const size_t length =
                WakeEncodeFrame(0, command, static_cast<uint8_t>(data.size()), data.data(), wire);
            // Only the frame's last byte matters: a 0xFF there must be doubled on the wire and
            // undoubled at the far end.
            if (wire[length - 1] == 0xFF)
                return {on, off};
        }
    }
    // No such pair; the test asserts against -1 before using the result.
    return {-1, -1};
}

TEST_P(ThroughSer2net, FramesWhoseCrcIs0xFFCrossBothWays)
{
    SimulatorProcess board(BoardOptions());
    ASSERT_FALSE(board.Pty().empty());
    Ser2netProcess server({{GetParam().as, board.Pty()}});
    ASSERT_TRUE(server.Serving()) << server.StandardError();
    const std::string port = server.Url(0);
    // request_ff makes the client's set-fan frame end in 0xFF; reply_ff makes the board's
    // fan-threshold reply end in 0xFF, which the read after the set then brings back.
    const auto request_ff = FanPairWithCrcFF(CmdSetFan, false);
    const auto reply_ff = FanPairWithCrcFF(CmdGetFan, true);
    ASSERT_NE(request_ff.first, -1);
    ASSERT_NE(reply_ff.first, -1);
    // Each pair is set and then read back, so one pair drives a 0xFF CRC from the client to the
    // board and the other drives one from the board to the client.
    for (const auto &[on, off] : {request_ff, reply_ff}) {
        const RunResult set =
            Tq735({"--port", port, "set-fan", std::to_string(on), std::to_string(off)});
        ASSERT_EQ(set.exit_code, 0) << on << "/" << off << ": " << set.err;
        const RunResult read = Tq735({"--port", port, "read", "--json"});
        ASSERT_EQ(read.exit_code, 0) << read.err;
        const nlohmann::json state = nlohmann::json::parse(read.out);
        EXPECT_EQ(state["fan"]["t_on"], on) << read.out;
        EXPECT_EQ(state["fan"]["t_off"], off) << read.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ThroughSer2net,
    testing::Values(LineCase{"rfc2217", Served::kRfc2217, {}},
                    LineCase{"rfc2217_paced", Served::kRfc2217, {"--baud-pace"}},
                    LineCase{"raw_tcp", Served::kRawTcp, {}},
                    LineCase{"raw_tcp_paced", Served::kRawTcp, {"--baud-pace"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A socket on 127.0.0.1 that takes connections in the kernel and never
// says a word.
class SilentServer {
public:
    // Binds to port 0, so the kernel picks a free port, which getsockname then reads back; port_
    // stays 0 if any step fails. Nothing ever calls accept here, so the kernel completes
    // connections into the backlog of 8 and never sends a byte.
    SilentServer()
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    // Exposed so that RelayUntil can accept on the same socket.
    int Fd() const { return fd_; }
    std::string Url(const char *scheme) const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
    }

private:
    int fd_;
    int port_ = 0;
};

TEST(NetworkPortProblems, ListSaysWhyEachGaveNoBoard)
{
    SilentServer silent;
    const std::string refused = "tcp://127.0.0.1:" + std::to_string(FreeLocalPort());
    // A refused connection, an RFC 2217 server that never negotiates, a raw TCP one that opens but
    // has no board, and a URL without a port that fails parsing before any connection.
    const std::vector<std::pair<std::string, std::string>> ports = {
        {refused, "connection refused"},
        {silent.Url("rfc2217"), "the server did not answer"},
        {silent.Url("tcp"), "opened, but no TQ-735 answered"},
        {"rfc2217://127.0.0.1", "not a network address of the form rfc2217://HOST:PORT or "
                                "tcp://HOST:PORT"},
    };
    Arguments argv;
    nlohmann::json expected = nlohmann::json::array();
    // The --port options and the expected entries are built in the same order, so the array
    // comparison also checks that list reports ports in the order they were given.
    for (const auto &[port, problem] : ports) {
        argv.insert(argv.end(), {"--port", port});
        expected.push_back(
            {{"kind", "port"}, {"path", port}, {"tq735", false}, {"problem", problem}});
    }
    argv.insert(argv.end(), {"list", "--json"});
    const auto started = std::chrono::steady_clock::now();
    const RunResult listed = Tq735(argv);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    // With exceptions off, bad output parses to a discarded value and fails the comparison instead
    // of throwing.
    EXPECT_EQ(nlohmann::json::parse(listed.out, nullptr, false), expected) << listed.out;
    // Each port is tried once, within a serial port's bounds.
    EXPECT_LT(took, std::chrono::seconds(15));
}

// A frozen ser2net: the client's failed open costs the library's 1 s once,
// its reason included, not a second open for the reason.
TEST(NetworkPortProblems, AFrozenSer2netFailsTheClientsOpenInOneOpensTime)
{
    SimulatorProcess board({"--info", "TQ-735 behind a frozen ser2net"});
    ASSERT_FALSE(board.Pty().empty());
    Ser2netProcess server({{Served::kRfc2217, board.Pty()}});
    ASSERT_TRUE(server.Serving()) << server.StandardError();
    // The stopped process's listening socket still completes connections in the kernel, so the
    // client connects and then waits for a negotiation that never comes.
    server.Signal(SIGSTOP);
    const auto started = std::chrono::steady_clock::now();
    const RunResult read = Tq735({"--port", server.Url(0), "read"});
    const auto took = std::chrono::steady_clock::now() - started;
    // The server is resumed right after the timed read, whatever its result.
    server.Signal(SIGCONT);
    EXPECT_EQ(read.exit_code, 1) << read.err;
    EXPECT_NE(read.err.find(server.Url(0) + ": the server did not answer"), std::string::npos)
        << read.err;
    // A lower bound of 950 ms shows the client waited the whole 1 s bound; an upper bound of 1600
    // ms rules out a second open spent fetching the reason.
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_LT(took, std::chrono::milliseconds(1600)) << "the library's bound is 1 s";
}

// Relays a TCP client to a simulator's pty until `cut` bytes of the
// board's have gone back, then drops the connection inside the reply it
// is passing on.
void RelayUntil(int listener, const std::string &pty, size_t cut)
{
    // Serves exactly one connection; O_NOCTTY keeps the pty from becoming the test's controlling
    // terminal.
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    const int line = ::open(pty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    size_t passed = 0;
    char bytes[256];
    // Ends when the cut is reached, when either side closes or fails, or when both stay quiet for
    // 5 s.
    while (client >= 0 && line >= 0 && passed < cut) {
        pollfd watch[2] = {{client, POLLIN, 0}, {line, POLLIN, 0}};
        if (::poll(watch, 2, 5000) <= 0)
            break;
        if (watch[0].revents) {
            const ssize_t got = ::read(client, bytes, sizeof bytes);
            if (got <= 0 || ::write(line, bytes, static_cast<size_t>(got)) != got)
                break;
        }
        if (watch[1].revents) {
            const ssize_t got = ::read(line, bytes, sizeof bytes);
            if (got <= 0)
                break;
            // Half of what came when the cut falls in it, so that a frame breaks off.
            const size_t pass =
                passed + size_t(got) < cut ? size_t(got) : std::max<size_t>(1, size_t(got) / 2);
            if (::write(client, bytes, pass) != ssize_t(pass))
                break;
            // A partial pass jumps passed to cut so the loop ends and the connection closes inside
            // the reply; a whole pass just adds its count.
            passed += pass < size_t(got) ? cut : pass;
        }
    }
    if (client >= 0)
        ::close(client);
    if (line >= 0)
        ::close(line);
}

TEST(NetworkPortProblems, AConnectionDroppedInsideAReplyEndsTheWatchWithAnError)
{
    SimulatorProcess board({"--info", "TQ-735 relayed"});
    ASSERT_FALSE(board.Pty().empty());
    SilentServer listener;
    // The relay lets about 1500 bytes of the board's replies through before it cuts.
    std::thread relay(RelayUntil, listener.Fd(), board.Pty(), 1500);
    ChildProcess watch({TQ735_PATH, "--port", listener.Url("tcp"), "watch", "--format", "csv",
                        "--interval", "0.02"},
                       std::nullopt);
    std::vector<std::string> rows;
    // Collects rows until the output ends or stays silent for 10 s.
    while (const auto line = watch.ReadLine(std::chrono::seconds(10)))
        rows.push_back(*line);
    relay.join();
    EXPECT_EQ(watch.Wait(std::chrono::seconds(10)), 1) << watch.StandardError();
    ASSERT_GE(rows.size(), 2u) << "a header and a reading before the drop";
    const std::string err = watch.StandardError();
    EXPECT_NE(err.find("tq735: "), std::string::npos) << err;
    // The first row is the header; every later row must have 12 commas, so no half-written row
    // comes from the broken frame.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), ','), 12) << rows[i];
}

TEST(NetworkPortProblems, WatchReconnectRidesOutSer2netKilledAndStartedAgain)
{
    SimulatorProcess board({"--info", "TQ-735 behind ser2net"});
    ASSERT_FALSE(board.Pty().empty());
    Ser2netProcess server({{Served::kRfc2217, board.Pty()}});
    ASSERT_TRUE(server.Serving()) << server.StandardError();
    ChildProcess watch({TQ735_PATH, "--port", server.Url(0), "watch", "--format", "csv",
                        "--reconnect", "--interval", "0.05"},
                       std::nullopt);
    // Reads up to 200 lines, skipping the header, and looks for a row of the wanted kind: a row
    // ending in a comma counts as a good reading, and one with text after its last comma counts as
    // an error row. It returns false on silence or after 200 lines without a match.
    auto rows_until = [&watch](bool error) {
        for (int rows = 0; rows < 200; ++rows) {
            const auto line = watch.ReadLine(std::chrono::seconds(10));
            if (!line)
                return false;
            const bool failed = !line->empty() && line->back() != ',';
            if (line->rfind("time,", 0) != 0 && failed == error)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(rows_until(false)) << watch.StandardError();
    // Killed outright, ser2net stops serving; with --reconnect the watch keeps writing error rows
    // instead of exiting.
    server.Stop(SIGKILL);
    ASSERT_TRUE(rows_until(true)) << watch.StandardError();
    ASSERT_TRUE(server.Restart()) << server.StandardError();
    ASSERT_TRUE(rows_until(false)) << watch.StandardError();
    // SIGINT ends the watch, which must then exit with 0; its remaining output is read to the end
    // before Wait.
    watch.Signal(SIGINT);
    watch.ReadToEnd(std::chrono::seconds(10));
    EXPECT_EQ(watch.Wait(std::chrono::seconds(10)), 0) << watch.StandardError();
    EXPECT_NE(watch.StandardError().find("the board answers again"), std::string::npos)
        << watch.StandardError();
}

// Every byte value, 0xFF above all, crosses RFC 2217 both ways unchanged.
TEST(NetworkPortBytes, EveryValueCrossesRfc2217BothWays)
{
    // The test itself plays the board on the pty's other end, so each byte can be compared exactly
    // as ser2net passes it.
    PseudoTerminal line;
    Ser2netProcess server({{Served::kRfc2217, line.SlavePath()}});
    ASSERT_TRUE(server.Serving()) << server.StandardError();
    const PortsInEnvironment ports({server.Url(0)});
    ::setenv("D2XX_USB", "off", 1);
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(FT_Open(0, &handle), FT_OK);
    ASSERT_EQ(FT_SetTimeouts(handle, 1000, 1000), FT_OK);
    // Every value from 0 to 255 twice, then three 0xFF in a row, 515 bytes in all, so runs of the
    // doubled byte get checked too.
    std::string every;
    for (int round = 0; round < 2; ++round)
        for (int value = 0; value < 256; ++value)
            every += static_cast<char>(value);
    every += "\xff\xff\xff";

    uint32_t moved = 0;
    ASSERT_EQ(FT_Write(handle, every.data(), static_cast<uint32_t>(every.size()), &moved), FT_OK);
    // moved counts payload bytes, not the escaped bytes on the wire, so it must be 515.
    EXPECT_EQ(moved, every.size());
    EXPECT_EQ(line.Receive(every.size(), std::chrono::seconds(2)), every);

    line.Send(every);
    std::string back(every.size(), '\0');
    ASSERT_EQ(FT_Read(handle, back.data(), static_cast<uint32_t>(back.size()), &moved), FT_OK);
    // Trimmed to what one read delivered within its 1 s time-out, so a short read shows up as a
    // mismatch.
    back.resize(moved);
    EXPECT_EQ(back, every);
    EXPECT_EQ(FT_Close(handle), FT_OK);
    ::unsetenv("D2XX_USB");
}

} // namespace
} // namespace tq735test
