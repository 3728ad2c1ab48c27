/*
 * Test harness for the monitor: a simulator on a link inside a scratch directory, a wait that
 * keeps Qt's event loop turning, and a BoardWorker run on its own thread. SimulatedBoard puts its
 * link into D2XX_PORTS so port discovery finds it. WorkerRun connects each worker signal to
 * receiver_, which lives in the constructing thread, so the collecting lambdas run there by queued
 * delivery. The vectors therefore fill only while the test spins the event loop, as WaitUntil
 * does.
 */
#include "monitor_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace tq735 {

SimulatedBoard::SimulatedBoard(std::vector<std::string> options)
    : link_(dir_.Path("board")),
      options_(std::move(options))
{
    // These go into the test process's own environment, so they apply to whatever reads them
    // later; a second SimulatedBoard overwrites the first one's D2XX_PORTS.
    qputenv("D2XX_PORTS", QByteArray::fromStdString(link_));
    qputenv("D2XX_USB", "off");
    Start();
}

void SimulatedBoard::Start()
{
    std::vector<std::string> args = options_;
    args.insert(args.end(), {"--link", link_});
    sim_.emplace(args);
    // An empty pty is recorded as a test failure, with the simulator's stderr, but construction
    // still goes on.
    EXPECT_FALSE(sim_->Pty().empty()) << sim_->StandardError();
}

void SimulatedBoard::Kill()
{
    // SIGKILL lets none of the simulator's own shutdown run, so the link stays behind.
    sim_->Stop(SIGKILL);
    sim_.reset();
}

void SimulatedBoard::Restart()
{
    // The old simulator is dropped before the new one is made on the same link.
    sim_.reset();
    Start();
}

bool WaitUntil(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    // The timeout is checked only after done() fails, so a condition that holds in time returns
    // true even if the check itself was slow.
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        // Events are processed for at most 10 ms so that queued signals reach the collectors; the
        // short sleep keeps the loop from spinning at full speed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    return true;
}

WorkerRun::WorkerRun(int interval_ms)
    : worker_(new BoardWorker)
{
    worker_->moveToThread(&thread_);
    // The worker is deleted in its own thread once that thread finishes, which the destructor
    // brings about with quit and wait.
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    QObject::connect(worker_, &BoardWorker::Polled, &receiver_,
                     [this](const Poll &p) { polls.push_back(p); });
    QObject::connect(worker_, &BoardWorker::Connected, &receiver_,
                     [this](const QString &info) { infos.push_back(info); });
    QObject::connect(worker_, &BoardWorker::Lost, &receiver_,
                     [this](auto, const QString &error) { losses.push_back(error); });
    QObject::connect(worker_, &BoardWorker::Written, &receiver_,
                     [this](BoardWrite what, const QString &error) {
                         writes.push_back(what);
                         write_errors.push_back(error);
                     });
    thread_.start();
    // The worker lives in another thread, so this functor is queued and Start runs in the worker's
    // thread, after the connections above exist.
    QMetaObject::invokeMethod(worker_,
                              [worker = worker_, interval_ms] { worker->Start(interval_ms); });
}

WorkerRun::~WorkerRun()
{
    thread_.quit();
    thread_.wait();
}

void WorkerRun::WriteOutputs(quint8 bits)
{
    QMetaObject::invokeMethod(worker_, [worker = worker_, bits] { worker->WriteOutputs(bits); });
}

void WorkerRun::ChoosePort(const QString &port)
{
    QMetaObject::invokeMethod(worker_, [worker = worker_, port] { worker->ChoosePort(port); });
}

size_t WorkerRun::AnsweredPolls() const
{
    return static_cast<size_t>(
        std::count_if(polls.begin(), polls.end(), [](const Poll &p) { return p.ok; }));
}

size_t WorkerRun::FailedPolls() const
{
    // Every poll whose ok is false counts as failed.
    return polls.size() - AnsweredPolls();
}

} // namespace tq735
