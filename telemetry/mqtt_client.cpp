#include "mqtt_client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <mosquitto.h>

#include "broker_lookup.h"
#include "mqtt_commands.h"

namespace tq735 {

namespace {

constexpr int kKeepAliveSeconds = 10;
constexpr auto kConnectLimit = std::chrono::seconds(5);
// How long the network thread waits on the socket at a time: the bound on
// noticing a stop.
constexpr int kLoopTimeoutMs = 100;
// How soon a stop is noticed while the connection is being made.
constexpr auto kStopLatency = std::chrono::milliseconds(50);
constexpr auto kReconnectDelayMin = std::chrono::seconds(1);
constexpr auto kReconnectDelayMax = std::chrono::seconds(4);
// The goodbye and the clean disconnect are waited for only this long on
// the way out, so that a stop is quick even with a broker that has gone
// silent.
constexpr auto kGoodbyeLimit = std::chrono::milliseconds(1000);
constexpr auto kDisconnectLimit = std::chrono::milliseconds(300);
// Beyond these messages waiting for the watch, the oldest are dropped and
// counted: a flood from the broker cannot grow the process.
constexpr size_t kMaxWaitingMessages = 256;
constexpr size_t kMaxLogErrors = 8;
constexpr int kRetainedQos = 1;
constexpr int kLiveQos = 0;
// The oldest TLS the broker may speak.
constexpr const char *kTlsVersion = "tlsv1.2";

std::string Reason(int code)
{
    return code == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(code);
}

// A key with a pass phrase is refused rather than asked about on the
// terminal.
int NoPassphrase(char *, int, int, void *)
{
    return 0;
}

bool Contains(const std::vector<std::string> &lines, const char *text)
{
    return std::any_of(lines.begin(), lines.end(), [text](const std::string &line) {
        return line.find(text) != std::string::npos;
    });
}

struct Library {
    Library()
        : started(mosquitto_lib_init())
    {
    }
    ~Library() { mosquitto_lib_cleanup(); }
    int started;
};

} // namespace

MqttClient::MqttClient(const MqttSettings &settings, const std::string &password,
                       const MqttMessage &will, const Replaces &replaces)
    : broker_(settings.broker),
      where_(BrokerUrl(settings.broker)),
      ca_file_(settings.ca_file),
      will_(will),
      replaces_(replaces)
{
    static Library library;
    if (library.started != MOSQ_ERR_SUCCESS) {
        set_up_error_ = "libmosquitto: " + Reason(library.started);
        return;
    }
    mosq_ = mosquitto_new(nullptr, true, this);
    if (mosq_ == nullptr) {
        set_up_error_ = std::strerror(ENOMEM);
        return;
    }
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
    mosquitto_message_callback_set(mosq_, OnMessage);
    mosquitto_publish_callback_set(mosq_, OnPublish);
    mosquitto_log_callback_set(mosq_, OnLog);
    set_up_error_ = SetUp(settings, password);
}

// Each setting is applied or the connection is not made at all: a TLS
// setting dropped would send the password in the clear.
std::string MqttClient::SetUp(const MqttSettings &settings, const std::string &password)
{
    // The watch publishes from its own thread while the network thread runs.
    if (const int code = mosquitto_threaded_set(mosq_, true); code != MOSQ_ERR_SUCCESS)
        return "threads: " + Reason(code);
    if (const int code = mosquitto_will_set(mosq_, will_.topic.c_str(), int(will_.payload.size()),
                                            will_.payload.data(), kRetainedQos, true);
        code != MOSQ_ERR_SUCCESS)
        return "the will on " + will_.topic + ": " + Reason(code);
    if (!settings.broker.user.empty()) {
        if (const int code = mosquitto_username_pw_set(
                mosq_, settings.broker.user.c_str(), password.empty() ? nullptr : password.c_str());
            code != MOSQ_ERR_SUCCESS)
            return "the user " + settings.broker.user + ": " + Reason(code);
    }
    if (!settings.broker.tls)
        return {};
    const char *ca_file = settings.ca_file.empty() ? nullptr : settings.ca_file.c_str();
    const char *cert_file = settings.cert_file.empty() ? nullptr : settings.cert_file.c_str();
    const char *key_file = settings.key_file.empty() ? nullptr : settings.key_file.c_str();
    if (const int code = mosquitto_tls_set(mosq_, ca_file, ca_file ? nullptr : "/etc/ssl/certs",
                                           cert_file, key_file, NoPassphrase);
        code != MOSQ_ERR_SUCCESS) {
        std::string files = ca_file ? settings.ca_file : "the system's CA certificates";
        if (cert_file)
            files += ", " + settings.cert_file + ", " + settings.key_file;
        return "TLS with " + files + ": " + Reason(code);
    }
    if (const int code = mosquitto_tls_opts_set(mosq_, 1, kTlsVersion, nullptr);
        code != MOSQ_ERR_SUCCESS)
        return std::string("TLS version ") + kTlsVersion + ": " + Reason(code);
    if (const int code = mosquitto_tls_insecure_set(mosq_, false); code != MOSQ_ERR_SUCCESS)
        return "TLS host name check: " + Reason(code);
    return {};
}

MqttClient::~MqttClient()
{
    if (mosq_ == nullptr)
        return;
    if (network_.joinable()) {
        // The goodbye is acknowledged before the connection ends, so that
        // the broker keeps it.
        std::unique_lock<std::mutex> lock(mutex_);
        if (connected_) {
            int goodbye = 0;
            if (mosquitto_publish(mosq_, &goodbye, will_.topic.c_str(), int(will_.payload.size()),
                                  will_.payload.data(), kRetainedQos, true) == MOSQ_ERR_SUCCESS) {
                goodbye_ = goodbye;
                changed_.wait_for(lock, kGoodbyeLimit, [this] { return goodbye_acknowledged_; });
            }
            lock.unlock();
            const bool leaving = mosquitto_disconnect(mosq_) == MOSQ_ERR_SUCCESS;
            lock.lock();
            if (leaving)
                changed_.wait_for(lock, kDisconnectLimit, [this] { return !connected_; });
        }
        lock.unlock();
        StopNetwork();
    }
    mosquitto_destroy(mosq_);
}

void MqttClient::StopNetwork()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    network_.join();
}

Result<void> MqttClient::Connect(const StopWait &stop_came)
{
    const std::string refused = "cannot connect to the broker " + where_ + ": ";
    if (!set_up_error_.empty())
        return Error{refused + set_up_error_};
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + kConnectLimit;
    if (const Result<void> found = AwaitBrokerHost(broker_.host, deadline, stop_came); !found)
        return Error{refused + found.Reason()};
    // Does not wait for the broker: the network thread finishes the
    // connection, and the wait below keeps the limit.
    if (const int code =
            mosquitto_connect_async(mosq_, broker_.host.c_str(), broker_.port, kKeepAliveSeconds);
        code != MOSQ_ERR_SUCCESS)
        return Error{refused + FailureReason(code)};
    network_ = std::thread([this] { RunNetwork(); });

    const auto answered = [this] { return connack_.has_value() || connect_failure_.has_value(); };
    std::unique_lock<std::mutex> lock(mutex_);
    bool stopped = false;
    while (!answered() && !stopped && steady_clock::now() < deadline) {
        lock.unlock();
        stopped = stop_came(std::min(deadline, steady_clock::now() + kStopLatency));
        lock.lock();
    }
    if (connack_ == 0)
        return {};
    std::string reason = "no answer within " + std::to_string(kConnectLimit.count()) + " s";
    if (connack_)
        reason = mosquitto_connack_string(*connack_);
    else if (connect_failure_)
        reason = *connect_failure_;
    else if (stopped)
        reason = "stopped before it answered";
    lock.unlock();
    // No reconnecting to a broker that said no or did not answer.
    StopNetwork();
    return Error{refused + reason};
}

// On the network thread: the socket's work, and reconnecting after a loss
// once the first connection was made.
void MqttClient::RunNetwork()
{
    while (true) {
        const int code = mosquitto_loop(mosq_, kLoopTimeoutMs, 1);
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        if (code == MOSQ_ERR_SUCCESS)
            continue;
        if (!ever_connected_) {
            const std::string reason = FailureReason(code);
            if (!connect_failure_)
                connect_failure_ = reason;
            changed_.notify_all();
            return;
        }
        if (connected_ && !loss_)
            loss_ = "lost the broker " + where_ + ": " + Reason(code);
        connected_ = false;
        if (!WaitToReconnect(lock))
            return;
        lock.unlock();
        // A failure, the lookup's included, shows in the next loop.
        if (BrokerHostFound())
            mosquitto_reconnect_async(mosq_);
    }
}

// On the network thread: whether the broker's name has an address now,
// within the connect limit and before a stop.
bool MqttClient::BrokerHostFound()
{
    const StopWait stopping = [this](std::chrono::steady_clock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_until(lock, until, [this] { return stopping_; });
    };
    return AwaitBrokerHost(broker_.host, std::chrono::steady_clock::now() + kConnectLimit, stopping)
        .Ok();
}

// False when told to stop meanwhile.
bool MqttClient::WaitToReconnect(std::unique_lock<std::mutex> &lock)
{
    const auto delay = reconnect_delay_;
    reconnect_delay_ = std::min(reconnect_delay_ * 2, std::chrono::seconds(kReconnectDelayMax));
    return !changed_.wait_for(lock, delay, [this] { return stopping_; });
}

// Why a connection failed, from the library's code and what it logged: a
// TLS handshake fails with one code whatever went wrong.
std::string MqttClient::FailureReason(int code)
{
    const std::string reason = Reason(code);
    std::vector<std::string> errors;
    {
        std::lock_guard<std::mutex> lock(log_mutex_);
        errors.swap(log_errors_);
    }
    if (Contains(errors, "host name verification failed"))
        return "the broker's certificate is not for " + broker_.host + " (" + reason + ")";
    if (Contains(errors, "certificate verify failed"))
        return "the broker's certificate is not signed by " +
               (ca_file_.empty() ? std::string("a CA the system trusts")
                                 : "the CA of " + ca_file_) +
               " (" + reason + ")";
    for (const std::string &line : errors) {
        if (const size_t openssl = line.find("OpenSSL Error"); openssl != std::string::npos)
            return reason + " " + line.substr(openssl);
    }
    return reason;
}

void MqttClient::SetRetained(const std::string &topic, const std::string &payload)
{
    std::lock_guard<std::mutex> lock(mutex_);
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
    subscriptions_ = topics;
}

void MqttClient::Publish(const std::string &topic, const std::string &payload)
{
    // Lost while the broker is away: a reading is worth nothing later.
    const int code = mosquitto_publish(mosq_, nullptr, topic.c_str(), int(payload.size()),
                                       payload.data(), kLiveQos, false);
    if (code != MOSQ_ERR_SUCCESS && code != MOSQ_ERR_NO_CONN) {
        std::lock_guard<std::mutex> lock(mutex_);
        NoteProblem("cannot publish " + topic, code);
    }
}

MqttIncoming MqttClient::TakeIncoming()
{
    std::lock_guard<std::mutex> lock(mutex_);
    MqttIncoming incoming;
    incoming.messages.assign(messages_.begin(), messages_.end());
    messages_.clear();
    incoming.replaced = std::exchange(replaced_, 0);
    incoming.dropped = std::exchange(dropped_, 0);
    incoming.retained_topic = std::exchange(retained_topic_, std::nullopt);
    return incoming;
}

bool MqttClient::HasIncoming()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !messages_.empty() || replaced_ != 0 || dropped_ != 0 || retained_topic_;
}

std::optional<std::string> MqttClient::TakeLoss()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(loss_, std::nullopt);
}

// With the lock held: a failure that is not the broker being away.
void MqttClient::NoteProblem(const std::string &what, int code)
{
    if (!loss_)
        loss_ = what + " on " + where_ + ": " + Reason(code);
}

void MqttClient::PublishRetained(const std::string &topic, const std::string &payload)
{
    const int code = mosquitto_publish(mosq_, nullptr, topic.c_str(), int(payload.size()),
                                       payload.data(), kRetainedQos, true);
    if (code != MOSQ_ERR_SUCCESS && code != MOSQ_ERR_NO_CONN)
        NoteProblem("cannot publish " + topic, code);
}

// On the network thread, with the lock held.
void MqttClient::Renew()
{
    for (const auto &[topic, payload] : retained_)
        PublishRetained(topic, payload);
    std::vector<char *> topics;
    for (std::string &topic : subscriptions_)
        topics.push_back(topic.data());
    if (topics.empty())
        return;
    if (const int code = mosquitto_subscribe_multiple(mosq_, nullptr, int(topics.size()),
                                                      topics.data(), 1, 0, nullptr);
        code != MOSQ_ERR_SUCCESS)
        NoteProblem("cannot subscribe to the commands", code);
}

// With the lock held. Retained messages are what someone sent before,
// perhaps long ago: they are noted once per connection and not passed on.
void MqttClient::Queue(const mosquitto_message &message)
{
    if (message.retain) {
        if (!retained_seen_)
            retained_topic_ = message.topic;
        retained_seen_ = true;
        return;
    }
    const size_t length = std::min(size_t(std::max(message.payloadlen, 0)), kMaxCommandPayload + 1);
    MqttMessage came{message.topic,
                     std::string(static_cast<const char *>(message.payload), length)};
    if (replaces_ && replaces_(came)) {
        // A waiting one that would be refused stays, to be answered.
        const auto waiting =
            std::find_if(messages_.begin(), messages_.end(), [&](const MqttMessage &other) {
                return other.topic == came.topic && replaces_(other);
            });
        if (waiting != messages_.end()) {
            messages_.erase(waiting);
            ++replaced_;
        }
    }
    // The oldest goes: what was sent last is what the sender wants now.
    if (messages_.size() >= kMaxWaitingMessages) {
        messages_.pop_front();
        ++dropped_;
    }
    messages_.push_back(std::move(came));
}

void MqttClient::OnConnect(mosquitto *, void *self, int code)
{
    auto &client = *static_cast<MqttClient *>(self);
    std::lock_guard<std::mutex> lock(client.mutex_);
    if (!client.connack_) {
        client.connack_ = code;
        client.changed_.notify_all();
    }
    client.connected_ = code == 0 && client.connack_ == 0;
    if (!client.connected_)
        return;
    client.ever_connected_ = true;
    client.reconnect_delay_ = kReconnectDelayMin;
    client.retained_seen_ = false;
    client.Renew();
}

void MqttClient::OnDisconnect(mosquitto *, void *self, int code)
{
    auto &client = *static_cast<MqttClient *>(self);
    std::lock_guard<std::mutex> lock(client.mutex_);
    const bool was_connected = client.connected_;
    client.connected_ = false;
    client.changed_.notify_all();
    if (code != 0 && was_connected && !client.loss_)
        client.loss_ = "lost the broker " + client.where_ + ": " + Reason(code);
}

void MqttClient::OnPublish(mosquitto *, void *self, int message_id)
{
    auto &client = *static_cast<MqttClient *>(self);
    std::lock_guard<std::mutex> lock(client.mutex_);
    if (client.goodbye_ == message_id) {
        client.goodbye_acknowledged_ = true;
        client.changed_.notify_all();
    }
}

void MqttClient::OnMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto &client = *static_cast<MqttClient *>(self);
    if (message->topic == nullptr)
        return;
    std::lock_guard<std::mutex> lock(client.mutex_);
    client.Queue(*message);
}

void MqttClient::OnLog(mosquitto *, void *self, int level, const char *text)
{
    if (level != MOSQ_LOG_ERR || text == nullptr)
        return;
    auto &client = *static_cast<MqttClient *>(self);
    std::lock_guard<std::mutex> lock(client.log_mutex_);
    if (client.log_errors_.size() < kMaxLogErrors)
        client.log_errors_.emplace_back(text);
}

} // namespace tq735
