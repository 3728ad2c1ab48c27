/*
 * Passes each step of a watch on to an optional MQTT watch and an optional Prometheus file, both
 * built from the invocation. The MQTT parts exist only when built with TQ735_WITH_MQTT. Start
 * reads the board's information text once, and that text is set on every polled state. With a
 * broker, WaitForPoll waits in short slices so that writes coming in are picked up before the poll
 * time.
 */
#include "telemetry.h"

#include <algorithm>

#ifdef TQ735_WITH_MQTT
#include "mqtt_watch.h"
#endif
#include "prometheus_file.h"

namespace tq735 {

#ifdef TQ735_WITH_MQTT
namespace {

// How soon a write from the broker is taken while the watch waits.
constexpr std::chrono::milliseconds kCommandLatency{50};

} // namespace
#endif

WatchTelemetry::WatchTelemetry(const Invocation &invocation)
{
#ifdef TQ735_WITH_MQTT
    // invocation.mqtt is optional; with no broker asked for, mqtt_ stays null.
    if (invocation.mqtt)
        mqtt_ = std::make_unique<MqttWatch>(*invocation.mqtt);
#endif
    if (!invocation.prometheus_path.empty())
        prometheus_ = std::make_unique<PrometheusFile>(invocation.prometheus_path);
}

WatchTelemetry::~WatchTelemetry() = default;

bool WatchTelemetry::WantsOutputs() const
{
#ifdef TQ735_WITH_MQTT
    if (mqtt_)
        return true;
#endif
    return prometheus_ != nullptr;
}

std::string WatchTelemetry::Start(OpenBoard &board, [[maybe_unused]] StopSignals &stop)
{
    if (!WantsOutputs())
        return {};
    // The information text is read only when some output wants it; if the read fails, the watch
    // does not start.
    if (const CallResult read = board.ReadInfo(info_); !read.ok)
        return read.error;
#ifdef TQ735_WITH_MQTT
    if (mqtt_)
        return mqtt_->Start(info_, [&stop](std::chrono::steady_clock::time_point until) {
            return stop.WaitUntil(until);
        });
#endif
    return {};
}

bool WatchTelemetry::WaitForPoll(StopSignals &stop, std::chrono::steady_clock::time_point when)
{
#ifdef TQ735_WITH_MQTT
    using std::chrono::steady_clock;
    if (mqtt_) {
        while (true) {
            // Example: with the next poll 1 s away, each pass waits at most 50 ms and then checks
            // for writes. Waiting writes return false at once, so the caller polls early and runs
            // them.
            if (stop.WaitUntil(std::min(when, steady_clock::now() + kCommandLatency)))
                return true;
            if (steady_clock::now() >= when || mqtt_->CommandsWaiting())
                return false;
        }
    }
#endif
    return stop.WaitUntil(when);
}

void WatchTelemetry::RunCommands([[maybe_unused]] OpenBoard &board,
                                 [[maybe_unused]] const std::string &now,
                                 [[maybe_unused]] std::ostream &err)
{
#ifdef TQ735_WITH_MQTT
    if (mqtt_)
        mqtt_->RunCommands(board, now, err);
#endif
}

std::string WatchTelemetry::Polled([[maybe_unused]] const std::string &now, BoardState &state)
{
    // Set before either sink sees the state, so both get the same text.
    state.info = info_;
#ifdef TQ735_WITH_MQTT
    if (mqtt_)
        mqtt_->Polled(now, state);
#endif
    // Only the Prometheus write reports an error here; the MQTT side returns nothing.
    return prometheus_ ? prometheus_->Polled(state) : std::string();
}

std::string WatchTelemetry::Failed([[maybe_unused]] const std::string &now,
                                   [[maybe_unused]] const std::string &error)
{
#ifdef TQ735_WITH_MQTT
    if (mqtt_)
        mqtt_->Failed(now, error);
#endif
    return prometheus_ ? prometheus_->Failed() : std::string();
}

std::optional<std::string> WatchTelemetry::TakeBrokerLoss()
{
#ifdef TQ735_WITH_MQTT
    if (mqtt_)
        return mqtt_->TakeBrokerLoss();
#endif
    return std::nullopt;
}

} // namespace tq735
