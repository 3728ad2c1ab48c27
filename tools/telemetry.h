// Where a watch sends each poll besides its lines: an MQTT broker and a
// Prometheus file, as the invocation asks.
#ifndef TQ735_TOOLS_TELEMETRY_H
#define TQ735_TOOLS_TELEMETRY_H

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "board_access.h"
#include "command_line.h"
#include "stop_signals.h"

namespace tq735 {

class MqttWatch;
class PrometheusFile;

class WatchTelemetry {
public:
    explicit WatchTelemetry(const Invocation &invocation);
    ~WatchTelemetry();
    WatchTelemetry(const WatchTelemetry &) = delete;
    WatchTelemetry &operator=(const WatchTelemetry &) = delete;

    // Whether a poll reads the outputs too; the lines leave them out.
    bool WantsOutputs() const;

    // Reads the board's information text and connects; the reason when
    // the watch cannot start, a stop that came meanwhile included.
    std::string Start(OpenBoard &board, StopSignals &stop);

    // Waits until the time of the next poll, or until a write came in from
    // the broker; true when a stop was asked for.
    bool WaitForPoll(StopSignals &stop, std::chrono::steady_clock::time_point when);
    void RunCommands(OpenBoard &board, const std::string &now, std::ostream &err);

    // Each returns why the poll could not be passed on (a file that cannot
    // be written); empty when it was.
    std::string Polled(const std::string &now, BoardState &state);
    std::string Failed(const std::string &now, const std::string &error);

    // Why the broker was lost since the last call, if it was.
    std::optional<std::string> TakeBrokerLoss();

private:
    std::string info_;
#ifdef TQ735_WITH_MQTT
    std::unique_ptr<MqttWatch> mqtt_;
#endif
    std::unique_ptr<PrometheusFile> prometheus_;
};

} // namespace tq735

#endif
