// A simulated board that the monitor finds through D2XX_PORTS, and the
// waiting that the tests do on Qt's event loop.
#ifndef TQ735_TESTS_MONITOR_MONITOR_FIXTURE_H
#define TQ735_TESTS_MONITOR_MONITOR_FIXTURE_H

#include <QObject>
#include <QThread>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board_worker.h"
#include "board_poll.h"
#include "simulator_process.h"
#include "temporary_files.h"

namespace tq735 {

// tq735-sim on a link of its own, the only port discovery tries.
class SimulatedBoard {
public:
    explicit SimulatedBoard(std::vector<std::string> options = {});
    // As a pulled cable: the simulator dies, its link is left behind.
    void Kill();
    // A new simulator on the same link.
    void Restart();
    const std::string &Link() const { return link_; }

private:
    void Start();

    tq735test::ScratchDir dir_;
    std::string link_;
    std::vector<std::string> options_;
    std::optional<tq735test::SimulatorProcess> sim_;
};

// Runs the event loop until Done holds or TimeoutMs pass; gives Done().
bool WaitUntil(const std::function<bool()> &done, int timeout_ms = 10000);

// A BoardWorker on its own thread, as the window runs it, with every signal
// it sent collected in the test's thread.
class WorkerRun {
public:
    explicit WorkerRun(int interval_ms);
    ~WorkerRun();

    void WriteOutputs(quint8 bits);
    void ChoosePort(const QString &port);

    std::vector<Poll> polls;
    std::vector<QString> infos;
    std::vector<QString> losses;
    std::vector<BoardWrite> writes;    // what each write set
    std::vector<QString> write_errors; // empty text for a write that worked

    size_t AnsweredPolls() const;
    size_t FailedPolls() const;

private:
    QObject receiver_;
    QThread thread_;
    BoardWorker *worker_;
};

} // namespace tq735

#endif
