// A mosquitto broker run by a test on 127.0.0.1 and a free port, and the
// broker's own clients to watch and feed it.
#ifndef TQ735_TESTS_HARNESS_BROKER_PROCESS_H
#define TQ735_TESTS_HARNESS_BROKER_PROCESS_H

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "temporary_files.h"

namespace tq735test {

struct Login {
    std::string user;
    std::string password;
};

// TLS listeners beside the plain one the test's own clients use: one with
// the server's certificate, one with a certificate for another name.
struct BrokerTls {
    std::string ca_file; // the CA of the client certificates it asks for
    std::string cert_file, key_file;
    std::string misnamed_cert_file, misnamed_key_file;
};

// What a test's broker adds to the plain anonymous one.
struct BrokerSettings {
    std::string acl; // the text of an acl_file; empty: none
    std::optional<BrokerTls> tls;
    std::string more; // configuration lines as they are
};

class BrokerProcess {
public:
    // `users` with their passwords: the broker takes only them; none: anyone.
    explicit BrokerProcess(const std::vector<Login> &users = {},
                           const BrokerSettings &settings = {});
    BrokerProcess(const BrokerProcess &) = delete;
    BrokerProcess &operator=(const BrokerProcess &) = delete;

    // Whether it accepts connections.
    bool Ready() const { return ready_; }
    int Port() const { return port_; }
    std::string Url(const std::string &prefix, const std::string &user = "") const;
    // The mqtts:// URL of a TLS listener.
    std::string TlsUrl(const std::string &prefix, const std::string &user = "",
                       bool misnamed = false) const;

    // Stopped and let go on again: a broker that holds its connections and
    // answers nothing meanwhile.
    void Freeze();
    void Thaw();

    // Killed at once, as a crash; then started again on the same port.
    void Kill();
    bool Restart();

private:
    bool Start();

    ScratchDir dir_;
    int port_ = 0;
    int tls_port_ = 0, misnamed_port_ = 0;
    std::optional<ChildProcess> process_;
    bool ready_ = false;
};

struct Message {
    bool retained = false;
    std::string topic;
    std::string payload;
};

// mosquitto_sub on some topics, subscribed once it is constructed.
class Subscriber {
public:
    Subscriber(const BrokerProcess &broker, const std::vector<std::string> &topics,
               const std::optional<Login> &login = std::nullopt);

    bool Subscribed() const { return subscribed_; }
    // The next message; none when none came in time.
    std::optional<Message> Next(milliseconds timeout);
    // The first message on the topic, with the payload if one is given,
    // passing over others; none when none came in time.
    std::optional<Message> WaitFor(const std::string &topic, milliseconds timeout,
                                   const std::optional<std::string> &payload = std::nullopt);

private:
    std::optional<Message> Parsed(const std::string &line) const;

    ChildProcess process_;
    bool subscribed_ = false;
    std::deque<Message> early_; // what came while it was subscribing
};

// mosquitto_pub of one message; true when it was sent.
bool Publish(const BrokerProcess &broker, const std::string &topic, const std::string &payload,
             const std::optional<Login> &login = std::nullopt);

} // namespace tq735test

#endif
