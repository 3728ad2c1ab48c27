// Recording: the columns of `tq735 watch --format csv`, each poll on disk as
// soon as it is recorded, and clear failures.
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include "CsvRecorder.h"
#include "MonitorFixture.h"
#include "child_process.h"

namespace {

using tq735test::ScratchDir;

// The time is a fixed base second plus Second, so Answered(0) and Answered(1) are exactly one
// second apart, as the two expected timestamps in the first test show; the reading is fixed so
// that a row can be matched by its prefix.
Poll Answered(int Second)
{
    Poll P;
    P.When = std::chrono::system_clock::time_point(std::chrono::seconds(1765000000 + Second));
    P.Ok = true;
    P.Reading.temperatures.th = {25, 26, 27, 28};
    P.Reading.temperatures.state = 0x01;
    P.Reading.fan = {50, 45};
    P.Reading.alarm = {55, 50};
    return P;
}

// Only Ok and Error change, so a failed poll keeps the time of Answered(Second) and still carries
// a reading; the tests look only at its time and error columns.
Poll Failed(int Second, const QString& Error)
{
    Poll P = Answered(Second);
    P.Ok = false;
    P.Error = Error;
    return P;
}

// The file is read again on every call, so the result shows what is on disk and not what the
// recorder still holds; a file that cannot be opened gives an empty list, which fails the size
// checks.
QStringList FileLines(const std::string& Path, bool* EndsInNewline = nullptr)
{
    QFile File(QString::fromStdString(Path));
    if (!File.open(QIODevice::ReadOnly))
        return {};
    const QString Text = QString::fromUtf8(File.readAll());
    if (EndsInNewline != nullptr)
        *EndsInNewline = Text.endsWith(QLatin1Char('\n'));
    QStringList Lines = Text.split(QLatin1Char('\n'));
    // A complete file ends in a newline, which split turns into one empty last entry; dropping it
    // makes "h\nr\n" count as two lines, while a cut last line still counts as one.
    if (!Lines.isEmpty() && Lines.back().isEmpty())
        Lines.removeLast();
    return Lines;
}

// The same columns as the client's watch, taken from the client itself.
TEST(CsvRecorder, HasTheColumnsOfTheClientsWatch)
{
    SimulatedBoard Board;
    tq735test::ChildProcess Watch({TQ735_PATH, "watch", "--format", "csv", "--count", "1"},
                                  Board.Link());
    // The header and the one row come from the real client talking to the simulator, so the
    // expected columns follow the client rather than text copied into the test.
    const std::optional<std::string> ClientHeader = Watch.ReadLine(std::chrono::milliseconds(5000));
    const std::optional<std::string> ClientRow = Watch.ReadLine(std::chrono::milliseconds(5000));
    ASSERT_EQ(Watch.Wait(std::chrono::milliseconds(5000)), 0) << Watch.StandardError();
    ASSERT_TRUE(ClientHeader && ClientRow);

    ScratchDir Dir;
    CsvRecorder Recorder;
    QString Error;
    ASSERT_TRUE(Recorder.Start(QString::fromStdString(Dir.Path("run.csv")), Error))
        << Error.toStdString();
    ASSERT_TRUE(Recorder.Record(Answered(0), Error));
    ASSERT_TRUE(Recorder.Record(Failed(1, QStringLiteral("no reply, \"timed out\"")), Error));

    const QStringList Lines = FileLines(Dir.Path("run.csv"));
    ASSERT_EQ(Lines.size(), 3);
    EXPECT_EQ(Lines[0].toStdString(), *ClientHeader);
    // Rows are compared by their count of commas because the client's values need not match the
    // fixed poll; this works only while no field of an answered row holds a comma.
    const int Columns = int(QString::fromStdString(*ClientRow).count(QLatin1Char(',')));
    EXPECT_EQ(Lines[1].count(QLatin1Char(',')), Columns);
    EXPECT_TRUE(Lines[1].startsWith(QStringLiteral("2025-12-06T05:46:40.000Z,25,26,27,28,")))
        << Lines[1].toStdString();
    EXPECT_TRUE(Lines[2].startsWith(QStringLiteral("2025-12-06T05:46:41.000Z,")));
    // The error holds a comma and quotes, so the field must be quoted and each inner quote
    // doubled, which the expected end of the line spells out.
    EXPECT_TRUE(Lines[2].endsWith(QStringLiteral(",\"no reply, \"\"timed out\"\"\"")))
        << Lines[2].toStdString();
}

TEST(CsvRecorder, EveryRecordedPollIsInTheFileAtOnce)
{
    ScratchDir Dir;
    const std::string Path = Dir.Path("run.csv");
    CsvRecorder Recorder;
    QString Error;
    ASSERT_TRUE(Recorder.Start(QString::fromStdString(Path), Error));
    for (int Second = 0; Second < 20; ++Second) {
        ASSERT_TRUE(Recorder.Record(Second % 7 == 3 ? Failed(Second, QStringLiteral("lost"))
                                                    : Answered(Second),
                                    Error));
        bool Complete = false;
        const QStringList Lines = FileLines(Path, &Complete);
        // After the poll at Second the file must hold the header plus Second + 1 rows, e.g. five
        // lines after poll 3, which holds only if each Record reaches the file before it returns.
        ASSERT_EQ(Lines.size(), Second + 2) << "after poll " << Second;
        EXPECT_TRUE(Complete) << "the last line is cut after poll " << Second;
    }
}

TEST(CsvRecorder, StartingWhereNoFileCanBeMadeSaysWhy)
{
    CsvRecorder Recorder;
    QString Error;
    // A missing directory must make Start fail, leave the recorder not recording, and put the path
    // and the system's reason into Error.
    EXPECT_FALSE(Recorder.Start(QStringLiteral("/nonexistent/dir/run.csv"), Error));
    EXPECT_FALSE(Recorder.Recording());
    EXPECT_EQ(Error.toStdString(), "cannot write /nonexistent/dir/run.csv: No such file or directory");
}

TEST(CsvRecorder, AFullDiskStopsTheRecordingWithTheReason)
{
    CsvRecorder Recorder;
    QString Error;
    // The header alone may still fit in the stream's buffer; the flush fails.
    EXPECT_FALSE(Recorder.Start(QStringLiteral("/dev/full"), Error) &&
                 Recorder.Record(Answered(0), Error));
    // Thanks to the short-circuit, Record runs only if Start returned true; whichever of the two
    // failed, the recorder must stop and Error must carry the same message.
    EXPECT_FALSE(Recorder.Recording());
    EXPECT_EQ(Error.toStdString(), "cannot write /dev/full: No space left on device");
}

}  // namespace
