// The sinks a watch passes its polls to, in the order they were added:
// each poll reaches them all until one fails.
#ifndef TQ735_TELEMETRY_POLL_SINKS_H
#define TQ735_TELEMETRY_POLL_SINKS_H

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board_access.h"
#include "mqtt_settings.h"
#include "poll_sink.h"

namespace tq735 {

class PollSinks {
public:
    // A sink that this build does not have (none) is left out.
    void Add(std::unique_ptr<PollSink> sink);
    // The broker where one is asked for and this build has MQTT, then the
    // Prometheus file where a path is given.
    void AddTelemetry(const std::optional<MqttSettings> &mqtt, const std::string &prometheus_path);

    bool WantsOutputs() const;

    // Starts each sink in turn; the board's information text is read once,
    // before the first sink that wants it.
    Result<Delivery> Start(OpenBoard &board, const StopWait &stop_came);

    // Waits until the time of the next poll, or until a write came in from
    // a sink's peer; true when a stop was asked for.
    bool WaitForPoll(const StopWait &stop_came, std::chrono::steady_clock::time_point when);
    void RunCommands(OpenBoard &board, const std::string &now, std::ostream &err);

    Result<Delivery> Polled(const std::string &now, BoardState &state);
    Result<Delivery> Failed(const std::string &now, const std::string &error);

    // Why a sink lost its peer since the last call, if one did.
    std::optional<std::string> TakeLoss();

private:
    std::string info_;
    std::vector<std::unique_ptr<PollSink>> sinks_;
};

} // namespace tq735

#endif
