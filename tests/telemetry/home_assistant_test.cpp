// Home Assistant's discovery configurations: one device, every entity with
// a unique id, its values read from what the watch publishes, its commands
// among those the watch takes.
#include <map>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "formatting.h"
#include "home_assistant.h"
#include "mqtt_commands.h"
#include "tq735_version.h"

namespace tq735 {
namespace {

using nlohmann::json;

const std::string kPrefix = "lab/bench.1";
// kNode is the node id that kPrefix yields: the slash becomes an underscore and the dot becomes
// -d, and the topics and ids below expect this.
const std::string kNode = "tq735_lab_bench-d1";

std::vector<std::pair<std::string, json>> Configs(bool commands = true)
{
    std::vector<std::pair<std::string, json>> configs;
    // The hardware name holds quotes and a control byte, so the tests can check how they come
    // through in the JSON. The byte comes back as the four characters \x01.
    for (const DiscoveryConfig &config : DiscoveryConfigs(kPrefix, "TQ-735 \"rev\" \x01", commands))
        configs.emplace_back(config.topic, json::parse(config.payload, nullptr, false));
    return configs;
}

// The value a template such as "{{ value_json.fan.t_on }}" takes from a record.
json TemplateValue(const std::string &value_template, const json &record)
{
    std::smatch match;
    // The regex captures the dotted path after value_json, such as .fan.t_on. A template without
    // such a path gives null.
    if (!std::regex_search(value_template, match, std::regex(R"(value_json((\.\w+)+))")))
        return nullptr;
    json value = record;
    const std::string path = match[1];
    // Walks the path one key at a time. For .fan.t_on, start=1 takes fan up to the dot at 4, then
    // start=5 takes t_on up to the end at 9, and start=10 ends the loop. A missing key or a
    // non-object gives null.
    for (size_t start = 1; start <= path.size();) {
        const size_t dot = std::min(path.find('.', start), path.size());
        const std::string key = path.substr(start, dot - start);
        if (!value.is_object() || !value.contains(key))
            return nullptr;
        value = value[key];
        start = dot + 1;
    }
    return value;
}

TEST(Discovery, EachEntityOfTheBoardOnce)
{
    std::map<std::string, std::set<std::string>> objects;
    const std::regex topic(R"(homeassistant/(\w+)/tq735_lab_bench-d1/(\w+)/config)");
    for (const auto &[name, config] : Configs()) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(name, match, topic)) << name;
        // insert fails on a repeat, so each entity must appear only once within its component.
        EXPECT_TRUE(objects[match[1]].insert(match[2]).second) << name;
    }
    using Names = std::set<std::string>;
    EXPECT_EQ(objects["sensor"], (Names{"th1", "th2", "th3", "th4"}));
    EXPECT_EQ(objects["binary_sensor"], (Names{"fan", "alarm"}));
    EXPECT_EQ(objects["switch"], (Names{"out1", "out2", "out3", "out4", "out5", "out6", "enable"}));
    EXPECT_EQ(objects["number"], (Names{"fan_t_on", "fan_t_off", "alarm_t_on", "alarm_t_off"}));
    // No component appears beyond these four.
    EXPECT_EQ(objects.size(), 4u);
}

TEST(Discovery, OneDeviceWithUniqueIdsAndTheAvailability)
{
    std::set<std::string> unique_ids;
    for (const auto &[name, config] : Configs()) {
        ASSERT_TRUE(config.is_object()) << name;
        const std::string id = config.value("unique_id", "");
        // rfind at position 0 tests that the id begins with the node id and an underscore.
        EXPECT_EQ(id.rfind(kNode + "_", 0), 0u) << name;
        EXPECT_TRUE(unique_ids.insert(id).second) << id;
        EXPECT_EQ(config["device"]["identifiers"], json::array({kNode})) << name;
        EXPECT_EQ(config["device"]["manufacturer"], "TQ-735 project") << name;
        EXPECT_EQ(config["device"]["model"], "TQ-735") << name;
        EXPECT_EQ(config["device"]["sw_version"], TQ735_VERSION) << name;
        EXPECT_EQ(config["device"]["hw_version"], "TQ-735 \"rev\" \\x01") << name;
        EXPECT_EQ(config.value("availability_topic", ""), kPrefix + "/availability") << name;
        EXPECT_EQ(config.value("payload_available", ""), "online");
        EXPECT_EQ(config.value("payload_not_available", ""), "offline");
    }
}

TEST(Discovery, ValuesComeFromThePublishedRecords)
{
    Reading reading;
    reading.temperatures.th = {21, 22, 23, 24};
    // The expected values below follow from these numbers: fan false and alarm true from state
    // 0x02, and from outputs 0x44, OUT3 and ENABLE on (bits 0x04 and 0x40) with OUT1 and OUT6 off.
    reading.temperatures.state = 0x02;
    reading.fan = {50, 45};
    reading.alarm = {60, 55};
    const std::map<std::string, json> records = {
        {kPrefix + "/state", WatchJson("2026-01-01T00:00:00.000Z", reading)},
        {kPrefix + "/outputs", OutputsJson(0x44)},
    };
    const std::map<std::string, std::string> expected = {
        {"th1", "21"},      {"th4", "24"},       {"fan", "false"},     {"alarm", "true"},
        {"fan_t_on", "50"}, {"fan_t_off", "45"}, {"alarm_t_on", "60"}, {"alarm_t_off", "55"},
        {"out1", "false"},  {"out3", "true"},    {"enable", "true"},   {"out6", "false"},
    };
    size_t checked = 0;
    for (const auto &[name, config] : Configs()) {
        // Every entity's state topic must be one of the two published records.
        const auto record = records.find(config.value("state_topic", ""));
        ASSERT_NE(record, records.end()) << name;
        const json value = TemplateValue(config.value("value_template", ""), record->second);
        ASSERT_FALSE(value.is_null()) << name << ": " << config["value_template"];
        // The object name is the part of the unique id after the node id and its underscore.
        const std::string object = config.value("unique_id", "").substr(kNode.size() + 1);
        if (expected.count(object)) {
            EXPECT_EQ(value.dump(), expected.at(object)) << name;
            ++checked;
        }
    }
    // checked reaches the map's size only if every expected entity was found.
    EXPECT_EQ(checked, expected.size());
}

TEST(Discovery, CommandsGoWhereTheWatchTakesThem)
{
    std::set<std::string> taken;
    for (const std::string &topic : CommandTopics())
        taken.insert(kPrefix + "/" + topic);
    size_t commanded = 0;
    for (const auto &[name, config] : Configs()) {
        if (!config.contains("command_topic"))
            continue;
        ++commanded;
        // Each command topic must be one that the watch takes under this prefix.
        EXPECT_TRUE(taken.count(config["command_topic"])) << name;
        // What the entity sends is what the command topic takes.
        const std::string topic =
            config["command_topic"].get<std::string>().substr(kPrefix.size() + 1);
        // Switches are tried with their on and off payloads, and numbers with both ends of the
        // range 0..255.
        for (const std::string &payload :
             config.contains("payload_on")
                 ? std::vector<std::string>{config["payload_on"], config["payload_off"]}
                 : std::vector<std::string>{"0", "255"})
            EXPECT_TRUE(ParseMqttCommand(topic, payload).Ok()) << name << " " << payload;
    }
    // Seven switches and four numbers carry a command topic.
    EXPECT_EQ(commanded, 7u + 4u);
}

TEST(Discovery, WithoutCommandsNoControlIsShownAndEarlierOnesAreWithdrawn)
{
    std::map<std::string, std::string> with_commands;
    for (const auto &[name, config] : Configs(true))
        with_commands[name] = config.dump();
    size_t withdrawn = 0, kept = 0;
    // Without commands, every topic from the full set is still produced. The control topics get an
    // empty payload, which Home Assistant takes as removal of an entity configured earlier.
    for (const DiscoveryConfig &config : DiscoveryConfigs(kPrefix, "TQ-735", false)) {
        ASSERT_TRUE(with_commands.count(config.topic)) << config.topic;
        const bool control = config.topic.find("/switch/") != std::string::npos ||
                             config.topic.find("/number/") != std::string::npos;
        if (control) {
            EXPECT_EQ(config.payload, "") << config.topic;
            ++withdrawn;
            continue;
        }
        const json payload = json::parse(config.payload, nullptr, false);
        EXPECT_FALSE(payload.contains("command_topic")) << config.topic;
        ++kept;
    }
    EXPECT_EQ(withdrawn, 7u + 4u);
    // The four sensors and the two binary sensors are kept.
    EXPECT_EQ(kept, 4u + 2u);
}

TEST(Discovery, DistinctPrefixesHaveDistinctNodeIds)
{
    // These prefixes differ only in their separators, or they spell out replacement text such as
    // -d or -u. Each must still give its own id, made only of letters, digits, _ and -.
    const std::vector<std::string> prefixes = {
        "lab/board1",  "lab.board1",  "lab_board1",  "lab-board1",  "lab--board1", "lab-dboard1",
        "lab-uboard1", "lab/-board1", "lab-/board1", "lab_/board1", "lab/_board1", "lab/d"};
    std::map<std::string, std::string> owners;
    const std::regex allowed("[A-Za-z0-9_-]+");
    for (const std::string &prefix : prefixes) {
        const std::string node = DiscoveryNodeId(prefix);
        EXPECT_TRUE(std::regex_match(node, allowed)) << node;
        const auto [owner, added] = owners.emplace(node, prefix);
        EXPECT_TRUE(added) << prefix << " and " << owner->second << " share " << node;
    }
    EXPECT_EQ(DiscoveryNodeId("lab/bench1"), "tq735_lab_bench1");
}

} // namespace
} // namespace tq735
