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

#include "CsvRecorder.h"
#include "FloatEdit.h"
#include "MonitorFixture.h"
#include "MonitorWindow.h"
#include "ui_MonitorWindow.h"

namespace {

using tq735test::ScratchDir;

constexpr int kFastPollMs = 100;

// Each test builds its own board and window through Open, so both are held in optionals. Board is
// declared before Window, so the window is destroyed first, while its board still exists.
class MonitorWindowTest : public testing::Test {
protected:
    // Starts a simulated board with the given options and opens a window whose only port is that
    // board's link. It then polls every kFastPollMs and fails unless a first sample arrives, so
    // every test begins with the board's default readings already in the history.
    void Open(std::vector<std::string> BoardOptions = {})
    {
        Board.emplace(std::move(BoardOptions));
        Window.emplace(QStringList{QString::fromStdString(Board->Link())});
        Window->show();
        Window->StartPolling(kFastPollMs);
        ASSERT_TRUE(WaitUntil([&] { return SamplesSeen() >= 1; }));
    }

    // Progress is measured by this count: NextSamples and Open both wait on it.
    size_t SamplesSeen() const { return Window->History().SampleCount(); }

    // Waits for polls made after now, so that their values are the board's
    // after whatever the test did.
    const Sample& NextSamples(size_t Count = 2)
    {
        // The target is taken before waiting. A poll already under way when this is called can end
        // with values read before the test acted, which is why two polls is the default.
        const size_t Target = SamplesSeen() + Count;
        EXPECT_TRUE(WaitUntil([&] { return SamplesSeen() >= Target; }));
        // EXPECT rather than ASSERT, so on a timeout the latest sample is still returned and
        // checked.
        return Window->History().Latest();
    }

    // The four edits are filled first and Apply is clicked last; the window alone decides whether
    // the values go to the board.
    void SetThresholds(double FanOn, double FanOff, double AlarmOn, double AlarmOff)
    {
        Ui::MonitorWindow& Form = Window->Form();
        Form.FanOnEdit->SetValue(FanOn);
        Form.FanOffEdit->SetValue(FanOff);
        Form.AlarmOnEdit->SetValue(AlarmOn);
        Form.AlarmOffEdit->SetValue(AlarmOff);
        QTest::mouseClick(Form.ApplyButton, Qt::LeftButton);
    }

    // The label where the window answers an Apply, whether with a refusal, a failure or
    // "Written.".
    QString ThresholdMessage() { return Window->Form().ThresholdMessage->text(); }

    // On its box: a check box takes only clicks on its box and its text.
    static void Toggle(QCheckBox* Box)
    {
        // Clicks 6 px from the left edge, halfway down, where the indicator is drawn. The default
        // click point is the widget's centre, which can fall on empty space past the text.
        QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
    }

    std::optional<SimulatedBoard> Board;
    std::optional<MonitorWindow> Window;
};

// One refused Apply: Name becomes the test's suffix, and Message is the exact text the label must
// show.
struct RefusedCase {
    const char* Name;
    double Values[4];  // fan T_ON, T_OFF, alarm T_ON, T_OFF
    const char* Message;
};

class RefusedThresholds : public MonitorWindowTest,
                          public testing::WithParamInterface<RefusedCase> {};

// The defaults 50/45/55/50 are still in fresh samples after the refusal, so nothing reached the
// board.
TEST_P(RefusedThresholds, AreNeverSent)
{
    Open();
    const double* V = GetParam().Values;
    SetThresholds(V[0], V[1], V[2], V[3]);
    // Compared straight after the click, with no wait, so a refusal must be reported
    // synchronously.
    EXPECT_EQ(ThresholdMessage().toStdString(), GetParam().Message);

    const Sample& Latest = NextSamples();
    EXPECT_EQ(Latest.Fan().t_on, 50);
    EXPECT_EQ(Latest.Fan().t_off, 45);
    EXPECT_EQ(Latest.Alarm().t_on, 55);
    EXPECT_EQ(Latest.Alarm().t_off, 50);
}

// 41 above 40 and 70 above 60 break the order of a pair, and 44.5 is refused for not being whole.
INSTANTIATE_TEST_SUITE_P(
    Window, RefusedThresholds,
    testing::Values(
        RefusedCase{"fan_off_above_on", {40, 41, 55, 50}, "Fan: T_OFF (41) must not be above T_ON (40)."},
        RefusedCase{"alarm_off_above_on", {50, 45, 60, 70}, "Alarm: T_OFF (70) must not be above T_ON (60)."},
        RefusedCase{"fraction", {50, 44.5, 55, 50}, "Fan T_OFF must be a whole number of degrees from 0 to 255."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MonitorWindowTest, TextThatIsNoNumberIsNamedAndTheNumberStays)
{
    Open();
    TFloatEdit* Edit = Window->Form().FanOnEdit;
    // The edit is filled from polls, so wait until it holds the board's 50 before typing over it.
    ASSERT_TRUE(WaitUntil([&] { return Edit->Value() == 50; }));
    Edit->setFocus();
    // selectAll makes the typed text replace the whole value, and Return commits it.
    Edit->selectAll();
    QTest::keyClicks(Edit, QStringLiteral("hot"));
    QTest::keyClick(Edit, Qt::Key_Return);

    // The message must quote the bad text. The edit's value and its shown text both fall back to
    // 50.
    EXPECT_TRUE(ThresholdMessage().contains(QStringLiteral("hot"))) << ThresholdMessage().toStdString();
    EXPECT_EQ(Edit->Value(), 50);
    EXPECT_EQ(Edit->text(), QStringLiteral("50"));
}

TEST_F(MonitorWindowTest, AppliedThresholdsReachTheBoard)
{
    Open();
    SetThresholds(60, 60, 70, 65);  // equal T_ON and T_OFF is a pair the board takes
    // The write runs on the worker, so "Written." arrives only after the board has answered.
    ASSERT_TRUE(WaitUntil([&] { return ThresholdMessage() == QStringLiteral("Written."); }))
        << ThresholdMessage().toStdString();
    const Sample& Latest = NextSamples();
    EXPECT_EQ(Latest.Fan().t_on, 60);
    EXPECT_EQ(Latest.Fan().t_off, 60);
    EXPECT_EQ(Latest.Alarm().t_on, 70);
    EXPECT_EQ(Latest.Alarm().t_off, 65);
}

TEST_F(MonitorWindowTest, EachOutputSwitchWritesItsBit)
{
    Open();
    Ui::MonitorWindow& Form = Window->Form();
    // OUT1 to OUT6 are bits 0x01 to 0x20 and the enable switch is 0x40.
    const std::pair<QCheckBox*, quint8> Switches[] = {
        {Form.Out1Box, 0x01}, {Form.Out2Box, 0x02}, {Form.Out3Box, 0x04}, {Form.Out4Box, 0x08},
        {Form.Out5Box, 0x10}, {Form.Out6Box, 0x20}, {Form.EnableBox, 0x40}};
    quint8 Expected = 0;
    // Expected only gains bits, so each sample must still hold every earlier switch. After the
    // seventh it is 0x7F.
    for (const auto& [Box, Bit] : Switches) {
        Toggle(Box);
        Expected |= Bit;
        EXPECT_EQ(NextSamples().Outputs(), Expected) << Box->text().toStdString() << " on";
    }
    // Unticking OUT3 clears 0x04: 0x7F without 0x04 is 0x7B.
    Toggle(Form.Out3Box);
    EXPECT_EQ(NextSamples().Outputs(), 0x7B) << "OUT3 off";
    EXPECT_TRUE(Form.EnableBox->isChecked());
    EXPECT_FALSE(Form.Out3Box->isChecked());
}

TEST_F(MonitorWindowTest, AFailedWriteSaysWhatWasNotWritten)
{
    Open();
    // Waiting for "Lost since " makes sure the window knows the board is gone before it writes.
    Board->Kill();
    ASSERT_TRUE(WaitUntil([&] { return Window->StatusText().startsWith(QStringLiteral("Lost since ")); }))
        << Window->StatusText().toStdString();
    QStatusBar* Bar = Window->statusBar();

    // The signal is emitted directly, as the outputs group would. The failure shows as the status
    // bar's passing message.
    emit Window->OutputsRequested(0x01);
    EXPECT_TRUE(WaitUntil([&] {
        return Bar->currentMessage() == QStringLiteral("Writing the outputs failed: the board is not connected");
    })) << Bar->currentMessage().toStdString();

    // A fan pair of 60/55 and an alarm pair of 70/65. This failure is named both in the status bar
    // and in the threshold label.
    emit Window->ThresholdsRequested({60, 55}, {70, 65});
    EXPECT_TRUE(WaitUntil([&] {
        return Bar->currentMessage() == QStringLiteral("Writing the thresholds failed: the board is not connected");
    })) << Bar->currentMessage().toStdString();
    EXPECT_EQ(ThresholdMessage(), QStringLiteral("Not written: the board is not connected"));
}

TEST_F(MonitorWindowTest, RecordsEveryPollAcrossARestart)
{
    ScratchDir Dir;
    const std::string Path = Dir.Path("run.csv");
    Open();
    // An empty string means the recording started.
    ASSERT_EQ(Window->StartRecording(QString::fromStdString(Path)), QString());
    NextSamples(3);
    Board->Kill();
    ASSERT_TRUE(WaitUntil([&] { return Window->StatusText().startsWith(QStringLiteral("Lost since ")); }))
        << Window->StatusText().toStdString();
    // The outputs group is disabled while the board is lost.
    EXPECT_FALSE(Window->Form().OutputsGroup->isEnabled());
    Board->Restart();
    ASSERT_TRUE(WaitUntil([&] { return Window->StatusText().startsWith(QStringLiteral("Connected: ")); }))
        << Window->StatusText().toStdString();
    NextSamples(3);

    // Read while the recording goes on: every line is whole.
    QFile File(QString::fromStdString(Path));
    // The file is read while the recorder still holds it open.
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QString Text = QString::fromUtf8(File.readAll());
    // A final newline shows that no half-written row is at the end. The split then leaves an empty
    // last element, which is removed.
    ASSERT_TRUE(Text.endsWith(QLatin1Char('\n')));
    QStringList Lines = Text.split(QLatin1Char('\n'));
    Lines.removeLast();
    // At least 8 lines: the header, at least 3 answered rows, at least 1 error row and at least 3
    // more answered rows.
    ASSERT_GT(Lines.size(), 7);
    // The header's comma count is the width that every row must match, error rows included.
    const int Columns = int(Lines[0].count(QLatin1Char(',')));
    QString Shape;  // a for an answered poll, e for an error record
    for (int I = 1; I < Lines.size(); ++I) {
        EXPECT_EQ(Lines[I].count(QLatin1Char(',')), Columns) << Lines[I].toStdString();
        // An answered row's last field is empty, so the row ends in a comma.
        Shape += Lines[I].endsWith(QLatin1Char(',')) ? QLatin1Char('a') : QLatin1Char('e');
    }
    // The pattern covers the whole file, so errors may appear only between the two answered runs.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^a{3,}e+a{3,}$")).match(Shape).hasMatch())
        << Shape.toStdString();

    const PollHistory& History = Window->History();
    // One outage gives one gap, which splits the samples into two stretches.
    EXPECT_EQ(History.Gaps().size(), 1u);
    EXPECT_EQ(History.Stretches().size(), 2u);
}

TEST_F(MonitorWindowTest, TheChartMarksTheGapAndSavesAsPng)
{
    Open();
    NextSamples(2);
    Board->Kill();
    ASSERT_TRUE(WaitUntil([&] { return Window->StatusText().startsWith(QStringLiteral("Lost")); }));
    Board->Restart();
    NextSamples(2);
    QTest::qWait(300);  // the chart redraws a few times a second

    int GapBands = 0, Th1Lines = 0;
    // Series are counted by name. Both stretches of TH1 must share one legend entry, and the
    // outage must be one band.
    for (QAbstractSeries* Series : Window->Form().Chart->chart()->series()) {
        GapBands += Series->name() == QStringLiteral("no answer");
        Th1Lines += Series->name() == QStringLiteral("TH1");
    }
    EXPECT_EQ(GapBands, 1);
    EXPECT_EQ(Th1Lines, 1) << "named once in the legend";
    EXPECT_EQ(Window->Form().Chart->LinesInUse(), 2) << "TH1 goes on after the gap as a line of its own";
    EXPECT_FALSE(Window->Form().Chart->ThermometerPoints(1, 0).isEmpty());

    ScratchDir Dir;
    const QString Png = QString::fromStdString(Dir.Path("chart.png"));
    // An empty reason means the file was written.
    ASSERT_EQ(Window->SaveChart(Png).toStdString(), "");
    const QImage Image(Png);
    EXPECT_FALSE(Image.isNull());
    // The picture is saved at device pixels: a 900×500 chart at ratio 2 gives 1800×1000.
    EXPECT_EQ(Image.size(), Window->Form().Chart->size() * Window->Form().Chart->devicePixelRatio());
}

TEST_F(MonitorWindowTest, ARecordingOpenedEndsTheWatchOfTheBoard)
{
    Open();
    NextSamples(2);
    ScratchDir Dir;
    const std::string Path = Dir.Path("old.csv");
    {
        // The recorder lives in its own scope, so it is destroyed before OpenRecording reads the
        // file. The five polls are one second apart.
        CsvRecorder Recorder;
        QString Error;
        ASSERT_TRUE(Recorder.Start(QString::fromStdString(Path), Error));
        Poll P;
        P.Ok = true;
        P.Reading.fan = {50, 45};
        P.Reading.alarm = {55, 50};
        for (int Second = 0; Second < 5; ++Second) {
            P.When = std::chrono::system_clock::time_point(std::chrono::seconds(1765000000 + Second));
            ASSERT_TRUE(Recorder.Record(P, Error));
        }
    }
    // Opening a recording replaces the live history with the file's polls.
    EXPECT_EQ(Window->OpenRecording(QString::fromStdString(Path)).toStdString(), "");
    QTest::qWait(5 * kFastPollMs);  // polls and news of the board on their way arrive, and no more
    // Exactly the file's five samples are held: no live poll was added after the open.
    EXPECT_EQ(SamplesSeen(), 5u);
    EXPECT_TRUE(Window->StatusText().startsWith(QStringLiteral("Recording "))) << Window->StatusText().toStdString();
    // The port choice is disabled while a recording is shown.
    EXPECT_FALSE(Window->Form().PortBox->isEnabled());
}

}  // namespace

namespace {

TEST(MonitorPortChoice, TheWindowsChoiceIsThePortUsed)
{
    SimulatedBoard First({"--info", "TQ-735 first"});
    SimulatedBoard Second({"--info", "TQ-735 second"});
    // Discovery tries the ports in the order listed, so the automatic choice is the first board.
    qputenv("D2XX_PORTS", QByteArray::fromStdString(First.Link() + ":" + Second.Link()));
    const QString SecondLink = QString::fromStdString(Second.Link());
    MonitorWindow Window({QString::fromStdString(First.Link()), SecondLink});
    Window.show();
    Window.StartPolling(kFastPollMs);
    auto ConnectedTo = [&](const char* Info) {
        return WaitUntil([&] { return Window.StatusText() == QStringLiteral("Connected: ") + QLatin1String(Info); });
    };
    EXPECT_TRUE(ConnectedTo("TQ-735 first")) << Window.StatusText().toStdString();

    // ChoosePort returns true for a port in the window's list.
    ASSERT_TRUE(Window.ChoosePort(SecondLink));
    EXPECT_TRUE(ConnectedTo("TQ-735 second")) << Window.StatusText().toStdString();
    // An empty port means automatic again, which finds the first board.
    ASSERT_TRUE(Window.ChoosePort(QString()));
    EXPECT_TRUE(ConnectedTo("TQ-735 first")) << "automatic again: " << Window.StatusText().toStdString();
    // A port the window was not given is refused with false.
    EXPECT_FALSE(Window.ChoosePort(QStringLiteral("/dev/ttyUSB9")));
}

}  // namespace
