// The broker's host name against resolvers of the test: one that answers,
// one that is held past the connect limit, a stop while it is held, and no
// more than a few workers ever left waiting.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "broker_lookup.h"

namespace tq735 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Answers only once the test lets it; shared with the workers it outlives.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // asked counts resolver calls, so a test can show whether the resolver was consulted.
    int asked = 0;

    // The flag is set under the lock and the waiters are woken after the lock is released, so a
    // worker that checks open just before it waits cannot miss the change.
    void Open()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

// The returned resolver records the call, blocks until the gate opens and then returns answer. The
// tests expect an empty answer to mean success and any other text to be the resolver's error.
// Capturing the shared_ptr keeps the gate alive for workers that outlive the test.
HostResolver HeldResolver(const std::shared_ptr<Gate> &gate, const std::string &answer = "")
{
    return [gate, answer](const std::string &) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ++gate->asked;
        gate->opened.wait(lock, [&] { return gate->open; });
        return answer;
    };
}

// Sleeps until the given time and never reports a stop.
const StopWait kNoStop = [](Clock::time_point until) {
    std::this_thread::sleep_until(until);
    return false;
};

milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

bool WorkersFinishWithin(milliseconds limit)
{
    const auto until = Clock::now() + limit;
    // Abandoned workers end on their own once the gate opens, so their number is polled every 5
    // ms.
    while (RunningBrokerLookups() != 0 && Clock::now() < until)
        std::this_thread::sleep_for(milliseconds(5));
    return RunningBrokerLookups() == 0;
}

TEST(BrokerLookup, AnAddressNeedsNoResolver)
{
    const auto gate = std::make_shared<Gate>();
    // Literal IPv4 and IPv6 addresses succeed without the resolver, which is why asked must stay
    // 0.
    for (const char *address : {"127.0.0.1", "::1"}) {
        const Result<void> found =
            AwaitBrokerHost(address, Clock::now() + milliseconds(50), kNoStop, HeldResolver(gate));
        EXPECT_TRUE(found) << address << ": " << found.Reason();
    }
    EXPECT_EQ(gate->asked, 0);
}

TEST(BrokerLookup, TheResolversAnswerIsTheOutcome)
{
    const auto gate = std::make_shared<Gate>();
    gate->Open();
    EXPECT_TRUE(AwaitBrokerHost("broker.test", Clock::now() + milliseconds(1000), kNoStop,
                                HeldResolver(gate)));
    const Result<void> unknown =
        AwaitBrokerHost("broker.test", Clock::now() + milliseconds(1000), kNoStop,
                        HeldResolver(gate, "Name or service not known"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.Reason(), "cannot find broker.test: Name or service not known");
    EXPECT_EQ(gate->asked, 2);
    EXPECT_TRUE(WorkersFinishWithin(milliseconds(1000)));
}

TEST(BrokerLookup, TheWaitEndsAtTheDeadlineAndTheWorkerFinishesLate)
{
    const auto gate = std::make_shared<Gate>();
    const auto started = Clock::now();
    const Result<void> found =
        AwaitBrokerHost("broker.test", started + milliseconds(300), kNoStop, HeldResolver(gate));
    const milliseconds took = Since(started);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.Reason(), "cannot find broker.test: the resolver did not answer in time");
    // The wait lasts at least the 300 ms deadline; the upper bound leaves 500 ms for scheduling.
    EXPECT_GE(took, milliseconds(300));
    EXPECT_LT(took, milliseconds(800));
    // The held worker keeps running after the wait gives up, and opening the gate lets it finish.
    EXPECT_EQ(RunningBrokerLookups(), 1);
    gate->Open();
    EXPECT_TRUE(WorkersFinishWithin(milliseconds(1000)));
}

TEST(BrokerLookup, AStopEndsTheWaitAndIsNotLost)
{
    const auto gate = std::make_shared<Gate>();
    const auto started = Clock::now();
    const auto stop_at = started + milliseconds(200);
    int asked_after_stop = 0;
    // Sleeps no later than the stop time and reports a stop from then on. asked_after_stop counts
    // calls made after a stop was already reported, to show that the lookup does not keep waiting
    // past it.
    const StopWait stop_came = [&](Clock::time_point until) {
        if (Clock::now() >= stop_at) {
            ++asked_after_stop;
            return true;
        }
        std::this_thread::sleep_until(std::min(until, stop_at));
        return Clock::now() >= stop_at;
    };
    const Result<void> found =
        AwaitBrokerHost("broker.test", started + milliseconds(5000), stop_came, HeldResolver(gate));
    const milliseconds took = Since(started);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.Reason(), "stopped before it answered");
    EXPECT_LT(took, milliseconds(700)) << "the stop came at 200 ms";
    EXPECT_LE(asked_after_stop, 1) << "a stop seen is reported, not waited past";
    gate->Open();
    EXPECT_TRUE(WorkersFinishWithin(milliseconds(1000)));
}

TEST(BrokerLookup, OnlyAFewWorkersAreLeftWaitingForADeadResolver)
{
    const auto gate = std::make_shared<Gate>();
    // Each lookup gives up after 20 ms and leaves its worker blocked on the closed gate, until the
    // allowed number of abandoned workers is reached.
    for (int i = 0; i < kMaxAbandonedBrokerLookups; ++i)
        EXPECT_FALSE(AwaitBrokerHost("broker.test", Clock::now() + milliseconds(20), kNoStop,
                                     HeldResolver(gate)));
    EXPECT_EQ(RunningBrokerLookups(), kMaxAbandonedBrokerLookups);
    const auto started = Clock::now();
    const Result<void> another =
        AwaitBrokerHost("broker.test", started + milliseconds(2000), kNoStop, HeldResolver(gate));
    ASSERT_FALSE(another);
    EXPECT_EQ(another.Reason(),
              "cannot find broker.test: earlier lookups still wait for the resolver");
    EXPECT_LT(Since(started), milliseconds(100)) << "refused at once";
    EXPECT_EQ(gate->asked, kMaxAbandonedBrokerLookups);
    gate->Open();
    EXPECT_TRUE(WorkersFinishWithin(milliseconds(1000)));
}

} // namespace
} // namespace tq735
