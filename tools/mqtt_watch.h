// What a watch does on the broker: the state of each poll, the outputs,
// whether the board answers, Home Assistant's discovery, and the writes
// that come in when they are allowed.
#ifndef TQ735_TOOLS_MQTT_WATCH_H
#define TQ735_TOOLS_MQTT_WATCH_H

#include <optional>
#include <ostream>
#include <string>

#include "board_access.h"
#include "mqtt_client.h"
#include "mqtt_settings.h"

namespace tq735 {

class MqttWatch {
public:
    explicit MqttWatch(const MqttSettings &settings);

    // Reads the password, connects, and publishes the discovery for the
    // board with this information text; the reason when it could not.
    std::string Start(const std::string &info, const StopWait &stop_came);

    // PREFIX/state as watch --json prints it, PREFIX/outputs, online.
    void Polled(const std::string &now, const BoardState &state);
    // The error record on PREFIX/error, offline.
    void Failed(const std::string &now, const std::string &error);

    bool CommandsWaiting();
    // Each write that came is checked as the client's own; one that passes
    // is written, one that does not is reported on PREFIX/error and stderr.
    void RunCommands(OpenBoard &board, const std::string &now, std::ostream &err);

    std::optional<std::string> TakeBrokerLoss();

private:
    std::string Topic(const std::string &level) const;
    void Report(const std::string &now, const std::string &topic, const std::string &error,
                std::ostream &err);

    MqttSettings settings_;
    std::optional<MqttClient> client_;
};

} // namespace tq735

#endif
