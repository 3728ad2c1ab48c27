// The sinks of a watch: each poll reaches them in order until one fails or
// the output's reader has gone, and the wait for a poll ends early only for
// a sink that hears commands.
#include "poll_sinks.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tq735 {
namespace {

using std::chrono::steady_clock;

// What a sink does with each poll, and what it saw.
struct SinkScript {
    // A sink answers kDelivered unless a script says otherwise; an Error or kReaderGone can be
    // given in its place.
    SinkScript(const char *script_name, Result<Delivery> script_answer = Delivery::kDelivered)
        : name(script_name),
          answer(std::move(script_answer))
    {
    }

    std::string name;
    Result<Delivery> answer;
    // The four fields below are what the sink reports when PollSinks asks; they stay as set for
    // the whole test.
    bool wants_outputs = false;
    bool hears_commands = false;
    bool commands_waiting = false;
    std::optional<std::string> loss;
};

// Every delivery call is written to the shared list as "name: what", so one list shows the order
// across all sinks, and each call returns the scripted answer.
class ScriptedSink : public PollSink {
public:
    ScriptedSink(SinkScript script, std::vector<std::string> &seen)
        : script_(std::move(script)),
          seen_(seen)
    {
    }

    bool WantsOutputs() const override { return script_.wants_outputs; }
    Result<Delivery> Start(const std::string &, const StopWait &) override { return Seen("start"); }
    Result<Delivery> Polled(const std::string &now, const BoardState &state) override
    {
        // Only th[0] is recorded, which is enough to tell which state reached the sink.
        return Seen("poll " + now + " " + std::to_string(state.temperatures.th[0]));
    }
    Result<Delivery> Failed(const std::string &now, const std::string &error) override
    {
        return Seen("failure " + now + " " + error);
    }
    bool HearsCommands() const override { return script_.hears_commands; }
    bool CommandsWaiting() override { return script_.commands_waiting; }
    // The loss is returned on every call, not cleared, so the test sees what PollSinks takes on
    // its first call.
    std::optional<std::string> TakeLoss() override { return script_.loss; }

private:
    Result<Delivery> Seen(const std::string &what)
    {
        seen_.push_back(script_.name + ": " + what);
        return script_.answer;
    }

    SinkScript script_;
    std::vector<std::string> &seen_;
};

class PollSinksTest : public testing::Test {
protected:
    void Add(SinkScript script)
    {
        // Every sink writes into the same seen_, in the order PollSinks calls them.
        sinks_.Add(std::make_unique<ScriptedSink>(std::move(script), seen_));
    }

    PollSinks sinks_;
    std::vector<std::string> seen_;
};

// Only TH1 is set, so the recorded line shows which state a sink was given.
BoardState At(uint8_t th1)
{
    BoardState state;
    state.temperatures.th[0] = th1;
    return state;
}

TEST_F(PollSinksTest, APollReachesEverySinkInTheOrderAdded)
{
    Add({"lines"});
    // A null sink is accepted and passed over, as the recorded list shows.
    sinks_.Add(nullptr); // a sink this build does not have
    Add({"broker"});
    BoardState state = At(21);
    const Result<Delivery> passed = sinks_.Polled("t1", state);
    ASSERT_TRUE(passed.Ok()) << passed.Reason();
    EXPECT_EQ(*passed, Delivery::kDelivered);
    EXPECT_EQ(seen_, (std::vector<std::string>{"lines: poll t1 21", "broker: poll t1 21"}));
}

// The failing sink is called and "last" is not; the reason comes back unchanged as the poll's
// error.
TEST_F(PollSinksTest, TheFirstFailureEndsThePollWithItsReason)
{
    Add({"lines"});
    Add({"prometheus", Error{"cannot write /x.prom: No space left on device"}});
    Add({"last"});
    const Result<Delivery> passed = sinks_.Failed("t2", "the board did not answer");
    ASSERT_FALSE(passed.Ok());
    EXPECT_EQ(passed.Reason(), "cannot write /x.prom: No space left on device");
    EXPECT_EQ(seen_, (std::vector<std::string>{"lines: failure t2 the board did not answer",
                                               "prometheus: failure t2 the board did not answer"}));
}

// kReaderGone is returned as a success value, and the sinks after the one that gave it are not
// called.
TEST_F(PollSinksTest, AReaderGoneEndsThePollQuietlyNotAsAFailure)
{
    Add({"lines", Delivery::kReaderGone});
    Add({"broker"});
    BoardState state = At(30);
    const Result<Delivery> passed = sinks_.Polled("t3", state);
    ASSERT_TRUE(passed.Ok()) << passed.Reason();
    EXPECT_EQ(*passed, Delivery::kReaderGone);
    EXPECT_EQ(seen_, (std::vector<std::string>{"lines: poll t3 30"}));
}

TEST_F(PollSinksTest, OutputsAreReadWhenAnySinkWantsThem)
{
    Add({"lines"});
    // The answer is true once any one sink wants outputs, and false while none does.
    EXPECT_FALSE(sinks_.WantsOutputs());
    SinkScript prometheus{"prometheus"};
    prometheus.wants_outputs = true;
    Add(prometheus);
    EXPECT_TRUE(sinks_.WantsOutputs());
}

TEST_F(PollSinksTest, TheLossOfAPeerIsTakenFromTheSinkThatHasOne)
{
    Add({"lines"});
    EXPECT_FALSE(sinks_.TakeLoss().has_value());
    SinkScript broker{"broker"};
    broker.loss = "lost the broker mqtt://h:1883/lab: the connection was lost";
    Add(broker);
    // The loss is taken from the second sink, since the first has none.
    EXPECT_EQ(sinks_.TakeLoss(), broker.loss);
}

// With no sink that hears commands, the stop wait is called once with the poll's due time, and its
// answer, true here, is the result.
TEST_F(PollSinksTest, WithoutASinkThatHearsCommandsTheWaitIsOneWaitForTheStop)
{
    Add({"lines"});
    const auto when = steady_clock::now() + std::chrono::hours(1);
    std::vector<steady_clock::time_point> waits;
    const StopWait stop_came = [&waits](steady_clock::time_point until) {
        waits.push_back(until);
        return true;
    };
    EXPECT_TRUE(sinks_.WaitForPoll(stop_came, when));
    EXPECT_EQ(waits, std::vector<steady_clock::time_point>{when});
}

// A sink that hears commands makes each wait end before the due time; with a command waiting, one
// wait is enough and the result is false, since no stop came.
TEST_F(PollSinksTest, AWaitingCommandEndsTheWaitBeforeThePollIsDue)
{
    SinkScript broker{"broker"};
    broker.hears_commands = true;
    broker.commands_waiting = true;
    Add(broker);
    const auto when = steady_clock::now() + std::chrono::hours(1);
    int waits = 0;
    const StopWait stop_came = [&waits, when](steady_clock::time_point until) {
        ++waits;
        // Each wait is short, so that a command is taken soon.
        EXPECT_LT(until, when);
        return false;
    };
    EXPECT_FALSE(sinks_.WaitForPoll(stop_came, when));
    EXPECT_EQ(waits, 1);
}

} // namespace
} // namespace tq735
