#include "MonitorWindow.h"

#include <QDateTime>
#include <QFileDialog>
#include <QMessageBox>
#include <cmath>

#include "BoardWorker.h"
#include "arguments.h"
#include "board_state.h"
#include "ui_MonitorWindow.h"

namespace {

constexpr int kRedrawMs = 250;
constexpr qint64 kSpansMs[] = {60 * 1000, 10 * 60 * 1000, 60 * 60 * 1000, 0};
constexpr int kDefaultSpanIndex = 1;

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

bool SameThresholds(const tq735::Thresholds& A, const tq735::Thresholds& B)
{
    return A.t_on == B.t_on && A.t_off == B.t_off;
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
    statusBar()->addWidget(FStatusLabel, 1);
    statusBar()->addPermanentWidget(FRecordingLabel);
    SetStatus(QStringLiteral("Looking for the board..."));

    FUi->PortBox->addItem(QStringLiteral("automatic"), QString());
    for (const QString& Port : Ports)
        FUi->PortBox->addItem(Port, Port);
    FUi->SpanBox->setCurrentIndex(kDefaultSpanIndex);
    FUi->Chart->SetSpanMs(kSpansMs[kDefaultSpanIndex]);
    SetBoardControlsEnabled(false);
    // Text that is no number leaves the edit's number as it was and says why.
    for (TFloatEdit* Edit : {FUi->FanOnEdit, FUi->FanOffEdit, FUi->AlarmOnEdit, FUi->AlarmOffEdit})
        Edit->SetOnError([this](QObject*, const QString& Message, bool&) {
            FUi->ThresholdMessage->setText(Message);
        });

    FWorker->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    connect(this, &MonitorWindow::StartRequested, FWorker, &BoardWorker::Start);
    connect(this, &MonitorWindow::IntervalRequested, FWorker, &BoardWorker::SetInterval);
    connect(this, &MonitorWindow::PortRequested, FWorker, &BoardWorker::ChoosePort);
    connect(this, &MonitorWindow::OutputsRequested, FWorker, &BoardWorker::WriteOutputs);
    connect(this, &MonitorWindow::ThresholdsRequested, FWorker, &BoardWorker::WriteThresholds);
    connect(FWorker, &BoardWorker::Connected, this, &MonitorWindow::OnConnected);
    connect(FWorker, &BoardWorker::Polled, this, &MonitorWindow::OnPolled);
    connect(FWorker, &BoardWorker::Lost, this, &MonitorWindow::OnLost);
    connect(FWorker, &BoardWorker::Written, this, &MonitorWindow::OnWritten);
    FThread.start();

    for (QCheckBox* Box : FOutputBoxes)
        connect(Box, &QCheckBox::clicked, this, &MonitorWindow::OnOutputClicked);
    connect(FUi->ApplyButton, &QPushButton::clicked, this, &MonitorWindow::OnApply);
    connect(FUi->IntervalBox, &QDoubleSpinBox::valueChanged, this,
            [this] { emit IntervalRequested(IntervalMs()); });
    connect(FUi->PortBox, &QComboBox::currentIndexChanged, this,
            [this] { emit PortRequested(FUi->PortBox->currentData().toString()); });
    connect(FUi->SpanBox, &QComboBox::currentIndexChanged, this, &MonitorWindow::OnSpanChosen);
    connect(FUi->RecordAction, &QAction::triggered, this, &MonitorWindow::OnRecord);
    connect(FUi->StopRecordingAction, &QAction::triggered, this, &MonitorWindow::OnStopRecording);
    connect(FUi->SaveChartAction, &QAction::triggered, this, &MonitorWindow::OnSaveChart);
    connect(FUi->QuitAction, &QAction::triggered, this, &QWidget::close);

    FRedraw.setSingleShot(true);
    FRedraw.setInterval(kRedrawMs);
    connect(&FRedraw, &QTimer::timeout, this, [this] { FUi->Chart->Show(FHistory); });
    FUi->Chart->Show(FHistory);
}

MonitorWindow::~MonitorWindow()
{
    FThread.quit();
    FThread.wait();
}

void MonitorWindow::StartPolling(int IntervalMs)
{
    FUi->IntervalBox->blockSignals(true);
    FUi->IntervalBox->setValue(IntervalMs / 1000.0);
    FUi->IntervalBox->blockSignals(false);
    emit StartRequested(this->IntervalMs());
}

int MonitorWindow::IntervalMs() const
{
    return static_cast<int>(std::lround(FUi->IntervalBox->value() * 1000));
}

bool MonitorWindow::ChoosePort(const QString& Port)
{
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
}

void MonitorWindow::SetBoardControlsEnabled(bool Enabled)
{
    FUi->OutputsGroup->setEnabled(Enabled);
    FUi->ThresholdsGroup->setEnabled(Enabled);
}

void MonitorWindow::OnConnected(const QString& Info)
{
    FEverConnected = true;
    FOutputsPending = false;
    SetStatus(QStringLiteral("Connected: %1").arg(Info));
}

void MonitorWindow::OnLost(std::chrono::system_clock::time_point Since, const QString& Error)
{
    SetBoardControlsEnabled(false);
    const QString What = FEverConnected ? QStringLiteral("Lost") : QStringLiteral("No board");
    SetStatus(QStringLiteral("%1 since %2, retrying: %3").arg(What, LocalTime(Since), Error));
}

void MonitorWindow::OnPolled(const Poll& P)
{
    FHistory.Add(P);
    QString Error;
    if (!FRecorder.Record(P, Error)) {
        FRecordingLabel->clear();
        FUi->StopRecordingAction->setEnabled(false);
        QMessageBox::warning(this, windowTitle(), Error);
    }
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
    QLabel* Values[] = {FUi->Th1Value, FUi->Th2Value, FUi->Th3Value, FUi->Th4Value};
    for (size_t I = 0; I < T.th.size(); ++I)
        Values[I]->setText(QStringLiteral("%1 °C").arg(T.th[I]));
    FUi->FanValue->setText(OnOff(T.fan_on()));
    FUi->AlarmValue->setText(OnOff(T.alarm_on()));
    if (!FOutputsPending)
        ShowOutputs(P.Outputs);
    ShowThresholds(P.Reading);
}

void MonitorWindow::ShowOutputs(quint8 Bits)
{
    FOutputs = Bits;
    for (size_t I = 0; I < FOutputBoxes.size(); ++I)
        FOutputBoxes[I]->setChecked((Bits & tq735::kOutputNames[I].mask) != 0);
}

void MonitorWindow::ShowThresholds(const tq735::Reading& Reading)
{
    // What the operator is typing stays until the board's values change.
    if (FHaveThresholds && SameThresholds(FFan, Reading.fan) && SameThresholds(FAlarm, Reading.alarm))
        return;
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
    quint8 Bits = FOutputs;
    for (size_t I = 0; I < FOutputBoxes.size(); ++I) {
        const quint8 Mask = tq735::kOutputNames[I].mask;
        Bits = FOutputBoxes[I]->isChecked() ? (Bits | Mask) : (Bits & ~Mask);
    }
    FOutputs = Bits;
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
        if (!(Value >= 0 && Value <= 255) || std::floor(Value) != Value) {
            FUi->ThresholdMessage->setText(
                QStringLiteral("%1 must be a whole number of degrees from 0 to 255.")
                    .arg(QLatin1String(F.Name)));
            return;
        }
        F.Value = static_cast<quint8>(Value);
    }
    const tq735::Thresholds Fan{Fields[0].Value, Fields[1].Value};
    const tq735::Thresholds Alarm{Fields[2].Value, Fields[3].Value};
    for (const auto& [Name, Pair] : {std::pair{"Fan", Fan}, std::pair{"Alarm", Alarm}}) {
        const std::string Error = tq735::ThresholdPairError(Pair);
        if (!Error.empty()) {
            FUi->ThresholdMessage->setText(
                QStringLiteral("%1: %2.").arg(QLatin1String(Name), QString::fromStdString(Error)));
            return;
        }
    }
    FUi->ThresholdMessage->setText(QStringLiteral("Writing..."));
    emit ThresholdsRequested(Fan, Alarm);
}

void MonitorWindow::OnWritten(const QString& What, const QString& Error)
{
    if (What == QLatin1String("outputs"))
        FOutputsPending = false;
    else
        FUi->ThresholdMessage->setText(Error.isEmpty() ? QStringLiteral("Written.")
                                                       : QStringLiteral("Not written: %1").arg(Error));
    if (!Error.isEmpty())
        statusBar()->showMessage(QStringLiteral("Writing the %1 failed: %2").arg(What, Error), 5000);
}

QString MonitorWindow::StartRecording(const QString& Path)
{
    QString Error;
    if (!FRecorder.Start(Path, Error))
        return Error;
    FRecordingLabel->setText(QStringLiteral("Recording to %1").arg(Path));
    FUi->StopRecordingAction->setEnabled(true);
    return {};
}

void MonitorWindow::OnRecord()
{
    const QString Suggested =
        QDateTime::currentDateTime().toString(QStringLiteral("'tq735-'yyyyMMdd-HHmmss'.csv'"));
    const QString Path = QFileDialog::getSaveFileName(this, QStringLiteral("Record to CSV"), Suggested,
                                                      QStringLiteral("CSV files (*.csv)"));
    if (Path.isEmpty())
        return;
    const QString Error = StartRecording(Path);
    if (!Error.isEmpty())
        QMessageBox::warning(this, windowTitle(), Error);
}

void MonitorWindow::OnStopRecording()
{
    FRecorder.Stop();
    FRecordingLabel->clear();
    FUi->StopRecordingAction->setEnabled(false);
}

bool MonitorWindow::SaveChart(const QString& Path) const
{
    return FUi->Chart->grab().save(Path, "PNG");
}

void MonitorWindow::OnSaveChart()
{
    const QString Path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart as PNG"),
                                                      QStringLiteral("tq735-chart.png"),
                                                      QStringLiteral("PNG images (*.png)"));
    if (!Path.isEmpty() && !SaveChart(Path))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("cannot write %1").arg(Path));
}

void MonitorWindow::OnSpanChosen(int Index)
{
    if (Index < 0 || Index >= int(std::size(kSpansMs)))
        return;
    FUi->Chart->SetSpanMs(kSpansMs[Index]);
    FUi->Chart->Show(FHistory);
}
