// The chart's cost and what it shows, and the window without a board: a
// recording opened again, settings kept, the chart's room, a chart saved.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "csv_recorder.h"
#include "monitor_fixture.h"
#include "monitor_window.h"
#include "sample_history.h"
#include "temperature_chart.h"
#include "formatting.h"
#include "ui_monitor_window.h"

namespace tq735 {

namespace {

using tq735test::ScratchDir;

// The time of the first poll that At builds. Every other time in these tests is an offset from it.
constexpr qint64 kStartMs = 1765000000000LL;

// Builds a poll that many tenths of a second after kStartMs: At(36000) is 3,600,000 ms later.
// State is 0x01 for the first 300 tenths of every 600 and 0x00 for the rest. A failed poll still
// carries a reading, together with an error text.
Poll At(qint64 tenth, bool ok, quint8 th1 = 40)
{
    Poll p;
    p.when =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(kStartMs + tenth * 100));
    p.ok = ok;
    p.reading.temperatures.th = {th1, 41, 42, 43};
    p.reading.temperatures.state = tenth % 600 < 300 ? 0x01 : 0x00;
    p.reading.fan = {50, 45};
    p.reading.alarm = {55, 50};
    if (!ok)
        p.error = QStringLiteral("no answer");
    return p;
}

// Takes the greatest thermometer-0 value over every line, from both the mean points and the band
// tops. It starts from 0, so a chart with no points gives 0.
double HighestTh1(const TemperatureChart &chart)
{
    double high = 0;
    // The line, or the top of its band where a point stands for many samples.
    for (int line = 0; line < chart.LinesInUse(); ++line)
        for (const QList<QPointF> &points :
             {chart.ThermometerPoints(line, 0), chart.ThermometerHighs(line, 0)})
            for (const QPointF &point : points)
                high = std::max(high, point.y());
    return high;
}

// 200,000 polls 0.1 s apart. TH1 runs 40, 41, 42 over and over, apart from a single 99 at poll
// 123457.
TEST(Chart, ThinsToItsColumnsAndLosesNoSpike)
{
    SampleHistory history;
    for (qint64 i = 0; i < 200000; ++i)
        history.Add(At(i, true, i == 123457 ? 99 : quint8(40 + i % 3)));
    TemperatureChart chart;
    chart.resize(900, 500);
    chart.show();
    // A span of 0 shows everything, from the first poll to the latest.
    chart.SetSpanMs(0);
    chart.Show(history);
    chart.Show(history);
    // Four points a column at most for each of the eight lines, and the bands.
    const int columns = int(chart.chart()->plotArea().width()) + 1;
    // For a plot 800 px wide there are 801 columns. The lines get 8×4×801 = 25,632 points and the
    // bands 4×2×4×801 = 25,632, so the bound is 51,280, far below the 200,000 polls of each
    // thermometer.
    EXPECT_LE(chart.PointCount(), 8 * 4 * columns + 4 * 2 * 4 * columns + 16);
    // Thinning must keep the spike, either as a mean point or as the top of its band.
    EXPECT_EQ(HighestTh1(chart), 99) << "the one hot poll among 200000";
    EXPECT_EQ(chart.ShownFromMs(), kStartMs);
    EXPECT_EQ(chart.ShownToMs(), history.LatestMs());
}

TEST(Chart, ShowsTheSpanFoundByTime)
{
    SampleHistory history;
    // TH1 is 30 for the first 18,000 polls, which is the first half hour, and 60 after that.
    for (qint64 i = 0; i < 36000; ++i) // an hour, ten polls a second
        history.Add(At(i, true, i < 18000 ? 30 : 60));
    TemperatureChart chart;
    chart.resize(900, 500);
    // A ten-minute span ending 20 minutes in shows minutes 10 to 20, all inside the cool half.
    chart.SetSpanMs(10 * 60 * 1000);
    chart.SetEndMs(kStartMs + 20 * 60 * 1000);
    chart.Show(history);
    EXPECT_EQ(chart.ShownFromMs(), kStartMs + 10 * 60 * 1000);
    EXPECT_EQ(chart.ShownToMs(), kStartMs + 20 * 60 * 1000);
    EXPECT_EQ(HighestTh1(chart), 30) << "the hot half hour is not in view";
}

TEST(Chart, NamesEveryThresholdOnTheRight)
{
    SampleHistory history;
    history.Add(At(0, true));
    TemperatureChart chart;
    // The single poll has fan 50/45 and alarm 55/50. The labels come from the lowest value to the
    // highest: 45, then 50, then 55.
    chart.Show(history);
    // The fan's T_ON and the alarm's T_OFF are both 50: one label for both.
    EXPECT_EQ(chart.ThresholdLabels(),
              (QStringList{QStringLiteral("fan T_OFF"), QStringLiteral("fan T_ON, alarm T_OFF"),
                           QStringLiteral("alarm T_ON")}));
}

TEST(Chart, ADayIsTickedOnWholeHoursAndDrawnAsBands)
{
    // A day at 1 s from 06:00 local time, TH1 between 40 and 44 every
    // other second and the others apart from it.
    const qint64 start = QDateTime(QDate(2026, 12, 16), QTime(6, 0)).toMSecsSinceEpoch();
    SampleHistory history;
    // 86,400 polls, one a second, which is a whole day.
    for (qint64 s = 0; s < 24 * 3600; ++s) {
        Poll p = At(0, true, s % 2 == 0 ? 40 : 44);
        // TH2 to TH4 stay at 30, 20 and 10, each in rows of its own.
        p.reading.temperatures.th = {p.reading.temperatures.th[0], 30, 20, 10};
        p.when = std::chrono::system_clock::time_point(std::chrono::milliseconds(start + s * 1000));
        history.Add(p);
    }
    TemperatureChart chart;
    chart.resize(1000, 600);
    chart.show();
    chart.SetSpanMs(0);
    chart.Show(history);
    chart.Show(history);
    // Eight labels three hours apart. The clock wraps past midnight, so 00:00 and 03:00 follow
    // 21:00.
    EXPECT_EQ(chart.TimeLabels(), (QStringList{QStringLiteral("06:00"), QStringLiteral("09:00"),
                                               QStringLiteral("12:00"), QStringLiteral("15:00"),
                                               QStringLiteral("18:00"), QStringLiteral("21:00"),
                                               QStringLiteral("00:00"), QStringLiteral("03:00")}))
        << chart.TimeLabels().join(QLatin1Char(' ')).toStdString();
    // Many samples a point: each is the mean, with the band from the least
    // to the greatest value around it.
    EXPECT_GT(chart.SamplesPerPoint(), 32u);
    // There is no gap, so the whole day is one line.
    ASSERT_EQ(chart.LinesInUse(), 1);
    const QList<QPointF> means = chart.ThermometerPoints(0, 0);
    const QList<QPointF> highs = chart.ThermometerHighs(0, 0), lows = chart.ThermometerLows(0, 0);
    // Two band points a bucket, at its first and last sample.
    ASSERT_GE(highs.size(), 2 * qsizetype(24 * 3600 / chart.SamplesPerPoint()));
    ASSERT_EQ(lows.size(), highs.size());
    for (const QPointF &p : means)
        EXPECT_NEAR(p.y(), 42, 0.1) << p.x();
    for (qsizetype k = 0; k < highs.size(); ++k) {
        // Every bucket holds both values, so each band runs exactly from 40 to 44.
        EXPECT_EQ(highs[k].y(), 44) << k;
        EXPECT_EQ(lows[k].y(), 40) << k;
    }
    // The fourth thermometer is constant at 10.
    for (const QPointF &p : chart.ThermometerPoints(0, 3))
        EXPECT_EQ(p.y(), 10);
}

// Tinted towards TH1's blue, as its band is, or neutral.
int Blueness(const QImage &image, QPoint at)
{
    // Near 0 for grey or white pixels, and strongly positive for TH1's colour (31,119,180), which
    // scores 149.
    const QColor c = image.pixelColor(at);
    return c.blue() - c.red();
}

// A day at 0.1 s whose thermometers swing every other poll between the
// pairs given, nothing on and every threshold at 60, drawn with everything
// in view; the chart's picture and where a temperature is in it.
struct Swinging {
    SampleHistory history;
    TemperatureChart chart;
    QImage image;

    // 20,000 polls 0.1 s apart. Every threshold is at 60 and the state is 0, so the only lines
    // below 60 are the thermometers.
    Swinging(const std::array<std::pair<quint8, quint8>, 4> &swings)
    {
        for (qint64 i = 0; i < 20000; ++i) {
            Poll p = At(i, true);
            for (size_t th = 0; th < 4; ++th)
                p.reading.temperatures.th[th] = i % 2 == 0 ? swings[th].first : swings[th].second;
            p.reading.temperatures.state = 0;
            p.reading.fan = {60, 60};
            p.reading.alarm = {60, 60};
            history.Add(p);
        }
        chart.resize(1000, 600);
        chart.show();
        chart.SetSpanMs(0);
        chart.Show(history);
        chart.Show(history);
        // The viewport is grabbed after both Show calls, in the viewport coordinates that Pixel
        // returns.
        image = chart.viewport()->grab().toImage();
    }
    // The axis runs from LOW to 70 degrees.
    QPoint Pixel(double x, double degrees, double low) const
    {
        // Degrees map linearly over the plot area's height. With low 10, 40 degrees lands
        // (40−10)/(70−10) = half-way up. The point is then mapped from the scene into the
        // viewport.
        const QRectF area = chart.chart()->plotArea();
        return chart.mapFromScene(
            QPointF(x, area.bottom() - (degrees - low) / (70 - low) * area.height()));
    }
    // Columns clear of the plot's edges, every few pixels.
    std::vector<double> Columns() const
    {
        // Columns start 3 px inside each edge and are 7 px apart.
        const QRectF area = chart.chart()->plotArea();
        std::vector<double> columns;
        for (double x = area.left() + 3; x < area.right() - 3; x += 7)
            columns.push_back(x);
        return columns;
    }
};

TEST(Chart, ABandIsShadedFromItsLeastToItsGreatestValueAndNoFurther)
{
    // TH1 between 20 and 40 every other poll, the others at 60: the band's
    // rows are TH1's alone.
    const Swinging swinging({{{20, 40}, {60, 60}, {60, 60}, {60, 60}}});
    // At one sample a point there would be no band to check.
    ASSERT_GT(swinging.chart.SamplesPerPoint(), 1u);
    int inside = 0, outside = 0;
    for (const double x : swinging.Columns())
        // Clear of the grid and of the mean line, at whole tens.
        for (double d = 11; d < 59; d += 0.5) {
            // Rows within 1.5° of a multiple of ten are skipped: 29 is skipped but 28.5 is kept.
            // This clears the grid lines and TH1's mean at 30.
            if (std::abs(d - 10 * std::round(d / 10)) < 1.5)
                continue;
            const int blueness = Blueness(swinging.image, swinging.Pixel(x, d, 10));
            // Strictly between 20 and 40 the pixel must be tinted blue by at least 10. Everywhere
            // else it must stay within 4 of neutral.
            if (d > 20 && d < 40) {
                EXPECT_GE(blueness, 10) << "in the band at " << x << ", " << d;
                ++inside;
            } else {
                EXPECT_LE(std::abs(blueness), 4) << "off the band at " << x << ", " << d;
                ++outside;
            }
        }
    // Both counts must be large, so neither test can pass on a few pixels alone.
    EXPECT_GT(inside, 2000);
    EXPECT_GT(outside, 2000);
}

TEST(Chart, FourBandsOverOneAnotherStayLight)
{
    // Every thermometer between 20 and 40: four bands on the same rows,
    // shaded once in their shared colour, not four times over.
    const Swinging swinging({{{20, 40}, {20, 40}, {20, 40}, {20, 40}}});
    // A single poll a point would draw no bands.
    ASSERT_GT(swinging.chart.SamplesPerPoint(), 1u);
    int checked = 0;
    for (const double x : swinging.Columns())
        // Clear of the grid and of the mean lines at 30.
        for (double d = 21.5; d < 39; d += 0.5) {
            // Rows within 2° of 30, where all four mean lines run, are skipped.
            if (std::abs(d - 30) < 2)
                continue;
            const QColor c = swinging.image.pixelColor(swinging.Pixel(x, d, 10));
            // Every channel must be at least 215, so the four bands did not darken each other, and
            // the smallest must be under 250, so the rows are still shaded.
            EXPECT_GE(std::min({c.red(), c.green(), c.blue()}), 215)
                << "at " << x << ", " << d << ": " << c.name().toStdString();
            EXPECT_LT(std::min({c.red(), c.green(), c.blue()}), 250)
                << "shaded at " << x << ", " << d;
            ++checked;
        }
    EXPECT_GT(checked, 2000);
}

TEST(Chart, EachLineIsDrawnOverEveryBand)
{
    // TH1 between 12 and 38 (its mean 25 lies in TH2's band too), TH2
    // between 22 and 48 (its mean 35 in TH1's band).
    const Swinging swinging({{{12, 38}, {22, 48}, {60, 60}, {60, 60}}});
    ASSERT_GT(swinging.chart.SamplesPerPoint(), 1u);
    // The line's own colour on one of the rows around its mean.
    auto line_at = [&](double x, double degrees, const QColor &color) {
        // Here the degrees are mapped on an axis taken from 0 to 70.
        const QPoint at = swinging.Pixel(x, degrees, 0);
        // Five rows around the expected one are tried, and a pixel counts if its channels differ
        // from the line's colour by less than 60 in total.
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = swinging.image.pixelColor(at + QPoint(0, dy));
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                60)
                return true;
        }
        return false;
    };
    const QColor th1(31, 119, 180), th2(255, 127, 14);
    int columns = 0, th1_seen = 0, th2_seen = 0;
    for (const double x : swinging.Columns()) {
        ++columns;
        th1_seen += line_at(x, 25, th1);
        th2_seen += line_at(x, 35, th2);
    }
    // At most a tenth of the columns may miss the line.
    EXPECT_GE(th1_seen, columns * 9 / 10) << "of " << columns;
    EXPECT_GE(th2_seen, columns * 9 / 10) << "of " << columns;
}

// The window without a board.
class BoardlessWindow : public testing::Test {
protected:
    // The settings are cleared before each test, so every window starts as if run for the first
    // time.
    void SetUp() override
    {
        // The tests' settings folder (main.cpp), as a first run finds it.
        QSettings(QStringLiteral("tq735"), QStringLiteral("tq735-monitor")).clear();
    }
    // Writes 3000 polls 0.1 s apart, five minutes in all. Polls 1000 to 1199 failed, which leaves
    // 2800 answered, and TH1 cycles from 40 to 59. The recorder is destroyed on return, which ends
    // the file.
    std::string WriteRestartRecording()
    {
        const std::string path = config_.Path("restart.csv");
        CsvRecorder recorder;
        QString error;
        EXPECT_TRUE(recorder.Start(QString::fromStdString(path), error));
        for (qint64 i = 0; i < 3000; ++i)
            EXPECT_TRUE(recorder.Record(At(i, i < 1000 || i >= 1200, quint8(40 + i % 20)), error));
        return path;
    }
    ScratchDir config_;
};

TEST_F(BoardlessWindow, ShowsARecordingWithItsGap)
{
    // The window gets no ports, so only the recording feeds it.
    MonitorWindow window({});
    window.resize(1200, 700);
    window.show();
    const std::string path = WriteRestartRecording();
    EXPECT_EQ(window.OpenRecording(QString::fromStdString(path)).toStdString(), "");
    EXPECT_TRUE(window.ShowingRecording());
    // Only answered polls become samples: 3000 − 200 = 2800.
    EXPECT_EQ(window.History().SampleCount(), 2800u);
    ASSERT_EQ(window.History().Gaps().size(), 1u);
    EXPECT_EQ(window.History().Stretches().size(), 2u);
    // The status counts every row, the failed polls included.
    EXPECT_TRUE(window.StatusText().startsWith(
        QStringLiteral("Recording %1: 3000 polls").arg(QString::fromStdString(path))))
        << window.StatusText().toStdString();
    EXPECT_FALSE(window.Form().OutputsGroup->isEnabled());

    // Five minutes of polls: everything in view, then the last minute, then
    // scrolled back to the minute before the outage.
    TemperatureChart *chart = window.Form().Chart;
    // Index 5 shows everything, so there is nothing to scroll.
    window.Form().SpanBox->setCurrentIndex(5);
    EXPECT_EQ(chart->ShownFromMs(), kStartMs);
    EXPECT_FALSE(window.Form().TimeBar->isEnabled()) << "everything is in view";
    // The outage splits the polls into two lines.
    EXPECT_EQ(chart->LinesInUse(), 2);
    // Five steps in reaches index 0, which is a one-minute span.
    window.ZoomBy(5);
    EXPECT_EQ(window.Form().SpanBox->currentIndex(), 0);
    EXPECT_EQ(chart->ShownToMs() - chart->ShownFromMs(), 60 * 1000);
    // The last minute, 240 s to 300 s, lies after the outage, so it is one line.
    EXPECT_EQ(chart->LinesInUse(), 1);
    EXPECT_TRUE(window.Form().TimeBar->isEnabled());
    // An end at 100 s shows 40 s to 100 s. The outage begins with poll 1000 at 100 s, so this view
    // holds one line.
    window.ScrollTo(kStartMs + 100 * 1000);
    EXPECT_EQ(chart->ShownToMs(), kStartMs + 100 * 1000);
    EXPECT_EQ(chart->ShownFromMs(), kStartMs + 40 * 1000);
    EXPECT_EQ(chart->LinesInUse(), 1);
    // The bar here reads 100 for a view ending 100 s after the first poll.
    EXPECT_EQ(window.Form().TimeBar->value(), 100);
    window.Form().TimeBar->setValue(window.Form().TimeBar->maximum());
    // An end of 0 means the chart follows the latest poll.
    EXPECT_EQ(chart->EndMs(), 0) << "at the bar's right end the chart follows the end again";
}

TEST_F(BoardlessWindow, ARecordingCutShortShowsWhatItCouldRead)
{
    const std::string path = WriteRestartRecording();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.resize(file.size() - 20));
    MonitorWindow window({});
    const QString error = window.OpenRecording(QString::fromStdString(path));
    EXPECT_EQ(error.toStdString(),
              path + ":3001: 5 fields where a recording has 13 (the file is cut short); 1 bad line "
                     "skipped");
    EXPECT_EQ(window.History().SampleCount(), 2799u);
    EXPECT_TRUE(window.StatusText().endsWith(error)) << window.StatusText().toStdString();
}

TEST_F(BoardlessWindow, ARecordingWithABrokenLineShowsEveryGoodRow)
{
    // 2,001 lines, 50 ms apart, line 1001 cut short in the middle.
    const std::string path = config_.Path("broken.csv");
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(tq735::WatchCsvHeader()));
        for (int i = 0; i < 2000; ++i) {
            Poll p = At(0, true, quint8(30 + i % 20));
            p.when += std::chrono::milliseconds(50 * i);
            QByteArray row =
                QByteArray::fromStdString(tq735::WatchCsv(tq735::Timestamp(p.when), p.reading));
            file.write(i == 999 ? row.left(30) + "\n" : row);
        }
    }
    MonitorWindow window({});
    window.show();
    const QString error = window.OpenRecording(QString::fromStdString(path));
    EXPECT_EQ(error.toStdString(),
              path + ":1001: 3 fields where a recording has 13; 1 bad line skipped");
    // Only the broken row is lost: 2000 − 1 = 1999.
    EXPECT_EQ(window.History().SampleCount(), 1999u);
    EXPECT_EQ(window.History().Stretches().size(), 1u) << "a bad line is no outage";
    EXPECT_TRUE(window.StatusText().startsWith(
        QStringLiteral("Recording %1: 1999 polls").arg(QString::fromStdString(path))))
        << window.StatusText().toStdString();
    EXPECT_TRUE(window.StatusText().endsWith(error));

    // What only a board has is gone from the panel; the interval is the file's.
    EXPECT_FALSE(window.Form().OutputsGroup->isVisible());
    EXPECT_FALSE(window.Form().ApplyButton->isVisible());
    EXPECT_FALSE(window.Form().IntervalBox->isVisible());
    // The interval is read from the rows' times: 50 ms apart shows as 0.05 s.
    EXPECT_EQ(window.Form().IntervalLabel->text(), QStringLiteral("Polled every 0.05 s"));
    // The last row is i = 1999, so TH1 is 30 + 19 = 49.
    EXPECT_EQ(window.Form().Th1Value->text(), QStringLiteral("%1 °C").arg(30 + 1999 % 20));
    EXPECT_TRUE(window.Form().Th1Value->isEnabled());
}

TEST_F(BoardlessWindow, ManyBadLinesAreCountedAndTheFirstNamed)
{
    const std::string path = WriteRestartRecording();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("not a poll\n\nnor this\n");
    file.close();
    MonitorWindow window({});
    EXPECT_EQ(window.OpenRecording(QString::fromStdString(path)).toStdString(),
              path +
                  ":3002: 1 fields where a recording has 13; 3 bad lines skipped, this the first");
    EXPECT_EQ(window.History().SampleCount(), 2800u);
}

TEST_F(BoardlessWindow, EverythingInViewLeavesTheTimeBarAllThumb)
{
    MonitorWindow window({});
    window.resize(1200, 700);
    window.show();
    ASSERT_EQ(window.OpenRecording(QString::fromStdString(WriteRestartRecording())).toStdString(),
              "");
    // The rectangles are asked of the style with an option built from the bar's own state, because
    // QScrollBar's initStyleOption is protected.
    auto thumb_and_groove = [&] {
        QScrollBar *bar = window.Form().TimeBar;
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        return std::pair{bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarSlider, bar),
                         bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarGroove, bar)};
    };
    window.Form().SpanBox->setCurrentIndex(5);
    EXPECT_FALSE(window.Form().TimeBar->isEnabled());
    const auto [thumb, groove] = thumb_and_groove();
    // With everything in view the thumb fills the groove.
    EXPECT_EQ(thumb.width(), groove.width()) << "no half thumb on a bar with nothing to move";
    window.Form().SpanBox->setCurrentIndex(0);
    EXPECT_TRUE(window.Form().TimeBar->isEnabled());
    const auto [part, whole] = thumb_and_groove();
    // One minute of five leaves the thumb under half the groove.
    EXPECT_LT(part.width(), whole.width() / 2) << "a minute of five";
}

TEST_F(BoardlessWindow, KeepsItsSettingsAndFallsBackFromAPortThatIsGone)
{
    {
        MonitorWindow window({QStringLiteral("/dev/pts/77")});
        ASSERT_TRUE(window.ChoosePort(QStringLiteral("/dev/pts/77")));
        // 0.3 s is returned by RestoreSettings as 300 ms.
        window.Form().IntervalBox->setValue(0.3);
        window.Form().SpanBox->setCurrentIndex(2);
        window.setGeometry(40, 50, 1100, 720);
        // Each window lives in its own scope, so its settings are saved before the next one reads
        // them.
        window.SaveSettings();
    }
    {
        MonitorWindow window({QStringLiteral("/dev/pts/77")});
        EXPECT_EQ(window.RestoreSettings(), 300);
        EXPECT_EQ(window.Form().PortBox->currentData().toString(), QStringLiteral("/dev/pts/77"));
        EXPECT_EQ(window.Form().SpanBox->currentIndex(), 2);
        EXPECT_EQ(window.size(), QSize(1100, 720));
    }
    // The saved port is not in this window's list, so the choice falls back to automatic and the
    // status bar names the missing port.
    MonitorWindow window({QStringLiteral("/dev/pts/78")});
    EXPECT_EQ(window.RestoreSettings(), 300);
    EXPECT_EQ(window.Form().PortBox->currentData().toString(), QString()) << "automatic";
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("/dev/pts/77")))
        << window.statusBar()->currentMessage().toStdString();
    // One line at a time: the passing message hides the lasting ones until
    // it goes.
    window.show();
    QLabel *status = window.findChild<QLabel *>(QStringLiteral("StatusLine"));
    ASSERT_NE(status, nullptr);
    // While the passing message shows, the lasting status label is hidden. Clearing the message
    // shows the label again.
    EXPECT_FALSE(status->isVisible());
    window.statusBar()->clearMessage();
    EXPECT_TRUE(status->isVisible());
}

TEST_F(BoardlessWindow, TheChartKeepsItsRoomWhateverTheStatusSays)
{
    MonitorWindow window({});
    window.resize(1000, 660);
    window.show();
    // Layout settles before the widths are measured.
    QApplication::processEvents();
    const int chart_width = window.Form().Chart->width();
    const int panel_width = window.Form().NowGroup->width();
    // A long error from a recording that is no recording.
    const std::string path = config_.Path(std::string(200, 'x') + ".csv");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("something else entirely\n");
    file.close();
    EXPECT_FALSE(window.OpenRecording(QString::fromStdString(path)).isEmpty());
    QApplication::processEvents();
    EXPECT_GT(window.StatusText().size(), 300);
    EXPECT_EQ(window.width(), 1000);
    EXPECT_EQ(window.Form().Chart->width(), chart_width);
    EXPECT_EQ(window.Form().NowGroup->width(), panel_width);
    // The panel's width is fixed at 260, and the chart gets the rest of the 1000 px apart from at
    // most 60 px of margins.
    EXPECT_EQ(panel_width, 260);
    EXPECT_GT(chart_width, 1000 - 260 - 60);
}

TEST_F(BoardlessWindow, AChartThatCannotBeSavedNamesTheFileAndTheReason)
{
    MonitorWindow window({});
    window.show();
    // Every write to /dev/full fails with ENOSPC, whose text is "No space left on device".
    const tq735::Result<void> full = window.SaveChart(QStringLiteral("/dev/full"));
    ASSERT_FALSE(full.Ok());
    EXPECT_EQ(full.Reason(), "cannot write /dev/full: No space left on device");
    // The folder does not exist, so the file cannot be created and the reason is ENOENT's text.
    const tq735::Result<void> nowhere = window.SaveChart(QStringLiteral("/nonexistent/chart.png"));
    ASSERT_FALSE(nowhere.Ok());
    EXPECT_EQ(nowhere.Reason(), "cannot write /nonexistent/chart.png: No such file or directory");
}

} // namespace

} // namespace tq735
