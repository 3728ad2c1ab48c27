// One of the places a watch passes each poll to: its lines, an MQTT broker,
// a Prometheus file.
#ifndef TQ735_TELEMETRY_POLL_SINK_H
#define TQ735_TELEMETRY_POLL_SINK_H

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "board_access.h"
#include "board_state.h"
#include "result.h"

namespace tq735 {

// Waits until the time or a stop, whichever comes first; true for a stop.
using StopWait = std::function<bool(std::chrono::steady_clock::time_point)>;

// How a poll was passed on, when nothing failed: the reader of the output
// may have gone away (watch | head), which ends the watch quietly.
enum class Delivery { kDelivered, kReaderGone };

class PollSink {
public:
    virtual ~PollSink() = default;

    // Whether a poll reads the outputs and the board's information text for it.
    virtual bool WantsOutputs() const = 0;

    // Before the first poll; the information text is empty unless this
    // sink wants it. The reason when the watch cannot start, a stop that
    // came meanwhile included.
    virtual Result<Delivery> Start(const std::string &info, const StopWait &stop_came) = 0;

    // Why the poll could not be passed on, when it could not (a file that
    // cannot be written).
    virtual Result<Delivery> Polled(const std::string &now, const BoardState &state) = 0;
    virtual Result<Delivery> Failed(const std::string &now, const std::string &error) = 0;

    // Writes to the board that come in from the sink's peer, where it has
    // one: the watch looks for them while it waits for the next poll.
    virtual bool HearsCommands() const { return false; }
    virtual bool CommandsWaiting() { return false; }
    virtual void RunCommands(OpenBoard &, const std::string &, std::ostream &) {}

    // Why the sink lost its peer since the last call, if it did.
    virtual std::optional<std::string> TakeLoss() { return std::nullopt; }
};

} // namespace tq735

#endif
