// The real tq735-monitor program: its arguments, and a recording made from
// the start that holds every poll while the program runs.
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include "MonitorFixture.h"
#include "child_process.h"

namespace {

using tq735test::ChildProcess;
using tq735test::ScratchDir;
using namespace std::chrono_literals;

// Qt may warn of the session first (XDG_RUNTIME_DIR unset under root); what
// the monitor says comes last.
testing::AssertionResult EndsInLines(const std::string& Text, const std::string& Lines)
{
    const std::string Joined = "\n" + Lines;
    if (Text == Lines || (Text.size() >= Joined.size() &&
                          Text.compare(Text.size() - Joined.size(), Joined.size(), Joined) == 0))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "'" << Text << "' does not end in the lines '" << Lines << "'";
}

struct UsageCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* Message;
};

class MonitorUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(MonitorUsage, IsRefusedInOneLine)
{
    std::vector<std::string> Argv{TQ735_MONITOR_PATH};
    Argv.insert(Argv.end(), GetParam().Args.begin(), GetParam().Args.end());
    ChildProcess Monitor(Argv, std::string("/tmp/tq735-a:/tmp/tq735-b"));
    EXPECT_EQ(Monitor.Wait(10s), 2);
    EXPECT_TRUE(EndsInLines(Monitor.StandardError(), std::string("tq735-monitor: ") +
                                                      GetParam().Message + "\ntry 'tq735-monitor --help'\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Program, MonitorUsage,
    testing::Values(
        UsageCase{"interval_too_short", {"--interval", "0.05"},
                  "--interval: '0.05' is not a number of seconds from 0.1 to 60"},
        UsageCase{"interval_no_number", {"--interval", "soon"},
                  "--interval: 'soon' is not a number of seconds from 0.1 to 60"},
        UsageCase{"port_not_offered", {"--port", "/dev/ttyUSB0"},
                  "--port: '/dev/ttyUSB0' is not one of D2XX_PORTS"},
        UsageCase{"stray_argument", {"read"}, "unexpected argument 'read'"},
        UsageCase{"open_and_record", {"--open", "old.csv", "--record", "new.csv"},
                  "--open shows a file, not a board: --record does not go with it"},
        UsageCase{"open_and_interval", {"--open", "old.csv", "--interval", "1"},
                  "--open shows a file, not a board: --interval does not go with it"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MonitorProgram, RecordsFromTheStartWhileItRuns)
{
    SimulatedBoard Board;
    ScratchDir Dir;
    const std::string Path = Dir.Path("run.csv");
    ChildProcess Monitor({TQ735_MONITOR_PATH, "--interval", "0.1", "--port", Board.Link(), "--record", Path},
                         Board.Link());
    auto Lines = [&] {
        QFile File(QString::fromStdString(Path));
        return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()).split('\n') : QStringList();
    };
    ASSERT_TRUE(WaitUntil([&] { return Lines().size() >= 6; })) << Monitor.StandardError();
    Monitor.Signal(SIGKILL);  // each line is on disk as soon as it is written
    Monitor.Wait(5s);

    const QStringList Recorded = Lines();
    EXPECT_TRUE(Recorded.front().startsWith(QStringLiteral("time,th1,")));
    EXPECT_EQ(Recorded.back(), QString()) << "the last line is cut";
    for (int I = 1; I + 1 < Recorded.size(); ++I)
        EXPECT_TRUE(Recorded[I].endsWith(QLatin1Char(','))) << "not an answered poll: " << Recorded[I].toStdString();
}

TEST(MonitorProgram, ARecordingThatCannotBeMadeEndsItAtOnce)
{
    ChildProcess Monitor({TQ735_MONITOR_PATH, "--record", "/nonexistent/run.csv"}, std::nullopt);
    EXPECT_EQ(Monitor.Wait(10s), 1);
    EXPECT_TRUE(EndsInLines(Monitor.StandardError(),
                            "tq735-monitor: cannot write /nonexistent/run.csv: No such file or directory\n"));
}

TEST(MonitorProgram, ARecordingThatCannotBeReadEndsItAtOnce)
{
    ChildProcess Monitor({TQ735_MONITOR_PATH, "--open", "/nonexistent/run.csv"}, std::nullopt);
    EXPECT_EQ(Monitor.Wait(10s), 1);
    EXPECT_TRUE(EndsInLines(Monitor.StandardError(),
                            "tq735-monitor: cannot read /nonexistent/run.csv: No such file or directory\n"));
}

}  // namespace
