// What a watch does on the broker: the state of each poll, the outputs,
// whether the board answers, Home Assistant's discovery, and the writes
// that come in when they are allowed.
#ifndef TQ735_TELEMETRY_MQTT_WATCH_H
#define TQ735_TELEMETRY_MQTT_WATCH_H

#include <optional>
#include <ostream>
#include <string>

#include "board_access.h"
#include "mqtt_client.h"
#include "mqtt_settings.h"
#include "poll_sink.h"

namespace tq735 {

class MqttWatch : public PollSink {
public:
    explicit MqttWatch(const MqttSettings &settings);

    bool WantsOutputs() const override { return true; }

    // Reads the password, connects, and publishes the discovery for the
    // board with this information text; the reason when it could not.
    Result<Delivery> Start(const std::string &info, const StopWait &stop_came) override;

    // PREFIX/state as watch --json prints it, PREFIX/outputs, online.
    Result<Delivery> Polled(const std::string &now, const BoardState &state) override;
    // The error record on PREFIX/error, offline.
    Result<Delivery> Failed(const std::string &now, const std::string &error) override;

    bool HearsCommands() const override { return true; }
    bool CommandsWaiting() override;
    // Each write that came is checked as the client's own; one that passes
    // is written, one that does not is reported on PREFIX/error and stderr.
    void RunCommands(OpenBoard &board, const std::string &now, std::ostream &err) override;

    // Why the broker was lost since the last call, if it was.
    std::optional<std::string> TakeLoss() override;

private:
    std::string Topic(const std::string &level) const;
    void Report(const std::string &now, const std::string &topic, const std::string &error,
                std::ostream &err);

    MqttSettings settings_;
    std::optional<MqttClient> client_;
};

} // namespace tq735

#endif
