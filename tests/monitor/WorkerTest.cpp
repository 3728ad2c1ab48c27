// The worker thread against the simulated board: the order of its polls, a
// board that goes away and comes back, and a window that never waits on it.
#include <QElapsedTimer>
#include <QTimer>
#include <optional>
#include <gtest/gtest.h>

#include "MonitorFixture.h"
#include "PollHistory.h"

namespace {

constexpr int kFastPollMs = 100;

PollHistory HistoryOf(const std::vector<Poll>& Polls)
{
    PollHistory History;
    for (const Poll& P : Polls)
        History.Add(P);
    return History;
}

// The longest the GUI thread went without its timer firing while it ran.
class TimerWatch {
public:
    TimerWatch()
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FLongestGapMs = std::max(FLongestGapMs, FSinceTick.restart());
            ++FTicks;
        });
        FSinceTick.start();
        FTimer.start();
    }
    qint64 LongestGapMs() const { return FLongestGapMs; }
    int Ticks() const { return FTicks; }

private:
    QTimer FTimer;
    QElapsedTimer FSinceTick;
    qint64 FLongestGapMs = 0;
    int FTicks = 0;
};

TEST(Worker, PollsTheBoardInOrder)
{
    SimulatedBoard Board;
    WorkerRun Run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return Run.Polls.size() >= 5; }));

    ASSERT_EQ(Run.Infos.size(), 1u);
    EXPECT_EQ(Run.Infos[0], QStringLiteral("TQ-735 simulator 1.0.0"));
    EXPECT_TRUE(Run.Losses.empty());
    for (size_t I = 0; I < Run.Polls.size(); ++I) {
        EXPECT_TRUE(Run.Polls[I].Ok) << "poll " << I << ": " << Run.Polls[I].Error.toStdString();
        if (I > 0) {
            EXPECT_LT(Run.Polls[I - 1].When, Run.Polls[I].When);
        }
    }
    const tq735::Reading& Reading = Run.Polls.back().Reading;
    EXPECT_EQ(Reading.fan.t_on, 50);
    EXPECT_EQ(Reading.fan.t_off, 45);
    EXPECT_EQ(Reading.alarm.t_on, 55);
    EXPECT_EQ(Reading.alarm.t_off, 50);
    EXPECT_EQ(Reading.temperatures.th[0], 25);
}

// On an instant line and on one that takes a 38400 baud line's time per byte.
class WorkerOnLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WorkerOnLine, ARestartedBoardLeavesOneGapAndOneReconnect)
{
    SimulatedBoard Board(GetParam());
    WorkerRun Run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return Run.AnsweredPolls() >= 3; }));

    Board.Kill();
    std::optional<TimerWatch> Watch(std::in_place);
    ASSERT_TRUE(WaitUntil([&] { return Run.FailedPolls() >= 3; }));
    const int OutageTicks = Watch->Ticks();
    const qint64 OutageLongestGapMs = Watch->LongestGapMs();
    Watch.reset();
    Board.Restart();
    const size_t AnsweredBefore = Run.AnsweredPolls();
    ASSERT_TRUE(WaitUntil([&] { return Run.AnsweredPolls() >= AnsweredBefore + 3; }));

    EXPECT_EQ(Run.Infos.size(), 2u);
    ASSERT_EQ(Run.Losses.size(), 1u);
    EXPECT_FALSE(Run.Losses[0].isEmpty());
    const PollHistory History = HistoryOf(Run.Polls);
    ASSERT_EQ(History.Gaps().size(), 1u);
    EXPECT_FALSE(History.Gaps()[0].Open);
    EXPECT_EQ(History.Stretches().size(), 2u);
    for (size_t I = 1; I < Run.Polls.size(); ++I)
        EXPECT_LE(Run.Polls[I - 1].When, Run.Polls[I].When);
    // The window's own timer kept its pace all through the outage.
    EXPECT_GT(OutageTicks, 0);
    EXPECT_LT(OutageLongestGapMs, 500);
}

INSTANTIATE_TEST_SUITE_P(Lines, WorkerOnLine,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--baud-pace"}),
                         [](const auto& Info) { return Info.param.empty() ? "instant" : "paced"; });

// Each reply comes in two halves 150 ms apart (the library waits at most
// 200 ms between bytes), so that a poll of four requests holds the worker
// thread for 600 ms or more; the GUI thread must not notice.
TEST(Worker, ASlowBoardNeverHoldsUpTheGuiThread)
{
    SimulatedBoard Board({"--stall", "150"});
    TimerWatch Watch;
    QElapsedTimer Clock;
    Clock.start();
    WorkerRun Run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return Run.AnsweredPolls() >= 2; }))
        << (Run.Polls.empty() ? "no poll" : Run.Polls.back().Error.toStdString());

    EXPECT_GE(Clock.elapsed(), 2 * 4 * 150) << "the calls did not wait for the slow board";
    EXPECT_GT(Watch.Ticks(), 0);
    EXPECT_LT(Watch.LongestGapMs(), 400);
}

TEST(Worker, ASilentBoardIsOneLossHoweverOftenItsOpenFails)
{
    SimulatedBoard Board({"--silent", "1"});
    WorkerRun Run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return Run.Polls.size() >= 3; }));

    EXPECT_TRUE(Run.Infos.empty());
    ASSERT_EQ(Run.Losses.size(), 1u);
    for (const Poll& P : Run.Polls) {
        EXPECT_FALSE(P.Ok);
        EXPECT_FALSE(P.Error.isEmpty());
    }
}

TEST(Worker, AHeatedBoardSwitchesTheFanOn)
{
    // A thousand seconds of the board's time pass every second.
    SimulatedBoard Board({"--time-scale", "1000"});
    WorkerRun Run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return Run.AnsweredPolls() >= 1; }));
    EXPECT_FALSE(Run.Polls.back().Reading.temperatures.fan_on());

    Run.WriteOutputs(0x7F);
    ASSERT_TRUE(WaitUntil([&] { return Run.Polls.back().Reading.temperatures.fan_on(); }));
    ASSERT_EQ(Run.WriteErrors.size(), 1u);
    EXPECT_EQ(Run.Writes[0], BoardWrite::Outputs);
    EXPECT_EQ(Run.WriteErrors[0], QString());
    EXPECT_EQ(Run.Polls.back().Outputs, 0x7F);
    EXPECT_GE(Run.Polls.back().Reading.temperatures.th[0], 50);
}

TEST(Worker, AWriteWithoutABoardFailsWithAReason)
{
    qputenv("D2XX_PORTS", "/nonexistent/tq735");
    qputenv("D2XX_USB", "off");
    WorkerRun Run(kFastPollMs);
    ASSERT_TRUE(WaitUntil([&] { return !Run.Losses.empty(); }));
    Run.WriteOutputs(0x01);
    ASSERT_TRUE(WaitUntil([&] { return !Run.WriteErrors.empty(); }));
    EXPECT_EQ(Run.Writes[0], BoardWrite::Outputs);
    EXPECT_EQ(Run.WriteErrors[0], QStringLiteral("the board is not connected"));
}

// D2XX_PORTS and D2XX_USB as the process's environment has them, an unset
// one told apart from an empty one.
std::vector<std::optional<QByteArray>> DiscoverySettings()
{
    std::vector<std::optional<QByteArray>> Settings;
    for (const char* Name : {"D2XX_PORTS", "D2XX_USB"})
        Settings.push_back(qEnvironmentVariableIsSet(Name) ? std::optional(qgetenv(Name)) : std::nullopt);
    return Settings;
}

// The worker chooses its port through libftd2xx: the environment stays as
// the program found it, and automatic discovery afterwards finds the board
// that the settings name first.
TEST(Worker, ChoosingAPortAndThenDiscoveryLeavesTheEnvironmentAlone)
{
    SimulatedBoard First({"--info", "TQ-735 first"});
    SimulatedBoard Second({"--info", "TQ-735 second"});
    qputenv("D2XX_PORTS", QByteArray::fromStdString(First.Link() + ":" + Second.Link()));
    // USB converters are tried, but only one that no bus has.
    qputenv("D2XX_USB", "TQ735-NO-SUCH-SERIAL");
    const auto Before = DiscoverySettings();
    WorkerRun Run(kFastPollMs);
    auto ConnectedTo = [&](const char* Info) {
        return WaitUntil([&] { return !Run.Infos.empty() && Run.Infos.back() == QLatin1String(Info); });
    };
    ASSERT_TRUE(ConnectedTo("TQ-735 first"));

    Run.ChoosePort(QString::fromStdString(Second.Link()));
    ASSERT_TRUE(ConnectedTo("TQ-735 second"));
    EXPECT_EQ(DiscoverySettings(), Before) << "while a port is chosen";

    Run.ChoosePort(QString());
    ASSERT_TRUE(ConnectedTo("TQ-735 first")) << "automatic discovery again";
    EXPECT_EQ(DiscoverySettings(), Before) << "after automatic discovery";
    EXPECT_TRUE(Run.Losses.empty());
}

}  // namespace
