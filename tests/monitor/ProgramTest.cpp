// The real tq735-monitor program: its arguments, and a recording made from
// the start that holds every poll while the program runs.
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include "MonitorFixture.h"
#include "child_process.h"
#include "tq735_version.h"

namespace {

using tq735test::ChildProcess;
using tq735test::ScratchDir;
using namespace std::chrono_literals;

// Qt may warn of the session first (XDG_RUNTIME_DIR unset under root); what
// the monitor says comes last.
testing::AssertionResult EndsInLines(const std::string &text, const std::string &lines)
{
    // Putting a newline before the lines makes the match start at a line boundary, so "b\n" does
    // not match the end of "ab\n"; text equal to the lines matches with nothing before them.
    const std::string joined = "\n" + lines;
    if (text == lines || (text.size() >= joined.size() &&
                          text.compare(text.size() - joined.size(), joined.size(), joined) == 0))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "'" << text << "' does not end in the lines '" << lines << "'";
}

struct UsageCase {
    const char *name;
    std::vector<std::string> args;
    const char *message;
};

class MonitorUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(MonitorUsage, IsRefusedInOneLine)
{
    std::vector<std::string> argv{TQ735_MONITOR_PATH};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    ChildProcess monitor(argv, std::string("/tmp/tq735-a:/tmp/tq735-b"));
    // Exit status 2 is expected for every refused argument, apart from the status 1 of a recording
    // that cannot be written or read below.
    EXPECT_EQ(monitor.Wait(10s), 2);
    // The reason and the hint to try --help must be the last two lines on stderr.
    EXPECT_TRUE(EndsInLines(monitor.StandardError(), std::string("tq735-monitor: ") +
                                                         GetParam().message +
                                                         "\ntry 'tq735-monitor --help'\n"));
}

// The interval must be a number of seconds from 0.1 to 60, a port must be among those offered, and
// --open, which shows a file, refuses options that only apply to a live board.
INSTANTIATE_TEST_SUITE_P(
    Program, MonitorUsage,
    testing::Values(UsageCase{"interval_too_short",
                              {"--interval", "0.05"},
                              "--interval: '0.05' is not a number of seconds from 0.1 to 60"},
                    UsageCase{"interval_no_number",
                              {"--interval", "soon"},
                              "--interval: 'soon' is not a number of seconds from 0.1 to 60"},
                    UsageCase{"port_not_offered",
                              {"--port", "/dev/ttyUSB0"},
                              "--port: '/dev/ttyUSB0' is not one of D2XX_PORTS"},
                    UsageCase{"stray_argument", {"read"}, "unexpected argument 'read'"},
                    UsageCase{"open_and_record",
                              {"--open", "old.csv", "--record", "new.csv"},
                              "--open shows a file, not a board: --record does not go with it"},
                    UsageCase{"open_and_interval",
                              {"--open", "old.csv", "--interval", "1"},
                              "--open shows a file, not a board: --interval does not go with it"}),
    [](const auto &Info) { return std::string(Info.param.name); });

// Without a display the window could not open; its help and version need none.
class MonitorText : public testing::TestWithParam<const char *> {};

TEST_P(MonitorText, NeedsNoDisplay)
{
    // env -u removes the display variables, so help and version must print to stdout and exit with
    // 0 without any window.
    ChildProcess monitor({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                          "QT_QPA_PLATFORM", TQ735_MONITOR_PATH, GetParam()},
                         std::nullopt);
    const std::string out = monitor.ReadToEnd(10s);
    EXPECT_EQ(monitor.Wait(10s), 0) << monitor.StandardError();
    // The version output must be exactly one line; the help is only checked for naming the --open
    // option.
    if (std::string(GetParam()) == "--version")
        EXPECT_EQ(out, "TQ-735 Monitor " TQ735_VERSION "\n");
    else
        EXPECT_NE(out.find("--open <FILE>"), std::string::npos) << out;
}

// Each test is named after its flag without the leading dashes, help and version.
INSTANTIATE_TEST_SUITE_P(Program, MonitorText, testing::Values("--help", "--version"),
                         [](const auto &Info) { return std::string(Info.param).substr(2); });

TEST(MonitorProgram, RecordsFromTheStartWhileItRuns)
{
    SimulatedBoard board;
    ScratchDir dir;
    const std::string path = dir.Path("run.csv");
    ChildProcess monitor(
        {TQ735_MONITOR_PATH, "--interval", "0.1", "--port", board.Link(), "--record", path},
        board.Link());
    auto lines = [&] {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n')
                                              : QStringList();
    };
    // Six parts after splitting mean the header and at least four full rows, plus whatever follows
    // the last newline.
    ASSERT_TRUE(WaitUntil([&] { return lines().size() >= 6; })) << monitor.StandardError();
    monitor.Signal(SIGKILL); // each line is on disk as soon as it is written
    monitor.Wait(5s);

    // SIGKILL leaves no chance to write anything at exit, so what is read now is only what was on
    // disk while the program ran.
    const QStringList recorded = lines();
    EXPECT_TRUE(recorded.front().startsWith(QStringLiteral("time,th1,")));
    // An empty last part means the file ends in a newline, so no row was left half written.
    EXPECT_EQ(recorded.back(), QString()) << "the last line is cut";
    // An answered row ends in a comma because its error field is empty; every row between the
    // header and the empty last part must be one.
    for (int i = 1; i + 1 < recorded.size(); ++i)
        EXPECT_TRUE(recorded[i].endsWith(QLatin1Char(',')))
            << "not an answered poll: " << recorded[i].toStdString();
}

TEST(MonitorProgram, ARecordingThatCannotBeMadeEndsItAtOnce)
{
    ChildProcess monitor({TQ735_MONITOR_PATH, "--record", "/nonexistent/run.csv"}, std::nullopt);
    // Exit status 1 with the reason means the program stops before polling or showing anything.
    EXPECT_EQ(monitor.Wait(10s), 1);
    EXPECT_TRUE(EndsInLines(
        monitor.StandardError(),
        "tq735-monitor: cannot write /nonexistent/run.csv: No such file or directory\n"));
}

TEST(MonitorProgram, ARecordingThatCannotBeReadEndsItAtOnce)
{
    ChildProcess monitor({TQ735_MONITOR_PATH, "--open", "/nonexistent/run.csv"}, std::nullopt);
    EXPECT_EQ(monitor.Wait(10s), 1);
    EXPECT_TRUE(EndsInLines(
        monitor.StandardError(),
        "tq735-monitor: cannot read /nonexistent/run.csv: No such file or directory\n"));
}

} // namespace
