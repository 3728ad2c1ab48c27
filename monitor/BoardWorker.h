// The monitor's one thread that talks to the board. Every call into the
// device library happens here, so that a slow or silent board holds up this
// thread and never the window; the window hears of each outcome through
// queued signals.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

#include "Poll.h"

class QTimer;
namespace tq735 {
class OpenBoard;
}

// What a write sets on the board.
enum class BoardWrite { kOutputs, kThresholds };
Q_DECLARE_METATYPE(BoardWrite)

class BoardWorker : public QObject {
    Q_OBJECT

public:
    static constexpr int kMinIntervalMs = 100;
    static constexpr int kMaxIntervalMs = 60000;

    explicit BoardWorker(QObject *parent = nullptr);
    ~BoardWorker() override;

public slots:
    // Polls at once and then every interval, clamped to 100 ms to 60 s.
    void Start(int interval_ms);
    void SetInterval(int interval_ms);
    // Polls no more and closes the board.
    void Stop();
    // The port to use from the next open on: one of D2XX_PORTS, or empty for
    // every device that D2XX_PORTS and D2XX_USB let discovery find. The board
    // in use is closed now. libftd2xx holds the choice; the environment stays
    // as it is.
    void ChoosePort(const QString &port);
    // Switches the outputs, bit 0 to 5 OUT1 to OUT6, bit 6 ENABLE.
    void WriteOutputs(quint8 bits);
    void WriteThresholds(tq735::Thresholds fan, tq735::Thresholds alarm);

signals:
    // The board answered an open; `info` is its information text.
    void Connected(const QString &info);
    // Every poll, answered or not, in the order they were made.
    void Polled(const Poll &p);
    // The first failed poll or open after the board answered (or since the
    // start): from then on each interval tries to open it again.
    void Lost(std::chrono::system_clock::time_point since, const QString &error);
    // The outcome of a write: `error` is empty on success.
    void Written(BoardWrite what, const QString &error);

private:
    void PollOnce();
    bool OpenIfClosed();
    void Fail(std::chrono::system_clock::time_point when, const QString &error);
    void CloseBoard();
    // Empty, or why libftd2xx did not take the choice.
    QString ApplyPortChoice();

    QTimer *timer_;
    std::unique_ptr<tq735::OpenBoard> board_;
    bool lost_ = false;
    QString port_;
};
