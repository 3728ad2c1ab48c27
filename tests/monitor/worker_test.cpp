// The worker thread against the simulated board: the order of its polls, a
// board that goes away and comes back, and a window that never waits on it.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <gtest/gtest.h>

#include "monitor_fixture.h"
#include "sample_history.h"

namespace tq735 {

namespace {

constexpr int kFastPollMs = 100;

SampleHistory HistoryOf(const std::vector<Poll> &polls)
{
    SampleHistory history;
    for (const Poll &p : polls)
        history.Add(p);
    return history;
}

// The longest the GUI thread went without its timer firing while it ran.
class TimerWatch {
public:
    TimerWatch()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_gap_ms_ = std::max(longest_gap_ms_, since_tick_.restart());
            ++ticks_;
        });
        since_tick_.start();
        timer_.start();
    }
    qint64 LongestGapMs() const { return longest_gap_ms_; }
    int Ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer since_tick_;
    qint64 longest_gap_ms_ = 0;
    int ticks_ = 0;
};

TEST(Worker, PollsTheBoardInOrder)
{
    SimulatedBoard board;
    WorkerRun run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return run.polls.size() >= 5; }));

    ASSERT_EQ(run.infos.size(), 1u);
    EXPECT_EQ(run.infos[0], QStringLiteral("TQ-735 simulator 1.0.0"));
    EXPECT_TRUE(run.losses.empty());
    for (size_t i = 0; i < run.polls.size(); ++i) {
        EXPECT_TRUE(run.polls[i].ok) << "poll " << i << ": " << run.polls[i].error.toStdString();
        if (i > 0) {
            EXPECT_LT(run.polls[i - 1].when, run.polls[i].when);
        }
    }
    const tq735::Reading &reading = run.polls.back().reading;
    EXPECT_EQ(reading.fan.t_on, 50);
    EXPECT_EQ(reading.fan.t_off, 45);
    EXPECT_EQ(reading.alarm.t_on, 55);
    EXPECT_EQ(reading.alarm.t_off, 50);
    EXPECT_EQ(reading.temperatures.th[0], 25);
}

// On an instant line and on one that takes a 38400 baud line's time per byte.
class WorkerOnLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WorkerOnLine, ARestartedBoardLeavesOneGapAndOneReconnect)
{
    SimulatedBoard board(GetParam());
    WorkerRun run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return run.AnsweredPolls() >= 3; }));

    board.Kill();
    std::optional<TimerWatch> watch(std::in_place);
    ASSERT_TRUE(WaitUntil([&] { return run.FailedPolls() >= 3; }));
    const int outage_ticks = watch->Ticks();
    const qint64 outage_longest_gap_ms = watch->LongestGapMs();
    watch.reset();
    board.Restart();
    const size_t answered_before = run.AnsweredPolls();
    ASSERT_TRUE(WaitUntil([&] { return run.AnsweredPolls() >= answered_before + 3; }));

    EXPECT_EQ(run.infos.size(), 2u);
    ASSERT_EQ(run.losses.size(), 1u);
    EXPECT_FALSE(run.losses[0].isEmpty());
    const SampleHistory history = HistoryOf(run.polls);
    ASSERT_EQ(history.Gaps().size(), 1u);
    EXPECT_FALSE(history.Gaps()[0].open);
    EXPECT_EQ(history.Stretches().size(), 2u);
    for (size_t i = 1; i < run.polls.size(); ++i)
        EXPECT_LE(run.polls[i - 1].when, run.polls[i].when);
    // The window's own timer kept its pace all through the outage.
    EXPECT_GT(outage_ticks, 0);
    EXPECT_LT(outage_longest_gap_ms, 500);
}

INSTANTIATE_TEST_SUITE_P(Lines, WorkerOnLine,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--baud-pace"}),
                         [](const auto &Info) { return Info.param.empty() ? "instant" : "paced"; });

// Each reply comes in two halves 150 ms apart (the library waits at most
// 200 ms between bytes), so that a poll of four requests holds the worker
// thread for 600 ms or more; the GUI thread must not notice.
TEST(Worker, ASlowBoardNeverHoldsUpTheGuiThread)
{
    SimulatedBoard board({"--stall", "150"});
    TimerWatch watch;
    QElapsedTimer clock;
    clock.start();
    WorkerRun run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return run.AnsweredPolls() >= 2; }))
        << (run.polls.empty() ? "no poll" : run.polls.back().error.toStdString());

    EXPECT_GE(clock.elapsed(), 2 * 4 * 150) << "the calls did not wait for the slow board";
    EXPECT_GT(watch.Ticks(), 0);
    EXPECT_LT(watch.LongestGapMs(), 400);
}

TEST(Worker, ASilentBoardIsOneLossHoweverOftenItsOpenFails)
{
    SimulatedBoard board({"--silent", "1"});
    WorkerRun run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return run.polls.size() >= 3; }));

    EXPECT_TRUE(run.infos.empty());
    ASSERT_EQ(run.losses.size(), 1u);
    for (const Poll &p : run.polls) {
        EXPECT_FALSE(p.ok);
        EXPECT_FALSE(p.error.isEmpty());
    }
}

TEST(Worker, AHeatedBoardSwitchesTheFanOn)
{
    // A thousand seconds of the board's time pass every second.
    SimulatedBoard board({"--time-scale", "1000"});
    WorkerRun run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return run.AnsweredPolls() >= 1; }));
    EXPECT_FALSE(run.polls.back().reading.temperatures.FanOn());

    run.WriteOutputs(0x7F);
    ASSERT_TRUE(WaitUntil([&] { return run.polls.back().reading.temperatures.FanOn(); }));
    ASSERT_EQ(run.write_errors.size(), 1u);
    EXPECT_EQ(run.writes[0], BoardWrite::kOutputs);
    EXPECT_EQ(run.write_errors[0], QString());
    EXPECT_EQ(run.polls.back().outputs, 0x7F);
    // The board switches by its hottest thermometer and keeps the fan on
    // until that falls to the off threshold (45 on the simulator).
    const auto &th = run.polls.back().reading.temperatures.th;
    EXPECT_GT(*std::max_element(th.begin(), th.end()), 45);
}

TEST(Worker, AWriteWithoutABoardFailsWithAReason)
{
    qputenv("D2XX_PORTS", "/nonexistent/tq735");
    qputenv("D2XX_USB", "off");
    WorkerRun run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return !run.losses.empty(); }));
    run.WriteOutputs(0x01);
    ASSERT_TRUE(WaitUntil([&] { return !run.write_errors.empty(); }));
    EXPECT_EQ(run.writes[0], BoardWrite::kOutputs);
    EXPECT_EQ(run.write_errors[0], QStringLiteral("the board is not connected"));
}

// D2XX_PORTS and D2XX_USB as the process's environment has them, an unset
// one told apart from an empty one.
std::vector<std::optional<QByteArray>> DiscoverySettings()
{
    std::vector<std::optional<QByteArray>> settings;
    for (const char *name : {"D2XX_PORTS", "D2XX_USB"})
        settings.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                           : std::nullopt);
    return settings;
}

// The worker chooses its port through libftd2xx: the environment stays as
// the program found it, and automatic discovery afterwards finds the board
// that the settings name first.
TEST(Worker, ChoosingAPortAndThenDiscoveryLeavesTheEnvironmentAlone)
{
    SimulatedBoard first({"--info", "TQ-735 first"});
    SimulatedBoard second({"--info", "TQ-735 second"});
    qputenv("D2XX_PORTS", QByteArray::fromStdString(first.Link() + ":" + second.Link()));
    // USB converters are tried, but only one that no bus has.
    qputenv("D2XX_USB", "TQ735-NO-SUCH-SERIAL");
    const auto before = DiscoverySettings();
    WorkerRun run(kFastPollMs);
    auto connected_to = [&](const char *info) {
        return WaitUntil(
            [&] { return !run.infos.empty() && run.infos.back() == QLatin1String(info); });
    };
    ASSERT_TRUE(connected_to("TQ-735 first"));

    run.ChoosePort(QString::fromStdString(second.Link()));
    ASSERT_TRUE(connected_to("TQ-735 second"));
    EXPECT_EQ(DiscoverySettings(), before) << "while a port is chosen";

    run.ChoosePort(QString());
    ASSERT_TRUE(connected_to("TQ-735 first")) << "automatic discovery again";
    EXPECT_EQ(DiscoverySettings(), before) << "after automatic discovery";
    EXPECT_TRUE(run.losses.empty());
}

} // namespace

} // namespace tq735
