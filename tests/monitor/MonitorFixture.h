// A simulated board that the monitor finds through D2XX_PORTS, and the
// waiting that the tests do on Qt's event loop.
#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BoardWorker.h"
#include "Poll.h"
#include "simulator_process.h"
#include "temporary_files.h"

// tq735-sim on a link of its own, the only port discovery tries.
class SimulatedBoard {
public:
    explicit SimulatedBoard(std::vector<std::string> Options = {});
    // As a pulled cable: the simulator dies, its link is left behind.
    void Kill();
    // A new simulator on the same link.
    void Restart();
    const std::string& Link() const { return FLink; }

private:
    void Start();

    tq735test::ScratchDir FDir;
    std::string FLink;
    std::vector<std::string> FOptions;
    std::optional<tq735test::SimulatorProcess> FSim;
};

// Runs the event loop until Done holds or TimeoutMs pass; gives Done().
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 10000);

// A BoardWorker on its own thread, as the window runs it, with every signal
// it sent collected in the test's thread.
class WorkerRun {
public:
    explicit WorkerRun(int IntervalMs);
    ~WorkerRun();

    void WriteOutputs(quint8 Bits);
    void ChoosePort(const QString& Port);

    std::vector<Poll> Polls;
    std::vector<QString> Infos;
    std::vector<QString> Losses;
    std::vector<BoardWrite> Writes;    // what each write set
    std::vector<QString> WriteErrors;  // empty text for a write that worked

    size_t AnsweredPolls() const;
    size_t FailedPolls() const;

private:
    QObject FReceiver;
    QThread FThread;
    BoardWorker* FWorker;
};
