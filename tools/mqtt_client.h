// A connection to an MQTT broker through libmosquitto, on its own network
// thread: retained topics and subscriptions that are renewed after every
// reconnection, publications, and the messages that came in.
#ifndef TQ735_TOOLS_MQTT_CLIENT_H
#define TQ735_TOOLS_MQTT_CLIENT_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mqtt_settings.h"

struct mosquitto;
struct mosquitto_message;

namespace tq735 {

struct MqttMessage {
    std::string topic;
    std::string payload; // cut after one byte more than a command may have
};

class MqttClient {
public:
    // The will is published, retained, when the connection ends without
    // a goodbye: a killed process, a lost network.
    MqttClient(const MqttSettings &settings, const std::string &password, const MqttMessage &will);
    // Publishes the will's text itself, then leaves cleanly.
    ~MqttClient();
    MqttClient(const MqttClient &) = delete;
    MqttClient &operator=(const MqttClient &) = delete;

    // Connects and waits for the broker to accept; the reason when it did
    // not. Later losses are reconnected by the network thread.
    std::string Connect();

    // Kept, and published retained now and after each reconnection; a topic
    // is published again only when its text changes.
    void SetRetained(const std::string &topic, const std::string &payload);
    void Subscribe(const std::vector<std::string> &topics);
    void Publish(const std::string &topic, const std::string &payload);

    // The messages that came in since the last call.
    std::vector<MqttMessage> TakeMessages();
    bool HasMessages();
    // Why the connection was lost since the last call, if it was.
    std::optional<std::string> TakeLoss();

private:
    static void OnConnect(mosquitto *, void *self, int code);
    static void OnDisconnect(mosquitto *, void *self, int code);
    static void OnPublish(mosquitto *, void *self, int message_id);
    static void OnMessage(mosquitto *, void *self, const mosquitto_message *message);
    void Renew();
    void PublishRetained(const std::string &topic, const std::string &payload);

    BrokerAddress broker_;
    std::string where_; // for messages
    MqttMessage will_;
    mosquitto *mosq_ = nullptr;
    bool loop_running_ = false;

    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<int> connack_; // the broker's first answer
    std::optional<int> goodbye_; // the offline that ends the connection
    bool goodbye_acknowledged_ = false;
    bool connected_ = false;
    std::map<std::string, std::string> retained_;
    std::vector<std::string> subscriptions_;
    std::deque<MqttMessage> messages_;
    std::optional<std::string> loss_;
};

} // namespace tq735

#endif
