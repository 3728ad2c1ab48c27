/*
 * Turns an MQTT command, a topic below the prefix and its payload, into a RequestedWrite or a
 * refusal that says what was wrong, before anything reaches the board. ParseMqttCommand tries
 * these topics in order: the whole-byte outputs topic, one topic per output name, then the pair
 * and single-threshold topics for fan and alarm. CommandTopics lists the same names.
 * WrittenOutputs and WrittenThresholds then merge a parsed write into the board's current values,
 * so a command changes only what it names.
 */
#include "mqtt_commands.h"

#include <nlohmann/json.hpp>

#include "value_parsing.h"

namespace tq735 {

namespace {

// Ties a topic name to the threshold pair it writes. kPairTopics drives both CommandTopics and
// ParseMqttCommand, so one entry here adds its three topics to each.
struct PairTopic {
    const char *name;
    WriteTarget target;
};
constexpr PairTopic kPairTopics[] = {{"fan", WriteTarget::kFan}, {"alarm", WriteTarget::kAlarm}};

Result<RequestedWrite> Refused(const std::string &why)
{
    return Error{why};
}

// Only the exact payloads ON and OFF pass, with case as written. ON sets bits to the output's mask
// and OFF leaves bits at zero; the mask makes WrittenOutputs touch that bit alone.
Result<RequestedWrite> OneOutput(const OutputName &output, std::string_view payload)
{
    RequestedWrite write;
    write.mask = output.mask;
    if (payload == "ON")
        write.bits = output.mask;
    else if (payload != "OFF")
        return Refused(std::string(output.name) + " takes ON or OFF");
    return write;
}

std::optional<uint8_t> JsonDegrees(const nlohmann::json &value)
{
    // Only an unsigned JSON integer up to kMaxDegrees passes. A negative, fractional, string or
    // larger value gives nullopt.
    if (!value.is_number_unsigned() || value.get<uint64_t>() > kMaxDegrees)
        return std::nullopt;
    return uint8_t(value.get<unsigned>());
}

Result<RequestedWrite> Pair(WriteTarget target, std::string_view payload)
{
    const std::string expected =
        "expected {\"t_on\":N,\"t_off\":N} with whole degrees 0.." + std::to_string(kMaxDegrees);
    // With exceptions off, bad JSON yields a discarded value, which is not an object and so is
    // refused below.
    const nlohmann::json pair = nlohmann::json::parse(payload, nullptr, false);
    // Exactly the two keys must be present: a third key is refused even when both are there.
    if (!pair.is_object() || pair.size() != 2 || !pair.contains("t_on") || !pair.contains("t_off"))
        return Refused(expected);
    RequestedWrite write;
    write.target = target;
    write.t_on = JsonDegrees(pair["t_on"]);
    write.t_off = JsonDegrees(pair["t_off"]);
    if (!write.t_on || !write.t_off)
        return Refused(expected);
    return write;
}

Result<RequestedWrite> OneThreshold(WriteTarget target, bool on, std::string_view payload)
{
    const Result<uint8_t> degrees = ParseThreshold(payload);
    if (!degrees)
        return Refused(degrees.Reason());
    RequestedWrite write;
    write.target = target;
    (on ? write.t_on : write.t_off) = *degrees;
    return write;
}

// outputs/NAME/set for a name the board does not have.
std::string UnknownOutput(std::string_view topic)
{
    // The suffix is empty unless the topic has the shape outputs/X/set with a non-empty X. For
    // example, outputs/FOO/set gives ": the board has no output FOO (" followed by the known names
    // joined with commas.
    constexpr std::string_view kStart = "outputs/", kEnd = "/set";
    if (topic.size() <= kStart.size() + kEnd.size() || topic.substr(0, kStart.size()) != kStart ||
        topic.substr(topic.size() - kEnd.size()) != kEnd)
        return {};
    std::string known;
    for (const OutputName &output : kOutputNames)
        known += std::string(known.empty() ? "" : ", ") + output.name;
    const std::string_view name =
        topic.substr(kStart.size(), topic.size() - kStart.size() - kEnd.size());
    return ": the board has no output " + std::string(name) + " (" + known + ")";
}

} // namespace

std::vector<std::string> CommandTopics()
{
    std::vector<std::string> topics{"outputs/set"};
    for (const OutputName &output : kOutputNames)
        topics.push_back("outputs/" + std::string(output.name) + "/set");
    for (const PairTopic &pair : kPairTopics) {
        const std::string name = pair.name;
        topics.insert(topics.end(), {name + "/set", name + "/t_on/set", name + "/t_off/set"});
    }
    return topics;
}

Result<RequestedWrite> ParseMqttCommand(std::string_view topic, std::string_view payload)
{
    // The length is checked first, so an oversized payload is refused before any parsing.
    if (payload.size() > kMaxCommandPayload)
        return Refused("the payload is longer than " + std::to_string(kMaxCommandPayload) +
                       " bytes");
    if (topic == "outputs/set") {
        const Result<uint8_t> outputs = ParseOutputs(payload);
        if (!outputs)
            return Refused(outputs.Reason());
        RequestedWrite write;
        // The whole byte is replaced, so every bit is in the mask.
        write.mask = 0xFF;
        write.bits = *outputs;
        return write;
    }
    for (const OutputName &output : kOutputNames) {
        if (topic == "outputs/" + std::string(output.name) + "/set")
            return OneOutput(output, payload);
    }
    for (const PairTopic &pair : kPairTopics) {
        const std::string name = pair.name;
        if (topic == name + "/set")
            return Pair(pair.target, payload);
        if (topic == name + "/t_on/set" || topic == name + "/t_off/set")
            return OneThreshold(pair.target, topic == name + "/t_on/set", payload);
    }
    return Refused("not a command topic" + UnknownOutput(topic));
}

std::vector<std::string> CommandFilters()
{
    // One and two levels under the prefix match every topic from CommandTopics, fan/t_on/set
    // included. They also match a mistyped NAME/set or A/B/set, which then reaches
    // ParseMqttCommand and is refused with a reason.
    return {"+/set", "+/+/set"};
}

uint8_t WrittenOutputs(const RequestedWrite &write, uint8_t current)
{
    // Bits outside the mask keep their current value. For example, current 0xA0 with mask 0x01 and
    // bits 0x01 gives 0xA1, while mask 0xFF takes bits whole.
    return uint8_t((current & ~write.mask) | (write.bits & write.mask));
}

Thresholds WrittenThresholds(const RequestedWrite &write, const Thresholds &current)
{
    // A threshold the write leaves out keeps the current one.
    return {write.t_on.value_or(current.t_on), write.t_off.value_or(current.t_off)};
}

} // namespace tq735
