/*
 * Registers watch's MQTT options on the CLI app, each stored straight into the MqttOptions fields.
 * --mqtt goes through the strict broker URL parser by way of AddParsed, so a bad URL is a usage
 * error that names --mqtt. Every other option needs --mqtt, directly or through another option, so
 * none of them is taken on its own.
 */
#include "mqtt_options.h"

#include <string>

#include "parsed_option.h"

namespace tq735 {

void AddMqttOptions(CLI::App &watch, MqttOptions &mqtt)
{
    // Kept so that each option below can require it with needs().
    CLI::Option *url =
        AddParsed(watch, "--mqtt", "URL", ParseBrokerUrl, mqtt.broker,
                  "also publish each poll to an MQTT broker, mqtt://[USER@]HOST[:PORT]/PREFIX or "
                  "mqtts://..., with Home Assistant discovery");
    watch
        .add_option("--mqtt-ca-file", mqtt.settings.ca_file,
                    "mqtts: the CA certificates that sign the broker's (default: the system's)")
        ->type_name("FILE")
        ->needs(url);
    // Kept so that the key file can need it, and so that it can need the key file in turn.
    CLI::Option *cert =
        watch
            .add_option("--mqtt-cert-file", mqtt.settings.cert_file,
                        "mqtts: the client's certificate, for a broker that asks for one")
            ->type_name("FILE")
            ->needs(url);
    watch
        .add_option("--mqtt-key-file", mqtt.settings.key_file,
                    "mqtts: the unencrypted private key of --mqtt-cert-file")
        ->type_name("FILE")
        ->needs(cert);
    // With the key file's own needs(cert), certificate and key become a pair: either one given
    // without the other is refused. The key file reaches --mqtt through the certificate's
    // needs(url).
    cert->needs("--mqtt-key-file");
    // The help names the variable through kMqttPasswordVariable, so the text cannot drift from the
    // name the code reads.
    watch
        .add_option("--mqtt-password-file", mqtt.settings.password_file,
                    std::string("the password of the URL's user, the file's first line "
                                "(default: the environment variable ") +
                        kMqttPasswordVariable + ")")
        ->type_name("FILE")
        ->needs(url);
    watch
        .add_flag("--mqtt-cleartext-login", mqtt.settings.cleartext_login,
                  "send the password over plain mqtt:// to a broker on another machine, in "
                  "the clear; without it only mqtts:// or a broker on this machine gets one")
        ->needs(url);
    watch
        .add_flag("--mqtt-commands", mqtt.settings.commands,
                  "take writes of the outputs and thresholds from PREFIX/.../set, checked as "
                  "set-outs, set-fan and set-alarm check them")
        ->needs(url);
}

} // namespace tq735
