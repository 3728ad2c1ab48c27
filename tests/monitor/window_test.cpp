// The monitor's window on the simulated board: thresholds refused or
// written, the output switches, a recording across a restart, the chart.
#include <QAbstractSeries>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "csv_recorder.h"
#include "float_edit.h"
#include "monitor_fixture.h"
#include "monitor_window.h"
#include "ui_monitor_window.h"

namespace tq735 {

namespace {

using tq735test::ScratchDir;

// A short interval gives several polls well inside WaitUntil's default timeout.
constexpr int kFastPollMs = 100;

class MonitorWindowTest : public testing::Test {
protected:
    // The window gets the board's link as its port list. Waiting for one sample means the board
    // has answered before the test acts; an ASSERT here returns only from Open.
    void Open(std::vector<std::string> board_options = {})
    {
        board_.emplace(std::move(board_options));
        window_.emplace(QStringList{QString::fromStdString(board_->Link())});
        window_->show();
        window_->StartPolling(kFastPollMs);
        ASSERT_TRUE(WaitUntil([&] { return SamplesSeen() >= 1; }));
    }

    size_t SamplesSeen() const { return window_->History().SampleCount(); }

    // Waits for polls made after now, so that their values are the board's
    // after whatever the test did.
    const Sample &NextSamples(size_t count = 2)
    {
        // The target counts from now, and two new samples are awaited, so the latest one comes
        // from a poll started after the test's change rather than one already in flight.
        const size_t target = SamplesSeen() + count;
        EXPECT_TRUE(WaitUntil([&] { return SamplesSeen() >= target; }));
        return window_->History().Latest();
    }

    // All four edits are filled before a single Apply click, so the window checks them as one set.
    void SetThresholds(double fan_on, double fan_off, double alarm_on, double alarm_off)
    {
        Ui::MonitorWindow &form = window_->Form();
        form.FanOnEdit->SetValue(fan_on);
        form.FanOffEdit->SetValue(fan_off);
        form.AlarmOnEdit->SetValue(alarm_on);
        form.AlarmOffEdit->SetValue(alarm_off);
        QTest::mouseClick(form.ApplyButton, Qt::LeftButton);
    }

    QString ThresholdMessage() { return window_->Form().ThresholdMessage->text(); }

    // On its box: a check box takes only clicks on its box and its text.
    static void Toggle(QCheckBox *box)
    {
        // QTest clicks the widget's centre by default, which on a wide check box can miss both box
        // and text.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    std::optional<SimulatedBoard> board_;
    std::optional<MonitorWindow> window_;
};

// One threshold set the window must refuse, with the exact message it must show.
struct RefusedCase {
    const char *name;
    double values[4]; // fan T_ON, T_OFF, alarm T_ON, T_OFF
    const char *message;
};

class RefusedThresholds : public MonitorWindowTest,
                          public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedThresholds, AreNeverSent)
{
    Open();
    const double *v = GetParam().values;
    SetThresholds(v[0], v[1], v[2], v[3]);
    EXPECT_EQ(ThresholdMessage().toStdString(), GetParam().message);

    // The board still reports 50/45 and 55/50, so nothing was written.
    const Sample &latest = NextSamples();
    EXPECT_EQ(latest.Fan().t_on, 50);
    EXPECT_EQ(latest.Fan().t_off, 45);
    EXPECT_EQ(latest.Alarm().t_on, 55);
    EXPECT_EQ(latest.Alarm().t_off, 50);
}

// Each instance is named from its name field, e.g. AreNeverSent/fraction.
INSTANTIATE_TEST_SUITE_P(
    Window, RefusedThresholds,
    testing::Values(RefusedCase{"fan_off_above_on",
                                {40, 41, 55, 50},
                                "Fan: T_OFF (41) must not be above T_ON (40)."},
                    RefusedCase{"alarm_off_above_on",
                                {50, 45, 60, 70},
                                "Alarm: T_OFF (70) must not be above T_ON (60)."},
                    RefusedCase{"fraction",
                                {50, 44.5, 55, 50},
                                "Fan T_OFF must be a whole number of degrees from 0 to 255."}),
    [](const auto &Info) { return std::string(Info.param.name); });

TEST_F(MonitorWindowTest, TextThatIsNoNumberIsNamedAndTheNumberStays)
{
    Open();
    TFloatEdit *edit = window_->Form().FanOnEdit;
    // Waits until the edit shows the board's 50, so a poll has filled it before the typing.
    ASSERT_TRUE(WaitUntil([&] { return edit->Value() == 50; }));
    edit->setFocus();
    edit->selectAll();
    // The selection is replaced by the typed text, leaving only "hot" in the edit.
    QTest::keyClicks(edit, QStringLiteral("hot"));
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_TRUE(ThresholdMessage().contains(QStringLiteral("hot")))
        << ThresholdMessage().toStdString();
    EXPECT_EQ(edit->Value(), 50);
    EXPECT_EQ(edit->text(), QStringLiteral("50"));
}

TEST_F(MonitorWindowTest, AppliedThresholdsReachTheBoard)
{
    Open();
    SetThresholds(60, 60, 70, 65); // equal T_ON and T_OFF is a pair the board takes
    // "Written." is the message for a write the board accepted.
    ASSERT_TRUE(WaitUntil([&] { return ThresholdMessage() == QStringLiteral("Written."); }))
        << ThresholdMessage().toStdString();
    const Sample &latest = NextSamples();
    EXPECT_EQ(latest.Fan().t_on, 60);
    EXPECT_EQ(latest.Fan().t_off, 60);
    EXPECT_EQ(latest.Alarm().t_on, 70);
    EXPECT_EQ(latest.Alarm().t_off, 65);
}

TEST_F(MonitorWindowTest, EachOutputSwitchWritesItsBit)
{
    Open();
    Ui::MonitorWindow &form = window_->Form();
    // Clicked in order, the expected outputs build up as 0x01, 0x03, 0x07 and so on up to 0x7F.
    const std::pair<QCheckBox *, quint8> switches[] = {
        {form.Out1Box, 0x01}, {form.Out2Box, 0x02}, {form.Out3Box, 0x04},  {form.Out4Box, 0x08},
        {form.Out5Box, 0x10}, {form.Out6Box, 0x20}, {form.EnableBox, 0x40}};
    quint8 expected = 0;
    for (const auto &[box, bit] : switches) {
        Toggle(box);
        expected |= bit;
        EXPECT_EQ(NextSamples().Outputs(), expected) << box->text().toStdString() << " on";
    }
    Toggle(form.Out3Box);
    // 0x7F with OUT3's 0x04 cleared gives 0x7B.
    EXPECT_EQ(NextSamples().Outputs(), 0x7B) << "OUT3 off";
    EXPECT_TRUE(form.EnableBox->isChecked());
    EXPECT_FALSE(form.Out3Box->isChecked());
}

TEST_F(MonitorWindowTest, AFailedWriteSaysWhatWasNotWritten)
{
    Open();
    board_->Kill();
    ASSERT_TRUE(WaitUntil([&] {
        return window_->StatusText().startsWith(QStringLiteral("Lost since "));
    })) << window_->StatusText().toStdString();
    QStatusBar *bar = window_->statusBar();

    // The signals are emitted directly because the window's controls are disabled while the board
    // is lost.
    emit window_->OutputsRequested(0x01);
    EXPECT_TRUE(WaitUntil([&] {
        return bar->currentMessage() ==
               QStringLiteral("Writing the outputs failed: the board is not connected");
    })) << bar->currentMessage().toStdString();

    // Fan pair first, then alarm pair, each as T_ON, T_OFF.
    emit window_->ThresholdsRequested({60, 55}, {70, 65});
    EXPECT_TRUE(WaitUntil([&] {
        return bar->currentMessage() ==
               QStringLiteral("Writing the thresholds failed: the board is not connected");
    })) << bar->currentMessage().toStdString();
    EXPECT_EQ(ThresholdMessage(), QStringLiteral("Not written: the board is not connected"));
}

TEST_F(MonitorWindowTest, RecordsEveryPollAcrossARestart)
{
    ScratchDir dir;
    const std::string path = dir.Path("run.csv");
    Open();
    // The recording starts while the board is connected, so its first rows are answered polls.
    const tq735::Result<void> started = window_->StartRecording(QString::fromStdString(path));
    ASSERT_TRUE(started.Ok()) << started.Reason();
    NextSamples(3);
    board_->Kill();
    ASSERT_TRUE(WaitUntil([&] {
        return window_->StatusText().startsWith(QStringLiteral("Lost since "));
    })) << window_->StatusText().toStdString();
    EXPECT_FALSE(window_->Form().OutputsGroup->isEnabled());
    board_->Restart();
    ASSERT_TRUE(WaitUntil([&] {
        return window_->StatusText().startsWith(QStringLiteral("Connected: "));
    })) << window_->StatusText().toStdString();
    NextSamples(3);

    // Read while the recording goes on: every line is whole.
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    ASSERT_TRUE(text.endsWith(QLatin1Char('\n')));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The text ends in a newline, so the last piece of the split is always empty.
    lines.removeLast();
    ASSERT_GT(lines.size(), 7);
    // The header's comma count is the column count every row must match.
    const int columns = int(lines[0].count(QLatin1Char(',')));
    QString shape; // a for an answered poll, e for an error record
    for (int i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].count(QLatin1Char(',')), columns) << lines[i].toStdString();
        // An answered row ends with a comma because its error field is empty; an error row ends
        // with its error text.
        shape += lines[i].endsWith(QLatin1Char(',')) ? QLatin1Char('a') : QLatin1Char('e');
    }
    // At least three answered rows, then one run of error rows, then at least three answered rows
    // again: the loss is a single stretch in the file.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^a{3,}e+a{3,}$")).match(shape).hasMatch())
        << shape.toStdString();

    const SampleHistory &history = window_->History();
    // One loss makes one gap that splits the history into two stretches.
    EXPECT_EQ(history.Gaps().size(), 1u);
    EXPECT_EQ(history.Stretches().size(), 2u);
}

TEST_F(MonitorWindowTest, TheChartMarksTheGapAndSavesAsPng)
{
    Open();
    NextSamples(2);
    QTest::qWait(300); // the chart redraws a few times a second
    // Before any loss the legend must not name a gap.
    EXPECT_FALSE(window_->Form().Chart->LegendShowsNoAnswer()) << "the board has always answered";
    board_->Kill();
    ASSERT_TRUE(
        WaitUntil([&] { return window_->StatusText().startsWith(QStringLiteral("Lost")); }));
    // The last values stay, greyed, and say since when they are old.
    EXPECT_FALSE(window_->Form().Th1Value->isEnabled());
    EXPECT_TRUE(window_->Form().NowState->isVisible());
    EXPECT_TRUE(window_->Form().NowState->text().startsWith(QStringLiteral("lost since ")))
        << window_->Form().NowState->text().toStdString();
    board_->Restart();
    NextSamples(2);
    EXPECT_TRUE(window_->Form().Th1Value->isEnabled());
    EXPECT_FALSE(window_->Form().NowState->isVisible());
    QTest::qWait(300);
    EXPECT_TRUE(window_->Form().Chart->LegendShowsNoAnswer());

    // Series are counted by name: the gap band once, and TH1 once though it is drawn as two lines.
    int gap_bands = 0, th1_lines = 0;
    for (QAbstractSeries *series : window_->Form().Chart->chart()->series()) {
        gap_bands += series->name() == QStringLiteral("no answer");
        th1_lines += series->name() == QStringLiteral("TH1");
    }
    EXPECT_EQ(gap_bands, 1);
    EXPECT_EQ(th1_lines, 1) << "named once in the legend";
    EXPECT_EQ(window_->Form().Chart->LinesInUse(), 2)
        << "TH1 goes on after the gap as a line of its own";
    EXPECT_FALSE(window_->Form().Chart->ThermometerPoints(1, 0).isEmpty());

    ScratchDir dir;
    const QString png = QString::fromStdString(dir.Path("chart.png"));
    const tq735::Result<void> saved = window_->SaveChart(png);
    ASSERT_TRUE(saved.Ok()) << saved.Reason();
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    // The PNG is in device pixels, e.g. an 800x400 chart at ratio 2 saves as 1600x800.
    EXPECT_EQ(image.size(),
              window_->Form().Chart->size() * window_->Form().Chart->devicePixelRatio());
}

TEST_F(MonitorWindowTest, ARecordingOpenedEndsTheWatchOfTheBoard)
{
    Open();
    NextSamples(2);
    ScratchDir dir;
    const std::string path = dir.Path("old.csv");
    {
        // The recorder lives only in this block, so it is destroyed before the window opens the
        // file.
        CsvRecorder recorder;
        QString error;
        ASSERT_TRUE(recorder.Start(QString::fromStdString(path), error));
        // Only the thresholds are set; five rows, one second apart.
        Poll p;
        p.ok = true;
        p.reading.fan = {50, 45};
        p.reading.alarm = {55, 50};
        for (int second = 0; second < 5; ++second) {
            p.when =
                std::chrono::system_clock::time_point(std::chrono::seconds(1765000000 + second));
            ASSERT_TRUE(recorder.Record(p, error));
        }
    }
    // An empty result means the file was opened without error.
    EXPECT_EQ(window_->OpenRecording(QString::fromStdString(path)).toStdString(), "");
    QTest::qWait(5 * kFastPollMs); // polls and news of the board on their way arrive, and no more
    // Exactly the five recorded samples: nothing from the live board is added once a recording is
    // open.
    EXPECT_EQ(SamplesSeen(), 5u);
    EXPECT_TRUE(window_->StatusText().startsWith(QStringLiteral("Recording ")))
        << window_->StatusText().toStdString();
    EXPECT_FALSE(window_->Form().PortBox->isEnabled());
}

} // namespace

namespace {

TEST(MonitorPortChoice, TheWindowsChoiceIsThePortUsed)
{
    SimulatedBoard first({"--info", "TQ-735 first"});
    SimulatedBoard second({"--info", "TQ-735 second"});
    // Each SimulatedBoard set D2XX_PORTS to its own link alone, so both are listed here, joined by
    // ':'.
    qputenv("D2XX_PORTS", QByteArray::fromStdString(first.Link() + ":" + second.Link()));
    const QString second_link = QString::fromStdString(second.Link());
    MonitorWindow window({QString::fromStdString(first.Link()), second_link});
    window.show();
    window.StartPolling(kFastPollMs);
    auto connected_to = [&](const char *info) {
        return WaitUntil([&] {
            return window.StatusText() == QStringLiteral("Connected: ") + QLatin1String(info);
        });
    };
    EXPECT_TRUE(connected_to("TQ-735 first")) << window.StatusText().toStdString();

    // The choice goes to the worker, which then connects to the second board.
    ASSERT_TRUE(window.ChoosePort(second_link));
    EXPECT_TRUE(connected_to("TQ-735 second")) << window.StatusText().toStdString();
    // An empty port returns the window to automatic choice, which connects to the first board
    // again.
    ASSERT_TRUE(window.ChoosePort(QString()));
    EXPECT_TRUE(connected_to("TQ-735 first"))
        << "automatic again: " << window.StatusText().toStdString();
    // A port the window does not list is refused.
    EXPECT_FALSE(window.ChoosePort(QStringLiteral("/dev/ttyUSB9")));
}

} // namespace

} // namespace tq735
