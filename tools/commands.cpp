#include "commands.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "board_access.h"
#include "formatting.h"
#include "stop_signals.h"

namespace tq735 {

namespace {

// The output's reader went away: stop, and say nothing about it.
constexpr int kExitReaderGone = -1;

int Failed(std::ostream &err, const std::string &error)
{
    err << "tq735: " << error << std::endl;
    return kExitFailure;
}

// Output that cannot be written is a failure too, e.g. a full disk. A
// reader that has gone away (watch | head) is not: the program ends quietly
// as it would on SIGPIPE, after closing the board.
int Printed(std::ostream &out, std::ostream &err, const std::string &text)
{
    errno = 0;
    out << text << std::flush;
    if (out)
        return kExitOk;
    return errno == EPIPE ? kExitReaderGone : Failed(err, "cannot write the output");
}

int Reported(std::ostream &err, const CallResult &result)
{
    return result.ok ? kExitOk : Failed(err, result.error);
}

int NotOpened(std::ostream &err, const CallResult &opened)
{
    const std::string found = "no TQ-735 board found";
    if (!opened.error.empty())
        return Failed(err, found + ": " + opened.error);
#ifdef _WIN32
    // FTDI's own driver counts its USB converters and nothing else.
    return Failed(err, found + " among the USB converters");
#else
    // No converter answered at all: perhaps none was counted.
    const char *ports = std::getenv("D2XX_PORTS");
    if (ports == nullptr || *ports == '\0')
        return Failed(err, found + " among the USB converters\n"
                                   "tq735: to try serial ports or a tq735-sim pty as well, set "
                                   "D2XX_PORTS=PATH[:PATH...]");
    return Failed(err, found + " among the USB converters and D2XX_PORTS");
#endif
}

int Info(OpenBoard &board, bool json, std::ostream &out, std::ostream &err)
{
    std::string info;
    const CallResult result = board.ReadInfo(info);
    if (!result.ok)
        return Reported(err, result);
    return Printed(out, err, json ? JsonLine(InfoJson(info)) : InfoText(info));
}

int Read(OpenBoard &board, bool json, Charset charset, std::ostream &out, std::ostream &err)
{
    BoardState state;
    const CallResult result = board.ReadState(state);
    if (!result.ok)
        return Reported(err, result);
    return Printed(out, err, json ? JsonLine(StateJson(state)) : StateText(state, charset));
}

int Watch(OpenBoard &board, const Invocation &invocation, Charset charset, StopSignals &stop,
          std::ostream &out, std::ostream &err)
{
    using namespace std::chrono;
    const auto interval =
        duration_cast<steady_clock::duration>(duration<double>(invocation.interval_s));
    auto next_poll = steady_clock::now();
    for (uint64_t polls = 0; !invocation.count || polls < *invocation.count; ++polls) {
        if (stop.WaitUntil(next_poll))
            break;
        // After a stall (a slow reply, a stopped process) carry on from now
        // rather than catching up with a burst of polls.
        next_poll = std::max(next_poll + interval, steady_clock::now());

        Reading reading;
        const CallResult result = board.ReadReading(reading);
        if (!result.ok)
            return Reported(err, result);
        const std::string now = Timestamp(system_clock::now());
        const std::string line = invocation.json ? JsonLine(WatchJson(now, reading))
                                                 : WatchText(now, reading, charset);
        if (const int printed = Printed(out, err, line); printed != kExitOk)
            return printed;
    }
    return kExitOk;
}

int Run(OpenBoard &board, const Invocation &invocation, Charset charset, StopSignals *stop,
        std::ostream &out, std::ostream &err)
{
    switch (invocation.command) {
    case Command::Info:
        return Info(board, invocation.json, out, err);
    case Command::Read:
        return Read(board, invocation.json, charset, out, err);
    case Command::SetOutputs:
        return Reported(err, board.SetOutputs(invocation.outputs));
    case Command::SetFan:
        return Reported(err, board.SetFan(invocation.thresholds));
    case Command::SetAlarm:
        return Reported(err, board.SetAlarm(invocation.thresholds));
    case Command::Watch:
        return Watch(board, invocation, charset, *stop, out, err);
    }
    return kExitFailure;
}

} // namespace

int Execute(const Invocation &invocation, Charset charset, std::ostream &out, std::ostream &err)
{
    // Watching runs until it is told to stop; a stop that comes while the
    // board is being opened is kept for the first wait.
    std::optional<StopSignals> stop;
    if (invocation.command == Command::Watch)
        stop.emplace();

    OpenBoard board;
    if (!board.opened().ok)
        return NotOpened(err, board.opened());
    const int code = Run(board, invocation, charset, stop ? &*stop : nullptr, out, err);
    return code == kExitReaderGone ? kExitOk : code;
}

} // namespace tq735
