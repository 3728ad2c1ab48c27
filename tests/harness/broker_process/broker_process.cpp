/*
 * Runs a mosquitto broker on loopback for one test. The constructor picks free ports and writes a
 * configuration into a scratch directory, covering listeners, optional TLS listeners, an ACL and a
 * password file filled by mosquitto_passwd. It then starts the broker and polls until its ports
 * accept connections. Freeze, Thaw and Kill signal the running broker, and Restart starts a new
 * one from the same file and ports. Subscriber runs mosquitto_sub and publishes to a ready topic
 * until that message comes back, queuing anything else seen meanwhile for Next and WaitFor;
 * Publish runs mosquitto_pub once.
 */
#include "broker_process.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tq735test {

namespace {

// Bounds both the broker's start-up wait and a subscriber's wait for its ready echo; Kill also
// waits this long for the killed broker to be reaped.
constexpr milliseconds kStartLimit{5000};
// Every subscriber subscribes to this topic besides the test's own and publishes to it to learn it
// is subscribed; Parsed hides messages on it from Next.
const char *const kReadyTopic = "tq735-test/subscribed";

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port the system has no use for now: the one it gives a socket bound to 0.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    // When bind or getsockname fails, the result stays 0.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True when a TCP connect to the loopback port succeeds, that is, something listens there; the
// connection is closed at once.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

std::vector<std::string> LoginArguments(const std::optional<Login> &login)
{
    if (!login)
        return {};
    return {"-u", login->user, "-P", login->password};
}

std::vector<std::string> Client(const char *program, const BrokerProcess &broker,
                                const std::optional<Login> &login)
{
    std::vector<std::string> command{program, "-h", "127.0.0.1", "-p",
                                     std::to_string(broker.Port())};
    const std::vector<std::string> credentials = LoginArguments(login);
    command.insert(command.end(), credentials.begin(), credentials.end());
    return command;
}

} // namespace

// The port is chosen in the initializer so the first listener line can use it.
BrokerProcess::BrokerProcess(const std::vector<Login> &users, const BrokerSettings &settings)
    : port_(FreePort())
{
    std::ofstream config(dir_.Path("mosquitto.conf"));
    config << "listener " << port_ << " 127.0.0.1\n";
    if (settings.tls) {
        const BrokerTls &tls = *settings.tls;
        tls_port_ = FreePort();
        misnamed_port_ = FreePort();
        // Each TLS listener gets its own free port, the shared CA, its own certificate and key,
        // and demands a client certificate; the misnamed listener differs only in certificate and
        // key.
        for (const auto &[port, cert, key] :
             {std::tuple{tls_port_, tls.cert_file, tls.key_file},
              std::tuple{misnamed_port_, tls.misnamed_cert_file, tls.misnamed_key_file}})
            config << "listener " << port << " 127.0.0.1\ncafile " << tls.ca_file << "\ncertfile "
                   << cert << "\nkeyfile " << key << "\nrequire_certificate true\n";
    }
    // Extra lines are written as they are, after the listeners.
    config << settings.more << "\n";
    if (!settings.acl.empty()) {
        // The ACL text goes into its own file in the scratch directory, which the configuration
        // then names.
        std::ofstream(dir_.Path("acl")) << settings.acl;
        config << "acl_file " << dir_.Path("acl") << "\n";
    }
    // Run as root, mosquitto would become its own user, who cannot read here.
    if (::geteuid() == 0)
        config << "user root\n";
    if (users.empty()) {
        config << "allow_anonymous true\n";
    } else {
        const std::string passwords = dir_.Path("passwords");
        // Each user is added by mosquitto_passwd in batch mode (-b). Only the first call gets -c,
        // which creates the file, so later calls add to it.
        for (size_t i = 0; i < users.size(); ++i) {
            std::vector<std::string> command{MOSQUITTO_PASSWD_PATH, "-b", passwords, users[i].user,
                                             users[i].password};
            if (i == 0)
                command.insert(command.begin() + 1, "-c");
            // If a password entry cannot be written, the constructor returns before starting the
            // broker, so ready_ stays false and Ready() reports that.
            if (Run(command, std::nullopt).exit_code != 0)
                return;
        }
        config << "allow_anonymous false\npassword_file " << passwords << "\n";
    }
    // Closed before Start so the broker reads the complete file.
    config.close();
    ready_ = Start();
}

// Emplacing replaces any earlier ChildProcess, whose destructor kills it if it still runs. The
// loop polls every 10 ms for up to kStartLimit until the plain port accepts connections, and with
// TLS both TLS ports as well.
bool BrokerProcess::Start()
{
    process_.emplace(std::vector<std::string>{MOSQUITTO_PATH, "-c", dir_.Path("mosquitto.conf")},
                     std::nullopt);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Without TLS, tls_port_ stays 0, which skips the TLS checks.
        if (Accepts(port_) && (tls_port_ == 0 || (Accepts(tls_port_) && Accepts(misnamed_port_))))
            return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

std::string BrokerProcess::TlsUrl(const std::string &prefix, const std::string &user,
                                  bool misnamed) const
{
    return "mqtts://" + (user.empty() ? "" : user + "@") +
           "127.0.0.1:" + std::to_string(misnamed ? misnamed_port_ : tls_port_) + "/" + prefix;
}

void BrokerProcess::Freeze()
{
    // SIGSTOP suspends the broker with its sockets open: clients stay connected, but nothing is
    // answered until Thaw sends SIGCONT.
    process_->Signal(SIGSTOP);
}

void BrokerProcess::Thaw()
{
    process_->Signal(SIGCONT);
}

std::string BrokerProcess::Url(const std::string &prefix, const std::string &user) const
{
    // An empty user leaves out the "user@" part.
    return "mqtt://" + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(port_) +
           "/" + prefix;
}

void BrokerProcess::Kill()
{
    process_->Signal(SIGKILL);
    // The broker is reaped before ready_ is cleared, so its ports are released before Restart
    // binds them again.
    process_->Wait(kStartLimit);
    ready_ = false;
}

bool BrokerProcess::Restart()
{
    // Reuses the configuration file and ports that the constructor wrote.
    ready_ = Start();
    return ready_;
}

Subscriber::Subscriber(const BrokerProcess &broker, const std::vector<std::string> &topics,
                       const std::optional<Login> &login)
    : process_(
          [&] {
              // The command is built in a lambda because process_ must be constructed in the
              // initializer list. "-F %r %t %p" prints each message as its retained flag, topic
              // and payload separated by spaces, the form Parsed splits.
              std::vector<std::string> command = Client(MOSQUITTO_SUB_PATH, broker, login);
              command.insert(command.end(), {"-F", "%r %t %p", "-t", kReadyTopic});
              for (const std::string &topic : topics)
                  command.insert(command.end(), {"-t", topic});
              return command;
          }(),
          std::nullopt)
{
    // Subscribed once a message of our own comes back.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // Each round publishes one ready message and reads lines until 100 ms pass with none. If no
    // echo came, it publishes again, until kStartLimit runs out.
    while (!subscribed_ && std::chrono::steady_clock::now() < deadline) {
        Publish(broker, kReadyTopic, "1", login);
        while (const auto line = process_.ReadLine(milliseconds(100))) {
            const auto message = Parsed(*line);
            if (!message) {
                // The ready topic's echo proves the subscription works; messages on other topics
                // read before it are kept in early_ for Next.
                subscribed_ = true;
                break;
            }
            early_.push_back(*message);
        }
    }
}

// None for our own message.
std::optional<Message> Subscriber::Parsed(const std::string &line) const
{
    // For "0 s/t 21.5" the retained flag is false, the topic is "s/t" and the payload is "21.5".
    // The topic ends at the first space from index 2 on, and the payload keeps any later spaces. A
    // line without such a space becomes a Message with topic "malformed" and the whole line as
    // payload, so it is never taken for the ready echo.
    const size_t space = line.find(' ', 2);
    if (line.size() < 2 || space == std::string::npos)
        return Message{false, "malformed", line};
    Message message{line[0] == '1', line.substr(2, space - 2), line.substr(space + 1)};
    if (message.topic == kReadyTopic)
        return std::nullopt;
    return message;
}

std::optional<Message> Subscriber::Next(milliseconds timeout)
{
    // Messages queued while subscribing come first, in arrival order.
    if (!early_.empty()) {
        Message message = early_.front();
        early_.pop_front();
        return message;
    }
    // Ready echoes from later rounds are skipped. Each ReadLine gets the full timeout, so skipped
    // lines can make the total wait longer than timeout.
    while (const auto line = process_.ReadLine(timeout)) {
        if (const auto message = Parsed(*line))
            return message;
    }
    return std::nullopt;
}

std::optional<Message> Subscriber::WaitFor(const std::string &topic, milliseconds timeout,
                                           const std::optional<std::string> &payload)
{
    // The deadline is shared, so each Next gets only the time left and non-matching messages do
    // not extend the wait; no payload matches any payload.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        const auto message = Next(left);
        if (!message)
            return std::nullopt;
        if (message->topic == topic && (!payload || message->payload == *payload))
            return message;
    }
}

bool Publish(const BrokerProcess &broker, const std::string &topic, const std::string &payload,
             const std::optional<Login> &login)
{
    std::vector<std::string> command = Client(MOSQUITTO_PUB_PATH, broker, login);
    command.insert(command.end(), {"-t", topic, "-m", payload});
    // Counts as sent only when mosquitto_pub exits with 0 within Run's limit.
    return Run(command, std::nullopt).exit_code == 0;
}

} // namespace tq735test
