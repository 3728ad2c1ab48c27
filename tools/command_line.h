// What the user asked for, checked in full before the board is touched.
#ifndef TQ735_TOOLS_COMMAND_LINE_H
#define TQ735_TOOLS_COMMAND_LINE_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board_state.h"
#include "mqtt_settings.h"

namespace tq735 {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1, // the board could not be opened or refused a command
    kExitUsage = 2,   // the command line was refused; nothing was sent
};

enum class Command { kInfo, kRead, kSetOutputs, kSetFan, kSetAlarm, kWatch, kList };

enum class WatchFormat { kText, kCsv, kJsonl };

struct Invocation {
    Command command = Command::kRead;
    bool json = false;
    std::vector<std::string> ports;          // only these serial ports, no USB converter
    uint8_t outputs = 0;                     // set-outs
    Thresholds thresholds;                   // set-fan, set-alarm
    double interval_s = 1.0;                 // watch
    std::optional<uint64_t> count;           // watch; none: until SIGINT or SIGTERM
    WatchFormat format = WatchFormat::kText; // watch; --json is jsonl
    std::string log_path;                    // watch; empty: no log
    bool reconnect = false;                  // watch: the board and the broker
    std::optional<MqttSettings> mqtt;        // watch; none: no broker
    std::string prometheus_path;             // watch; empty: no Prometheus file
};

struct CommandLine {
    std::optional<Invocation> invocation; // none: exit at once with exit_code
    int exit_code = kExitOk;
};

// Help goes to out, usage errors to err.
CommandLine ParseCommandLine(int argc, const char *const *argv, std::ostream &out,
                             std::ostream &err);

} // namespace tq735

#endif
