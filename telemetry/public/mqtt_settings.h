// Where a watch publishes: the broker's address from an mqtt:// or mqtts://
// URL, checked in full, and how the client logs in and what it takes.
#ifndef TQ735_TELEMETRY_MQTT_SETTINGS_H
#define TQ735_TELEMETRY_MQTT_SETTINGS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace tq735 {

struct BrokerAddress {
    bool tls = false;
    std::string user; // empty: anonymous
    std::string host;
    uint16_t port = 0;
    std::string prefix; // the topic levels every topic starts with
};

struct MqttSettings {
    BrokerAddress broker;
    std::string ca_file;       // mqtts: the CA certificates; empty: the system's
    std::string cert_file;     // mqtts: the client's certificate; empty: none
    std::string key_file;      // mqtts: its private key, unencrypted
    std::string password_file; // empty: the environment's, if any
    bool commands = false;     // take writes from the broker
    // Log in with a password over plain mqtt:// to a broker beyond this
    // machine, where anyone on the way reads it.
    bool cleartext_login = false;
};

// The environment variable a password may come from instead of a file.
inline constexpr const char *kMqttPasswordVariable = "TQ735_MQTT_PASSWORD";

// mqtt://[USER@]HOST[:PORT]/PREFIX or mqtts://...: a host name or IPv4
// address, a port 1..65535 (1883, or 8883 for mqtts, when left out), and a
// prefix of one or more levels of letters, digits, '_', '-' and '.'; no
// wildcards, no empty level, nothing else.
Result<BrokerAddress> ParseBrokerUrl(std::string_view text);

// The password for the URL's user: the first line of the password file,
// else the environment variable, else none; a password without a user, an
// empty or overlong one, or a file that cannot be read is refused, and so is
// one that plain mqtt:// would carry in the clear beyond this machine,
// unless cleartext_login says so.
Result<std::string> MqttPassword(const MqttSettings &settings);

// The URL again, for messages: never holds a password.
std::string BrokerUrl(const BrokerAddress &broker);

} // namespace tq735

#endif
