// A network port against a server whose bytes never stop, none of them the
// line's data: the open and a read each keep their deadline.
#include <chrono>

#include <gtest/gtest.h>

#include "endless_server_sockets.h"
#include "network_port.h"

namespace d2xx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Well inside the noise's limit, well past the call's bound.
constexpr milliseconds kLate(1500);

TEST(EndlessServer, AnOpenThatNeverAgreesEndsAtItsBound)
{
    sockets::StartEndlessServer(false);
    const auto started = Clock::now();
    const OpenedPort opened = OpenNetworkPortNamed("rfc2217://127.0.0.1:2000");
    const milliseconds took = Since(started);
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_EQ(opened.problem, "the server's negotiation did not end");
    EXPECT_GE(took, milliseconds(kNetworkOpenMs));
    EXPECT_LT(took, kLate);
}

TEST(EndlessServer, AReadEndsAtItsDeadlineWithNoData)
{
    sockets::StartEndlessServer(true);
    const OpenedPort opened = OpenNetworkPortNamed("rfc2217://127.0.0.1:2000");
    ASSERT_NE(opened.port, nullptr) << opened.problem;
    uint8_t reply[11];
    const auto started = Clock::now();
    const Transfer read = opened.port->Read(reply, sizeof reply, Deadline::In(200));
    const milliseconds took = Since(started);
    EXPECT_EQ(read.status, FT_OK);
    EXPECT_EQ(read.count, 0u) << "a subnegotiation carries no data";
    EXPECT_GE(took, milliseconds(200));
    EXPECT_LT(took, kLate) << "the read's deadline is 200 ms";
}

} // namespace
} // namespace d2xx
