/*
 * Runs the monitor's window on the GUI thread while a BoardWorker on its own QThread talks to the
 * board. Requests go out as signals, and Connected, Polled, Lost and Written come back to the On
 * slots. Each poll is added to FHistory, written by the CSV recorder and shown in the value
 * labels, and a single-shot timer batches the chart redraws. The chart's span comes from SpanBox,
 * and its end comes from the time bar, the wheel or ScrollTo, where an end of 0 follows the latest
 * poll. Opening a recording stops the worker and sets FRecordingShown, after which board news
 * still queued is ignored.
 */
#include "MonitorWindow.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "BoardWorker.h"
#include "Recording.h"
#include "board_state.h"
#include "thresholds.h"
#include "ui_MonitorWindow.h"

namespace {

// A poll starts the single-shot timer only when it is not running, so the chart redraws at most
// once in this many milliseconds.
constexpr int kRedrawMs = 250;
constexpr qint64 kHourMs = 60 * 60 * 1000;
// The spans SpanBox offers, by index: one minute, ten minutes, one, six and twenty-four hours, and
// 0. The time bar treats 0 as holding every poll: its page is the whole range and it is disabled.
// SpanBox's current index picks directly from this table.
constexpr qint64 kSpansMs[] = {60 * 1000, 10 * 60 * 1000, kHourMs, 6 * kHourMs, 24 * kHourMs, 0};
constexpr int kSpanCount = int(std::size(kSpansMs));
// Ten minutes, the second entry, used until RestoreSettings finds a kept span.
constexpr int kDefaultSpanIndex = 1;
// The wheel moves the chart by a tenth of its span a step.
constexpr int kScrollShare = 10;

// Local wall-clock time as hours, minutes and seconds, with no date.
QString LocalTime(std::chrono::system_clock::time_point When)
{
    const qint64 Ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(When.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(Ms).toString(QStringLiteral("HH:mm:ss"));
}

QString OnOff(bool On)
{
    return On ? QStringLiteral("on") : QStringLiteral("off");
}

// Only the two trip points are compared, so equal results mean the board's thresholds have not
// changed.
bool SameThresholds(const tq735::Thresholds& A, const tq735::Thresholds& B)
{
    return A.t_on == B.t_on && A.t_off == B.t_off;
}

// What the status bar calls a write.
QString WriteName(BoardWrite What)
{
    switch (What) {
    case BoardWrite::Outputs:
        return QStringLiteral("outputs");
    case BoardWrite::Thresholds:
        return QStringLiteral("thresholds");
    }
    // Reached only for a value outside the two enumerators, and it then gives an empty name.
    return {};
}

}  // namespace

MonitorWindow::MonitorWindow(const QStringList& Ports, QWidget* Parent)
    : QMainWindow(Parent),
      FUi(std::make_unique<Ui::MonitorWindow>()),
      FStatusLabel(new QLabel),
      FRecordingLabel(new QLabel),
      FWorker(new BoardWorker)
{
    FUi->setupUi(this);
    FOutputBoxes = {FUi->Out1Box, FUi->Out2Box, FUi->Out3Box, FUi->Out4Box,
                    FUi->Out5Box, FUi->Out6Box, FUi->EnableBox};
    // However long the texts, they take no room from the chart: the labels
    // share the bar and show the whole text as their tip.
    for (QLabel* Label : {FStatusLabel, FRecordingLabel}) {
        // The Ignored policy lets the bar shrink each label below its text. The stretches 3 and 1
        // below give the status three quarters of the spare room and the recording note one
        // quarter.
        Label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        Label->setMinimumWidth(0);
    }
    statusBar()->addWidget(FStatusLabel, 3);
    statusBar()->addWidget(FRecordingLabel, 1);
    SetStatus(QStringLiteral("Looking for the board..."));

    // The automatic choice carries an empty string as its data, so choosing it sends PortRequested
    // with an empty port, and ChoosePort(QString()) selects it.
    FUi->PortBox->addItem(QStringLiteral("automatic"), QString());
    for (const QString& Port : Ports)
        FUi->PortBox->addItem(Port, Port);
    FUi->SpanBox->setCurrentIndex(kDefaultSpanIndex);
    FUi->Chart->SetSpanMs(kSpansMs[kDefaultSpanIndex]);
    // The output and threshold groups stay disabled until a poll gets an answer.
    SetBoardControlsEnabled(false);
    // Text that is no number leaves the edit's number as it was and says why.
    for (TFloatEdit* Edit : {FUi->FanOnEdit, FUi->FanOffEdit, FUi->AlarmOnEdit, FUi->AlarmOffEdit})
        Edit->SetOnError([this](QObject*, const QString& Message, bool&) {
            FUi->ThresholdMessage->setText(Message);
        });

    // The worker lives on FThread, so the connections to and from it below are queued across
    // threads. It has no parent and is deleted by deleteLater once the thread finishes, which the
    // destructor brings about.
    FWorker->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    connect(this, &MonitorWindow::StartRequested, FWorker, &BoardWorker::Start);
    connect(this, &MonitorWindow::IntervalRequested, FWorker, &BoardWorker::SetInterval);
    connect(this, &MonitorWindow::PortRequested, FWorker, &BoardWorker::ChoosePort);
    connect(this, &MonitorWindow::OutputsRequested, FWorker, &BoardWorker::WriteOutputs);
    connect(this, &MonitorWindow::ThresholdsRequested, FWorker, &BoardWorker::WriteThresholds);
    connect(this, &MonitorWindow::StopRequested, FWorker, &BoardWorker::Stop);
    connect(FWorker, &BoardWorker::Connected, this, &MonitorWindow::OnConnected);
    connect(FWorker, &BoardWorker::Polled, this, &MonitorWindow::OnPolled);
    connect(FWorker, &BoardWorker::Lost, this, &MonitorWindow::OnLost);
    connect(FWorker, &BoardWorker::Written, this, &MonitorWindow::OnWritten);
    FThread.start();

    for (QCheckBox* Box : FOutputBoxes)
        connect(Box, &QCheckBox::clicked, this, &MonitorWindow::OnOutputClicked);
    connect(FUi->ApplyButton, &QPushButton::clicked, this, &MonitorWindow::OnApply);
    // Every change of the interval box is passed on at once in milliseconds; StartPolling blocks
    // this while it sets the box.
    connect(FUi->IntervalBox, &QDoubleSpinBox::valueChanged, this,
            [this] { emit IntervalRequested(IntervalMs()); });
    connect(FUi->PortBox, &QComboBox::currentIndexChanged, this,
            [this] { emit PortRequested(FUi->PortBox->currentData().toString()); });
    connect(FUi->SpanBox, &QComboBox::currentIndexChanged, this, &MonitorWindow::OnSpanChosen);
    connect(FUi->OpenAction, &QAction::triggered, this, &MonitorWindow::OnOpen);
    connect(FUi->RecordAction, &QAction::triggered, this, &MonitorWindow::OnRecord);
    connect(FUi->StopRecordingAction, &QAction::triggered, this, &MonitorWindow::OnStopRecording);
    connect(FUi->SaveChartAction, &QAction::triggered, this, &MonitorWindow::OnSaveChart);
    connect(FUi->QuitAction, &QAction::triggered, this, &QWidget::close);

    // Single-shot: OnPolled starts it only when idle, so one redraw follows kRedrawMs later
    // however many polls arrive in between.
    FRedraw.setSingleShot(true);
    FRedraw.setInterval(kRedrawMs);
    connect(&FRedraw, &QTimer::timeout, this, &MonitorWindow::Redraw);
    connect(FUi->TimeBar, &QScrollBar::valueChanged, this, &MonitorWindow::OnTimeBar);
    connect(FUi->Chart, &TemperatureChart::ZoomRequested, this, &MonitorWindow::ZoomBy);
    // One wheel step moves the end by a tenth of the shown span, and at least a second. With 10:00
    // to 10:10 shown, one step ends the chart at 10:09 and -1 ends it at 10:11, which ScrollTo
    // turns into following if that is past the latest poll.
    connect(FUi->Chart, &TemperatureChart::ScrollRequested, this, [this](int Steps) {
        const qint64 Span = FUi->Chart->ShownToMs() - FUi->Chart->ShownFromMs();
        ScrollTo(FUi->Chart->ShownToMs() - Steps * std::max<qint64>(Span / kScrollShare, 1000));
    });
    // Draws the still empty history, so the chart and time bar are set up before any poll arrives.
    Redraw();
}

MonitorWindow::~MonitorWindow()
{
    // quit lets the worker finish the slot it is running before the loop ends, and wait blocks
    // until then. A QThread must not be destroyed while it runs, and FThread is destroyed with the
    // window's other members; its finished signal then triggers the worker's deleteLater.
    FThread.quit();
    FThread.wait();
}

void MonitorWindow::StartPolling(int IntervalMs)
{
    // Signals are blocked so that setting the box does not also send IntervalRequested. The start
    // request then carries the interval read back from the box, after the box's own rounding and
    // limits: 1500 ms shows as 1.5 s and is sent as 1500.
    FUi->IntervalBox->blockSignals(true);
    FUi->IntervalBox->setValue(IntervalMs / 1000.0);
    FUi->IntervalBox->blockSignals(false);
    emit StartRequested(this->IntervalMs());
}

int MonitorWindow::IntervalMs() const
{
    // The box holds seconds. lround rather than a cast, so that a product just under a whole
    // number of milliseconds is not cut down by one.
    return static_cast<int>(std::lround(FUi->IntervalBox->value() * 1000));
}

bool MonitorWindow::ChoosePort(const QString& Port)
{
    // Matches the item's data, not its text, so an empty Port finds the automatic choice.
    // Selecting an index other than the current one emits currentIndexChanged, and so
    // PortRequested.
    const int Index = FUi->PortBox->findData(Port);
    if (Index < 0)
        return false;
    FUi->PortBox->setCurrentIndex(Index);
    return true;
}

QString MonitorWindow::StatusText() const
{
    return FStatusLabel->text();
}

void MonitorWindow::SetStatus(const QString& Text)
{
    FStatusLabel->setText(Text);
    FStatusLabel->setToolTip(Text);
}

QString MonitorWindow::RecordingText() const
{
    return FRecordingLabel->text();
}

void MonitorWindow::SetBoardControlsEnabled(bool Enabled)
{
    FUi->OutputsGroup->setEnabled(Enabled);
    FUi->ThresholdsGroup->setEnabled(Enabled);
}

void MonitorWindow::OnConnected(const QString& Info)
{
    // News of the board still on its way when a recording was opened.
    if (ShowingRecording())
        return;
    // From here a later loss reads as Lost rather than No board. A pending output write no longer
    // holds back the boxes, so the next poll shows the board's outputs.
    FEverConnected = true;
    FOutputsPending = false;
    SetStatus(QStringLiteral("Connected: %1").arg(Info));
}

void MonitorWindow::OnLost(std::chrono::system_clock::time_point Since, const QString& Error)
{
    if (ShowingRecording())
        return;
    SetBoardControlsEnabled(false);
    // Until the first connection the board was never found, so the bar reads No board since, then
    // the time and the worker's error.
    const QString What = FEverConnected ? QStringLiteral("Lost") : QStringLiteral("No board");
    SetStatus(QStringLiteral("%1 since %2, retrying: %3").arg(What, LocalTime(Since), Error));
}

void MonitorWindow::OnPolled(const Poll& P)
{
    if (ShowingRecording())
        return;
    // Failed polls are kept too, since the history turns them into gaps. The recorder writes a row
    // for every poll and does nothing when it is not recording.
    FHistory.Add(P);
    QString Error;
    // On a write failure the recorder has already closed its file, so only the label and the Stop
    // action are reset here.
    if (!FRecorder.Record(P, Error)) {
        FRecordingLabel->clear();
        FUi->StopRecordingAction->setEnabled(false);
        QMessageBox::warning(this, windowTitle(), Error);
    }
    // Only an answer from the board enables the controls and updates the values; a failed poll
    // leaves the last values shown.
    if (P.Ok) {
        SetBoardControlsEnabled(true);
        ShowReading(P);
    }
    if (!FRedraw.isActive())
        FRedraw.start();
}

void MonitorWindow::ShowReading(const Poll& P)
{
    const tq735::Temperatures& T = P.Reading.temperatures;
    // One label per sensor, matched to th by index.
    QLabel* Values[] = {FUi->Th1Value, FUi->Th2Value, FUi->Th3Value, FUi->Th4Value};
    for (size_t I = 0; I < T.th.size(); ++I)
        Values[I]->setText(QStringLiteral("%1 °C").arg(T.th[I]));
    FUi->FanValue->setText(OnOff(T.fan_on()));
    FUi->AlarmValue->setText(OnOff(T.alarm_on()));
    // A poll taken before the board got a pending write would flip the boxes the operator just
    // clicked back. They wait until OnWritten or OnConnected clears the flag.
    if (!FOutputsPending)
        ShowOutputs(P.Outputs);
    ShowThresholds(P.Reading);
}

void MonitorWindow::ShowOutputs(quint8 Bits)
{
    // FOutputs keeps every bit, those with no box among them, so that OnOutputClicked can write
    // them back unchanged.
    FOutputs = Bits;
    for (size_t I = 0; I < FOutputBoxes.size(); ++I)
        FOutputBoxes[I]->setChecked((Bits & tq735::kOutputNames[I].mask) != 0);
}

void MonitorWindow::ShowThresholds(const tq735::Reading& Reading)
{
    // What the operator is typing stays until the board's values change.
    if (FHaveThresholds && SameThresholds(FFan, Reading.fan) && SameThresholds(FAlarm, Reading.alarm))
        return;
    // Remembers the board's values, so the next identical poll leaves the edits, and anything
    // typed in them, alone.
    FHaveThresholds = true;
    FFan = Reading.fan;
    FAlarm = Reading.alarm;
    const std::pair<TFloatEdit*, quint8> Values[] = {{FUi->FanOnEdit, FFan.t_on},
                                                     {FUi->FanOffEdit, FFan.t_off},
                                                     {FUi->AlarmOnEdit, FAlarm.t_on},
                                                     {FUi->AlarmOffEdit, FAlarm.t_off}};
    for (const auto& [Edit, Value] : Values) {
        Edit->SetValue(Value);
        // A new value is selected for typing over; one the operator is not
        // in need not stand out.
        if (!Edit->hasFocus())
            Edit->deselect();
    }
}

void MonitorWindow::OnOutputClicked()
{
    // Starts from the board's last known bits and sets or clears only the bits masked by the seven
    // boxes' kOutputNames entries, so any other bit goes back as it came.
    quint8 Bits = FOutputs;
    for (size_t I = 0; I < FOutputBoxes.size(); ++I) {
        const quint8 Mask = tq735::kOutputNames[I].mask;
        Bits = FOutputBoxes[I]->isChecked() ? (Bits | Mask) : (Bits & ~Mask);
    }
    FOutputs = Bits;
    // Holds back ShowOutputs until the worker reports this write in OnWritten, or until it
    // reconnects.
    FOutputsPending = true;
    emit OutputsRequested(Bits);
}

void MonitorWindow::OnApply()
{
    struct Field {
        const char* Name;
        TFloatEdit* Edit;
        quint8 Value = 0;
    } Fields[] = {{"Fan T_ON", FUi->FanOnEdit},
                  {"Fan T_OFF", FUi->FanOffEdit},
                  {"Alarm T_ON", FUi->AlarmOnEdit},
                  {"Alarm T_OFF", FUi->AlarmOffEdit}};
    for (Field& F : Fields) {
        const double Value = F.Edit->Value();
        // The negated range test also rejects NaN, and the floor test rejects fractions, so 45.5
        // fails and 45 passes. Checking stops at the first bad field, in the order Fan T_ON, Fan
        // T_OFF, Alarm T_ON, Alarm T_OFF.
        if (!(Value >= 0 && Value <= kMaxDegrees) || std::floor(Value) != Value) {
            FUi->ThresholdMessage->setText(
                QStringLiteral("%1 must be a whole number of degrees from 0 to %2.")
                    .arg(QLatin1String(F.Name), QString::number(kMaxDegrees)));
            return;
        }
        F.Value = static_cast<quint8>(Value);
    }
    // Fields 0 and 1 form the fan pair and 2 and 3 the alarm pair, each as on then off.
    const tq735::Thresholds Fan{Fields[0].Value, Fields[1].Value};
    const tq735::Thresholds Alarm{Fields[2].Value, Fields[3].Value};
    for (const auto& [Name, Pair] : {std::pair{"Fan", Fan}, std::pair{"Alarm", Alarm}}) {
        // An empty string means the pair is acceptable. The first pair with a complaint is shown,
        // and nothing is written.
        const std::string Error = tq735::ThresholdPairError(Pair);
        if (!Error.empty()) {
            FUi->ThresholdMessage->setText(
                QStringLiteral("%1: %2.").arg(QLatin1String(Name), QString::fromStdString(Error)));
            return;
        }
    }
    // The message stays Writing... until OnWritten replaces it with the outcome.
    FUi->ThresholdMessage->setText(QStringLiteral("Writing..."));
    emit ThresholdsRequested(Fan, Alarm);
}

void MonitorWindow::OnWritten(BoardWrite What, const QString& Error)
{
    // Any finished output write, failed or not, releases the boxes, so the next poll shows what
    // the board really has.
    if (What == BoardWrite::Outputs)
        FOutputsPending = false;
    else
        FUi->ThresholdMessage->setText(Error.isEmpty() ? QStringLiteral("Written.")
                                                       : QStringLiteral("Not written: %1").arg(Error));
    // A failure of either kind also shows in the status bar for five seconds.
    if (!Error.isEmpty())
        statusBar()->showMessage(QStringLiteral("Writing the %1 failed: %2").arg(WriteName(What), Error), 5000);
}

QString MonitorWindow::StartRecording(const QString& Path)
{
    QString Error;
    // Start closes any file already being recorded before it opens Path.
    if (!FRecorder.Start(Path, Error))
        return Error;
    FRecordingLabel->setText(QStringLiteral("Recording to %1").arg(Path));
    FRecordingLabel->setToolTip(FRecordingLabel->text());
    FUi->StopRecordingAction->setEnabled(true);
    return {};
}

void MonitorWindow::OnRecord()
{
    // Text in single quotes is literal in Qt's date format, so the suggestion is tq735-, then the
    // date and time as digits, then .csv.
    const QString Suggested =
        QDateTime::currentDateTime().toString(QStringLiteral("'tq735-'yyyyMMdd-HHmmss'.csv'"));
    const QString Path = QFileDialog::getSaveFileName(this, QStringLiteral("Record to CSV"), Suggested,
                                                      QStringLiteral("CSV files (*.csv)"));
    // An empty path means the dialog was cancelled.
    if (Path.isEmpty())
        return;
    const QString Error = StartRecording(Path);
    if (!Error.isEmpty())
        QMessageBox::warning(this, windowTitle(), Error);
}

void MonitorWindow::OnStopRecording()
{
    FRecorder.Stop();
    // Stop does nothing when no file is open, so OpenRecording calls this whether or not a
    // recording runs.
    FRecordingLabel->clear();
    FUi->StopRecordingAction->setEnabled(false);
}

QString MonitorWindow::SaveChart(const QString& Path) const
{
    // The PNG is built in memory first, so a failure to encode is told apart from a failure to
    // write the file.
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    if (!FUi->Chart->grab().save(&Buffer, "PNG"))
        return QStringLiteral("cannot write %1: the chart could not be made into a PNG").arg(Path);
    // The file itself is written here, so that a failure names the
    // operating system's reason.
    std::FILE* File = std::fopen(Path.toLocal8Bit().constData(), "wbe");
    // Code keeps the first errno: from fopen, or else from fwrite or fflush, or else from fclose,
    // which is called whenever the file was opened.
    int Code = File == nullptr ? errno : 0;
    if (File != nullptr) {
        if (std::fwrite(Png.constData(), 1, size_t(Png.size()), File) != size_t(Png.size()) ||
            std::fflush(File) != 0)
            Code = errno;
        if (std::fclose(File) != 0 && Code == 0)
            Code = errno;
    }
    if (Code != 0)
        return QStringLiteral("cannot write %1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(Code)));
    return {};
}

void MonitorWindow::OnSaveChart()
{
    const QString Path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart as PNG"),
                                                      QStringLiteral("tq735-chart.png"),
                                                      QStringLiteral("PNG images (*.png)"));
    if (Path.isEmpty())
        return;
    const QString Error = SaveChart(Path);
    if (!Error.isEmpty())
        QMessageBox::warning(this, windowTitle(), Error);
}

QString MonitorWindow::OpenRecording(const QString& Path)
{
    // The file is read before anything changes. The window then switches to it whether or not it
    // was read to the end.
    const Recording R = ReadRecording(Path);
    // The board is no longer watched: this window shows the file.
    emit StopRequested();
    OnStopRecording();
    // Drops any redraw scheduled for the board's history, which is cleared next.
    FRedraw.stop();
    FRecordingShown = Path;
    FHistory.Clear();
    for (const Poll& P : R.Polls)
        FHistory.Add(P);
    SetBoardControlsEnabled(false);
    FUi->PortBox->setEnabled(false);
    FUi->IntervalBox->setEnabled(false);
    FUi->RecordAction->setEnabled(false);
    setWindowTitle(QStringLiteral("%1 - %2").arg(QFileInfo(Path).fileName(), QStringLiteral("TQ-735 Monitor")));
    // The newest poll with an answer fills the value labels; a file with none leaves them as they
    // were.
    for (auto It = R.Polls.rbegin(); It != R.Polls.rend(); ++It)
        if (It->Ok) {
            ShowReading(*It);
            break;
        }
    QString Text = QStringLiteral("Recording %1: %2 polls").arg(Path).arg(R.Polls.size());
    if (!R.Polls.empty())
        Text += QStringLiteral(" from %1 to %2").arg(LocalTime(R.Polls.front().When), LocalTime(R.Polls.back().When));
    if (!R.Error.isEmpty())
        Text += QStringLiteral("; %1").arg(R.Error);
    SetStatus(Text);
    // An end of 0 makes the chart end at the file's last poll.
    FUi->Chart->SetEndMs(0);
    Redraw();
    return R.Error;
}

void MonitorWindow::OnOpen()
{
    const QString Path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Recording"), QString(),
                                                      QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (Path.isEmpty())
        return;
    const QString Error = OpenRecording(Path);
    if (!Error.isEmpty())
        QMessageBox::warning(this, windowTitle(), Error);
}

void MonitorWindow::Redraw()
{
    // The time bar is set from the new history before the chart draws it.
    UpdateTimeBar();
    FUi->Chart->Show(FHistory);
}

// The bar counts seconds from the oldest poll; at its right end the chart
// follows the latest one.
void MonitorWindow::UpdateTimeBar()
{
    const qint64 Earliest = FHistory.EarliestMs();
    // Max is the whole seconds from the oldest poll to the newest: two hours give 7200. With the
    // ten-minute span the page is then 600 and a step is 60, and an end of 0 puts the handle at
    // 7200.
    const int Max = int(std::max<qint64>(0, (FHistory.LatestMs() - Earliest) / 1000));
    // currentIndex is -1 for an empty box, so the clamp keeps the lookup inside kSpansMs.
    const qint64 Span = kSpansMs[std::clamp(FUi->SpanBox->currentIndex(), 0, kSpanCount - 1)];
    const qint64 End = FUi->Chart->EndMs();
    // setRange and setValue emit valueChanged. The flag makes OnTimeBar ignore those, so the
    // chart's end is not rewritten from a value rounded to seconds.
    FMovingTimeBar = true;
    FUi->TimeBar->setRange(0, Max);
    FUi->TimeBar->setPageStep(int(std::max<qint64>(1, Span > 0 ? Span / 1000 : Max)));
    FUi->TimeBar->setSingleStep(int(std::max<qint64>(1, Span / 1000 / kScrollShare)));
    FUi->TimeBar->setValue(End == 0 ? Max : int(std::clamp<qint64>((End - Earliest) / 1000, 0, Max)));
    // Nothing to move while the span holds every poll.
    FUi->TimeBar->setEnabled(Span > 0 && qint64(Max) * 1000 > Span);
    FMovingTimeBar = false;
}

void MonitorWindow::OnTimeBar(int Value)
{
    if (FMovingTimeBar)
        return;
    // The right end means follow; any other value ends the chart at the oldest poll plus Value
    // seconds. Only the chart redraws, since the bar already stands where it should.
    FUi->Chart->SetEndMs(Value >= FUi->TimeBar->maximum() ? 0 : FHistory.EarliestMs() + qint64(Value) * 1000);
    FUi->Chart->Show(FHistory);
}

// An end before the oldest poll is raised to it, so scrolling back past the start stops with the
// oldest poll at the right edge. Redraw then moves the time bar to match.
void MonitorWindow::ScrollTo(qint64 EndMs)
{
    // Past the latest poll the chart follows it again.
    FUi->Chart->SetEndMs(EndMs >= FHistory.LatestMs() ? 0 : std::max(EndMs, FHistory.EarliestMs()));
    Redraw();
}

void MonitorWindow::ZoomBy(int Steps)
{
    // A positive step picks a smaller index, a shorter span, and the clamp stops at one minute and
    // at the last choice. A changed index runs OnSpanChosen, which redraws.
    FUi->SpanBox->setCurrentIndex(std::clamp(FUi->SpanBox->currentIndex() - Steps, 0, kSpanCount - 1));
}

int MonitorWindow::RestoreSettings()
{
    // The same organization and application names as in SaveSettings, so both use one store.
    QSettings Settings(QStringLiteral("tq735"), QStringLiteral("tq735-monitor"));
    restoreGeometry(Settings.value(QStringLiteral("geometry")).toByteArray());
    bool Ok = false;
    const int Span = Settings.value(QStringLiteral("span")).toInt(&Ok);
    // A kept span index outside the box's choices is ignored, which leaves the default.
    if (Ok && Span >= 0 && Span < kSpanCount)
        FUi->SpanBox->setCurrentIndex(Span);
    const QString Port = Settings.value(QStringLiteral("port")).toString();
    // An empty kept port means automatic and needs no lookup.
    if (!Port.isEmpty() && !ChoosePort(Port)) {
        ChoosePort(QString());
        statusBar()->showMessage(
            QStringLiteral("The port of the last run, %1, is not offered now: looking for the board on every port.")
                .arg(Port),
            15000);
    }
    const int Interval = Settings.value(QStringLiteral("interval")).toInt(&Ok);
    // A missing, non-numeric or out-of-range interval gives 0, the answer for no kept interval.
    return Ok && Interval >= BoardWorker::kMinIntervalMs && Interval <= BoardWorker::kMaxIntervalMs ? Interval : 0;
}

void MonitorWindow::SaveSettings() const
{
    QSettings Settings(QStringLiteral("tq735"), QStringLiteral("tq735-monitor"));
    Settings.setValue(QStringLiteral("geometry"), saveGeometry());
    Settings.setValue(QStringLiteral("span"), FUi->SpanBox->currentIndex());
    // A recording shown says nothing of the board's port and interval.
    if (!ShowingRecording()) {
        Settings.setValue(QStringLiteral("port"), FUi->PortBox->currentData().toString());
        Settings.setValue(QStringLiteral("interval"), IntervalMs());
    }
}

void MonitorWindow::closeEvent(QCloseEvent* Event)
{
    SaveSettings();
    QMainWindow::closeEvent(Event);
}

void MonitorWindow::OnSpanChosen(int Index)
{
    // currentIndexChanged gives -1 when the box is cleared, and no span belongs to that index.
    if (Index < 0 || Index >= kSpanCount)
        return;
    FUi->Chart->SetSpanMs(kSpansMs[Index]);
    Redraw();
}
