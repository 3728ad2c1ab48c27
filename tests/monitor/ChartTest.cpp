// The chart's cost and what it shows, and the window without a board: a
// recording opened again, settings kept, the chart's room, a chart saved.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QSettings>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "CsvRecorder.h"
#include "MonitorFixture.h"
#include "MonitorWindow.h"
#include "PollHistory.h"
#include "TemperatureChart.h"
#include "ui_MonitorWindow.h"

namespace {

using tq735test::ScratchDir;

// A fixed start, so every expected millisecond value below is exact.
constexpr qint64 kStartMs = 1765000000000LL;

// Tenth counts tenths of a second after kStartMs, so 36000 is one hour. The state bit is set for
// the first 300 of every 600 polls, which is 30 s on and 30 s off. Fan thresholds are 50 and 45,
// alarm thresholds 55 and 50.
Poll At(qint64 Tenth, bool Ok, quint8 Th1 = 40)
{
    Poll P;
    P.When = std::chrono::system_clock::time_point(std::chrono::milliseconds(kStartMs + Tenth * 100));
    P.Ok = Ok;
    P.Reading.temperatures.th = {Th1, 41, 42, 43};
    P.Reading.temperatures.state = Tenth % 600 < 300 ? 0x01 : 0x00;
    P.Reading.fan = {50, 45};
    P.Reading.alarm = {55, 50};
    if (!Ok)
        P.Error = QStringLiteral("no answer");
    return P;
}

// The highest first-thermometer value over every line the chart uses.
double HighestTh1(const TemperatureChart& Chart)
{
    double High = 0;
    for (int Line = 0; Line < Chart.LinesInUse(); ++Line)
        for (const QPointF& Point : Chart.ThermometerPoints(Line, 0))
            High = std::max(High, Point.y());
    return High;
}

TEST(Chart, ThinsToItsColumnsAndLosesNoSpike)
{
    PollHistory History;
    // Th1 cycles 40, 41, 42, except a single 99 at poll 123457.
    for (qint64 I = 0; I < 200000; ++I)
        History.Add(At(I, true, I == 123457 ? 99 : quint8(40 + I % 3)));
    TemperatureChart Chart;
    Chart.resize(900, 500);
    Chart.show();
    // Span 0 here shows the whole history, from kStartMs to the latest poll.
    Chart.SetSpanMs(0);
    Chart.Show(History);
    // The counts below are checked after a second Show of the same history.
    Chart.Show(History);
    // Four points a column at most for each of the eight lines, and the bands.
    const int Columns = int(Chart.chart()->plotArea().width()) + 1;
    EXPECT_LE(Chart.PointCount(), 8 * 4 * Columns + 4 * 2 * 4 * Columns + 16);
    EXPECT_EQ(HighestTh1(Chart), 99) << "the one hot poll among 200000";
    EXPECT_EQ(Chart.ShownFromMs(), kStartMs);
    EXPECT_EQ(Chart.ShownToMs(), History.LatestMs());
}

TEST(Chart, ShowsTheSpanFoundByTime)
{
    PollHistory History;
    for (qint64 I = 0; I < 36000; ++I)  // an hour, ten polls a second
        History.Add(At(I, true, I < 18000 ? 30 : 60));
    TemperatureChart Chart;
    Chart.resize(900, 500);
    // Ten minutes ending at minute 20 covers minutes 10 to 20, all before minute 30, where Th1
    // turns 60.
    Chart.SetSpanMs(10 * 60 * 1000);
    Chart.SetEndMs(kStartMs + 20 * 60 * 1000);
    Chart.Show(History);
    EXPECT_EQ(Chart.ShownFromMs(), kStartMs + 10 * 60 * 1000);
    EXPECT_EQ(Chart.ShownToMs(), kStartMs + 20 * 60 * 1000);
    EXPECT_EQ(HighestTh1(Chart), 30) << "the hot half hour is not in view";
}

TEST(Chart, NamesEveryThresholdOnTheRight)
{
    PollHistory History;
    History.Add(At(0, true));
    TemperatureChart Chart;
    // Thresholds 45, 50 and 55 give three labels.
    Chart.Show(History);
    // The fan's T_ON and the alarm's T_OFF are both 50: one label for both.
    EXPECT_EQ(Chart.ThresholdLabels(),
              (QStringList{QStringLiteral("fan T_OFF"), QStringLiteral("fan T_ON, alarm T_OFF"),
                           QStringLiteral("alarm T_ON")}));
}

// The window without a board.
class BoardlessWindow : public testing::Test {
protected:
    // Cleared before every test, so each one starts as a first run would.
    void SetUp() override
    {
        // The tests' settings folder (main.cpp), as a first run finds it.
        QSettings(QStringLiteral("tq735"), QStringLiteral("tq735-monitor")).clear();
    }
    std::string WriteRestartRecording()
    {
        const std::string Path = FConfig.Path("restart.csv");
        CsvRecorder Recorder;
        QString Error;
        EXPECT_TRUE(Recorder.Start(QString::fromStdString(Path), Error));
        // 3000 polls over 300 s; polls 1000 to 1199 fail, which leaves 2800 samples, one gap at
        // 100 to 120 s and two stretches around it.
        for (qint64 I = 0; I < 3000; ++I)
            EXPECT_TRUE(Recorder.Record(At(I, I < 1000 || I >= 1200, quint8(40 + I % 20)), Error));
        return Path;
    }
    ScratchDir FConfig;
};

TEST_F(BoardlessWindow, ShowsARecordingWithItsGap)
{
    MonitorWindow Window({});
    Window.resize(1200, 700);
    Window.show();
    const std::string Path = WriteRestartRecording();
    // An empty error means the recording opened.
    EXPECT_EQ(Window.OpenRecording(QString::fromStdString(Path)).toStdString(), "");
    EXPECT_TRUE(Window.ShowingRecording());
    EXPECT_EQ(Window.History().SampleCount(), 2800u);
    ASSERT_EQ(Window.History().Gaps().size(), 1u);
    EXPECT_EQ(Window.History().Stretches().size(), 2u);
    // The status counts all 3000 polls, the failed ones included.
    EXPECT_TRUE(Window.StatusText().startsWith(QStringLiteral("Recording %1: 3000 polls").arg(QString::fromStdString(Path))))
        << Window.StatusText().toStdString();
    // The outputs stay disabled while a recording is shown.
    EXPECT_FALSE(Window.Form().OutputsGroup->isEnabled());

    // Five minutes of polls: everything in view, then the last minute, then
    // scrolled back to the minute before the outage.
    TemperatureChart* Chart = Window.Form().Chart;
    // The five-minute recording fits this span whole, so it starts at kStartMs and the time bar
    // has nothing to scroll.
    Window.Form().SpanBox->setCurrentIndex(5);
    EXPECT_EQ(Chart->ShownFromMs(), kStartMs);
    EXPECT_FALSE(Window.Form().TimeBar->isEnabled()) << "everything is in view";
    EXPECT_EQ(Chart->LinesInUse(), 2);
    // Zooming by 5 lands on index 0, a 60 s span.
    Window.ZoomBy(5);
    EXPECT_EQ(Window.Form().SpanBox->currentIndex(), 0);
    EXPECT_EQ(Chart->ShownToMs() - Chart->ShownFromMs(), 60 * 1000);
    EXPECT_EQ(Chart->LinesInUse(), 1);
    EXPECT_TRUE(Window.Form().TimeBar->isEnabled());
    // Scrolling to 100 s shows 40 to 100 s, the minute just before the failed polls; the bar's
    // value is 100.
    Window.ScrollTo(kStartMs + 100 * 1000);
    EXPECT_EQ(Chart->ShownToMs(), kStartMs + 100 * 1000);
    EXPECT_EQ(Chart->ShownFromMs(), kStartMs + 40 * 1000);
    EXPECT_EQ(Chart->LinesInUse(), 1);
    EXPECT_EQ(Window.Form().TimeBar->value(), 100);
    Window.Form().TimeBar->setValue(Window.Form().TimeBar->maximum());
    // An EndMs of 0 means the chart follows the latest poll.
    EXPECT_EQ(Chart->EndMs(), 0) << "at the bar's right end the chart follows the end again";
}

TEST_F(BoardlessWindow, ARecordingCutShortShowsWhatItCouldRead)
{
    const std::string Path = WriteRestartRecording();
    QFile File(QString::fromStdString(Path));
    ASSERT_TRUE(File.resize(File.size() - 20));
    MonitorWindow Window({});
    const QString Error = Window.OpenRecording(QString::fromStdString(Path));
    EXPECT_EQ(Error.toStdString(), Path + ":3001: 5 fields where a recording has 13 (the file is cut short)");
    EXPECT_EQ(Window.History().SampleCount(), 2799u);
    EXPECT_TRUE(Window.StatusText().endsWith(Error)) << Window.StatusText().toStdString();
}

TEST_F(BoardlessWindow, KeepsItsSettingsAndFallsBackFromAPortThatIsGone)
{
    {
        MonitorWindow Window({QStringLiteral("/dev/pts/77")});
        ASSERT_TRUE(Window.ChoosePort(QStringLiteral("/dev/pts/77")));
        // 0.3 in the box comes back from RestoreSettings as 300.
        Window.Form().IntervalBox->setValue(0.3);
        Window.Form().SpanBox->setCurrentIndex(2);
        Window.setGeometry(40, 50, 1100, 720);
        Window.SaveSettings();
    }
    {
        MonitorWindow Window({QStringLiteral("/dev/pts/77")});
        EXPECT_EQ(Window.RestoreSettings(), 300);
        EXPECT_EQ(Window.Form().PortBox->currentData().toString(), QStringLiteral("/dev/pts/77"));
        EXPECT_EQ(Window.Form().SpanBox->currentIndex(), 2);
        EXPECT_EQ(Window.size(), QSize(1100, 720));
    }
    // /dev/pts/77 is no longer offered, so the port falls back to automatic and the status names
    // the missing one.
    MonitorWindow Window({QStringLiteral("/dev/pts/78")});
    EXPECT_EQ(Window.RestoreSettings(), 300);
    EXPECT_EQ(Window.Form().PortBox->currentData().toString(), QString()) << "automatic";
    EXPECT_TRUE(Window.statusBar()->currentMessage().contains(QStringLiteral("/dev/pts/77")))
        << Window.statusBar()->currentMessage().toStdString();
}

TEST_F(BoardlessWindow, TheChartKeepsItsRoomWhateverTheStatusSays)
{
    MonitorWindow Window({});
    Window.resize(1000, 660);
    Window.show();
    // Events are processed so the layout settles before the widths are taken.
    QApplication::processEvents();
    const int ChartWidth = Window.Form().Chart->width();
    const int PanelWidth = Window.Form().NowGroup->width();
    // A long error from a recording that is no recording.
    const std::string Path = FConfig.Path(std::string(200, 'x') + ".csv");
    QFile File(QString::fromStdString(Path));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("something else entirely\n");
    File.close();
    EXPECT_FALSE(Window.OpenRecording(QString::fromStdString(Path)).isEmpty());
    QApplication::processEvents();
    EXPECT_GT(Window.StatusText().size(), 300);
    EXPECT_EQ(Window.width(), 1000);
    EXPECT_EQ(Window.Form().Chart->width(), ChartWidth);
    EXPECT_EQ(Window.Form().NowGroup->width(), PanelWidth);
    EXPECT_EQ(PanelWidth, 260);
    // The chart keeps more than the rest of the width less 60: 1000 − 260 − 60 = 680.
    EXPECT_GT(ChartWidth, 1000 - 260 - 60);
}

TEST_F(BoardlessWindow, AChartThatCannotBeSavedNamesTheFileAndTheReason)
{
    MonitorWindow Window({});
    Window.show();
    // Writes to /dev/full fail with ENOSPC, and the message carries the system's text for it.
    EXPECT_EQ(Window.SaveChart(QStringLiteral("/dev/full")).toStdString(),
              "cannot write /dev/full: No space left on device");
    EXPECT_EQ(Window.SaveChart(QStringLiteral("/nonexistent/chart.png")).toStdString(),
              "cannot write /nonexistent/chart.png: No such file or directory");
}

}  // namespace
