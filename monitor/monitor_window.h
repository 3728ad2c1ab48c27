// The monitor's window: the chart, the latest values, the outputs as
// switches that write at once, the thresholds with Apply, the port, the poll
// interval and the recording. It never calls the device library itself; the
// worker thread does, and answers with queued signals.
#ifndef TQ735_MONITOR_MONITOR_WINDOW_H
#define TQ735_MONITOR_MONITOR_WINDOW_H

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>

#include "board_poll.h"
#include "csv_recorder.h"
#include "result.h"
#include "sample_history.h"

namespace Ui {
class MonitorWindow;
}
class QCheckBox;
class QLabel;

namespace tq735 {

class BoardWorker;
enum class BoardWrite;

class MonitorWindow : public QMainWindow {
    Q_OBJECT

public:
    // `ports` are the choices offered besides automatic discovery.
    explicit MonitorWindow(const QStringList &ports, QWidget *parent = nullptr);
    // Stops the worker once its call in progress has ended.
    ~MonitorWindow() override;

    // Polls at once and then every `interval_ms`.
    void StartPolling(int interval_ms);
    // Selects `port` among the choices; false when it is not one of them.
    bool ChoosePort(const QString &port);
    // Starts recording to `path`, or fails with why it cannot.
    tq735::Result<void> StartRecording(const QString &path);
    // Saves the chart as PNG, or fails with why it cannot (the file and
    // the operating system's reason).
    tq735::Result<void> SaveChart(const QString &path) const;
    // Shows a recording instead of the board, which is no longer polled:
    // empty when every line was a poll, otherwise how many lines were
    // skipped and what is wrong with the first and where (every good line
    // is shown).
    QString OpenRecording(const QString &path);
    bool ShowingRecording() const { return !recording_shown_.isEmpty(); }

    // The port, the interval, the span and the window's place and size of
    // the last run. Gives the interval to poll at (0 when none was kept);
    // a port that is no longer offered falls back to discovery and says so.
    int RestoreSettings();
    void SaveSettings() const;

    // Where the chart ends (0 follows the latest poll) and how far back it
    // reaches; the span is one of the Show box's choices.
    void ScrollTo(qint64 end_ms);
    void ZoomBy(int steps);

    const SampleHistory &History() const { return history_; }
    QString StatusText() const;
    Ui::MonitorWindow &Form() { return *ui_; }
    QString RecordingText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

signals:
    // To the worker thread.
    void StartRequested(int interval_ms);
    void IntervalRequested(int interval_ms);
    void PortRequested(const QString &port);
    void OutputsRequested(quint8 bits);
    void ThresholdsRequested(tq735::Thresholds fan, tq735::Thresholds alarm);
    void StopRequested();

private:
    void OnConnected(const QString &info);
    void OnPolled(const Poll &p);
    void OnLost(std::chrono::system_clock::time_point since, const QString &error);
    void OnWritten(BoardWrite what, const QString &error);
    void OnOutputClicked();
    void OnApply();
    void OnRecord();
    void OnStopRecording();
    void OnSaveChart();
    void OnSpanChosen(int index);
    void OnOpen();
    void OnTimeBar(int value);
    void Redraw();
    void UpdateTimeBar();

    void ShowReading(const Poll &p);
    // Greys the latest values and says why they are old; empty: they are new.
    void ShowReadingStale(const QString &why);
    std::array<QLabel *, 6> NowValues() const;
    // A recording's panel: the controls of a board hidden, its interval told.
    void ShowRecordingPanel(double interval_ms);
    void ShowOutputs(quint8 bits);
    void ShowThresholds(const tq735::Reading &reading);
    void SetBoardControlsEnabled(bool enabled);
    void SetStatus(const QString &text);
    int IntervalMs() const;

    std::unique_ptr<Ui::MonitorWindow> ui_;
    std::array<QCheckBox *, 7> output_boxes_{};
    QLabel *status_label_;
    QLabel *recording_label_;
    QThread thread_;
    BoardWorker *worker_;
    SampleHistory history_;
    CsvRecorder recorder_;
    // Redraws at most a few times a second, however fast the polls come.
    QTimer redraw_;
    bool ever_connected_ = false;
    // The file shown instead of the board, if one is.
    QString recording_shown_;
    bool moving_time_bar_ = false;
    // The board's last answer: unnamed output bits are written back as they
    // are, and the threshold edits follow the board only when it changes.
    quint8 outputs_ = 0;
    bool outputs_pending_ = false;
    bool have_thresholds_ = false;
    bool have_reading_ = false;
    tq735::Thresholds fan_;
    tq735::Thresholds alarm_;
};

} // namespace tq735

#endif
