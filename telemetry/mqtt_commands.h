// Writes asked for over MQTT, read strictly from the topic under the prefix
// and the payload, before anything is sent to the board.
#ifndef TQ735_TELEMETRY_MQTT_COMMANDS_H
#define TQ735_TELEMETRY_MQTT_COMMANDS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "board_state.h"

namespace tq735 {

// Longer payloads are refused unread.
inline constexpr size_t kMaxCommandPayload = 256;

enum class WriteTarget { kOutputs, kFan, kAlarm };

// What changes; what a command leaves out keeps the board's value.
struct RequestedWrite {
    WriteTarget target = WriteTarget::kOutputs;
    uint8_t mask = 0;                   // Outputs: the bits that change
    uint8_t bits = 0;                   // Outputs: their new values
    std::optional<uint8_t> t_on, t_off; // Fan, Alarm
};

// The command topics under the prefix:
//   outputs/set        0..255, 'none' or names, as set-outs takes them
//   outputs/NAME/set   ON or OFF for OUT1..OUT6 or ENABLE
//   fan/set, alarm/set {"t_on":N,"t_off":N}, whole degrees 0..255
//   fan/t_on/set ...   one threshold, whole degrees 0..255
std::vector<std::string> CommandTopics();
// The filters under the prefix a watch takes commands from: every topic
// that ends in /set one or two levels down, so that a mistyped command is
// answered instead of going unseen. None of the watch's own topics match.
std::vector<std::string> CommandFilters();

Result<RequestedWrite> ParseMqttCommand(std::string_view topic, std::string_view payload);

// The outputs byte the write leaves on a board that has `current`.
uint8_t WrittenOutputs(const RequestedWrite &write, uint8_t current);
// The pair the write leaves where the board has `current`.
Thresholds WrittenThresholds(const RequestedWrite &write, const Thresholds &current);

} // namespace tq735

#endif
