/*
 * Publishes each poll's state, the outputs, availability and Home Assistant discovery to an MQTT
 * broker, and carries out the output and threshold writes that arrive on command topics. Start
 * must run first. It checks the password and TLS files, builds client_, subscribes, sets the
 * retained discovery and online messages, and then connects. Every later method uses client_.
 * Incoming commands are parsed, filled in from the board where they leave values out, checked and
 * written. Each refusal or failure is reported on PREFIX/error and on err.
 */
#include "mqtt_watch.h"

#include <memory>

#include "broker_sink.h"
#include "formatting.h"
#include "home_assistant.h"
#include "mqtt_commands.h"
#include "mqtt_tls.h"
#include "thresholds.h"

namespace tq735 {

namespace {

const char *const kOnline = "online";
const char *const kOffline = "offline";

// The JSON of one record as a payload: without the line's end.
std::string Payload(const nlohmann::ordered_json &record)
{
    std::string line = JsonLine(record);
    // JsonLine ends the record with one character for the line end, and that character is dropped
    // here.
    line.pop_back();
    return line;
}

// How a write from the broker went: refused before sending, or the board's
// answer to it.
struct WriteOutcome {
    // Non-empty when the write was refused before reaching the board; board is then left as
    // constructed.
    std::string refused;
    Result<void> board;
};

WriteOutcome Outputs(OpenBoard &board, const RequestedWrite &write)
{
    uint8_t current = 0;
    // With mask 0xFF every bit is replaced, so the board's current byte is not needed and no read
    // is made.
    if (write.mask != 0xFF) {
        if (Result<void> read = board.ReadOutputs(current); !read)
            return {{}, read};
    }
    return {{}, board.SetOutputs(WrittenOutputs(write, current))};
}

WriteOutcome Pair(OpenBoard &board, const RequestedWrite &write)
{
    const bool fan = write.target == WriteTarget::kFan;
    Thresholds current;
    // The board's pair is read only when one threshold is missing. The fan or alarm half of the
    // reading fills it in.
    if (!write.t_on || !write.t_off) {
        Reading reading;
        if (Result<void> read = board.ReadReading(reading); !read)
            return {{}, read};
        current = fan ? reading.fan : reading.alarm;
    }
    const Thresholds pair = WrittenThresholds(write, current);
    // The merged pair is checked as a whole. A refusal here goes into refused, and nothing is
    // written.
    if (const Result<void> allowed = ThresholdPairAllowed(pair); !allowed)
        return {allowed.Reason(), {}};
    return {{}, fan ? board.SetFan(pair) : board.SetAlarm(pair)};
}

WriteOutcome Written(OpenBoard &board, const RequestedWrite &write)
{
    return write.target == WriteTarget::kOutputs ? Outputs(board, write) : Pair(board, write);
}

} // namespace

MqttWatch::MqttWatch(const MqttSettings &settings)
    : settings_(settings)
{
}

std::string MqttWatch::Topic(const std::string &level) const
{
    // For example, prefix home/tq and level state give home/tq/state; an empty level gives
    // home/tq/ with its slash.
    return settings_.broker.prefix + "/" + level;
}

Result<Delivery> MqttWatch::Start(const std::string &info, const StopWait &stop_came)
{
    // The password and TLS files are checked before client_ is built, so a bad setting ends Start
    // before any client exists.
    const Result<std::string> password = MqttPassword(settings_);
    if (!password)
        return Error{password.Reason()};
    if (settings_.broker.tls) {
        if (const Result<void> usable = TlsFilesUsable(settings_); !usable)
            return Error{usable.Reason()};
    }
    // A good command for the outputs replaces the one still waiting on its
    // topic: it sets the same bits, so in a flood the last one wins. One
    // that would be refused replaces nothing. Thresholds are left in order,
    // as whether one is allowed depends on the other.
    const std::string outputs = Topic("outputs/"), under = Topic("");
    // The lambda decides which waiting messages a later one may replace: those on topics under
    // PREFIX/outputs/ that parse as valid commands.
    client_.emplace(
        settings_, *password, MqttMessage{Topic("availability"), kOffline},
        [outputs, under](const MqttMessage &message) {
            return message.topic.compare(0, outputs.size(), outputs) == 0 &&
                   ParseMqttCommand(message.topic.substr(under.size()), message.payload).Ok();
        });
    // Commands are subscribed to only when enabled, with each filter placed under the prefix.
    if (settings_.commands) {
        std::vector<std::string> topics;
        for (const std::string &filter : CommandFilters())
            topics.push_back(Topic(filter));
        client_->Subscribe(topics);
    }
    // Discovery and online are both set before Connect is called.
    for (const DiscoveryConfig &config :
         DiscoveryConfigs(settings_.broker.prefix, info, settings_.commands))
        client_->SetRetained(config.topic, config.payload);
    client_->SetRetained(Topic("availability"), kOnline);
    // Connect waits using stop_came. A failure ends Start with the client's reason.
    if (const Result<void> connected = client_->Connect(stop_came); !connected)
        return Error{connected.Reason()};
    return Delivery::kDelivered;
}

// Published, not awaited: a broker that is away gets them once it is back.
Result<Delivery> MqttWatch::Polled(const std::string &now, const BoardState &state)
{
    // Online is set again on every poll, so it replaces the offline that an earlier Failed set.
    client_->SetRetained(Topic("availability"), kOnline);
    client_->Publish(Topic("state"), Payload(WatchJson(now, state)));
    client_->Publish(Topic("outputs"), Payload(OutputsJson(state.outputs)));
    return Delivery::kDelivered;
}

Result<Delivery> MqttWatch::Failed(const std::string &now, const std::string &error)
{
    client_->SetRetained(Topic("availability"), kOffline);
    client_->Publish(Topic("error"), Payload(WatchErrorJson(now, error)));
    return Delivery::kDelivered;
}

bool MqttWatch::CommandsWaiting()
{
    return client_->HasIncoming();
}

void MqttWatch::Report(const std::string &now, const std::string &topic, const std::string &error,
                       std::ostream &err)
{
    nlohmann::ordered_json record = WatchErrorJson(now, error);
    // The record carries the topic the problem concerns, the same topic that is written to err.
    record["topic"] = topic;
    client_->Publish(Topic("error"), Payload(record));
    err << "tq735: " << now << " " << topic << ": " << PrintableText(error) << std::endl;
}

void MqttWatch::RunCommands(OpenBoard &board, const std::string &now, std::ostream &err)
{
    // Topics are matched against the prefix with its slash, so a topic under home/tq2 is not taken
    // as under home/tq.
    const std::string under = settings_.broker.prefix + "/";
    const MqttIncoming incoming = client_->TakeIncoming();
    // The retained, coalesced and dropped notices are reported before the messages of this take
    // are handled.
    if (incoming.retained_topic)
        Report(now, *incoming.retained_topic,
               "ignored: a retained command, kept by the broker from before; commands are "
               "carried out only as they are sent (this is said once per connection)",
               err);
    if (incoming.replaced != 0)
        Report(now, Topic("outputs"),
               "coalesced: " + std::to_string(incoming.replaced) +
                   " commands for the outputs were replaced by later ones before they were "
                   "written",
               err);
    if (incoming.dropped != 0)
        Report(now, under + "+/set",
               "dropped: " + std::to_string(incoming.dropped) +
                   " of the oldest commands, while too many were waiting",
               err);
    for (const MqttMessage &message : incoming.messages) {
        // Only the command topics are subscribed; a broker that sends
        // others anyway is not followed.
        const bool under_prefix = message.topic.compare(0, under.size(), under) == 0;
        // A topic outside the prefix is parsed as empty, which ParseMqttCommand refuses as not a
        // command topic.
        const std::string command = under_prefix ? message.topic.substr(under.size()) : "";
        const Result<RequestedWrite> write = ParseMqttCommand(command, message.payload);
        if (!write) {
            Report(now, message.topic, "refused: " + write.Reason(), err);
            continue;
        }
        // Commands are written one at a time in the order received. A refusal or board failure is
        // reported, and the loop goes on to the next.
        const WriteOutcome outcome = Written(board, *write);
        if (!outcome.refused.empty())
            Report(now, message.topic, "refused: " + outcome.refused, err);
        else if (!outcome.board)
            Report(now, message.topic, "not written: " + outcome.board.Reason(), err);
        else
            err << "tq735: " << now << " " << message.topic << ": written" << std::endl;
    }
}

std::optional<std::string> MqttWatch::TakeLoss()
{
    return client_->TakeLoss();
}

std::unique_ptr<PollSink> BrokerSink(const MqttSettings &settings)
{
    // The watch is created without connecting; nothing reaches the broker until Start.
    return std::make_unique<MqttWatch>(settings);
}

} // namespace tq735
