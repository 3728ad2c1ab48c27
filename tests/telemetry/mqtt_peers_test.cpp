// tq735 watch --mqtt against brokers that misbehave or are set up wrong:
// TLS that cannot be applied, a broker that never answers, a stop in every
// state of the broker, commands that were not sent now, floods and
// mistyped commands. A real mosquitto, tq735-sim and peers of the test, on
// loopback and in network namespaces the test makes.
#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "broker_process.h"
#include "child_process.h"
#include "silent_peer.h"
#include "simulator_process.h"
#include "test_certificates.h"

namespace tq735test {
namespace {

using nlohmann::json;
using Arguments = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kLimit{5000};
// The client's own bound on the broker's first answer.
constexpr milliseconds kConnectLimit{5000};
// How long a stop may take, whatever the broker does.
constexpr milliseconds kStopBound{2000};
const std::string kPrefix = "lab/peers";
const char *const kPassword = "tls-secret-735";
const Login kAlice{"alice", kPassword};
const Login kReader{"reader", "reader-pw"};

std::string Topic(const std::string &level)
{
    return kPrefix + "/" + level;
}

json Json(const std::string &text)
{
    return json::parse(text, nullptr, false);
}

milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

size_t Count(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The client with the password in its environment, as a service gets it.
Arguments WithPassword(const Arguments &command)
{
    Arguments full{"/usr/bin/env", std::string("TQ735_MQTT_PASSWORD=") + kPassword};
    full.insert(full.end(), command.begin(), command.end());
    return full;
}

class MqttPeers : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(board_.Pty().empty()) << "tq735-sim did not start";
        ASSERT_TRUE(certificates_.Made()) << "openssl did not make the certificates";
    }

    Arguments Watch(const std::string &url, const Arguments &options) const
    {
        Arguments command{TQ735_PATH,   "--port", board_.Pty(), "watch",
                          "--interval", "0.1",    "--mqtt",     url};
        command.insert(command.end(), options.begin(), options.end());
        return command;
    }

    json ReadState() const
    {
        const RunResult read =
            tq735test::Run({TQ735_PATH, "--port", board_.Pty(), "read", "--json"}, std::nullopt);
        EXPECT_EQ(read.exit_code, 0) << read.err;
        return Json(read.out);
    }

    SimulatorProcess board_{{"--info", "TQ-735 peers"}};
    TestCertificates certificates_;
};

// A broker with TLS listeners that want a client certificate, users with
// passwords, and rights by topic.
class MqttTls : public MqttPeers {
protected:
    void SetUp() override
    {
        MqttPeers::SetUp();
        ASSERT_TRUE(broker_.Ready()) << "mosquitto did not start";
    }

    Arguments TlsOptions() const
    {
        return {"--mqtt-ca-file",   certificates_.Cert("ca"),
                "--mqtt-cert-file", certificates_.Cert("client"),
                "--mqtt-key-file",  certificates_.Key("client")};
    }

    BrokerProcess broker_{
        {kAlice, kReader},
        {"user alice\ntopic write lab/peers/#\ntopic read lab/peers/#\ntopic write "
         "homeassistant/#\nuser reader\ntopic read lab/peers/#\ntopic readwrite tq735-test/#\n",
         BrokerTls{certificates_.Cert("ca"), certificates_.Cert("server"),
                   certificates_.Key("server"), certificates_.Cert("misnamed"),
                   certificates_.Key("misnamed")},
         ""}};
};

TEST_F(MqttTls, WithTheRightFilesEveryPollArrives)
{
    Subscriber subscriber(broker_, {Topic("state")}, kReader);
    ASSERT_TRUE(subscriber.Subscribed());
    Arguments options = TlsOptions();
    options.insert(options.end(), {"--count", "2"});
    const RunResult watch = tq735test::Run(
        WithPassword(Watch(broker_.TlsUrl(kPrefix, "alice"), options)), std::nullopt);
    EXPECT_EQ(watch.exit_code, 0) << watch.err;
    EXPECT_TRUE(subscriber.WaitFor(Topic("state"), kLimit));
    EXPECT_TRUE(subscriber.WaitFor(Topic("state"), kLimit));
}

// A TLS setting that cannot be applied, and what the watch must say.
struct Misconfigured {
    const char *name;
    Arguments options; // in place of the right ones
    bool at_recorder;  // aimed at a plain listener that records what it gets
    bool misnamed;     // at the listener whose certificate is for another name
    const char *password;
    std::string message;
};

TEST_F(MqttTls, EachMisconfigurationFailsWithItsOwnMessageAndSendsNothingInTheClear)
{
    ScratchDir dir;
    const std::string junk = dir.Path("junk.pem");
    std::ofstream(junk) << "not a certificate\n";
    const TestCertificates &c = certificates_;
    const std::string cn = "/nonexistent/ca.pem";
    const std::vector<Misconfigured> cases = {
        {"missing CA file",
         {"--mqtt-ca-file", cn},
         true,
         false,
         kPassword,
         "cannot use the CA file " + cn + ": No such file or directory"},
        {"junk CA file",
         {"--mqtt-ca-file", junk},
         true,
         false,
         kPassword,
         "cannot use the CA file " + junk + ": it holds no PEM certificate"},
        {"missing client certificate",
         {"--mqtt-ca-file", c.Cert("ca"), "--mqtt-cert-file", dir.Path("none.pem"),
          "--mqtt-key-file", c.Key("client")},
         true,
         false,
         kPassword,
         "cannot use the client certificate " + dir.Path("none.pem") +
             ": No such file or directory"},
        {"junk client certificate",
         {"--mqtt-ca-file", c.Cert("ca"), "--mqtt-cert-file", junk, "--mqtt-key-file",
          c.Key("client")},
         true,
         false,
         kPassword,
         "cannot use the client certificate " + junk + ": it holds no PEM certificate"},
        {"junk client key",
         {"--mqtt-ca-file", c.Cert("ca"), "--mqtt-cert-file", c.Cert("client"), "--mqtt-key-file",
          junk},
         true,
         false,
         kPassword,
         "cannot use the client key " + junk + ": it holds no unencrypted PEM private key"},
        {"client key under a pass phrase",
         {"--mqtt-ca-file", c.Cert("ca"), "--mqtt-cert-file", c.Cert("client"), "--mqtt-key-file",
          c.Key("client-locked")},
         true,
         false,
         kPassword,
         "cannot use the client key " + c.Key("client-locked") +
             ": it holds no unencrypted PEM private key"},
        {"missing client key",
         {"--mqtt-ca-file", c.Cert("ca"), "--mqtt-cert-file", c.Cert("client"), "--mqtt-key-file",
          dir.Path("none.key")},
         true,
         false,
         kPassword,
         "cannot use the client key " + dir.Path("none.key") + ": No such file or directory"},
        {"key of another certificate",
         {"--mqtt-ca-file", c.Cert("ca"), "--mqtt-cert-file", c.Cert("client"), "--mqtt-key-file",
          c.Key("server")},
         true,
         false,
         kPassword,
         "cannot use the client key " + c.Key("server") + ": it is not the key of " +
             c.Cert("client")},
        {"wrong CA",
         {"--mqtt-ca-file", c.Cert("other-ca"), "--mqtt-cert-file", c.Cert("client"),
          "--mqtt-key-file", c.Key("client")},
         false,
         false,
         kPassword,
         "the broker's certificate is not signed by the CA of " + c.Cert("other-ca")},
        {"wrong host name", TlsOptions(), false, true, kPassword,
         "the broker's certificate is not for 127.0.0.1"},
        {"wrong password", TlsOptions(), false, false, "wrong-secret-735",
         "Connection Refused: not authorised."},
        {"a plain listener", TlsOptions(), true, false, kPassword, "no answer within 5 s"},
    };
    for (const Misconfigured &setting : cases) {
        SilentPeer recorder;
        ASSERT_NE(recorder.Port(), 0);
        const std::string url =
            setting.at_recorder
                ? "mqtts://alice@127.0.0.1:" + std::to_string(recorder.Port()) + "/" + kPrefix
                : broker_.TlsUrl(kPrefix, "alice", setting.misnamed);
        Arguments command{"/usr/bin/env", std::string("TQ735_MQTT_PASSWORD=") + setting.password};
        const Arguments watch = Watch(url, setting.options);
        command.insert(command.end(), watch.begin(), watch.end());
        const RunResult run = tq735test::Run(command, std::nullopt);
        EXPECT_EQ(run.exit_code, 1) << setting.name << ": " << run.err;
        const bool unusable = setting.message.rfind("cannot use", 0) == 0;
        if (unusable) {
            EXPECT_EQ(run.err, "tq735: " + setting.message + "\n") << setting.name;
        } else {
            EXPECT_EQ(run.err.rfind(
                          "tq735: cannot connect to the broker " + url + ": " + setting.message, 0),
                      0u)
                << setting.name << ": " << run.err;
        }
        EXPECT_EQ(run.err.find(setting.password), std::string::npos) << setting.name;
        const std::string received = recorder.Received();
        EXPECT_EQ(received.find("alice"), std::string::npos) << setting.name;
        EXPECT_EQ(received.find(setting.password), std::string::npos) << setting.name;
        // A setting that cannot be applied stops the watch before it connects.
        if (setting.at_recorder && unusable) {
            EXPECT_EQ(recorder.Connections(), 0) << setting.name;
        }
    }
}

// Where nothing answers in the silent network.
constexpr const char *kSilentAddress = "10.77.0.2";

// A watch of a broker that does not answer, in a network namespace of its
// own: the address is behind a link whose far end takes nothing. With a
// resolv.conf, in a mount namespace too, where that file is the system's.
Arguments InSilentNetwork(const Arguments &command, const std::string &resolv_conf = "")
{
    std::string script =
        "ip link set lo up && ip link add tq0 type veth peer name tq1 && "
        "ip addr add 10.77.0.1/24 dev tq0 && ip link set tq0 up && ip link set tq1 up && "
        "ip neigh add " +
        std::string(kSilentAddress) + " lladdr 02:00:00:00:07:35 dev tq0 nud permanent && ";
    if (!resolv_conf.empty())
        script += "mount --bind '" + resolv_conf + "' /etc/resolv.conf && ";
    script += "exec";
    for (const std::string &argument : command)
        script += " '" + argument + "'";
    return {"/usr/bin/unshare", resolv_conf.empty() ? "-n" : "-mn", "/bin/sh", "-c", script};
}

TEST_F(MqttPeers, ASilentBrokerFailsTheStartWithinTheLimit)
{
    SilentPeer silent;
    ASSERT_NE(silent.Port(), 0);
    const std::string accepting = "mqtt://127.0.0.1:" + std::to_string(silent.Port()) + "/lab";
    std::vector<std::pair<std::string, Arguments>> peers = {
        {"accepts and never answers", Watch(accepting, {"--count", "1"})}};
    // The namespace's shell cannot start the client of a cross build.
    if (::geteuid() == 0 && !tq735test::ProgramsRunUnderEmulator())
        peers.push_back(
            {"drops every packet",
             InSilentNetwork(
                 Watch("mqtt://" + std::string(kSilentAddress) + ":1883/lab", {"--count", "1"}))});
    for (const auto &[name, command] : peers) {
        const auto start = Clock::now();
        const RunResult run = tq735test::Run(command, std::nullopt);
        const milliseconds took = Since(start);
        EXPECT_EQ(run.exit_code, 1) << name << ": " << run.err;
        EXPECT_NE(run.err.find(": no answer within 5 s\n"), std::string::npos)
            << name << ": " << run.err;
        EXPECT_GE(took, kConnectLimit - milliseconds(200)) << name;
        EXPECT_LT(took, kConnectLimit + kStopBound) << name;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "the dropping network needs root for its namespace";
}

// The broker's name goes to a resolver that never answers (at the silent
// address, where it would take 10 s a lookup): the start still fails
// within the connect limit, and a stop while it waits ends the watch.
TEST_F(MqttPeers, ASilentResolverFailsTheStartWithinTheLimitAndAStopEndsIt)
{
    if (::geteuid() != 0 || tq735test::ProgramsRunUnderEmulator())
        GTEST_SKIP()
            << "needs root for its namespaces, and a client that runs without the emulator";
    const ScratchDir dir;
    const std::string resolv_conf = dir.Path("resolv.conf");
    std::ofstream(resolv_conf) << "nameserver " << kSilentAddress
                               << "\noptions timeout:5 attempts:2\n";
    const std::string url = "mqtt://broker.test:1883/lab";
    const Arguments watch = InSilentNetwork(Watch(url, {"--count", "1"}), resolv_conf);
    const std::string not_found =
        "tq735: cannot connect to the broker " + url +
        ": cannot find broker.test: the resolver did not answer in time\n";

    const auto start = Clock::now();
    const RunResult run = tq735test::Run(watch, std::nullopt);
    const milliseconds took = Since(start);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err, not_found);
    EXPECT_GE(took, kConnectLimit - milliseconds(200));
    EXPECT_LT(took, kConnectLimit + kStopBound);

    ChildProcess stopped(watch, std::nullopt);
    std::this_thread::sleep_for(milliseconds(1000));
    const auto signalled = Clock::now();
    stopped.Signal(SIGINT);
    EXPECT_EQ(stopped.Wait(kStopBound), 1) << stopped.StandardError();
    EXPECT_LT(Since(signalled), kStopBound);
    EXPECT_NE(stopped.StandardError().find(url + ": stopped before it answered"), std::string::npos)
        << stopped.StandardError();
}

// The broker's state when the stop comes.
enum class BrokerState { kConnected, kLost, kFrozen, kStarting };

struct StopCase {
    const char *name;
    BrokerState state;
    int signal_number;
    int exit_code;
};

TEST_F(MqttPeers, AStopEndsTheWatchWithinTwoSecondsWhateverTheBroker)
{
    const std::vector<StopCase> cases = {
        {"connected, SIGINT", BrokerState::kConnected, SIGINT, 0},
        {"connected, SIGTERM", BrokerState::kConnected, SIGTERM, 0},
        {"lost, SIGINT", BrokerState::kLost, SIGINT, 0},
        {"lost, SIGTERM", BrokerState::kLost, SIGTERM, 0},
        {"frozen, SIGINT", BrokerState::kFrozen, SIGINT, 0},
        {"frozen, SIGTERM", BrokerState::kFrozen, SIGTERM, 0},
        {"never answering, SIGINT", BrokerState::kStarting, SIGINT, 1},
        {"never answering, SIGTERM", BrokerState::kStarting, SIGTERM, 1},
    };
    for (const StopCase &stop : cases) {
        BrokerProcess broker;
        ASSERT_TRUE(broker.Ready());
        SilentPeer silent;
        const bool starting = stop.state == BrokerState::kStarting;
        const std::string url =
            starting ? "mqtt://127.0.0.1:" + std::to_string(silent.Port()) + "/" + kPrefix
                     : broker.Url(kPrefix);
        ChildProcess watch(Watch(url, {"--reconnect"}), std::nullopt);
        if (starting) {
            std::this_thread::sleep_for(milliseconds(1000));
        } else {
            Subscriber subscriber(broker, {Topic("state")});
            ASSERT_TRUE(subscriber.WaitFor(Topic("state"), kLimit)) << watch.StandardError();
        }
        if (stop.state == BrokerState::kLost) {
            broker.Kill();
            // Past the loss, into reconnecting.
            std::this_thread::sleep_for(milliseconds(1500));
        } else if (stop.state == BrokerState::kFrozen) {
            broker.Freeze();
            std::this_thread::sleep_for(milliseconds(500));
        }
        const auto start = Clock::now();
        watch.Signal(stop.signal_number);
        const int code = watch.Wait(kStopBound);
        const milliseconds took = Since(start);
        EXPECT_EQ(code, stop.exit_code) << stop.name << ": " << watch.StandardError();
        EXPECT_LT(took, kStopBound) << stop.name;
        if (starting) {
            EXPECT_NE(watch.StandardError().find("stopped before it answered"), std::string::npos)
                << watch.StandardError();
        }
        if (stop.state == BrokerState::kFrozen)
            broker.Thaw();
    }
}

// A broker of commands that keeps retained messages across a crash.
class MqttCommandPeers : public MqttPeers {
protected:
    void SetUp() override
    {
        MqttPeers::SetUp();
        ASSERT_TRUE(broker_.Ready()) << "mosquitto did not start";
    }

    ScratchDir store_;
    BrokerProcess broker_{{},
                          {"", std::nullopt,
                           "persistence true\npersistence_location " + store_.Path("") +
                               "\nautosave_interval 1\nautosave_on_changes true\n"}};
};

bool PublishRetained(const BrokerProcess &broker, const std::string &topic,
                     const std::string &payload)
{
    return tq735test::Run({MOSQUITTO_PUB_PATH, "-h", "127.0.0.1", "-p",
                           std::to_string(broker.Port()), "-r", "-q", "1", "-t", topic, "-m",
                           payload},
                          std::nullopt)
               .exit_code == 0;
}

TEST_F(MqttCommandPeers, ARetainedCommandIsNotCarriedOutAtStartNorAtReconnect)
{
    const json before = ReadState();
    ASSERT_TRUE(PublishRetained(broker_, Topic("outputs/set"), "127"));
    ASSERT_TRUE(PublishRetained(broker_, Topic("fan/set"), R"({"t_on":99,"t_off":98})"));
    // Saved before the crash.
    std::this_thread::sleep_for(milliseconds(1500));
    Subscriber subscriber(broker_, {Topic("error")});
    ASSERT_TRUE(subscriber.Subscribed());
    ChildProcess watch(Watch(broker_.Url(kPrefix), {"--mqtt-commands", "--reconnect"}),
                       std::nullopt);
    const auto ignored = subscriber.WaitFor(Topic("error"), kLimit);
    ASSERT_TRUE(ignored) << watch.StandardError();
    EXPECT_EQ(Json(ignored->payload).value("error", "").rfind("ignored: a retained command", 0), 0u)
        << ignored->payload;

    broker_.Kill();
    ASSERT_TRUE(broker_.Restart());
    // Said again for the new connection, on stderr as on PREFIX/error.
    const auto reconnected = Clock::now() + milliseconds(10000);
    while (Count(watch.StandardError(), "ignored: a retained command") < 2 &&
           Clock::now() < reconnected)
        std::this_thread::sleep_for(milliseconds(50));
    // A command sent now is carried out.
    ASSERT_TRUE(Publish(broker_, Topic("outputs/OUT2/set"), "ON"));
    const auto deadline = Clock::now() + kLimit;
    while (Count(watch.StandardError(), "outputs/OUT2/set: written") == 0 &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(kLimit), 0) << watch.StandardError();
    EXPECT_EQ(Count(watch.StandardError(), "ignored: a retained command"), 2u)
        << watch.StandardError();
    const json after = ReadState();
    EXPECT_EQ(after["outputs"]["value"], before["outputs"]["value"].get<int>() | 0x02) << after;
    EXPECT_EQ(after["fan"], before["fan"]);
}

constexpr int kFlood = 1000;

// What became of a flood, from the watch's own reports.
struct FloodOutcome {
    int written = 0;
    int coalesced = 0;
    int dropped = 0;
    int refused = 0;
    json board; // read --json afterwards
};

int Reported(const std::string &err, const std::regex &count)
{
    int total = 0;
    for (std::sregex_iterator it(err.begin(), err.end(), count), end; it != end; ++it)
        total += std::stoi((*it)[1]);
    return total;
}

// The payloads sent at once to one command topic, as fast as mosquitto_pub
// sends the lines of a file; waits until every one is accounted for.
FloodOutcome Flood(const SimulatorProcess &board, const BrokerProcess &broker,
                   const std::string &level, const std::vector<std::string> &payloads)
{
    ScratchDir dir;
    const std::string lines = dir.Path("commands");
    {
        std::ofstream file(lines);
        for (const std::string &payload : payloads)
            file << payload << "\n";
    }
    FloodOutcome outcome;
    Subscriber subscriber(broker, {Topic("state")});
    EXPECT_TRUE(subscriber.Subscribed());
    ChildProcess watch({TQ735_PATH, "--port", board.Pty(), "watch", "--interval", "0.2", "--mqtt",
                        broker.Url(kPrefix), "--mqtt-commands"},
                       std::nullopt);
    EXPECT_TRUE(subscriber.WaitFor(Topic("state"), kLimit)) << watch.StandardError();
    const RunResult flood = tq735test::Run({"/bin/sh", "-c",
                                            std::string(MOSQUITTO_PUB_PATH) + " -h 127.0.0.1 -p " +
                                                std::to_string(broker.Port()) + " -t " +
                                                Topic(level) + " -l < " + lines},
                                           std::nullopt);
    EXPECT_EQ(flood.exit_code, 0) << flood.err;

    const auto deadline = Clock::now() + milliseconds(30000);
    while (Clock::now() < deadline) {
        const std::string err = watch.StandardError();
        outcome.written = int(Count(err, Topic(level) + ": written"));
        outcome.coalesced = Reported(err, std::regex("coalesced: (\\d+) commands"));
        outcome.dropped = Reported(err, std::regex("dropped: (\\d+) of the oldest"));
        outcome.refused = int(Count(err, Topic(level) + ": refused"));
        if (outcome.written + outcome.coalesced + outcome.dropped + outcome.refused >=
            int(payloads.size()))
            break;
        std::this_thread::sleep_for(milliseconds(100));
    }
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(kLimit), 0);
    const RunResult read =
        tq735test::Run({TQ735_PATH, "--port", board.Pty(), "read", "--json"}, std::nullopt);
    EXPECT_EQ(read.exit_code, 0) << read.err;
    outcome.board = Json(read.out);
    return outcome;
}

// 1,000 commands for the outputs at once: the last one wins, and each one
// is either written or counted among those coalesced.
void OutputsFloodEndsAtTheLastCommand(const SimulatorProcess &board, const BrokerProcess &broker)
{
    std::vector<std::string> payloads;
    for (int i = 0; i < kFlood - 1; ++i)
        payloads.push_back(std::to_string((i * 37) % 256));
    payloads.push_back(std::to_string(0x15));
    // Refused: it replaces nothing, and is answered.
    payloads.push_back("OUT9");
    const FloodOutcome outcome = Flood(board, broker, "outputs/set", payloads);
    EXPECT_EQ(outcome.written + outcome.coalesced + outcome.refused, kFlood + 1);
    EXPECT_EQ(outcome.refused, 1);
    EXPECT_EQ(outcome.dropped, 0);
    EXPECT_GE(outcome.written, 1);
    EXPECT_EQ(outcome.board["outputs"]["value"], 0x15) << outcome.board;
}

TEST_F(MqttCommandPeers, AFloodOfCommandsEndsAtTheLastOneAndNoneGoesUnsaid)
{
    OutputsFloodEndsAtTheLastCommand(board_, broker_);
}

TEST_F(MqttCommandPeers, AFloodOnThePacedLineEndsAtTheLastOneAndNoneGoesUnsaid)
{
    SimulatorProcess paced({"--info", "TQ-735 paced", "--baud-pace"});
    ASSERT_FALSE(paced.Pty().empty());
    OutputsFloodEndsAtTheLastCommand(paced, broker_);
}

// Thresholds are not coalesced (whether one is allowed depends on the
// other): in order, and past what may wait the oldest are dropped, counted.
TEST_F(MqttCommandPeers, AFloodOfThresholdsEndsAtTheLastOneAndEveryDropIsCounted)
{
    SimulatorProcess paced({"--info", "TQ-735 paced", "--baud-pace"});
    ASSERT_FALSE(paced.Pty().empty());
    std::vector<std::string> payloads;
    for (int i = 0; i < kFlood - 1; ++i)
        payloads.push_back(std::to_string(60 + i % 100));
    payloads.push_back("77");
    const FloodOutcome outcome = Flood(paced, broker_, "fan/t_on/set", payloads);
    EXPECT_EQ(outcome.written + outcome.dropped, kFlood);
    EXPECT_EQ(outcome.coalesced, 0);
    EXPECT_EQ(outcome.refused, 0);
    EXPECT_EQ(outcome.board["fan"]["t_on"], 77) << outcome.board;
}

TEST_F(MqttCommandPeers, UnknownOutputsAndTopicsAreAnswered)
{
    const json before = ReadState();
    Subscriber subscriber(broker_, {Topic("state"), Topic("error")});
    ASSERT_TRUE(subscriber.Subscribed());
    ChildProcess watch(Watch(broker_.Url(kPrefix), {"--mqtt-commands"}), std::nullopt);
    ASSERT_TRUE(subscriber.WaitFor(Topic("state"), kLimit)) << watch.StandardError();
    const std::vector<std::pair<std::string, std::string>> unknown = {
        {"outputs/OUT9/set", "the board has no output OUT9 (OUT1, OUT2, OUT3, OUT4, OUT5, OUT6, "
                             "ENABLE)"},
        {"outputs/out1/set", "the board has no output out1"},
        {"heater/set", "not a command topic"},
        {"fan/t_mid/set", "not a command topic"},
    };
    for (const auto &[level, refusal] : unknown) {
        ASSERT_TRUE(Publish(broker_, Topic(level), "ON"));
        const auto error = subscriber.WaitFor(Topic("error"), kLimit);
        ASSERT_TRUE(error) << level << ": " << watch.StandardError();
        const json record = Json(error->payload);
        EXPECT_EQ(record.value("topic", ""), Topic(level));
        EXPECT_NE(record.value("error", "").find(refusal), std::string::npos) << error->payload;
    }
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(kLimit), 0) << watch.StandardError();
    EXPECT_EQ(ReadState()["outputs"], before["outputs"]);
}

// The retained discovery configurations a subscriber that comes later gets.
std::set<std::string> DiscoveryTopics(const BrokerProcess &broker)
{
    Subscriber later(broker, {"homeassistant/#"});
    std::set<std::string> topics;
    while (const auto message = later.Next(milliseconds(1000))) {
        if (message->retained && !message->payload.empty())
            topics.insert(message->topic);
    }
    return topics;
}

TEST_F(MqttCommandPeers, ControlsAreAnnouncedOnlyWithCommandsAndWithdrawnWithout)
{
    const Arguments once{"--count", "1"};
    Arguments with_commands = once;
    with_commands.push_back("--mqtt-commands");
    ASSERT_EQ(tq735test::Run(Watch(broker_.Url(kPrefix), with_commands), std::nullopt).exit_code,
              0);
    const std::set<std::string> announced = DiscoveryTopics(broker_);
    EXPECT_EQ(announced.size(), 4u + 2u + 7u + 4u);

    const RunResult without = tq735test::Run(Watch(broker_.Url(kPrefix), once), std::nullopt);
    ASSERT_EQ(without.exit_code, 0) << without.err;
    const std::set<std::string> left = DiscoveryTopics(broker_);
    EXPECT_EQ(left.size(), 4u + 2u);
    for (const std::string &topic : left) {
        EXPECT_EQ(topic.find("/switch/"), std::string::npos) << topic;
        EXPECT_EQ(topic.find("/number/"), std::string::npos) << topic;
    }
}

TEST_F(MqttCommandPeers, PrefixesThatFoldedTogetherAreDistinctDevices)
{
    for (const std::string prefix : {"lab/board1", "lab.board1", "lab_board1"}) {
        const RunResult run =
            tq735test::Run(Watch(broker_.Url(prefix), {"--count", "1"}), std::nullopt);
        ASSERT_EQ(run.exit_code, 0) << prefix << ": " << run.err;
    }
    std::set<std::string> nodes;
    const std::regex config(R"(homeassistant/\w+/([\w-]+)/\w+/config)");
    for (const std::string &topic : DiscoveryTopics(broker_)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(topic, match, config)) << topic;
        nodes.insert(match[1]);
    }
    EXPECT_EQ(nodes.size(), 3u);
}

} // namespace
} // namespace tq735test
