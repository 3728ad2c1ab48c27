/*
 * Without MQTT, watch gets no options, only a footer that says why.
 */
#include "mqtt_options.h"

namespace tq735 {

void AddMqttOptions(CLI::App &watch, MqttOptions &)
{
    watch.footer("MQTT is not in this build: it needs libmosquitto, which the Windows build "
                 "leaves out.");
}

} // namespace tq735
