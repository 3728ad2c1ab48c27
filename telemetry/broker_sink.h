// The sink that publishes a watch's polls to an MQTT broker. The build
// gives it where libmosquitto is found; elsewhere there is none.
#ifndef TQ735_TELEMETRY_BROKER_SINK_H
#define TQ735_TELEMETRY_BROKER_SINK_H

#include <memory>

#include "mqtt_settings.h"
#include "poll_sink.h"

namespace tq735 {

// None where this build has no MQTT.
std::unique_ptr<PollSink> BrokerSink(const MqttSettings &settings);

} // namespace tq735

#endif
