/*
 * Runs the watch loop. The sinks (the lines and the telemetry) are started first. Each round then
 * waits for the poll time or a stop, reports a broker loss, reopens a lost board, runs writes from
 * the broker, reads the board and hands the result to every sink. The counts feed the summary
 * printed on a stop. A sink error or a reader that went away ends the run through Exited; a
 * failure without reconnect ends it through Failed.
 */
#include "watch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "client_output.h"
#include "journal_stream.h"
#include "poll_sinks.h"
#include "service_notify.h"
#include "watch_lines.h"

namespace tq735 {

namespace {

struct WatchCounts {
    uint64_t polls = 0;
    uint64_t failures = 0;
    uint64_t reconnects = 0;
};

// A sink that failed and a reader that went away both end the watch.
bool Ended(const Result<Delivery> &passed)
{
    return !passed || *passed == Delivery::kReaderGone;
}

} // namespace

int Watch(OpenBoard &board, const Invocation &invocation, Charset charset, StopSignals &stop,
          std::ostream &out, std::ostream &err)
{
    using namespace std::chrono;
    PollSinks sinks;
    sinks.Add(std::make_unique<WatchLines>(invocation, charset, out));
    sinks.AddTelemetry(invocation.mqtt, invocation.prometheus_path);
    const StopWait stop_came = [&stop](steady_clock::time_point until) {
        return stop.WaitUntil(until);
    };
    if (const Result<Delivery> started = sinks.Start(board, stop_came); Ended(started))
        return Exited(err, started);

    // A fractional interval such as 2.5 becomes exactly 2.5 s in steady_clock ticks.
    const auto interval =
        duration_cast<steady_clock::duration>(duration<double>(invocation.interval_s));
    ServiceNotifier service;
    if (const std::string warning = service.Ready(interval); !warning.empty())
        err << "tq735: " << warning << std::endl;
    // The first poll is due at once.
    auto next_poll = steady_clock::now();
    WatchCounts counts;
    bool lost = false;
    // With no count the loop runs until a stop; with a count of 3 it makes three polls.
    while (!invocation.count || counts.polls < *invocation.count) {
        if (sinks.WaitForPoll(stop_came, next_poll)) {
            service.Stopping();
            err << "tq735: " << counts.polls << " polls, " << counts.failures << " failed, "
                << counts.reconnects << " reconnects" << std::endl;
            break;
        }
        // The client reconnects by itself, so with reconnect on the loss is only reported; without
        // it, the watch ends.
        if (const auto loss = sinks.TakeLoss()) {
            if (!invocation.reconnect)
                return Failed(err, *loss);
            err << "tq735: " << MessageStamp(Timestamp(system_clock::now())) << *loss
                << "; reconnecting" << std::endl;
        }
        // After a stall (a slow reply, a stopped process) carry on from now
        // rather than catching up with a burst of polls. A poll that answers
        // a write from the broker comes early and leaves the pace as it is.
        if (steady_clock::now() >= next_poll)
            next_poll = std::max(next_poll + interval, steady_clock::now());
        ++counts.polls;
        service.Polling();

        Result<void> result;
        // A lost board is reopened before anything else. On failure, the board's own open error
        // text becomes the poll's error.
        if (lost) {
            result = board.Reopen();
            if (!result)
                result = Error{board.OpenErrorText()};
            else
                err << "tq735: " << MessageStamp(Timestamp(system_clock::now()))
                    << "the board answers again" << std::endl;
            lost = !result;
            // Only a successful reopen counts as a reconnect.
            counts.reconnects += result ? 1 : 0;
        }
        // Writes from the broker run before the reading, so the state passed on after them shows
        // their effect.
        sinks.RunCommands(board, Timestamp(system_clock::now()), err);
        BoardState reading;
        if (result)
            result = board.ReadReading(reading);
        // Outputs are read only when some sink wants them; the lines alone leave them out.
        if (result && sinks.WantsOutputs())
            result = board.ReadOutputs(reading.outputs);
        const std::string now = Timestamp(system_clock::now());
        if (result) {
            if (const Result<Delivery> passed = sinks.Polled(now, reading); Ended(passed))
                return Exited(err, passed);
            continue;
        }
        // The sinks hear of the failure first; only then does a watch without reconnect end.
        ++counts.failures;
        if (const Result<Delivery> passed = sinks.Failed(now, result.Reason()); Ended(passed))
            return Exited(err, passed);
        if (!invocation.reconnect)
            return Failed(err, result.Reason());
        // The loss is reported once, when it first happens, not on each failed reopen.
        if (!lost)
            err << "tq735: " << MessageStamp(now) << "lost the board: " << result.Reason()
                << "; reopening it every " << invocation.interval_s << " s" << std::endl;
        lost = true;
    }
    return kExitOk;
}

} // namespace tq735
