/*
 * Runs the window: a BoardWorker on its own thread, driven through queued signals, and a history
 * of polls drawn on the TemperatureChart. Each poll the worker sends is added to the history,
 * written to any recording and shown as the current values, and a single-shot timer limits redraws
 * to one per quarter second. The output boxes and threshold edits send writes whose results come
 * back through Written. Opening a recording stops the worker, fills the history from the file and
 * hides the board's controls, after which news from the board is ignored. The time bar, the wheel
 * and the span box set the chart's span and end, an end of 0 following the latest poll.
 */
#include "monitor_window.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <initializer_list>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board_worker.h"
#include "recording.h"
#include "board_state.h"
#include "thresholds.h"
#include "ui_monitor_window.h"

namespace tq735 {

namespace {

// Polls that arrive while a redraw waits are all drawn by that one redraw.
constexpr int kRedrawMs = 250;
constexpr qint64 kHourMs = 60 * 60 * 1000;
// OnSpanChosen and RestoreSettings index this array by the span box's index, so the box's items
// must be in this order; the 0 at the end shows everything.
constexpr qint64 kSpansMs[] = {60 * 1000, 10 * 60 * 1000, kHourMs, 6 * kHourMs, 24 * kHourMs, 0};
constexpr int kSpanCount = int(std::size(kSpansMs));
constexpr int kDefaultSpanIndex = 1;
// The wheel moves the chart by a tenth of its span a step.
constexpr int kScrollShare = 10;

QString LocalTime(std::chrono::system_clock::time_point when)
{
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    // Only the time of day, without the date.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

QString OnOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

bool SameThresholds(const tq735::Thresholds &a, const tq735::Thresholds &b)
{
    // Only t_on and t_off are compared.
    return a.t_on == b.t_on && a.t_off == b.t_off;
}

// What the status bar calls a write.
QString WriteName(BoardWrite what)
{
    switch (what) {
    case BoardWrite::kOutputs:
        return QStringLiteral("outputs");
    case BoardWrite::kThresholds:
        return QStringLiteral("thresholds");
    }
    return {};
}

} // namespace

MonitorWindow::MonitorWindow(const QStringList &ports, QWidget *parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::MonitorWindow>()),
      status_label_(new QLabel),
      recording_label_(new QLabel),
      worker_(new BoardWorker)
{
    ui_->setupUi(this);
    // ShowOutputs and OnOutputClicked pair box i with kOutputNames[i], so this order must match
    // that table.
    output_boxes_ = {ui_->Out1Box, ui_->Out2Box, ui_->Out3Box,  ui_->Out4Box,
                     ui_->Out5Box, ui_->Out6Box, ui_->EnableBox};
    // However long the texts, they take no room from the chart: the labels
    // share the bar and show the whole text as their tip.
    status_label_->setObjectName(QStringLiteral("StatusLine"));
    recording_label_->setObjectName(QStringLiteral("RecordingLine"));
    for (QLabel *label : {status_label_, recording_label_}) {
        // An ignored width lets a label shrink below its text instead of widening the window.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(0);
    }
    // The status gets three shares of the bar's width, the recording one.
    statusBar()->addWidget(status_label_, 3);
    statusBar()->addWidget(recording_label_, 1);
    // A passing message takes the bar alone, so that two texts are never
    // drawn over each other; the lasting ones come back after it.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &message) {
        for (QLabel *label : {status_label_, recording_label_})
            label->setVisible(message.isEmpty());
    });
    SetStatus(QStringLiteral("Looking for the board..."));

    // The empty data of the automatic item reaches the worker as an empty port.
    ui_->PortBox->addItem(QStringLiteral("automatic"), QString());
    for (const QString &port : ports)
        ui_->PortBox->addItem(port, port);
    // The span box's signal is not yet connected, so the chart's span is set by hand below.
    ui_->SpanBox->setCurrentIndex(kDefaultSpanIndex);
    ui_->Chart->SetSpanMs(kSpansMs[kDefaultSpanIndex]);
    // The board's controls stay off until the first answered poll.
    SetBoardControlsEnabled(false);
    // Text that is no number leaves the edit's number as it was and says why.
    for (TFloatEdit *edit : {ui_->FanOnEdit, ui_->FanOffEdit, ui_->AlarmOnEdit, ui_->AlarmOffEdit})
        edit->SetOnError([this](QObject *, const QString &message, bool &) {
            ui_->ThresholdMessage->setText(message);
        });

    // The worker has no parent, which moving it needs; it is deleted when the thread finishes.
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // These connections cross threads, so every request runs on the worker's thread in the order
    // it was sent.
    connect(this, &MonitorWindow::StartRequested, worker_, &BoardWorker::Start);
    connect(this, &MonitorWindow::IntervalRequested, worker_, &BoardWorker::SetInterval);
    connect(this, &MonitorWindow::PortRequested, worker_, &BoardWorker::ChoosePort);
    connect(this, &MonitorWindow::OutputsRequested, worker_, &BoardWorker::WriteOutputs);
    connect(this, &MonitorWindow::ThresholdsRequested, worker_, &BoardWorker::WriteThresholds);
    connect(this, &MonitorWindow::StopRequested, worker_, &BoardWorker::Stop);
    connect(worker_, &BoardWorker::Connected, this, &MonitorWindow::OnConnected);
    connect(worker_, &BoardWorker::Polled, this, &MonitorWindow::OnPolled);
    connect(worker_, &BoardWorker::Lost, this, &MonitorWindow::OnLost);
    connect(worker_, &BoardWorker::Written, this, &MonitorWindow::OnWritten);
    thread_.start();

    for (QCheckBox *box : output_boxes_)
        connect(box, &QCheckBox::clicked, this, &MonitorWindow::OnOutputClicked);
    connect(ui_->ApplyButton, &QPushButton::clicked, this, &MonitorWindow::OnApply);
    connect(ui_->IntervalBox, &QDoubleSpinBox::valueChanged, this,
            [this] { emit IntervalRequested(IntervalMs()); });
    // A port set later by RestoreSettings or ChoosePort also goes through here; its queued request
    // reaches the worker before StartRequested, so the first open already uses it.
    connect(ui_->PortBox, &QComboBox::currentIndexChanged, this,
            [this] { emit PortRequested(ui_->PortBox->currentData().toString()); });
    connect(ui_->SpanBox, &QComboBox::currentIndexChanged, this, &MonitorWindow::OnSpanChosen);
    connect(ui_->OpenAction, &QAction::triggered, this, &MonitorWindow::OnOpen);
    connect(ui_->RecordAction, &QAction::triggered, this, &MonitorWindow::OnRecord);
    connect(ui_->StopRecordingAction, &QAction::triggered, this, &MonitorWindow::OnStopRecording);
    connect(ui_->SaveChartAction, &QAction::triggered, this, &MonitorWindow::OnSaveChart);
    connect(ui_->QuitAction, &QAction::triggered, this, &QWidget::close);

    // Single-shot and started only when idle, so a steady stream of polls cannot keep pushing a
    // redraw back.
    redraw_.setSingleShot(true);
    redraw_.setInterval(kRedrawMs);
    connect(&redraw_, &QTimer::timeout, this, &MonitorWindow::Redraw);
    connect(ui_->TimeBar, &QScrollBar::valueChanged, this, &MonitorWindow::OnTimeBar);
    connect(ui_->Chart, &TemperatureChart::ZoomRequested, this, &MonitorWindow::ZoomBy);
    connect(ui_->Chart, &TemperatureChart::ScrollRequested, this, [this](int steps) {
        const qint64 span = ui_->Chart->ShownToMs() - ui_->Chart->ShownFromMs();
        // Positive steps move back in time by a tenth of the span shown, at least a second: a
        // ten-minute span moves 60 s a step.
        ScrollTo(ui_->Chart->ShownToMs() - steps * std::max<qint64>(span / kScrollShare, 1000));
    });
    // Draws the empty history, so the chart has its axes from the start.
    Redraw();
}

MonitorWindow::~MonitorWindow()
{
    thread_.quit();
    // Waiting for the thread to stop means no worker code is still running once the window is
    // gone.
    thread_.wait();
}

void MonitorWindow::StartPolling(int interval_ms)
{
    // Blocked so that setting the box sends no IntervalRequested of its own ahead of the start.
    ui_->IntervalBox->blockSignals(true);
    ui_->IntervalBox->setValue(interval_ms / 1000.0);
    ui_->IntervalBox->blockSignals(false);
    // The value is read back from the box, which holds it to its own range and decimals.
    emit StartRequested(this->IntervalMs());
}

int MonitorWindow::IntervalMs() const
{
    // 0.5 s gives 500.
    return static_cast<int>(std::lround(ui_->IntervalBox->value() * 1000));
}

bool MonitorWindow::ChoosePort(const QString &port)
{
    // An empty port finds the automatic item, whose data is empty.
    const int index = ui_->PortBox->findData(port);
    if (index < 0)
        return false;
    ui_->PortBox->setCurrentIndex(index);
    return true;
}

QString MonitorWindow::StatusText() const
{
    return status_label_->text();
}

void MonitorWindow::SetStatus(const QString &text)
{
    status_label_->setText(text);
    status_label_->setToolTip(text);
}

QString MonitorWindow::RecordingText() const
{
    return recording_label_->text();
}

void MonitorWindow::SetBoardControlsEnabled(bool enabled)
{
    ui_->OutputsGroup->setEnabled(enabled);
    ui_->ThresholdsGroup->setEnabled(enabled);
}

void MonitorWindow::OnConnected(const QString &info)
{
    // News of the board still on its way when a recording was opened.
    if (ShowingRecording())
        return;
    ever_connected_ = true;
    // The outputs of a fresh connection are shown again from its next poll.
    outputs_pending_ = false;
    SetStatus(QStringLiteral("Connected: %1").arg(info));
}

void MonitorWindow::OnLost(std::chrono::system_clock::time_point since, const QString &error)
{
    if (ShowingRecording())
        return;
    SetBoardControlsEnabled(false);
    // Until a board has once answered, the status says none was found rather than lost.
    const QString what = ever_connected_ ? QStringLiteral("Lost") : QStringLiteral("No board");
    SetStatus(QStringLiteral("%1 since %2, retrying: %3").arg(what, LocalTime(since), error));
    // Only values already shown can be marked stale.
    if (have_reading_)
        ShowReadingStale(QStringLiteral("lost since %1").arg(LocalTime(since)));
}

void MonitorWindow::ShowReadingStale(const QString &why)
{
    // Disabled labels are drawn greyed, marking the values as old.
    for (QLabel *value : NowValues())
        value->setEnabled(why.isEmpty());
    ui_->NowState->setText(why);
    ui_->NowState->setVisible(!why.isEmpty());
}

std::array<QLabel *, 6> MonitorWindow::NowValues() const
{
    return {ui_->Th1Value, ui_->Th2Value, ui_->Th3Value,
            ui_->Th4Value, ui_->FanValue, ui_->AlarmValue};
}

void MonitorWindow::OnPolled(const Poll &p)
{
    if (ShowingRecording())
        return;
    // Failed polls go into the history too, as the spans where the board did not answer.
    history_.Add(p);
    QString error;
    // A recording that fails is closed by the recorder, so this warning comes once.
    if (!recorder_.Record(p, error)) {
        recording_label_->clear();
        ui_->StopRecordingAction->setEnabled(false);
        QMessageBox::warning(this, windowTitle(), error);
    }
    if (p.ok) {
        // Enabled only by an answered poll; OnLost disables them again.
        SetBoardControlsEnabled(true);
        ShowReading(p);
        ShowReadingStale(QString());
    }
    if (!redraw_.isActive())
        redraw_.start();
}

void MonitorWindow::ShowReading(const Poll &p)
{
    const tq735::Temperatures &t = p.reading.temperatures;
    QLabel *values[] = {ui_->Th1Value, ui_->Th2Value, ui_->Th3Value, ui_->Th4Value};
    for (size_t i = 0; i < t.th.size(); ++i)
        values[i]->setText(QStringLiteral("%1 °C").arg(t.th[i]));
    ui_->FanValue->setText(OnOff(t.FanOn()));
    ui_->AlarmValue->setText(OnOff(t.AlarmOn()));
    have_reading_ = true;
    // While an output write awaits its answer, polls do not overwrite the boxes just clicked.
    if (!outputs_pending_)
        ShowOutputs(p.outputs);
    ShowThresholds(p.reading);
}

void MonitorWindow::ShowOutputs(quint8 bits)
{
    outputs_ = bits;
    for (size_t i = 0; i < output_boxes_.size(); ++i)
        output_boxes_[i]->setChecked((bits & tq735::kOutputNames[i].mask) != 0);
}

void MonitorWindow::ShowThresholds(const tq735::Reading &reading)
{
    // What the operator is typing stays until the board's values change.
    if (have_thresholds_ && SameThresholds(fan_, reading.fan) &&
        SameThresholds(alarm_, reading.alarm))
        return;
    have_thresholds_ = true;
    fan_ = reading.fan;
    alarm_ = reading.alarm;
    const std::pair<TFloatEdit *, quint8> values[] = {{ui_->FanOnEdit, fan_.t_on},
                                                      {ui_->FanOffEdit, fan_.t_off},
                                                      {ui_->AlarmOnEdit, alarm_.t_on},
                                                      {ui_->AlarmOffEdit, alarm_.t_off}};
    for (const auto &[edit, value] : values) {
        edit->SetValue(value);
        // A new value is selected for typing over; one the operator is not
        // in need not stand out.
        if (!edit->hasFocus())
            edit->deselect();
    }
}

void MonitorWindow::OnOutputClicked()
{
    // Starting from the known outputs keeps any bits that no box stands for.
    quint8 bits = outputs_;
    for (size_t i = 0; i < output_boxes_.size(); ++i) {
        const quint8 mask = tq735::kOutputNames[i].mask;
        bits = output_boxes_[i]->isChecked() ? (bits | mask) : (bits & ~mask);
    }
    outputs_ = bits;
    // Set until the worker answers the write, so polls meanwhile do not reset the boxes.
    outputs_pending_ = true;
    emit OutputsRequested(bits);
}

void MonitorWindow::OnApply()
{
    struct Field {
        const char *name;
        TFloatEdit *edit;
        quint8 value = 0;
    } fields[] = {{"Fan T_ON", ui_->FanOnEdit},
                  {"Fan T_OFF", ui_->FanOffEdit},
                  {"Alarm T_ON", ui_->AlarmOnEdit},
                  {"Alarm T_OFF", ui_->AlarmOffEdit}};
    for (Field &f : fields) {
        const double value = f.edit->Value();
        // The negated range also rejects NaN, and the floor test rejects fractions: 35.5 is
        // refused.
        if (!(value >= 0 && value <= kMaxDegrees) || std::floor(value) != value) {
            ui_->ThresholdMessage->setText(
                QStringLiteral("%1 must be a whole number of degrees from 0 to %2.")
                    .arg(QLatin1String(f.name), QString::number(kMaxDegrees)));
            return;
        }
        f.value = static_cast<quint8>(value);
    }
    const tq735::Thresholds fan{fields[0].value, fields[1].value};
    const tq735::Thresholds alarm{fields[2].value, fields[3].value};
    for (const auto &[name, pair] : {std::pair{"Fan", fan}, std::pair{"Alarm", alarm}}) {
        // Each pair is checked on its own, the fan's first; the first refusal is shown and nothing
        // is written.
        if (const tq735::Result<void> allowed = tq735::ThresholdPairAllowed(pair); !allowed) {
            ui_->ThresholdMessage->setText(QStringLiteral("%1: %2.").arg(
                QLatin1String(name), QString::fromStdString(allowed.Reason())));
            return;
        }
    }
    ui_->ThresholdMessage->setText(QStringLiteral("Writing..."));
    emit ThresholdsRequested(fan, alarm);
}

void MonitorWindow::OnWritten(BoardWrite what, const QString &error)
{
    // Threshold writes answer in the panel; output writes are named only in the status bar, and
    // only when they fail.
    if (what == BoardWrite::kOutputs)
        outputs_pending_ = false;
    else
        ui_->ThresholdMessage->setText(error.isEmpty()
                                           ? QStringLiteral("Written.")
                                           : QStringLiteral("Not written: %1").arg(error));
    if (!error.isEmpty())
        statusBar()->showMessage(
            QStringLiteral("Writing the %1 failed: %2").arg(WriteName(what), error), 5000);
}

tq735::Result<void> MonitorWindow::StartRecording(const QString &path)
{
    QString error;
    // The recorder closes any earlier recording first, even when the new file cannot be opened.
    if (!recorder_.Start(path, error))
        return tq735::Error{error.toStdString()};
    recording_label_->setText(QStringLiteral("Recording to %1").arg(path));
    recording_label_->setToolTip(recording_label_->text());
    ui_->StopRecordingAction->setEnabled(true);
    return {};
}

void MonitorWindow::OnRecord()
{
    const QString suggested =
        QDateTime::currentDateTime().toString(QStringLiteral("'tq735-'yyyyMMdd-HHmmss'.csv'"));
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Record to CSV"), suggested, QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    if (const tq735::Result<void> started = StartRecording(path); !started)
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(started.Reason()));
}

void MonitorWindow::OnStopRecording()
{
    recorder_.Stop();
    recording_label_->clear();
    ui_->StopRecordingAction->setEnabled(false);
}

tq735::Result<void> MonitorWindow::SaveChart(const QString &path) const
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image is made in memory first, so a failure to make it is told apart from one of the
    // file.
    if (!ui_->Chart->grab().save(&buffer, "PNG"))
        return tq735::Error{
            QStringLiteral("cannot write %1: the chart could not be made into a PNG")
                .arg(path)
                .toStdString()};
    // The file itself is written here, so that a failure names the
    // operating system's reason.
    std::FILE *file = std::fopen(path.toLocal8Bit().constData(), "wbe");
    // errno is kept right after the call that failed; a failure to close counts only when nothing
    // failed before it.
    int code = file == nullptr ? errno : 0;
    if (file != nullptr) {
        if (std::fwrite(png.constData(), 1, size_t(png.size()), file) != size_t(png.size()) ||
            std::fflush(file) != 0)
            code = errno;
        if (std::fclose(file) != 0 && code == 0)
            code = errno;
    }
    if (code != 0)
        return tq735::Error{QStringLiteral("cannot write %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(code)))
                                .toStdString()};
    return {};
}

void MonitorWindow::OnSaveChart()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart as PNG"),
                                                      QStringLiteral("tq735-chart.png"),
                                                      QStringLiteral("PNG images (*.png)"));
    if (path.isEmpty())
        return;
    if (const tq735::Result<void> saved = SaveChart(path); !saved)
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(saved.Reason()));
}

QString MonitorWindow::OpenRecording(const QString &path)
{
    // The board is no longer watched: this window shows the file.
    emit StopRequested();
    OnStopRecording();
    // A redraw of the board's history is cancelled; the file's is drawn at the end.
    redraw_.stop();
    recording_shown_ = path;
    history_.Clear();
    ShowReadingStale(QString());
    // Read straight into the history: the file's polls are never held twice.
    Poll last_answer;
    // Zero marks no poll yet.
    qint64 first_ms = 0, last_ms = 0;
    const RecordingRead r = ReadRecording(path, [&](const Poll &p) {
        history_.Add(p);
        last_ms = history_.LatestMs();
        if (first_ms == 0)
            first_ms = last_ms;
        if (p.ok)
            last_answer = p;
    });
    SetBoardControlsEnabled(false);
    // The mean time between polls: 61 polls over 60000 ms give 1000 ms.
    ShowRecordingPanel(r.poll_count > 1 ? double(last_ms - first_ms) / double(r.poll_count - 1)
                                        : 0);
    setWindowTitle(QStringLiteral("%1 - %2").arg(QFileInfo(path).fileName(),
                                                 QStringLiteral("TQ-735 Monitor")));
    // The last answered poll of the file fills the current values.
    if (last_answer.ok)
        ShowReading(last_answer);
    QString text = QStringLiteral("Recording %1: %2 polls").arg(path).arg(r.poll_count);
    if (r.poll_count > 0)
        text += QStringLiteral(" from %1 to %2")
                    .arg(LocalTime(std::chrono::system_clock::time_point(
                             std::chrono::milliseconds(first_ms))),
                         LocalTime(std::chrono::system_clock::time_point(
                             std::chrono::milliseconds(last_ms))));
    // How many lines were no poll, and the first of them by file and line.
    QString error = r.error;
    // Three skipped lines add "; 3 bad lines skipped, this the first" after the reader's error.
    if (r.skipped > 0)
        error += r.skipped == 1
                     ? QStringLiteral("; 1 bad line skipped")
                     : QStringLiteral("; %1 bad lines skipped, this the first").arg(r.skipped);
    if (!error.isEmpty())
        text += QStringLiteral("; %1").arg(error);
    SetStatus(text);
    // End 0 shows the file up to its last poll.
    ui_->Chart->SetEndMs(0);
    Redraw();
    // main tells a file that could not be read at all by this text's start.
    return error;
}

void MonitorWindow::ShowRecordingPanel(double interval_ms)
{
    // What only a board has: its port, its outputs (a recording holds
    // none) and the writes.
    for (QWidget *live : std::initializer_list<QWidget *>{
             ui_->PortLabel, ui_->PortBox, ui_->IntervalBox, ui_->OutputsGroup, ui_->ApplyButton,
             ui_->ThresholdMessage}) {
        // Both disabled and hidden, so no shortcut or focus can reach them.
        live->setEnabled(false);
        live->setVisible(false);
    }
    ui_->RecordAction->setEnabled(false);
    // Three significant digits: 1000 ms shows as 1, 250 ms as 0.25.
    ui_->IntervalLabel->setText(
        interval_ms > 0
            ? QStringLiteral("Polled every %1 s").arg(QString::number(interval_ms / 1000, 'g', 3))
            : QString());
}

void MonitorWindow::OnOpen()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open Recording"), QString(),
                                     QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    const QString error = OpenRecording(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, windowTitle(), error);
}

void MonitorWindow::Redraw()
{
    UpdateTimeBar();
    ui_->Chart->Show(history_);
}

// The bar counts seconds from the oldest poll; at its right end the chart
// follows the latest one.
void MonitorWindow::UpdateTimeBar()
{
    const qint64 earliest = history_.EarliestMs();
    // Seconds of history: two hours of polls give 7200.
    const int max = int(std::max<qint64>(0, (history_.LatestMs() - earliest) / 1000));
    const qint64 span = kSpansMs[std::clamp(ui_->SpanBox->currentIndex(), 0, kSpanCount - 1)];
    const qint64 end = ui_->Chart->EndMs();
    // Set while the bar is changed here, so its valueChanged does not come back through OnTimeBar.
    moving_time_bar_ = true;
    // Nothing to move while the span holds every poll: the bar is then all
    // thumb, not a part of it.
    const bool movable = span > 0 && qint64(max) * 1000 > span;
    ui_->TimeBar->setRange(0, movable ? max : 0);
    // The page step is the span in seconds, so the thumb's length shows the share of history on
    // screen; showing everything makes it the whole range.
    ui_->TimeBar->setPageStep(int(std::max<qint64>(1, span > 0 ? span / 1000 : max)));
    // A tenth of the span, as the wheel moves: 60 for ten minutes.
    ui_->TimeBar->setSingleStep(int(std::max<qint64>(1, span / 1000 / kScrollShare)));
    // Following the latest poll puts the thumb at the right end.
    ui_->TimeBar->setValue(end == 0 || !movable
                               ? ui_->TimeBar->maximum()
                               : int(std::clamp<qint64>((end - earliest) / 1000, 0, max)));
    ui_->TimeBar->setEnabled(movable);
    moving_time_bar_ = false;
}

void MonitorWindow::OnTimeBar(int value)
{
    if (moving_time_bar_)
        return;
    // The right end follows the latest poll; elsewhere the end is the oldest poll plus the bar's
    // seconds.
    ui_->Chart->SetEndMs(
        value >= ui_->TimeBar->maximum() ? 0 : history_.EarliestMs() + qint64(value) * 1000);
    // Show alone, not Redraw, so the bar is not reset under a drag.
    ui_->Chart->Show(history_);
}

void MonitorWindow::ScrollTo(qint64 end_ms)
{
    // Past the latest poll the chart follows it again.
    ui_->Chart->SetEndMs(end_ms >= history_.LatestMs() ? 0
                                                       : std::max(end_ms, history_.EarliestMs()));
    Redraw();
}

void MonitorWindow::ZoomBy(int steps)
{
    // Positive steps pick a shorter span: from ten minutes, one step gives one minute. Setting the
    // index runs OnSpanChosen.
    ui_->SpanBox->setCurrentIndex(
        std::clamp(ui_->SpanBox->currentIndex() - steps, 0, kSpanCount - 1));
}

int MonitorWindow::RestoreSettings()
{
    // Same names as in SaveSettings.
    QSettings settings(QStringLiteral("tq735"), QStringLiteral("tq735-monitor"));
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    bool ok = false;
    const int span = settings.value(QStringLiteral("span")).toInt(&ok);
    // Only an index the span array has is taken.
    if (ok && span >= 0 && span < kSpanCount)
        ui_->SpanBox->setCurrentIndex(span);
    const QString port = settings.value(QStringLiteral("port")).toString();
    if (!port.isEmpty() && !ChoosePort(port)) {
        // Falls back to the automatic item.
        ChoosePort(QString());
        statusBar()->showMessage(QStringLiteral("The port of the last run, %1, is not offered now: "
                                                "looking for the board on every port.")
                                     .arg(port),
                                 15000);
    }
    const int interval = settings.value(QStringLiteral("interval")).toInt(&ok);
    // Zero for none usable, which main reads as take the command line's interval.
    return ok && interval >= BoardWorker::kMinIntervalMs && interval <= BoardWorker::kMaxIntervalMs
               ? interval
               : 0;
}

void MonitorWindow::SaveSettings() const
{
    QSettings settings(QStringLiteral("tq735"), QStringLiteral("tq735-monitor"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("span"), ui_->SpanBox->currentIndex());
    // A recording shown says nothing of the board's port and interval.
    if (!ShowingRecording()) {
        settings.setValue(QStringLiteral("port"), ui_->PortBox->currentData().toString());
        settings.setValue(QStringLiteral("interval"), IntervalMs());
    }
}

void MonitorWindow::closeEvent(QCloseEvent *event)
{
    // Saved before the window closes, while its geometry is still that of the open window.
    SaveSettings();
    QMainWindow::closeEvent(event);
}

void MonitorWindow::OnSpanChosen(int index)
{
    // An index of -1 comes when the box has no current item.
    if (index < 0 || index >= kSpanCount)
        return;
    ui_->Chart->SetSpanMs(kSpansMs[index]);
    Redraw();
}

} // namespace tq735
