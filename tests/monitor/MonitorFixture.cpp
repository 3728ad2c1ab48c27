/*
 * Starts the simulator on a link inside a scratch directory and points the monitor's port
 * discovery at that link through the environment, so a test has one board that it can kill and
 * start again. WorkerRun moves a BoardWorker onto its own thread and connects its Polled,
 * Connected, Lost and Written signals to lambdas that append to vectors owned by the test. The
 * receiver lives in the test's thread, so those vectors only grow while the test runs the event
 * loop, which is what WaitUntil does. Commands to the worker are queued calls, so they run on the
 * worker's thread.
 */
#include "MonitorFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

SimulatedBoard::SimulatedBoard(std::vector<std::string> Options)
    : FLink(FDir.Path("board")), FOptions(std::move(Options))
{
    // Both variables are set before the simulator starts, so any discovery that runs after
    // construction sees only this link.
    qputenv("D2XX_PORTS", QByteArray::fromStdString(FLink));
    qputenv("D2XX_USB", "off");
    Start();
}

void SimulatedBoard::Start()
{
    std::vector<std::string> Args = FOptions;
    // The link option goes after any options the test passed, and it always names the same path,
    // so Restart brings the board back where it was.
    Args.insert(Args.end(), {"--link", FLink});
    FSim.emplace(Args);
    // An empty pty means the simulator did not come up; EXPECT records the failure with the
    // simulator's stderr but lets the test go on.
    EXPECT_FALSE(FSim->pty().empty()) << FSim->StandardError();
}

void SimulatedBoard::Kill()
{
    // SIGKILL gives the simulator no chance to clean up; FLink keeps its value, so a later Restart
    // starts on the same path.
    FSim->Stop(SIGKILL);
    FSim.reset();
}

void SimulatedBoard::Restart()
{
    // Resetting the optional ends the old process object before a new one is placed on the same
    // link.
    FSim.reset();
    Start();
}

bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    QElapsedTimer Clock;
    Clock.start();
    while (!Done()) {
        if (Clock.elapsed() > TimeoutMs)
            return false;
        // Events are processed between checks so that queued signals from the worker thread reach
        // their slots; a condition that already holds returns true without waiting at all.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    return true;
}

WorkerRun::WorkerRun(int IntervalMs) : FWorker(new BoardWorker)
{
    FWorker->moveToThread(&FThread);
    // Tying deleteLater to the thread's end lets the worker be destroyed through its own thread's
    // event handling once the destructor quits the thread.
    QObject::connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    QObject::connect(FWorker, &BoardWorker::Polled, &FReceiver,
                     [this](const Poll& P) { Polls.push_back(P); });
    QObject::connect(FWorker, &BoardWorker::Connected, &FReceiver,
                     [this](const QString& Info) { Infos.push_back(Info); });
    QObject::connect(FWorker, &BoardWorker::Lost, &FReceiver,
                     [this](auto, const QString& Error) { Losses.push_back(Error); });
    QObject::connect(FWorker, &BoardWorker::Written, &FReceiver,
                     [this](BoardWrite What, const QString& Error) {
                         Writes.push_back(What);
                         WriteErrors.push_back(Error);
                     });
    FThread.start();
    // Start is queued after the thread is running, so it executes on the worker's thread rather
    // than in this constructor.
    QMetaObject::invokeMethod(FWorker, [Worker = FWorker, IntervalMs] { Worker->Start(IntervalMs); });
}

WorkerRun::~WorkerRun()
{
    FThread.quit();
    // Waiting blocks until the worker's thread has ended, so no worker code is still running when
    // the collected vectors and the receiver are destroyed.
    FThread.wait();
}

void WorkerRun::WriteOutputs(quint8 Bits)
{
    QMetaObject::invokeMethod(FWorker, [Worker = FWorker, Bits] { Worker->WriteOutputs(Bits); });
}

void WorkerRun::ChoosePort(const QString& Port)
{
    QMetaObject::invokeMethod(FWorker, [Worker = FWorker, Port] { Worker->ChoosePort(Port); });
}

size_t WorkerRun::AnsweredPolls() const
{
    return static_cast<size_t>(
        std::count_if(Polls.begin(), Polls.end(), [](const Poll& P) { return P.Ok; }));
}

size_t WorkerRun::FailedPolls() const
{
    // Every poll that is not answered counts as failed, so the two counts always add up to
    // Polls.size().
    return Polls.size() - AnsweredPolls();
}
