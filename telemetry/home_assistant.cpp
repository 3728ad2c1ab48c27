/*
 * Builds Home Assistant's MQTT discovery messages for a board. It uses a fixed list of entities:
 * four temperature sensors, the fan and the alarm as binary sensors with their on and off
 * thresholds as numbers, and a switch for each named output. Each entity becomes a config topic
 * and a compact JSON payload under a node id derived from the prefix. The node id also starts
 * every unique id. Entities that take commands are given empty payloads when commands are off.
 */
#include "home_assistant.h"

#include <nlohmann/json.hpp>

#include "board_state.h"
#include "formatting.h"
#include "tq735_version.h"

namespace tq735 {

namespace {

constexpr const char *kDiscoveryPrefix = "homeassistant";
constexpr const char *kManufacturer = "TQ-735 project";
// What the board calls itself at the start of its information text.
constexpr const char *kBoardName = "TQ-735";

// component is the discovery component that appears in the topic. object_id ends both the topic
// and the unique id.
struct Entity {
    const char *component;
    std::string object_id;
    nlohmann::ordered_json config;
};

// Only ASCII capitals change, independent of locale; other bytes pass through as they are.
std::string Lower(std::string text)
{
    for (char &c : text)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return text;
}

// The result is a Home Assistant template: it yields ON when the expression is true and OFF
// otherwise.
std::string OnOffTemplate(const std::string &value)
{
    return "{{ 'ON' if " + value + " else 'OFF' }}";
}

std::vector<Entity> Entities(const std::string &prefix)
{
    const std::string state = prefix + "/state";
    std::vector<Entity> entities;
    for (int th = 1; th <= 4; ++th) {
        const std::string name = "TH" + std::to_string(th);
        // For th = 1, the object id is "th1", and the value is read from
        // value_json.temperatures.th1 on prefix/state.
        entities.push_back(
            {"sensor",
             Lower(name),
             {{"name", name},
              {"state_topic", state},
              {"value_template", "{{ value_json.temperatures." + Lower(name) + " }}"},
              {"device_class", "temperature"},
              {"state_class", "measurement"},
              {"unit_of_measurement", "\u00B0C"}}});
    }
    // Each of the two gives one binary sensor followed by two numbers.
    for (const auto &[id, name, device_class] :
         {std::tuple{"fan", "Fan", "running"}, std::tuple{"alarm", "Alarm", "problem"}}) {
        entities.push_back(
            {"binary_sensor",
             id,
             {{"name", name},
              {"state_topic", state},
              {"value_template", OnOffTemplate("value_json." + std::string(id) + ".on")},
              {"device_class", device_class}}});
        for (const auto &[edge, words] :
             {std::pair{"t_on", "on at"}, std::pair{"t_off", "off at"}}) {
            // For the fan's t_on, this gives the object id "fan_t_on", the name "Fan on at" and
            // the command topic prefix/fan/t_on/set.
            const std::string key = std::string(id) + "_" + edge;
            entities.push_back(
                {"number",
                 key,
                 {{"name", std::string(name) + " " + words},
                  {"state_topic", state},
                  {"value_template", "{{ value_json." + std::string(id) + "." + edge + " }}"},
                  {"command_topic", prefix + "/" + id + "/" + edge + "/set"},
                  {"min", 0},
                  {"max", kMaxDegrees},
                  {"step", 1},
                  {"mode", "box"},
                  {"unit_of_measurement", "\u00B0C"}}});
        }
    }
    // One switch for each output, read from prefix/outputs by the output's name; its object id is
    // that name in lower case.
    for (const OutputName &output : kOutputNames) {
        const std::string name = output.name;
        entities.push_back({"switch",
                            Lower(name),
                            {{"name", name},
                             {"state_topic", prefix + "/outputs"},
                             {"value_template", OnOffTemplate("value_json." + name)},
                             {"command_topic", prefix + "/outputs/" + name + "/set"},
                             {"payload_on", "ON"},
                             {"payload_off", "OFF"}}});
    }
    return entities;
}

} // namespace

// For example, "a/b-c.d_e" gives "tq735_a_b--c-dd-ue". A '-' in the result is always followed by
// the character that tells which escape it is, so "a_b" ("tq735_a-ub") and "a/b" ("tq735_a_b")
// stay apart.
std::string DiscoveryNodeId(const std::string &prefix)
{
    std::string id = "tq735_";
    for (const char c : prefix) {
        switch (c) {
        case '/':
            id += '_';
            break;
        case '-':
            id += "--";
            break;
        case '.':
            id += "-d";
            break;
        case '_':
            id += "-u";
            break;
        default:
            id += c;
        }
    }
    return id;
}

std::vector<DiscoveryConfig> DiscoveryConfigs(const std::string &prefix, const std::string &info,
                                              bool commands)
{
    const std::string node = DiscoveryNodeId(prefix);
    // One device object is shared by every entity. Its identifiers array holds only the node id,
    // and hw_version carries the information text passed through PrintableText.
    const nlohmann::ordered_json device = {
        {"identifiers", {node}},         {"name", "TQ-735 " + prefix},
        {"manufacturer", kManufacturer}, {"model", kBoardName},
        {"sw_version", TQ735_VERSION},   {"hw_version", PrintableText(info)}};
    std::vector<DiscoveryConfig> configs;
    for (Entity &entity : Entities(prefix)) {
        // For the prefix "boiler", TH1 gives "homeassistant/sensor/tq735_boiler/th1/config".
        const std::string topic = std::string(kDiscoveryPrefix) + "/" + entity.component + "/" +
                                  node + "/" + entity.object_id + "/config";
        // A control that would not be obeyed is not shown; an empty
        // retained config takes away one that an earlier run announced.
        if (entity.config.contains("command_topic") && !commands) {
            configs.push_back({topic, ""});
            continue;
        }
        // For example, "tq735_boiler_th1". All entities share the availability topic
        // prefix/availability with the payloads online and offline.
        entity.config["unique_id"] = node + "_" + entity.object_id;
        entity.config["availability_topic"] = prefix + "/availability";
        entity.config["payload_available"] = "online";
        entity.config["payload_not_available"] = "offline";
        entity.config["device"] = device;
        // Because ordered_json keeps insertion order, the keys are dumped in the order they were
        // added.
        configs.push_back({topic, entity.config.dump()});
    }
    return configs;
}

} // namespace tq735
