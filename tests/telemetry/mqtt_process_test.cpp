// tq735 watch --mqtt against tq735-sim and a real mosquitto broker.
#include <csignal>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "broker_process.h"
#include "child_process.h"
#include "simulator_process.h"

namespace tq735test {
namespace {

using nlohmann::json;
using Arguments = std::vector<std::string>;

constexpr milliseconds kLimit{5000};
// A lost broker is tried again after a second or two.
constexpr milliseconds kReconnectLimit{10000};
const std::string kPrefix = "lab/bench1";
const char *const kBoardInfo = "TQ-735 bench board";

std::string Topic(const std::string &level)
{
    return kPrefix + "/" + level;
}

json Json(const std::string &text)
{
    return json::parse(text, nullptr, false);
}

class MqttWatch : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(board_.Pty().empty()) << "tq735-sim did not start";
        ASSERT_TRUE(broker_.Ready()) << "mosquitto did not start";
    }

    Arguments Tool(const Arguments &arguments, const std::string &url = "")
    {
        Arguments command{TQ735_PATH, "--port", board_.Pty()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        if (arguments.front() == "watch")
            command.insert(command.end(), {"--mqtt", url.empty() ? broker_.Url(kPrefix) : url});
        return command;
    }

    RunResult Tq735(const Arguments &arguments)
    {
        return tq735test::Run(Tool(arguments), std::nullopt);
    }

    json ReadState()
    {
        const RunResult read = Tq735({"read", "--json"});
        EXPECT_EQ(read.exit_code, 0) << read.err;
        return Json(read.out);
    }

    SimulatorProcess board_{{"--info", kBoardInfo}};
    BrokerProcess broker_;
};

TEST_F(MqttWatch, EachPollIsPublishedAsTheJsonRecordWithTheOutputs)
{
    ASSERT_EQ(Tq735({"set-outs", "OUT2,ENABLE"}).exit_code, 0);
    ASSERT_EQ(Tq735({"set-alarm", "66", "56"}).exit_code, 0);
    Subscriber subscriber(broker_, {Topic("state"), Topic("outputs")});
    ASSERT_TRUE(subscriber.Subscribed());
    const RunResult watch = Tq735({"watch", "--json", "--count", "3", "--interval", "0.1"});
    ASSERT_EQ(watch.exit_code, 0) << watch.err;

    std::vector<json> printed;
    for (size_t start = 0, end; (end = watch.out.find('\n', start)) != std::string::npos;
         start = end + 1)
        printed.push_back(Json(watch.out.substr(start, end - start)));
    ASSERT_EQ(printed.size(), 3u) << watch.out;
    const json board = ReadState();
    for (const json &poll : printed) {
        const auto state = subscriber.WaitFor(Topic("state"), kLimit);
        ASSERT_TRUE(state);
        EXPECT_FALSE(state->retained);
        EXPECT_EQ(Json(state->payload), poll) << "the record watch --json printed";
        EXPECT_EQ(Json(state->payload)["alarm"]["t_on"], 66);
        EXPECT_EQ(Json(state->payload)["fan"], board["fan"]);
        const auto outputs = subscriber.WaitFor(Topic("outputs"), kLimit);
        ASSERT_TRUE(outputs);
        EXPECT_EQ(Json(outputs->payload), board["outputs"]);
    }
}

TEST_F(MqttWatch, DiscoveryIsRetainedAndTheEndIsOffline)
{
    ASSERT_EQ(Tq735({"watch", "--count", "1", "--mqtt-commands"}).exit_code, 0);
    // A subscriber that comes afterwards, as Home Assistant starting later.
    Subscriber later(broker_, {"homeassistant/#", Topic("availability")});
    ASSERT_TRUE(later.Subscribed());
    std::map<std::string, std::set<std::string>> entities;
    std::set<std::string> unique_ids;
    std::optional<Message> availability;
    const std::regex config(R"(homeassistant/(\w+)/tq735_lab_bench1/(\w+)/config)");
    while (unique_ids.size() < 17 || !availability) {
        const auto message = later.Next(kLimit);
        ASSERT_TRUE(message) << unique_ids.size() << " configurations";
        EXPECT_TRUE(message->retained) << message->topic;
        std::smatch match;
        if (message->topic == Topic("availability")) {
            availability = message;
        } else if (std::regex_match(message->topic, match, config)) {
            entities[match[1]].insert(match[2]);
            const json payload = Json(message->payload);
            EXPECT_TRUE(unique_ids.insert(payload.value("unique_id", "")).second)
                << message->payload;
            EXPECT_EQ(payload["device"]["model"], "TQ-735");
            EXPECT_EQ(payload["device"]["hw_version"], kBoardInfo);
        } else {
            ADD_FAILURE() << "unexpected " << message->topic;
        }
    }
    EXPECT_EQ(entities["sensor"].size(), 4u);
    EXPECT_EQ(entities["binary_sensor"].size(), 2u);
    EXPECT_EQ(entities["switch"].size(), 7u);
    EXPECT_EQ(entities["number"].size(), 4u);
    EXPECT_EQ(unique_ids.size(), 17u);
    ASSERT_TRUE(availability);
    EXPECT_EQ(availability->payload, "offline");
}

TEST_F(MqttWatch, AKilledClientIsOfflineByItsLastWill)
{
    Subscriber subscriber(broker_, {Topic("availability")});
    ASSERT_TRUE(subscriber.Subscribed());
    ChildProcess watch(Tool({"watch", "--interval", "0.1"}), std::nullopt);
    ASSERT_TRUE(subscriber.WaitFor(Topic("availability"), kLimit, "online"))
        << watch.StandardError();
    watch.Signal(SIGKILL);
    const auto offline = subscriber.WaitFor(Topic("availability"), kLimit);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->payload, "offline");
    // Kept for whoever comes later.
    Subscriber later(broker_, {Topic("availability")});
    const auto kept = later.Next(kLimit);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->retained);
    EXPECT_EQ(kept->payload, "offline");
}

TEST_F(MqttWatch, ALostBoardIsOfflineWithTheErrorUntilItAnswers)
{
    ScratchDir dir;
    const std::string link = dir.Path("board");
    std::optional<SimulatorProcess> board(std::in_place,
                                          Arguments{"--info", kBoardInfo, "--link", link});
    ASSERT_FALSE(board->Pty().empty());
    Subscriber subscriber(broker_, {Topic("availability"), Topic("error")});
    ASSERT_TRUE(subscriber.Subscribed());
    ChildProcess watch({TQ735_PATH, "--port", link, "watch", "--reconnect", "--interval", "0.1",
                        "--mqtt", broker_.Url(kPrefix)},
                       std::nullopt);
    ASSERT_TRUE(subscriber.WaitFor(Topic("availability"), kLimit, "online"))
        << watch.StandardError();

    board->Stop(SIGKILL);
    EXPECT_TRUE(subscriber.WaitFor(Topic("availability"), kLimit, "offline"));
    const auto error = subscriber.WaitFor(Topic("error"), kLimit);
    ASSERT_TRUE(error) << watch.StandardError();
    EXPECT_EQ(Json(error->payload).value("error", ""), "IO error: device not responding.")
        << error->payload;

    board.emplace(Arguments{"--info", kBoardInfo, "--link", link});
    ASSERT_FALSE(board->Pty().empty());
    EXPECT_TRUE(subscriber.WaitFor(Topic("availability"), kLimit, "online"))
        << watch.StandardError();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(kLimit), 0) << watch.StandardError();
}

TEST_F(MqttWatch, ReconnectRidesOutARestartedBroker)
{
    ChildProcess watch(Tool({"watch", "--reconnect", "--interval", "0.1"}), std::nullopt);
    {
        Subscriber before(broker_, {Topic("state")});
        ASSERT_TRUE(before.WaitFor(Topic("state"), kLimit)) << watch.StandardError();
    }
    broker_.Kill();
    ASSERT_TRUE(broker_.Restart());
    // The new broker knows nothing: the client gives it everything again.
    Subscriber after(broker_, {Topic("state"), Topic("availability"),
                               "homeassistant/sensor/tq735_lab_bench1/th1/config"});
    ASSERT_TRUE(after.Subscribed());
    EXPECT_TRUE(after.WaitFor(Topic("state"), kReconnectLimit)) << watch.StandardError();
    Subscriber retained(
        broker_, {Topic("availability"), "homeassistant/sensor/tq735_lab_bench1/th1/config"});
    const auto first = retained.Next(kLimit), second = retained.Next(kLimit);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->retained && second->retained);
    EXPECT_EQ(
        std::set<std::string>({first->payload == "online" ? "online" : first->topic,
                               second->payload == "online" ? "online" : second->topic}),
        (std::set<std::string>{"online", "homeassistant/sensor/tq735_lab_bench1/th1/config"}));

    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(kLimit), 0);
    const std::string lost =
        "lost the broker mqtt://127.0.0.1:" + std::to_string(broker_.Port()) + "/" + kPrefix;
    EXPECT_NE(watch.StandardError().find("tq735: "), std::string::npos);
    EXPECT_TRUE(std::regex_search(watch.StandardError(),
                                  std::regex("tq735: \\S+Z " + lost + ": .+; reconnecting\n")))
        << watch.StandardError();
}

TEST_F(MqttWatch, WithoutReconnectALostBrokerEndsTheWatch)
{
    ChildProcess watch(Tool({"watch", "--interval", "0.1"}), std::nullopt);
    {
        Subscriber subscriber(broker_, {Topic("state")});
        ASSERT_TRUE(subscriber.WaitFor(Topic("state"), kLimit)) << watch.StandardError();
    }
    broker_.Kill();
    EXPECT_EQ(watch.Wait(kLimit), 1);
    const std::string lost =
        "tq735: lost the broker mqtt://127.0.0.1:" + std::to_string(broker_.Port()) + "/" +
        kPrefix + ": ";
    EXPECT_EQ(watch.StandardError().rfind(lost, 0), 0u) << watch.StandardError();
}

// A command published to the watch, and what it must lead to.
struct Command {
    std::string level;
    std::string payload;
    std::string refusal; // empty: written
};

TEST_F(MqttWatch, WritesReachTheBoardAndRefusedOnesDoNot)
{
    const std::vector<Command> commands = {
        {"outputs/set", "OUT1,OUT2", ""},
        {"outputs/OUT6/set", "ON", ""},
        {"outputs/OUT1/set", "OFF", ""},
        {"fan/set", R"({"t_on":61,"t_off":51})", ""},
        {"alarm/t_on/set", "71", ""},
        {"fan/set", R"({"t_on":40,"t_off":50})", "refused: T_OFF (50) must not be above T_ON (40)"},
        {"alarm/t_off/set", "72", "refused: T_OFF (72) must not be above T_ON (71)"},
        {"fan/t_on/set", "50", "refused: T_OFF (51) must not be above T_ON (50)"},
        {"outputs/set", "256", "refused: '256': out of range or not a number"},
        {"outputs/ENABLE/set", "yes", "refused: ENABLE takes ON or OFF"},
    };
    Subscriber subscriber(broker_, {Topic("outputs"), Topic("state"), Topic("error")});
    ASSERT_TRUE(subscriber.Subscribed());
    ChildProcess watch(Tool({"watch", "--interval", "0.2", "--mqtt-commands"}), std::nullopt);
    ASSERT_TRUE(subscriber.WaitFor(Topic("state"), kLimit)) << watch.StandardError();
    for (const Command &command : commands) {
        ASSERT_TRUE(Publish(broker_, Topic(command.level), command.payload));
        if (command.refusal.empty()) {
            // Answered by the state after the write.
            const auto state = subscriber.WaitFor(Topic("state"), kLimit);
            EXPECT_TRUE(state) << command.level;
            continue;
        }
        const auto error = subscriber.WaitFor(Topic("error"), kLimit);
        ASSERT_TRUE(error) << command.level << ": " << watch.StandardError();
        const json record = Json(error->payload);
        EXPECT_EQ(record.value("topic", ""), Topic(command.level));
        EXPECT_EQ(record.value("error", "").rfind(command.refusal, 0), 0u) << error->payload;
    }
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(kLimit), 0) << watch.StandardError();
    const json board = ReadState();
    EXPECT_EQ(board["outputs"]["value"], 0x22) << board;
    EXPECT_EQ(board["fan"]["t_on"], 61);
    EXPECT_EQ(board["fan"]["t_off"], 51);
    EXPECT_EQ(board["alarm"]["t_on"], 71);
    EXPECT_EQ(board["alarm"]["t_off"], 50);
}

TEST_F(MqttWatch, CommandsAreNotTakenUnlessAskedFor)
{
    const json before = ReadState();
    Subscriber subscriber(broker_, {Topic("state"), Topic("error")});
    ASSERT_TRUE(subscriber.Subscribed());
    ChildProcess watch(Tool({"watch", "--interval", "0.05"}), std::nullopt);
    ASSERT_TRUE(subscriber.WaitFor(Topic("state"), kLimit)) << watch.StandardError();
    ASSERT_TRUE(Publish(broker_, Topic("outputs/set"), "127"));
    ASSERT_TRUE(Publish(broker_, Topic("fan/set"), R"({"t_on":99,"t_off":98})"));
    for (int poll = 0; poll < 5; ++poll) {
        const auto message = subscriber.Next(kLimit);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->topic, Topic("state"));
    }
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(kLimit), 0);
    EXPECT_EQ(ReadState(), before);
}

// A broker that takes only its users.
class MqttLogin : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(board_.Pty().empty());
        ASSERT_TRUE(broker_.Ready());
        std::ofstream(password_file_) << kPassword << "\n";
    }

    Arguments Watch(const Arguments &options)
    {
        Arguments command{
            TQ735_PATH, "--port",     board_.Pty(), "watch",  "--count",
            "2",        "--interval", "0.1",        "--mqtt", broker_.Url(kPrefix, "tq735")};
        command.insert(command.end(), options.begin(), options.end());
        return command;
    }

    static constexpr const char *kPassword = "correct horse 735";
    SimulatorProcess board_{{"--info", kBoardInfo}};
    BrokerProcess broker_{{{"tq735", kPassword}, {"reader", "reader-pw"}}};
    ScratchDir dir_;
    const std::string password_file_ = dir_.Path("mqtt-password");
    const Login reader_{"reader", "reader-pw"};
};

TEST_F(MqttLogin, ThePasswordComesFromAFileOrTheEnvironment)
{
    const std::vector<Arguments> commands = {
        Watch({"--mqtt-password-file", password_file_}),
        [&] {
            Arguments command{"/usr/bin/env", std::string("TQ735_MQTT_PASSWORD=") + kPassword};
            const Arguments watch = Watch({});
            command.insert(command.end(), watch.begin(), watch.end());
            return command;
        }(),
    };
    for (const Arguments &command : commands) {
        Subscriber subscriber(broker_, {Topic("state")}, reader_);
        ASSERT_TRUE(subscriber.Subscribed());
        const RunResult watch = tq735test::Run(command, std::nullopt);
        EXPECT_EQ(watch.exit_code, 0) << watch.err;
        EXPECT_TRUE(subscriber.WaitFor(Topic("state"), kLimit)) << command.front();
    }
}

TEST_F(MqttLogin, AWrongOrMissingPasswordIsRefusedAndNeverShown)
{
    const std::string wrong_file = dir_.Path("wrong");
    std::ofstream(wrong_file) << "wrong-secret-735\n";
    for (const Arguments &options : {Arguments{"--mqtt-password-file", wrong_file}, Arguments{}}) {
        const RunResult watch = tq735test::Run(Watch(options), std::nullopt);
        EXPECT_EQ(watch.exit_code, 1);
        EXPECT_EQ(watch.out, "");
        EXPECT_EQ(watch.err, "tq735: cannot connect to the broker " +
                                 broker_.Url(kPrefix, "tq735") +
                                 ": Connection Refused: not authorised.\n");
        EXPECT_EQ(watch.err.find("wrong-secret"), std::string::npos);
    }
}

TEST(MqttUsage, IsRefusedBeforeAnythingIsSent)
{
    const std::vector<Arguments> refused = {
        {"watch", "--mqtt", "mqtt://user:secret@127.0.0.1/lab"},
        {"watch", "--mqtt", "mqtt://127.0.0.1/lab/#"},
        {"watch", "--mqtt", "mqtt://127.0.0.1/lab/+/x"},
        {"watch", "--mqtt", "mqtt://127.0.0.1:99999/lab"},
        {"watch", "--mqtt-commands"},
        {"watch", "--mqtt-password-file", "/dev/null"},
        {"watch", "--mqtt", "mqtt://127.0.0.1/lab", "--mqtt-ca-file", "/dev/null"},
        {"watch", "--mqtt", "mqtt://127.0.0.1/lab", "--mqtt-cert-file", "/dev/null",
         "--mqtt-key-file", "/dev/null"},
        {"watch", "--mqtt", "mqtts://127.0.0.1/lab", "--mqtt-cert-file", "/dev/null"},
        {"watch", "--mqtt", "mqtts://127.0.0.1/lab", "--mqtt-key-file", "/dev/null"},
    };
    for (const Arguments &arguments : refused) {
        Arguments command{TQ735_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const RunResult run = tq735test::Run(command, "/nonexistent/tq735-port");
        EXPECT_EQ(run.exit_code, 2) << arguments.back() << ": " << run.err;
        EXPECT_EQ(run.err.rfind("tq735: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace tq735test
