/*
 * Owns the connection to the board and polls it on a timer, on the thread the window moves it to.
 * Each tick runs PollOnce, which first opens the board if none is open (applying the port choice,
 * opening, reading its info), then reads the reading and the outputs and emits Polled. Any failure
 * goes through Fail, which drops the board, emits a failed Poll and emits Lost only for the first
 * failure since the last open, so the next tick simply tries again. ChoosePort and Stop also drop
 * the board, and writes answer through Written with empty text on success.
 */
#include "board_worker.h"

#include <QTimer>
#include <algorithm>

#include "board_access.h"
#include "port_choice.h"
#include "formatting.h"

namespace tq735 {

namespace {

int ClampedInterval(int interval_ms)
{
    // The interval is always kept inside the worker's limits, whatever the caller passes.
    return std::clamp(interval_ms, BoardWorker::kMinIntervalMs, BoardWorker::kMaxIntervalMs);
}

// A write while no board is open goes nowhere near the library.
const tq735::Result<void> kNotConnected = tq735::Error{"the board is not connected"};

// What Written carries: empty for a write the board took.
QString WriteError(const tq735::Result<void> &result)
{
    // The reason is read only from a failed result.
    return result ? QString() : QString::fromStdString(result.Reason());
}

} // namespace

BoardWorker::BoardWorker(QObject *parent)
    : QObject(parent),
      timer_(new QTimer(this))
{
    // The queued connections to the window carry these types between threads, which needs them
    // registered.
    qRegisterMetaType<Poll>();
    qRegisterMetaType<tq735::Thresholds>();
    qRegisterMetaType<std::chrono::system_clock::time_point>();
    qRegisterMetaType<BoardWrite>();
    // A poll that overruns its interval delays the next one; ticks never pile up.
    connect(timer_, &QTimer::timeout, this, &BoardWorker::PollOnce);
}

BoardWorker::~BoardWorker() = default;

void BoardWorker::Start(int interval_ms)
{
    timer_->start(ClampedInterval(interval_ms));
    // The first poll runs at once rather than one interval later.
    PollOnce();
}

void BoardWorker::SetInterval(int interval_ms)
{
    timer_->setInterval(ClampedInterval(interval_ms));
}

void BoardWorker::Stop()
{
    timer_->stop();
    CloseBoard();
}

void BoardWorker::ChoosePort(const QString &port)
{
    port_ = port;
    // A port is applied only when the board is opened, so dropping the open board makes the next
    // poll open on the new port.
    CloseBoard();
}

QString BoardWorker::ApplyPortChoice()
{
    // An empty port stands for the automatic choice.
    if (port_.isEmpty()) {
        tq735::ChooseFromSettings();
        return QString();
    }
    return tq735::ChoosePortsOnly({port_.toLocal8Bit().toStdString()})
               ? QString()
               : QStringLiteral("the port %1 cannot be chosen").arg(port_);
}

void BoardWorker::CloseBoard()
{
    // With no board held, the next OpenIfClosed opens a fresh one.
    board_.reset();
}

bool BoardWorker::OpenIfClosed()
{
    if (board_)
        return true;
    const QString choice_error = ApplyPortChoice();
    if (!choice_error.isEmpty()) {
        Fail(std::chrono::system_clock::now(), choice_error);
        return false;
    }
    auto board = std::make_unique<tq735::OpenBoard>();
    if (!board->Opened()) {
        Fail(std::chrono::system_clock::now(), QString::fromStdString(board->OpenErrorText()));
        return false;
    }
    std::string info;
    // The board is kept only once it has opened and answered for its info; on any failure the
    // local one is dropped here.
    if (const tq735::Result<void> read = board->ReadInfo(info); !read) {
        Fail(std::chrono::system_clock::now(), QString::fromStdString(read.Reason()));
        return false;
    }
    board_ = std::move(board);
    // Clearing the flag lets the next failure announce Lost again.
    lost_ = false;
    emit Connected(QString::fromStdString(tq735::PrintableText(info)));
    return true;
}

void BoardWorker::PollOnce()
{
    if (!OpenIfClosed())
        return;
    Poll p;
    tq735::Result<void> result = board_->ReadReading(p.reading);
    // The outputs are read only after a good reading: a poll counts as answered only when both
    // reads succeed.
    if (result)
        result = board_->ReadOutputs(p.outputs);
    // The time is taken after the reads, for a failed poll as for a good one.
    p.when = std::chrono::system_clock::now();
    if (!result) {
        Fail(p.when, QString::fromStdString(result.Reason()));
        return;
    }
    p.ok = true;
    emit Polled(p);
}

void BoardWorker::Fail(std::chrono::system_clock::time_point when, const QString &error)
{
    CloseBoard();
    Poll p;
    p.when = when;
    p.error = error;
    emit Polled(p);
    // Every failed poll still reaches the window as a Poll, but Lost is sent once per outage.
    if (!lost_) {
        lost_ = true;
        emit Lost(when, error);
    }
}

void BoardWorker::WriteOutputs(quint8 bits)
{
    // Without an open board the write fails at once without touching the library.
    const tq735::Result<void> result = board_ ? board_->SetOutputs(bits) : kNotConnected;
    emit Written(BoardWrite::kOutputs, WriteError(result));
}

void BoardWorker::WriteThresholds(tq735::Thresholds fan, tq735::Thresholds alarm)
{
    tq735::Result<void> result = board_ ? board_->SetFan(fan) : kNotConnected;
    // The alarm pair is written only after the fan pair was taken.
    if (result)
        result = board_->SetAlarm(alarm);
    emit Written(BoardWrite::kThresholds, WriteError(result));
}

} // namespace tq735
