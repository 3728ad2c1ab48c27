// The broker's settings in watch's configuration file, where the build has MQTT.
#include "watch_config_cases.h"

namespace tq735 {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Mqtt, ConfigSettings,
    testing::Values(SameAsFlags{"mqtt = mqtts://lab@broker.example:8883/lab/board1\n"
                                "mqtt-ca-file = /etc/tq735/ca.pem\n"
                                "mqtt-password-file = /etc/tq735/board1.password\n"
                                "mqtt-commands = true\n",
                                {"watch", "--mqtt", "mqtts://lab@broker.example:8883/lab/board1",
                                 "--mqtt-ca-file", "/etc/tq735/ca.pem", "--mqtt-password-file",
                                 "/etc/tq735/board1.password", "--mqtt-commands"}},
                    // A broker that asks for the client's certificate.
                    SameAsFlags{"mqtt = mqtts://broker.example/lab/board2\n"
                                "mqtt-cert-file = /etc/tq735/board2.crt\n"
                                "mqtt-key-file = /etc/tq735/board2.key\n",
                                {"watch", "--mqtt", "mqtts://broker.example/lab/board2",
                                 "--mqtt-cert-file", "/etc/tq735/board2.crt", "--mqtt-key-file",
                                 "/etc/tq735/board2.key"}}));

INSTANTIATE_TEST_SUITE_P(MqttRefusals, BadConfigLine,
                         testing::Values(BadConfig{"mqtt = mqtt://lab:secret@127.0.0.1/lab\n", 1,
                                                   "password"},
                                         BadConfig{"interval = 2\nmqtt-ca-file = /etc/ca.pem\n", 2,
                                                   "mqtt-ca-file needs mqtt"},
                                         BadConfig{"mqtt = mqtts://broker.example/lab\n"
                                                   "mqtt-cert-file = /etc/tq735/b.crt\n",
                                                   2, "mqtt-cert-file needs mqtt-key-file"}));

} // namespace
} // namespace tq735
