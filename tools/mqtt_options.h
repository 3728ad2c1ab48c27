// watch's options for an MQTT broker, where this build has MQTT.
#ifndef TQ735_TOOLS_MQTT_OPTIONS_H
#define TQ735_TOOLS_MQTT_OPTIONS_H

#include <optional>

#include <CLI/CLI.hpp>

#include "mqtt_settings.h"

namespace tq735 {

// The broker's options, gathered into the invocation once all are read.
struct MqttOptions {
    std::optional<BrokerAddress> broker; // none: no broker asked for
    MqttSettings settings;
};

// --mqtt and the options that go with it; without MQTT in the build, a
// line in watch's help that says why there are none.
void AddMqttOptions(CLI::App &watch, MqttOptions &mqtt);

} // namespace tq735

#endif
