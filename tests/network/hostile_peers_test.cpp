// libftd2xx and the client against servers that misbehave on purpose: ones
// that talk without end, stay silent, refuse an 8-bit line, and (in network
// namespaces of the test's own) a resolver that never answers, a silent
// IPv6 address ahead of a working IPv4 one and a host with IPv6 alone.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <ostream>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "child_process.h"
#include "d2xx_choice.h"
#include "ftd2xx.h"
#include "temporary_files.h"

namespace tq735test {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250;
constexpr uint8_t kBinary = 0, kComPort = 44;

// When a fake server fills the line with one subnegotiation that never
// ends: bytes all the time, none of them data.
enum class Noise { kNone, kBeforeAnswering, kAfterAnswering };

// How a fake RFC 2217 server answers our offers, and what it does then.
struct Behaviour {
    bool negotiates = true;     // false: silent after the accept
    bool binary_to_it = true;   // false: DONT BINARY to our WILL
    bool binary_from_it = true; // false: WONT BINARY to our DO
    Noise noise = Noise::kNone;
};

// The noise stops after this, so that a client that waits for its end
// still ends, late.
constexpr milliseconds kNoiseFor(5000);

// One connection at a time on 127.0.0.1, served on a thread of its own
// until the test ends.
class FakeServer {
public:
    explicit FakeServer(Behaviour behaviour)
        : behaviour_(behaviour),
          listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(listener_, 8) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

private:
    static bool Readable(int fd, int ms)
    {
        pollfd watch{fd, POLLIN, 0};
        return ::poll(&watch, 1, ms) > 0;
    }

    void Serve()
    {
        while (!stop_) {
            if (!Readable(listener_, 20))
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Talk(client);
            ::close(client);
        }
    }

    // What it says to our bytes: an answer to each WILL and DO of ours.
    Bytes Answer(const Bytes &heard) const
    {
        Bytes answer;
        for (size_t i = 0; i + 2 < heard.size(); ++i) {
            if (heard[i] != kIac || (heard[i + 1] != kWill && heard[i + 1] != kDo))
                continue;
            const bool will = heard[i + 1] == kWill;
            const uint8_t option = heard[i + 2];
            bool agree =
                option != kBinary || (will ? behaviour_.binary_to_it : behaviour_.binary_from_it);
            if (option == kComPort && !will)
                agree = false; // port control is ours to offer, not the server's
            answer.insert(answer.end(),
                          {kIac, will ? (agree ? kDo : kDont) : (agree ? kWill : kWont), option});
            i += 2;
        }
        return answer;
    }

    void Talk(int client)
    {
        const Bytes subnegotiation_start = {kIac, kSb, kComPort, 107};
        const auto accepted = Clock::now();
        bool noisy = false;
        auto start_noise = [&] {
            noisy = ::send(client, subnegotiation_start.data(), subnegotiation_start.size(),
                           MSG_NOSIGNAL) > 0;
        };
        if (behaviour_.noise == Noise::kBeforeAnswering)
            start_noise();
        while (!stop_ && Clock::now() - accepted < kNoiseFor) {
            if (noisy) {
                const uint8_t inside[256] = {};
                if (::send(client, inside, sizeof inside, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                    errno != EAGAIN)
                    return;
            }
            if (!Readable(client, noisy ? 1 : 20))
                continue;
            uint8_t bytes[512];
            const ssize_t got = ::recv(client, bytes, sizeof bytes, 0);
            if (got <= 0)
                return;
            if (!behaviour_.negotiates || behaviour_.noise == Noise::kBeforeAnswering)
                continue;
            const Bytes answer = Answer(Bytes(bytes, bytes + got));
            if (!answer.empty() && ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) < 0)
                return;
            if (!answer.empty() && behaviour_.noise == Noise::kAfterAnswering && !noisy)
                start_noise();
        }
    }

    Behaviour behaviour_;
    int listener_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The port chosen alone for the test, and the settings again after it.
class ChosenPort {
public:
    explicit ChosenPort(const std::string &url)
    {
        const char *names[] = {url.c_str()};
        chosen_ = D2XX_ChoosePorts(names, 1) == FT_OK;
    }
    ~ChosenPort() { D2XX_ChooseFromSettings(); }
    ChosenPort(const ChosenPort &) = delete;
    ChosenPort &operator=(const ChosenPort &) = delete;
    bool Chosen() const { return chosen_; }

private:
    bool chosen_ = false;
};

milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

std::string KeptProblem(const std::string &url)
{
    char problem[256] = "not kept";
    if (D2XX_GetOpenProblem(url.c_str(), problem, sizeof problem) != FT_OK)
        return "no open kept";
    return problem;
}

struct FailedOpenCase {
    const char *name;
    Behaviour server;
    const char *problem;
};

void PrintTo(const FailedOpenCase &c, std::ostream *out)
{
    *out << c.name;
}

class FailedOpen : public testing::TestWithParam<FailedOpenCase> {};

// Each fails within the open's 1 s, with its own reason, kept for the
// caller without a second open.
TEST_P(FailedOpen, FailsWithinItsBoundWithItsReason)
{
    FakeServer server(GetParam().server);
    const ChosenPort chosen(server.Url());
    ASSERT_TRUE(chosen.Chosen());
    FT_HANDLE handle = nullptr;
    const auto started = Clock::now();
    EXPECT_EQ(FT_Open(0, &handle), FT_DEVICE_NOT_OPENED);
    const milliseconds took = Since(started);
    EXPECT_LT(took, milliseconds(1500)) << "the open's bound is 1 s";
    EXPECT_EQ(KeptProblem(server.Url()), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    HostileServers, FailedOpen,
    testing::Values(
        FailedOpenCase{"silent_after_accept", {false}, "the server did not answer"},
        FailedOpenCase{"endless_subnegotiation",
                       {true, true, true, Noise::kBeforeAnswering},
                       "the server's negotiation did not end"},
        FailedOpenCase{"binary_refused_both_ways",
                       {true, false, false},
                       "the server refuses binary transmission (Telnet BINARY) both ways"},
        FailedOpenCase{"binary_refused_to_it",
                       {true, false, true},
                       "the server refuses binary transmission (Telnet BINARY) to it"},
        FailedOpenCase{"binary_refused_from_it",
                       {true, true, false},
                       "the server refuses binary transmission (Telnet BINARY) from it"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HostileServer, AReadKeepsItsTimeOutWhileNothingButTelnetArrives)
{
    FakeServer server({true, true, true, Noise::kAfterAnswering});
    const ChosenPort chosen(server.Url());
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(FT_Open(0, &handle), FT_OK) << KeptProblem(server.Url());
    ASSERT_EQ(FT_SetTimeouts(handle, 200, 200), FT_OK);
    uint8_t reply[11];
    uint32_t got = 99;
    const auto started = Clock::now();
    EXPECT_EQ(FT_Read(handle, reply, sizeof reply, &got), FT_OK);
    const milliseconds took = Since(started);
    EXPECT_EQ(got, 0u) << "a subnegotiation carries no data";
    EXPECT_GE(took, milliseconds(190));
    EXPECT_LT(took, milliseconds(700)) << "the read's time-out is 200 ms";
    EXPECT_EQ(FT_Close(handle), FT_OK);
}

// The client's failed open costs one open, its reason included.
TEST(HostileServer, TheClientsFailedOpenTakesOneOpensTime)
{
    FakeServer server({false});
    const auto started = Clock::now();
    const RunResult read =
        tq735test::Run({TQ735_PATH, "--port", server.Url(), "read"}, std::nullopt);
    const milliseconds took = Since(started);
    EXPECT_EQ(read.exit_code, 1) << read.err;
    EXPECT_NE(read.err.find(server.Url() + ": the server did not answer"), std::string::npos)
        << read.err;
    EXPECT_GE(took, milliseconds(950));
    EXPECT_LT(took, milliseconds(1600)) << "the library's bound is 1 s";
}

struct NamespaceRun {
    int exit_code = -1;
    milliseconds took{0};
    std::string out; // the client's standard output
    std::string err;
};

// One scenario of in_namespace.sh in namespaces of its own; nullopt when
// this test may not make them (not root, or no unshare or ip).
std::optional<NamespaceRun> InNamespace(const std::string &scenario)
{
    const bool have_ip = ::access("/usr/sbin/ip", X_OK) == 0 || ::access("/sbin/ip", X_OK) == 0;
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0 || !have_ip)
        return std::nullopt;
    const ScratchDir dir;
    const RunResult run =
        tq735test::Run({"/usr/bin/unshare", "-mn", "/bin/sh", TQ735_NAMESPACE_SCRIPT, scenario,
                        TQ735_PATH, dir.Path("")},
                       std::nullopt);
    NamespaceRun result;
    result.err = run.err;
    const size_t last = run.out.rfind("EXIT ");
    if (last == std::string::npos) {
        result.err += "\n(no result line; exit " + std::to_string(run.exit_code) + ")";
        return result;
    }
    result.out = run.out.substr(0, last);
    int ms = 0;
    if (std::sscanf(run.out.c_str() + last, "EXIT %d MS %d", &result.exit_code, &ms) == 2)
        result.took = milliseconds(ms);
    return result;
}

#define SKIP_WITHOUT_NAMESPACES(run)                                                               \
    if (tq735test::ProgramsRunUnderEmulator())                                                     \
        GTEST_SKIP() << "its script starts the client, which runs only under the emulator here";   \
    if (!(run))                                                                                    \
    GTEST_SKIP() << "needs root, unshare(1) and ip(8) to make its own network namespace"

// A resolver that never answers: the lookup is inside the open's bound and
// made once, so the client fails in about 1 s (its resolver would take 10 s
// a lookup).
TEST(HostileNetwork, ASilentResolverFailsTheOpenWithinItsBound)
{
    const auto run = InNamespace("silent-resolver");
    SKIP_WITHOUT_NAMESPACES(run);
    EXPECT_EQ(run->exit_code, 1) << run->err;
    EXPECT_NE(run->err.find("rfc2217://board.example:2000: cannot find board.example: the "
                            "resolver did not answer in time"),
              std::string::npos)
        << run->err;
    EXPECT_GE(run->took, milliseconds(950));
    EXPECT_LT(run->took, milliseconds(1700)) << run->err;
}

// Addresses that open although today's host cannot reach them all: the
// silent-ipv6-first name's IPv6 address comes first and never answers, and
// its IPv4 address is still tried within the open's time; ipv6-only-numeric
// gives 127.0.0.1 on a host whose only addresses (loopback aside) are IPv6,
// where a numeric address needs no address of its family. The port behind
// takes the connection and has no board.
class ReachableAddress : public testing::TestWithParam<const char *> {};

TEST_P(ReachableAddress, OpensAndFindsNoBoard)
{
    const auto run = InNamespace(GetParam());
    SKIP_WITHOUT_NAMESPACES(run);
    EXPECT_EQ(run->exit_code, 0) << run->err;
    EXPECT_NE(run->out.find("\"problem\":\"opened, but no TQ-735 answered\""), std::string::npos)
        << run->out << run->err;
}

INSTANTIATE_TEST_SUITE_P(HostileNetwork, ReachableAddress,
                         testing::Values("silent-ipv6-first", "ipv6-only-numeric"),
                         [](const auto &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace tq735test
