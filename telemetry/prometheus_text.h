// The board's values in Prometheus' text exposition format, as
// node_exporter's textfile collector reads it.
#ifndef TQ735_TELEMETRY_PROMETHEUS_TEXT_H
#define TQ735_TELEMETRY_PROMETHEUS_TEXT_H

#include <cstdint>
#include <optional>
#include <string>

#include "board_state.h"

namespace tq735 {

struct PollHistory {
    std::optional<BoardState> latest; // the last poll's values; none when it failed
    uint64_t polls = 0;
    uint64_t failed_polls = 0;
    std::optional<double> last_good_poll_s; // seconds since 1970
};

// Every series carries board="NAME", so that files of several boards can
// lie side by side in the collector's directory.
std::string PrometheusText(const std::string &board, const PollHistory &history);

// The label a file stands for: its name without the directory and ".prom".
std::string PrometheusBoardName(const std::string &path);

} // namespace tq735

#endif
