// File > Open Recording: what the recorder (and `tq735 watch --format csv`)
// wrote comes back as the polls it was, and a file that is none says what is
// wrong and on which line.
#include <QFile>
#include <gtest/gtest.h>

#include "CsvRecorder.h"
#include "MonitorFixture.h"
#include "Recording.h"
#include "child_process.h"
#include "formatting.h"
#include "temporary_files.h"

namespace {

using tq735test::ScratchDir;

// Times step by tenths of a second from a fixed base, so tenth 5 is 500 ms after tenth 0; a failed
// poll has no reading, only an error text.
Poll At(int tenth, bool ok, quint8 th1 = 40)
{
    Poll p;
    p.when = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(1765000000000LL + tenth * 100));
    p.ok = ok;
    if (ok) {
        p.reading.temperatures.th = {th1, 41, 42, 43};
        p.reading.temperatures.state = 0x03;
        p.reading.fan = {50, 45};
        p.reading.alarm = {55, 50};
    } else {
        // The error holds a comma, quotes and a newline, so writing and reading it back tests
        // quoting that spans two lines.
        p.error = QStringLiteral("Get temperatures error: no answer, \"really\",\nand on");
    }
    return p;
}

void WriteText(const std::string &path, const QByteArray &text)
{
    QFile file(QString::fromStdString(path));
    // ASSERT in a void helper only returns from the helper; the calling test goes on and then
    // fails on what it reads.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray Header()
{
    return QByteArray::fromStdString(tq735::WatchCsvHeader());
}

// Rows come from the tq735 formatting functions rather than text written out by hand, so each
// damaged case starts from a valid row.
QByteArray Row(const Poll &p)
{
    const std::string time = tq735::Timestamp(p.when);
    return QByteArray::fromStdString(p.ok ? tq735::WatchCsv(time, p.reading)
                                          : tq735::WatchErrorCsv(time, p.error.toStdString()));
}

TEST(Recording, WhatTheRecorderWroteComesBack)
{
    ScratchDir dir;
    const QString path = QString::fromStdString(dir.Path("run.csv"));
    std::vector<Poll> written;
    // Polls 8 to 11 fail, giving a run of error records between answered rows, and each answered
    // poll has its own first value, 30 + i.
    for (int i = 0; i < 20; ++i)
        written.push_back(At(i, i < 8 || i >= 12, quint8(30 + i)));
    {
        CsvRecorder recorder;
        QString error;
        ASSERT_TRUE(recorder.Start(path, error)) << error.toStdString();
        for (const Poll &p : written)
            ASSERT_TRUE(recorder.Record(p, error)) << error.toStdString();
    }
    // The recorder has gone out of scope before the file is read back.
    const Recording r = ReadRecording(path);
    EXPECT_EQ(r.error.toStdString(), "");
    ASSERT_EQ(r.polls.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        // Times are compared exactly, so the written time must keep every millisecond; the polls
        // here are 100 ms apart.
        EXPECT_EQ(r.polls[i].when, written[i].when) << i;
        EXPECT_EQ(r.polls[i].ok, written[i].ok) << i;
        EXPECT_EQ(r.polls[i].error, written[i].error) << i;
        EXPECT_EQ(r.polls[i].reading.temperatures.th, written[i].reading.temperatures.th) << i;
        EXPECT_EQ(r.polls[i].reading.temperatures.state, written[i].reading.temperatures.state)
            << i;
        EXPECT_EQ(r.polls[i].reading.alarm.t_on, written[i].reading.alarm.t_on) << i;
    }
}

// What the client's watch writes opens as well, taken from the client itself.
TEST(Recording, TheClientsWatchOpensToo)
{
    SimulatedBoard board;
    tq735test::ChildProcess watch(
        {TQ735_PATH, "watch", "--format", "csv", "--count", "3", "--interval", "0.1"},
        board.Link());
    QByteArray text;
    // Four lines: the header and the three rows that --count 3 asks for.
    for (int line = 0; line < 4; ++line) {
        const std::optional<std::string> read = watch.ReadLine(std::chrono::milliseconds(5000));
        ASSERT_TRUE(read) << "line " << line;
        text += QByteArray::fromStdString(*read) + '\n';
    }
    ASSERT_EQ(watch.Wait(std::chrono::milliseconds(5000)), 0) << watch.StandardError();
    // ParseRecording works on text already in memory, and the name it is given is the one used in
    // messages.
    const Recording r = ParseRecording(text, QStringLiteral("watch.csv"));
    EXPECT_EQ(r.error.toStdString(), "");
    ASSERT_EQ(r.polls.size(), 3u);
    for (const Poll &p : r.polls) {
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.reading.fan.t_on, 50);
        EXPECT_EQ(p.reading.alarm.t_off, 50);
    }
    // With 0.1 s between polls, the first time must be before the last.
    EXPECT_LT(r.polls.front().when, r.polls.back().when);
}

struct BadFile {
    const char *name;
    QByteArray text;
    const char *error; // after "PATH:"
    size_t polls;
};

class BadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, SayWhatIsWrongAndWhereAndKeepWhatWasRead)
{
    ScratchDir dir;
    const std::string path = dir.Path("bad.csv");
    WriteText(path, GetParam().text);
    const Recording r = ReadRecording(QString::fromStdString(path));
    EXPECT_EQ(r.error.toStdString(), path + ":" + GetParam().error);
    // The reader must keep the polls it read before the line that stopped it, which is the count
    // in each case.
    EXPECT_EQ(r.polls.size(), GetParam().polls);
}

INSTANTIATE_TEST_SUITE_P(
    Recording, BadFiles,
    testing::Values(
        BadFile{"empty", "", "1: the file is empty, not a recording", 0},
        BadFile{"other_csv", "name,value\nx,1\n",
                "1: not a recording of tq735-monitor or 'tq735 watch --format csv': the first line "
                "is not "
                "'time,th1,th2,th3,th4,state,fan_on,fan_t_on,fan_t_off,alarm_on,alarm_t_on,alarm_t_"
                "off,error'",
                0},
        BadFile{"cut_short",
                Header() + Row(At(0, true)) + Row(At(1, true)) + Row(At(2, true)).left(30),
                "4: 3 fields where a recording has 13 (the file is cut short)", 2},
        BadFile{"last_line_without_end", Header() + Row(At(0, true)) + Row(At(1, true)).chopped(1),
                "3: the last line has no end (the file is cut short)", 1},
        BadFile{"bad_number",
                Header() + Row(At(0, true)) + Row(At(1, true)).replace(",41,", ",4x,"),
                "3: th2 '4x' is not a whole number from 0 to 255", 1},
        BadFile{"time", Header() + Row(At(0, true)) + "yesterday,1,2,3,4,0,0,50,45,0,55,50,\n",
                "3: 'yesterday' is no time like 2026-12-17T06:29:56.123Z", 1},
        BadFile{"time_back", Header() + Row(At(5, true)) + Row(At(1, true)),
                "3: the time goes back from the line before", 1},
        // The error record's text spans two lines; the line after counts both.
        BadFile{"after_a_two_line_error", Header() + Row(At(0, false)) + "x\n",
                "4: 1 fields where a recording has 13", 1}),
    [](const auto &Info) { return std::string(Info.param.name); });

// Lines that are no poll in the middle of a recording: each is skipped and
// counted, the first named, and every good row read.
struct DamagedFile {
    const char *name;
    std::vector<int> bad_rows; // of 2000 rows, 0 the first
    // Turns a good row into the text that replaces it in the file.
    QByteArray (*damage)(const QByteArray &row);
    const char *first_error; // after "PATH:LINE: "
};

class DamagedFiles : public testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedFiles, SkipEachBadLineAndKeepEveryGoodOne)
{
    ScratchDir dir;
    const std::string path = dir.Path("damaged.csv");
    QByteArray text = Header();
    std::vector<int> good_tenths;
    const std::vector<int> &bad = GetParam().bad_rows;
    for (int i = 0; i < 2000; ++i) {
        const bool is_bad = std::find(bad.begin(), bad.end(), i) != bad.end();
        // Every row where i % 50 is 7 is a failed poll, whose error takes two lines; no row in the
        // bad lists of these cases is one.
        const QByteArray row = Row(At(i, i % 50 != 7, quint8(i % 200)));
        text += is_bad ? GetParam().damage(row) : row;
        if (!is_bad)
            good_tenths.push_back(i);
    }
    WriteText(path, text);
    const Recording r = ReadRecording(QString::fromStdString(path));
    // Unlike the bad files above, reading goes past these rows: each bad one is skipped and
    // counted, and each good one is kept.
    EXPECT_EQ(r.skipped, bad.size());
    EXPECT_EQ(r.poll_count, good_tenths.size());
    ASSERT_EQ(r.polls.size(), good_tenths.size());
    for (size_t k = 0; k < good_tenths.size(); ++k)
        ASSERT_EQ(r.polls[k].when, At(good_tenths[k], true).when) << k;
    // The header is line 1 and row 0 line 2; a failed poll's error takes two.
    int line = 2;
    // For a first bad row 999, the rows 7, 57, ..., 957 before it are twenty failed polls, so the
    // line is 2 + 999 + 20 = 1021.
    for (int i = 0; i < bad.front(); ++i)
        line += i % 50 == 7 ? 2 : 1;
    EXPECT_EQ(r.error.toStdString(),
              path + ":" + std::to_string(line) + ": " + GetParam().first_error);
}

// A blank line is one field; lines of 200000 bytes, of 3 << 20 bytes, and an opening quote with no
// close on a 70000-byte line must each end at the 65536-byte limit without taking the rows after
// them. In time_back, row 1200 gets the time of row 0 and is skipped, and the rows after it are
// still read.
INSTANTIATE_TEST_SUITE_P(
    Recording, DamagedFiles,
    testing::Values(
        // A 2,001-line file cut short in the middle of line 1001.
        DamagedFile{"cut_in_the_middle",
                    {999},
                    [](const QByteArray &row) { return row.left(30) + "\n"; },
                    "3 fields where a recording has 13"},
        DamagedFile{"several_bad_numbers",
                    {10, 500, 501, 1998},
                    [](const QByteArray &row) { return QByteArray(row).replace(",41,", ",4x,"); },
                    "th2 '4x' is not a whole number from 0 to 255"},
        DamagedFile{"blank_lines",
                    {1, 1000},
                    [](const QByteArray &) { return QByteArray("\n"); },
                    "1 fields where a recording has 13"},
        DamagedFile{"a_line_too_long",
                    {300},
                    [](const QByteArray &) { return QByteArray(200000, 'x') + "\n"; },
                    "a line longer than 65536 bytes"},
        DamagedFile{"a_line_longer_than_a_read_of_the_file",
                    {300},
                    [](const QByteArray &) { return QByteArray(3 << 20, 'x') + "\n"; },
                    "a line longer than 65536 bytes"},
        DamagedFile{"an_unclosed_quote_on_a_long_line",
                    {300},
                    [](const QByteArray &) { return "\"" + QByteArray(70000, 'x') + "\n"; },
                    "a line longer than 65536 bytes"},
        DamagedFile{"time_back",
                    {1200},
                    [](const QByteArray &) { return Row(At(0, true)); },
                    "the time goes back from the line before"}),
    [](const auto &Info) { return std::string(Info.param.name); });

TEST(Recording, AFileThatCannotBeReadNamesTheReason)
{
    const Recording r = ReadRecording(QStringLiteral("/nonexistent/run.csv"));
    // The message names the path and the system's reason, and no polls are kept.
    EXPECT_EQ(r.error.toStdString(), "cannot read /nonexistent/run.csv: No such file or directory");
    EXPECT_TRUE(r.polls.empty());
}

} // namespace
