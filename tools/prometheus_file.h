// A watch's Prometheus file: the values and counts rewritten whole after
// each poll, for node_exporter's textfile collector.
#ifndef TQ735_TOOLS_PROMETHEUS_FILE_H
#define TQ735_TOOLS_PROMETHEUS_FILE_H

#include <string>

#include "prometheus_text.h"

namespace tq735 {

class PrometheusFile {
public:
    explicit PrometheusFile(const std::string &path);

    // Each returns why the file could not be written; empty when it was.
    std::string Polled(const BoardState &state);
    std::string Failed();

private:
    std::string Written();

    std::string path_;
    std::string board_;
    PollHistory history_;
};

} // namespace tq735

#endif
