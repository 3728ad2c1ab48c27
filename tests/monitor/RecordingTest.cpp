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

Poll At(int Tenth, bool Ok, quint8 Th1 = 40)
{
    Poll P;
    P.When = std::chrono::system_clock::time_point(std::chrono::milliseconds(1765000000000LL + Tenth * 100));
    P.Ok = Ok;
    if (Ok) {
        P.Reading.temperatures.th = {Th1, 41, 42, 43};
        P.Reading.temperatures.state = 0x03;
        P.Reading.fan = {50, 45};
        P.Reading.alarm = {55, 50};
    } else {
        P.Error = QStringLiteral("Get temperatures error: no answer, \"really\",\nand on");
    }
    return P;
}

void WriteText(const std::string& Path, const QByteArray& Text)
{
    QFile File(QString::fromStdString(Path));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Text);
}

QByteArray Header()
{
    return QByteArray::fromStdString(tq735::WatchCsvHeader());
}

QByteArray Row(const Poll& P)
{
    const std::string Time = tq735::Timestamp(P.When);
    return QByteArray::fromStdString(P.Ok ? tq735::WatchCsv(Time, P.Reading)
                                          : tq735::WatchErrorCsv(Time, P.Error.toStdString()));
}

TEST(Recording, WhatTheRecorderWroteComesBack)
{
    ScratchDir Dir;
    const QString Path = QString::fromStdString(Dir.Path("run.csv"));
    std::vector<Poll> Written;
    for (int I = 0; I < 20; ++I)
        Written.push_back(At(I, I < 8 || I >= 12, quint8(30 + I)));
    {
        CsvRecorder Recorder;
        QString Error;
        ASSERT_TRUE(Recorder.Start(Path, Error)) << Error.toStdString();
        for (const Poll& P : Written)
            ASSERT_TRUE(Recorder.Record(P, Error)) << Error.toStdString();
    }
    const Recording R = ReadRecording(Path);
    EXPECT_EQ(R.Error.toStdString(), "");
    ASSERT_EQ(R.Polls.size(), Written.size());
    for (size_t I = 0; I < Written.size(); ++I) {
        EXPECT_EQ(R.Polls[I].When, Written[I].When) << I;
        EXPECT_EQ(R.Polls[I].Ok, Written[I].Ok) << I;
        EXPECT_EQ(R.Polls[I].Error, Written[I].Error) << I;
        EXPECT_EQ(R.Polls[I].Reading.temperatures.th, Written[I].Reading.temperatures.th) << I;
        EXPECT_EQ(R.Polls[I].Reading.temperatures.state, Written[I].Reading.temperatures.state) << I;
        EXPECT_EQ(R.Polls[I].Reading.alarm.t_on, Written[I].Reading.alarm.t_on) << I;
    }
}

// What the client's watch writes opens as well, taken from the client itself.
TEST(Recording, TheClientsWatchOpensToo)
{
    SimulatedBoard Board;
    tq735test::ChildProcess Watch(
        {TQ735_PATH, "watch", "--format", "csv", "--count", "3", "--interval", "0.1"}, Board.Link());
    QByteArray Text;
    for (int Line = 0; Line < 4; ++Line) {
        const std::optional<std::string> Read = Watch.ReadLine(std::chrono::milliseconds(5000));
        ASSERT_TRUE(Read) << "line " << Line;
        Text += QByteArray::fromStdString(*Read) + '\n';
    }
    ASSERT_EQ(Watch.Wait(std::chrono::milliseconds(5000)), 0) << Watch.StandardError();
    const Recording R = ParseRecording(Text, QStringLiteral("watch.csv"));
    EXPECT_EQ(R.Error.toStdString(), "");
    ASSERT_EQ(R.Polls.size(), 3u);
    for (const Poll& P : R.Polls) {
        EXPECT_TRUE(P.Ok);
        EXPECT_EQ(P.Reading.fan.t_on, 50);
        EXPECT_EQ(P.Reading.alarm.t_off, 50);
    }
    EXPECT_LT(R.Polls.front().When, R.Polls.back().When);
}

struct BadFile {
    const char* Name;
    QByteArray Text;
    const char* Error;  // after "PATH:"
    size_t Polls;
};

class BadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, SayWhatIsWrongAndWhereAndKeepWhatWasRead)
{
    ScratchDir Dir;
    const std::string Path = Dir.Path("bad.csv");
    WriteText(Path, GetParam().Text);
    const Recording R = ReadRecording(QString::fromStdString(Path));
    EXPECT_EQ(R.Error.toStdString(), Path + ":" + GetParam().Error);
    EXPECT_EQ(R.Polls.size(), GetParam().Polls);
}

INSTANTIATE_TEST_SUITE_P(
    Recording, BadFiles,
    testing::Values(
        BadFile{"empty", "", "1: the file is empty, not a recording", 0},
        BadFile{"other_csv", "name,value\nx,1\n",
                "1: not a recording of tq735-monitor or 'tq735 watch --format csv': the first line is not "
                "'time,th1,th2,th3,th4,state,fan_on,fan_t_on,fan_t_off,alarm_on,alarm_t_on,alarm_t_off,error'",
                0},
        BadFile{"cut_short", Header() + Row(At(0, true)) + Row(At(1, true)) + Row(At(2, true)).left(30),
                "4: 3 fields where a recording has 13 (the file is cut short)", 2},
        BadFile{"last_line_without_end", Header() + Row(At(0, true)) + Row(At(1, true)).chopped(1),
                "3: the last line has no end (the file is cut short)", 1},
        BadFile{"bad_number", Header() + Row(At(0, true)) + Row(At(1, true)).replace(",41,", ",4x,"),
                "3: th2 '4x' is not a whole number from 0 to 255", 1},
        BadFile{"time", Header() + Row(At(0, true)) + "yesterday,1,2,3,4,0,0,50,45,0,55,50,\n",
                "3: 'yesterday' is no time like 2026-12-17T06:29:56.123Z", 1},
        BadFile{"time_back", Header() + Row(At(5, true)) + Row(At(1, true)),
                "3: the time goes back from the line before", 1},
        // The error record's text spans two lines; the line after counts both.
        BadFile{"after_a_two_line_error", Header() + Row(At(0, false)) + "x\n", "4: 1 fields where a recording has 13",
                1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Recording, AFileThatCannotBeReadNamesTheReason)
{
    const Recording R = ReadRecording(QStringLiteral("/nonexistent/run.csv"));
    EXPECT_EQ(R.Error.toStdString(), "cannot read /nonexistent/run.csv: No such file or directory");
    EXPECT_TRUE(R.Polls.empty());
}

}  // namespace
