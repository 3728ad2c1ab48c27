/*
 * Runs the polling loop: the timer calls PollOnce, which opens the board when needed through
 * OpenIfClosed (apply the port choice, open, read the info text) and then reads a reading and the
 * outputs. Every outcome, good or bad, goes out as Polled. Any failure passes through Fail, which
 * closes the board so the next tick opens it afresh, and FLost lets Lost fire once per loss until
 * an open succeeds again. Writes use the board only while it is open and report through Written.
 */
#include "BoardWorker.h"

#include <QTimer>
#include <algorithm>

#include "board_access.h"
#include "d2xx_choice.h"
#include "formatting.h"

namespace {

// For example 50 becomes 100 and 90000 becomes 60000.
int ClampedInterval(int IntervalMs)
{
    return std::clamp(IntervalMs, BoardWorker::kMinIntervalMs, BoardWorker::kMaxIntervalMs);
}

// A write while no board is open goes nowhere near the library.
const tq735::CallResult kNotConnected{false, "the board is not connected"};

}  // namespace

BoardWorker::BoardWorker(QObject* Parent) : QObject(Parent), FTimer(new QTimer(this))
{
    // These types travel in signals to the window's thread, and a queued connection needs them
    // registered.
    qRegisterMetaType<Poll>();
    qRegisterMetaType<tq735::Thresholds>();
    qRegisterMetaType<std::chrono::system_clock::time_point>();
    qRegisterMetaType<BoardWrite>();
    // A poll that overruns its interval delays the next one; ticks never pile up.
    connect(FTimer, &QTimer::timeout, this, &BoardWorker::PollOnce);
}

BoardWorker::~BoardWorker() = default;

void BoardWorker::Start(int IntervalMs)
{
    FTimer->start(ClampedInterval(IntervalMs));
    // Polls at once instead of waiting a whole interval for the first tick.
    PollOnce();
}

void BoardWorker::SetInterval(int IntervalMs)
{
    // Changes the period only; a stopped timer stays stopped and no poll happens now.
    FTimer->setInterval(ClampedInterval(IntervalMs));
}

void BoardWorker::Stop()
{
    FTimer->stop();
    CloseBoard();
}

void BoardWorker::ChoosePort(const QString& Port)
{
    FPort = Port;
    // Closing here makes the next poll go through OpenIfClosed, which applies the new port.
    CloseBoard();
}

QString BoardWorker::ApplyPortChoice()
{
    if (FPort.isEmpty())
        return D2XX_ChooseFromSettings() == FT_OK ? QString()
                                                  : QStringLiteral("automatic discovery cannot be chosen");
    // Name must live until D2XX_ChoosePorts returns, because Names only points into its bytes.
    const QByteArray Name = FPort.toLocal8Bit();
    const char* const Names[] = {Name.constData()};
    return D2XX_ChoosePorts(Names, 1) == FT_OK ? QString()
                                               : QStringLiteral("the port %1 cannot be chosen").arg(FPort);
}

void BoardWorker::CloseBoard()
{
    FBoard.reset();
}

bool BoardWorker::OpenIfClosed()
{
    // An open board is kept as it is, so a port choice takes effect only after a close.
    if (FBoard)
        return true;
    const QString ChoiceError = ApplyPortChoice();
    if (!ChoiceError.isEmpty()) {
        Fail(std::chrono::system_clock::now(), ChoiceError);
        return false;
    }
    // The board stays local until its info text is read, so FBoard is never set to a half-working
    // open; on an early return it is destroyed here.
    auto Board = std::make_unique<tq735::OpenBoard>();
    if (!Board->opened().ok) {
        Fail(std::chrono::system_clock::now(), QString::fromStdString(Board->OpenErrorText()));
        return false;
    }
    std::string Info;
    const tq735::CallResult Read = Board->ReadInfo(Info);
    if (!Read.ok) {
        Fail(std::chrono::system_clock::now(), QString::fromStdString(Read.error));
        return false;
    }
    FBoard = std::move(Board);
    // Cleared so that the next failure counts as a new loss and emits Lost.
    FLost = false;
    emit Connected(QString::fromStdString(tq735::PrintableText(Info)));
    return true;
}

void BoardWorker::PollOnce()
{
    if (!OpenIfClosed())
        return;
    Poll P;
    // The outputs are read only if the reading succeeded, and When is stamped after both calls.
    tq735::CallResult Result = FBoard->ReadReading(P.Reading);
    if (Result.ok)
        Result = FBoard->ReadOutputs(P.Outputs);
    P.When = std::chrono::system_clock::now();
    if (!Result.ok) {
        Fail(P.When, QString::fromStdString(Result.error));
        return;
    }
    P.Ok = true;
    emit Polled(P);
}

void BoardWorker::Fail(std::chrono::system_clock::time_point When, const QString& Error)
{
    CloseBoard();
    Poll P;
    P.When = When;
    P.Error = Error;
    emit Polled(P);
    // Only the first failure since the start or since the last successful open emits Lost; later
    // ones emit Polled alone.
    if (!FLost) {
        FLost = true;
        emit Lost(When, Error);
    }
}

void BoardWorker::WriteOutputs(quint8 Bits)
{
    // Without an open board the library is not called and kNotConnected's text is reported.
    const tq735::CallResult Result =
        FBoard ? FBoard->SetOutputs(Bits) : kNotConnected;
    emit Written(BoardWrite::Outputs, QString::fromStdString(Result.error));
}

void BoardWorker::WriteThresholds(tq735::Thresholds Fan, tq735::Thresholds Alarm)
{
    tq735::CallResult Result = FBoard ? FBoard->SetFan(Fan) : kNotConnected;
    // The alarm is set only after the fan succeeded, so a failed alarm write can leave new fan
    // thresholds on the board.
    if (Result.ok)
        Result = FBoard->SetAlarm(Alarm);
    emit Written(BoardWrite::Thresholds, QString::fromStdString(Result.error));
}
