// The host-name lookup against a resolver that takes its time: the open
// stops waiting at its deadline, the worker it leaves behind finishes late
// without harm, and no more than a few are ever left behind.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "host_lookup.h"

namespace d2xx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A resolver that answers only once the test lets it.
std::mutex GateMutex;
std::condition_variable GateOpened;
bool Open = false;

sockets::Lookup HeldResolver(const std::string &, const std::string &port)
{
    std::unique_lock<std::mutex> lock(GateMutex);
    GateOpened.wait(lock, [] { return Open; });
    return sockets::NumericAddress("127.0.0.1", port);
}

void LetResolversAnswer(bool open)
{
    {
        const std::lock_guard<std::mutex> lock(GateMutex);
        Open = open;
    }
    GateOpened.notify_all();
}

bool WorkersFinishWithin(milliseconds limit)
{
    const auto until = Clock::now() + limit;
    while (RunningLookups() != 0 && Clock::now() < until)
        std::this_thread::sleep_for(milliseconds(5));
    return RunningLookups() == 0;
}

TEST(HostLookup, ANumericAddressNeedsNoResolver)
{
    LetResolversAnswer(false);
    const sockets::Lookup found = LookUpHost("::1", "2000", Deadline::In(50), HeldResolver);
    EXPECT_EQ(found.endpoints.size(), 1u) << found.problem;
    EXPECT_EQ(RunningLookups(), 0);
}

TEST(HostLookup, TheOpenStopsWaitingAtItsDeadlineAndTheWorkerFinishesLate)
{
    LetResolversAnswer(false);
    const auto started = Clock::now();
    const sockets::Lookup found =
        LookUpHost("board.example", "2000", Deadline::In(100), HeldResolver);
    const auto took = Clock::now() - started;
    EXPECT_TRUE(found.endpoints.empty());
    EXPECT_EQ(found.problem, "cannot find board.example: the resolver did not answer in time");
    EXPECT_GE(took, milliseconds(95));
    EXPECT_LT(took, milliseconds(600));
    EXPECT_EQ(RunningLookups(), 1);
    // The worker now writes its result to state the open no longer holds.
    LetResolversAnswer(true);
    EXPECT_TRUE(WorkersFinishWithin(milliseconds(5000)));
}

TEST(HostLookup, AResolverThatAnswersInTimeGivesItsAddresses)
{
    LetResolversAnswer(true);
    const sockets::Lookup found =
        LookUpHost("board.example", "2000", Deadline::In(1000), HeldResolver);
    EXPECT_EQ(found.endpoints.size(), 1u) << found.problem;
    EXPECT_TRUE(WorkersFinishWithin(milliseconds(5000)));
}

TEST(HostLookup, OnlyAFewWorkersAreLeftWaitingForADeadResolver)
{
    LetResolversAnswer(false);
    for (int i = 0; i < kMaxAbandonedLookups; ++i)
        LookUpHost("board.example", "2000", Deadline::In(1), HeldResolver);
    EXPECT_EQ(RunningLookups(), kMaxAbandonedLookups);
    const auto started = Clock::now();
    const sockets::Lookup refused =
        LookUpHost("board.example", "2000", Deadline::In(1000), HeldResolver);
    EXPECT_LT(Clock::now() - started, milliseconds(100)) << "fails at once";
    EXPECT_EQ(refused.problem,
              "cannot find board.example: earlier lookups still wait for the resolver");
    LetResolversAnswer(true);
    EXPECT_TRUE(WorkersFinishWithin(milliseconds(5000)));
}

} // namespace
} // namespace d2xx
