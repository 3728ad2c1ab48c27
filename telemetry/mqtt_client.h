// A connection to an MQTT broker through libmosquitto, on a network thread
// of its own that never waits long: retained topics and subscriptions that
// are renewed after every reconnection, publications, and the messages that
// came in. Every wait on the broker is bounded, so that a silent or lost
// broker neither holds the start past its limit nor keeps the program from
// ending.
#ifndef TQ735_TELEMETRY_MQTT_CLIENT_H
#define TQ735_TELEMETRY_MQTT_CLIENT_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mqtt_settings.h"
#include "poll_sink.h"
#include "result.h"

struct mosquitto;
struct mosquitto_message;

namespace tq735 {

struct MqttMessage {
    std::string topic;
    std::string payload; // cut after one byte more than a command may have
};

// Whether a message that came makes an earlier one on its topic needless.
using Replaces = std::function<bool(const MqttMessage &)>;

// What came in since the last look.
struct MqttIncoming {
    std::vector<MqttMessage> messages; // in the order they came
    uint64_t replaced = 0; // waiting messages that a later one on the same topic replaced
    uint64_t dropped = 0;  // the oldest waiting, dropped while too many were waiting
    // The first retained message since the connection was made, which is
    // not passed on: it was sent before, not now.
    std::optional<std::string> retained_topic;
};

class MqttClient {
public:
    // The will is published, retained, when the connection ends without
    // a goodbye: a killed process, a lost network. A message for which
    // `replaces` holds replaces one still waiting on the same topic.
    MqttClient(const MqttSettings &settings, const std::string &password, const MqttMessage &will,
               const Replaces &replaces);
    // Publishes the will's text itself, then leaves cleanly, within a
    // couple of seconds whatever the broker does.
    ~MqttClient();
    MqttClient(const MqttClient &) = delete;
    MqttClient &operator=(const MqttClient &) = delete;

    // Connects and waits, within its limit, for the broker to accept; the
    // reason when it did not or a stop came first. Later losses are
    // reconnected by the network thread.
    Result<void> Connect(const StopWait &stop_came);

    // Kept, and published retained now and after each reconnection; a topic
    // is published again only when its text changes.
    void SetRetained(const std::string &topic, const std::string &payload);
    void Subscribe(const std::vector<std::string> &topics);
    void Publish(const std::string &topic, const std::string &payload);

    MqttIncoming TakeIncoming();
    bool HasIncoming();
    // Why the connection was lost since the last call, if it was.
    std::optional<std::string> TakeLoss();

private:
    static void OnConnect(mosquitto *, void *self, int code);
    static void OnDisconnect(mosquitto *, void *self, int code);
    static void OnPublish(mosquitto *, void *self, int message_id);
    static void OnMessage(mosquitto *, void *self, const mosquitto_message *message);
    static void OnLog(mosquitto *, void *self, int level, const char *text);

    std::string SetUp(const MqttSettings &settings, const std::string &password);
    void RunNetwork();
    void StopNetwork();
    bool WaitToReconnect(std::unique_lock<std::mutex> &lock);
    bool BrokerHostFound();
    std::string FailureReason(int code);
    void Renew();
    void PublishRetained(const std::string &topic, const std::string &payload);
    void Queue(const mosquitto_message &message);
    void NoteProblem(const std::string &what, int code);

    BrokerAddress broker_;
    std::string where_;   // for messages
    std::string ca_file_; // for messages
    MqttMessage will_;
    Replaces replaces_;
    mosquitto *mosq_ = nullptr;
    std::string set_up_error_;
    std::thread network_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool ever_connected_ = false;
    std::optional<int> connack_;                 // the broker's first answer
    std::optional<std::string> connect_failure_; // why the first connection failed
    std::chrono::seconds reconnect_delay_{1};
    std::optional<int> goodbye_; // the offline that ends the connection
    bool goodbye_acknowledged_ = false;
    bool connected_ = false;
    std::map<std::string, std::string> retained_;
    std::vector<std::string> subscriptions_;
    std::deque<MqttMessage> messages_;
    uint64_t replaced_ = 0;
    uint64_t dropped_ = 0;
    bool retained_seen_ = false; // since the connection was made
    std::optional<std::string> retained_topic_;
    std::optional<std::string> loss_;

    // The library's error lines while connecting: what a failed TLS
    // handshake says about itself. Apart from mutex_, which is held around
    // calls into the library that may log.
    std::mutex log_mutex_;
    std::vector<std::string> log_errors_;
};

} // namespace tq735

#endif
