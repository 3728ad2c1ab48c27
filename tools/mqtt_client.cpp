/*
 * Wraps a libmosquitto client whose network thread, started by Connect, runs the static callbacks;
 * they and the caller's thread share the connection state, retained values, subscriptions and
 * message queue under mutex_. Each connect, the first or a reconnect, republishes every retained
 * value and subscribes again through Renew, so callers set them once. Incoming commands wait in a
 * bounded queue until TakeMessages, and a lost connection is reported once through TakeLoss. The
 * destructor publishes the will's payload itself and waits for the broker's acknowledgement before
 * disconnecting.
 */
#include "mqtt_client.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <mosquitto.h>

#include "mqtt_commands.h"

namespace tq735 {

namespace {

constexpr int kKeepAliveSeconds = 10;
// Also bounds the wait for the goodbye's acknowledgement in the destructor.
constexpr auto kConnectLimit = std::chrono::seconds(5);
// Without exponential backoff, the wait grows by one second per try, up to four.
constexpr unsigned kReconnectDelaySeconds = 1;
constexpr unsigned kReconnectDelayMaxSeconds = 4;
// Commands beyond these, before the watch takes them, are dropped: a flood
// from the broker cannot grow the process.
constexpr size_t kMaxWaitingMessages = 64;
// QoS 1 makes the broker acknowledge retained messages, which the goodbye wait relies on.
constexpr int kRetainedQos = 1;
constexpr int kLiveQos = 0;

// MOSQ_ERR_ERRNO puts the real reason in errno.
std::string Reason(int code)
{
    return code == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(code);
}

struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

} // namespace

MqttClient::MqttClient(const MqttSettings &settings, const std::string &password,
                       const MqttMessage &will)
    : broker_(settings.broker),
      where_(BrokerUrl(settings.broker)),
      will_(will)
{
    // A function-local static: the library is set up by the first client and cleaned up at exit.
    static Library library;
    // No client id with a clean session lets the broker choose one; this is the userdata that the
    // static callbacks cast back.
    mosq_ = mosquitto_new(nullptr, true, this);
    if (mosq_ == nullptr)
        return;
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
    mosquitto_message_callback_set(mosq_, OnMessage);
    mosquitto_publish_callback_set(mosq_, OnPublish);
    mosquitto_reconnect_delay_set(mosq_, kReconnectDelaySeconds, kReconnectDelayMaxSeconds, false);
    // The will is set before connecting, so that the broker publishes it, retained, if the
    // connection ends without a disconnect.
    mosquitto_will_set(mosq_, will.topic.c_str(), int(will.payload.size()), will.payload.data(),
                       kRetainedQos, true);
    if (!settings.broker.user.empty())
        mosquitto_username_pw_set(mosq_, settings.broker.user.c_str(),
                                  password.empty() ? nullptr : password.c_str());
    if (settings.broker.tls)
        mosquitto_tls_set(mosq_, settings.ca_file.empty() ? nullptr : settings.ca_file.c_str(),
                          settings.ca_file.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr,
                          nullptr);
}

MqttClient::~MqttClient()
{
    if (mosq_ == nullptr)
        return;
    if (loop_running_) {
        // The goodbye is acknowledged before the connection ends, so that
        // the broker keeps it.
        std::unique_lock<std::mutex> lock(mutex_);
        int goodbye = 0;
        // The lock is held across the publish and the store of its id, so that OnPublish cannot
        // look for goodbye_ before it is set.
        if (mosquitto_publish(mosq_, &goodbye, will_.topic.c_str(), int(will_.payload.size()),
                              will_.payload.data(), kRetainedQos, true) == MOSQ_ERR_SUCCESS &&
            connected_) {
            goodbye_ = goodbye;
            answered_.wait_for(lock, kConnectLimit, [this] { return goodbye_acknowledged_; });
        }
        // loop_stop joins the network thread, whose callbacks take mutex_, so holding it here
        // would block forever.
        lock.unlock();
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
    }
    mosquitto_destroy(mosq_);
}

std::string MqttClient::Connect()
{
    const std::string refused = "cannot connect to the broker " + where_ + ": ";
    if (mosq_ == nullptr)
        return refused + std::strerror(ENOMEM);
    const int code =
        mosquitto_connect(mosq_, broker_.host.c_str(), broker_.port, kKeepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS)
        return refused + Reason(code);
    if (const int started = mosquitto_loop_start(mosq_); started != MOSQ_ERR_SUCCESS)
        return refused + Reason(started);
    loop_running_ = true;

    std::unique_lock<std::mutex> lock(mutex_);
    // connack_ is set only by OnConnect; after 5 seconds without it, the loop keeps running and
    // loop_running_ stays true for the destructor.
    if (!answered_.wait_for(lock, kConnectLimit, [this] { return connack_.has_value(); }))
        return refused + "no answer";
    // An empty string means connected; every failure returns a message.
    if (*connack_ == 0)
        return {};
    lock.unlock();
    // No reconnecting to a broker that said no.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    loop_running_ = false;
    return refused + mosquitto_connack_string(*connack_);
}

void MqttClient::SetRetained(const std::string &topic, const std::string &payload)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting the same payload again publishes nothing; a new one is published now if connected,
    // or else by Renew on the next connect.
    auto [kept, added] = retained_.try_emplace(topic, payload);
    if (!added && kept->second == payload)
        return;
    kept->second = payload;
    if (connected_)
        PublishRetained(topic, payload);
}

void MqttClient::Subscribe(const std::vector<std::string> &topics)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only Renew subscribes, so topics set after connecting take effect on the next connect.
    subscriptions_ = topics;
}

void MqttClient::Publish(const std::string &topic, const std::string &payload)
{
    // Lost while the broker is away: a reading is worth nothing later.
    mosquitto_publish(mosq_, nullptr, topic.c_str(), int(payload.size()), payload.data(), kLiveQos,
                      false);
}

std::vector<MqttMessage> MqttClient::TakeMessages()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Copies the queue in arrival order and empties it, which makes room under kMaxWaitingMessages
    // again.
    std::vector<MqttMessage> taken(messages_.begin(), messages_.end());
    messages_.clear();
    return taken;
}

bool MqttClient::HasMessages()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !messages_.empty();
}

std::optional<std::string> MqttClient::TakeLoss()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing the loss lets OnDisconnect record the next one.
    return std::exchange(loss_, std::nullopt);
}

void MqttClient::PublishRetained(const std::string &topic, const std::string &payload)
{
    mosquitto_publish(mosq_, nullptr, topic.c_str(), int(payload.size()), payload.data(),
                      kRetainedQos, true);
}

// On the network thread, with the lock held.
void MqttClient::Renew()
{
    for (const auto &[topic, payload] : retained_)
        PublishRetained(topic, payload);
    std::vector<char *> topics;
    // The pointers point into subscriptions_ and stay valid while the lock is held; all topics get
    // QoS 1.
    for (std::string &topic : subscriptions_)
        topics.push_back(topic.data());
    if (!topics.empty())
        mosquitto_subscribe_multiple(mosq_, nullptr, int(topics.size()), topics.data(), 1, 0,
                                     nullptr);
}

void MqttClient::OnConnect(mosquitto *, void *self, int code)
{
    auto &client = *static_cast<MqttClient *>(self);
    std::lock_guard<std::mutex> lock(client.mutex_);
    // Only the first answer goes to connack_, which Connect waits on; reconnects just update
    // connected_.
    if (!client.connack_) {
        client.connack_ = code;
        client.answered_.notify_all();
    }
    client.connected_ = code == 0;
    if (client.connected_)
        client.Renew();
}

void MqttClient::OnDisconnect(mosquitto *, void *self, int code)
{
    auto &client = *static_cast<MqttClient *>(self);
    std::lock_guard<std::mutex> lock(client.mutex_);
    const bool was_connected = client.connected_;
    client.connected_ = false;
    // Code 0 is a disconnect that was asked for, so only an unexpected end of a live connection
    // counts, and only once the previous loss was taken.
    if (code != 0 && was_connected && !client.loss_)
        client.loss_ = "lost the broker " + client.where_ + ": " + Reason(code);
}

void MqttClient::OnPublish(mosquitto *, void *self, int message_id)
{
    auto &client = *static_cast<MqttClient *>(self);
    std::lock_guard<std::mutex> lock(client.mutex_);
    // Matches the acknowledgement of the goodbye published by the destructor.
    if (client.goodbye_ == message_id) {
        client.goodbye_acknowledged_ = true;
        client.answered_.notify_all();
    }
}

void MqttClient::OnMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto &client = *static_cast<MqttClient *>(self);
    std::lock_guard<std::mutex> lock(client.mutex_);
    // A message without a topic is dropped as well.
    if (client.messages_.size() >= kMaxWaitingMessages || message->topic == nullptr)
        return;
    // A negative length counts as zero; one byte past kMaxCommandPayload is kept, so an overlong
    // command still shows as too long.
    const size_t length =
        std::min(size_t(std::max(message->payloadlen, 0)), kMaxCommandPayload + 1);
    client.messages_.push_back(
        {message->topic, std::string(static_cast<const char *>(message->payload), length)});
}

} // namespace tq735
