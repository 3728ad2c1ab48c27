// Recording: the columns of `tq735 watch --format csv`, each poll on disk as
// soon as it is recorded, and clear failures.
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include "csv_recorder.h"
#include "monitor_fixture.h"
#include "child_process.h"

namespace tq735 {

namespace {

using tq735test::ScratchDir;

// Fixed timestamps make each row's first column predictable, e.g. second 0 gives
// 2025-12-06T05:46:40.000Z, then the four temperatures 25..28.
Poll Answered(int second)
{
    Poll p;
    p.when = std::chrono::system_clock::time_point(std::chrono::seconds(1765000000 + second));
    p.ok = true;
    p.reading.temperatures.th = {25, 26, 27, 28};
    p.reading.temperatures.state = 0x01;
    p.reading.fan = {50, 45};
    p.reading.alarm = {55, 50};
    return p;
}

// Built from an answered poll, so only ok and error differ from it.
Poll Failed(int second, const QString &error)
{
    Poll p = Answered(second);
    p.ok = false;
    p.error = error;
    return p;
}

// Reads the file afresh on each call, so a test sees only what is already on disk; an unopenable
// file gives an empty list. "a\nb\n" splits into a, b and an empty piece, which is dropped, so a
// count of two means two lines.
QStringList FileLines(const std::string &path, bool *ends_in_newline = nullptr)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    if (ends_in_newline != nullptr)
        *ends_in_newline = text.endsWith(QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The same columns as the client's watch, taken from the client itself.
TEST(CsvRecorder, HasTheColumnsOfTheClientsWatch)
{
    // Runs the real client against a simulated board for a single poll; its first two output lines
    // are the header and one data row.
    SimulatedBoard board;
    tq735test::ChildProcess watch({TQ735_PATH, "watch", "--format", "csv", "--count", "1"},
                                  board.Link());
    const std::optional<std::string> client_header =
        watch.ReadLine(std::chrono::milliseconds(5000));
    const std::optional<std::string> client_row = watch.ReadLine(std::chrono::milliseconds(5000));
    ASSERT_EQ(watch.Wait(std::chrono::milliseconds(5000)), 0) << watch.StandardError();
    ASSERT_TRUE(client_header && client_row);

    ScratchDir dir;
    CsvRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.Start(QString::fromStdString(dir.Path("run.csv")), error))
        << error.toStdString();
    ASSERT_TRUE(recorder.Record(Answered(0), error));
    // The error holds a comma and quotes, so the row exercises CSV quoting.
    ASSERT_TRUE(recorder.Record(Failed(1, QStringLiteral("no reply, \"timed out\"")), error));

    const QStringList lines = FileLines(dir.Path("run.csv"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), *client_header);
    // Only the comma count is compared, because the client's values differ from these polls'.
    const int columns = int(QString::fromStdString(*client_row).count(QLatin1Char(',')));
    EXPECT_EQ(lines[1].count(QLatin1Char(',')), columns);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2025-12-06T05:46:40.000Z,25,26,27,28,")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2025-12-06T05:46:41.000Z,")));
    // The field is wrapped in quotes and each inner quote is doubled: no reply, "timed out"
    // becomes "no reply, ""timed out""".
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",\"no reply, \"\"timed out\"\"\"")))
        << lines[2].toStdString();
}

TEST(CsvRecorder, EveryRecordedPollIsInTheFileAtOnce)
{
    ScratchDir dir;
    const std::string path = dir.Path("run.csv");
    CsvRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.Start(QString::fromStdString(path), error));
    // Seconds 3, 10 and 17 are failed polls, mixing both kinds of row.
    for (int second = 0; second < 20; ++second) {
        ASSERT_TRUE(recorder.Record(
            second % 7 == 3 ? Failed(second, QStringLiteral("lost")) : Answered(second), error));
        bool complete = false;
        const QStringList lines = FileLines(path, &complete);
        // The header plus one row per poll so far: after poll 0 there are 2 lines, after poll 19
        // there are 21.
        ASSERT_EQ(lines.size(), second + 2) << "after poll " << second;
        EXPECT_TRUE(complete) << "the last line is cut after poll " << second;
    }
}

TEST(CsvRecorder, StartingWhereNoFileCanBeMadeSaysWhy)
{
    CsvRecorder recorder;
    QString error;
    // The message is the path followed by the system's reason.
    EXPECT_FALSE(recorder.Start(QStringLiteral("/nonexistent/dir/run.csv"), error));
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(error.toStdString(),
              "cannot write /nonexistent/dir/run.csv: No such file or directory");
}

TEST(CsvRecorder, AFullDiskStopsTheRecordingWithTheReason)
{
    CsvRecorder recorder;
    QString error;
    // The header alone may still fit in the stream's buffer; the flush fails.
    EXPECT_FALSE(recorder.Start(QStringLiteral("/dev/full"), error) &&
                 recorder.Record(Answered(0), error));
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(error.toStdString(), "cannot write /dev/full: No space left on device");
}

} // namespace

} // namespace tq735
