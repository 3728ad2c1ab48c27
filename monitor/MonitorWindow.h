// The monitor's window: the chart, the latest values, the outputs as
// switches that write at once, the thresholds with Apply, the port, the poll
// interval and the recording. It never calls the device library itself; the
// worker thread does, and answers with queued signals.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>

#include "CsvRecorder.h"
#include "Poll.h"
#include "PollHistory.h"

namespace Ui {
class MonitorWindow;
}
class BoardWorker;
enum class BoardWrite;
class QCheckBox;
class QLabel;

class MonitorWindow : public QMainWindow {
    Q_OBJECT

public:
    // Ports are the choices offered besides automatic discovery.
    explicit MonitorWindow(const QStringList& Ports, QWidget* Parent = nullptr);
    // Stops the worker once its call in progress has ended.
    ~MonitorWindow() override;

    // Polls at once and then every IntervalMs.
    void StartPolling(int IntervalMs);
    // Selects Port among the choices; false when it is not one of them.
    bool ChoosePort(const QString& Port);
    // Starts recording to Path: empty, or why it cannot.
    QString StartRecording(const QString& Path);
    // Saves the chart as PNG: empty, or why it cannot (the file and the
    // operating system's reason).
    QString SaveChart(const QString& Path) const;
    // Shows a recording instead of the board, which is no longer polled:
    // empty when the whole file was read, otherwise what is wrong and where
    // (what could be read is shown).
    QString OpenRecording(const QString& Path);
    bool ShowingRecording() const { return !FRecordingShown.isEmpty(); }

    // The port, the interval, the span and the window's place and size of
    // the last run. Gives the interval to poll at (0 when none was kept);
    // a port that is no longer offered falls back to discovery and says so.
    int RestoreSettings();
    void SaveSettings() const;

    // Where the chart ends (0 follows the latest poll) and how far back it
    // reaches; the span is one of the Show box's choices.
    void ScrollTo(qint64 EndMs);
    void ZoomBy(int Steps);

    const PollHistory& History() const { return FHistory; }
    QString StatusText() const;
    Ui::MonitorWindow& Form() { return *FUi; }
    QString RecordingText() const;

protected:
    void closeEvent(QCloseEvent* Event) override;

signals:
    // To the worker thread.
    void StartRequested(int IntervalMs);
    void IntervalRequested(int IntervalMs);
    void PortRequested(const QString& Port);
    void OutputsRequested(quint8 Bits);
    void ThresholdsRequested(tq735::Thresholds Fan, tq735::Thresholds Alarm);
    void StopRequested();

private:
    void OnConnected(const QString& Info);
    void OnPolled(const Poll& P);
    void OnLost(std::chrono::system_clock::time_point Since, const QString& Error);
    void OnWritten(BoardWrite What, const QString& Error);
    void OnOutputClicked();
    void OnApply();
    void OnRecord();
    void OnStopRecording();
    void OnSaveChart();
    void OnSpanChosen(int Index);
    void OnOpen();
    void OnTimeBar(int Value);
    void Redraw();
    void UpdateTimeBar();

    void ShowReading(const Poll& P);
    void ShowOutputs(quint8 Bits);
    void ShowThresholds(const tq735::Reading& Reading);
    void SetBoardControlsEnabled(bool Enabled);
    void SetStatus(const QString& Text);
    int IntervalMs() const;

    std::unique_ptr<Ui::MonitorWindow> FUi;
    std::array<QCheckBox*, 7> FOutputBoxes{};
    QLabel* FStatusLabel;
    QLabel* FRecordingLabel;
    QThread FThread;
    BoardWorker* FWorker;
    PollHistory FHistory;
    CsvRecorder FRecorder;
    // Redraws at most a few times a second, however fast the polls come.
    QTimer FRedraw;
    bool FEverConnected = false;
    // The file shown instead of the board, if one is.
    QString FRecordingShown;
    bool FMovingTimeBar = false;
    // The board's last answer: unnamed output bits are written back as they
    // are, and the threshold edits follow the board only when it changes.
    quint8 FOutputs = 0;
    bool FOutputsPending = false;
    bool FHaveThresholds = false;
    tq735::Thresholds FFan;
    tq735::Thresholds FAlarm;
};
