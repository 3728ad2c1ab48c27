// A watch's Prometheus file: the values and counts rewritten whole after
// each poll, for node_exporter's textfile collector.
#ifndef TQ735_TELEMETRY_PROMETHEUS_FILE_H
#define TQ735_TELEMETRY_PROMETHEUS_FILE_H

#include <string>

#include "poll_sink.h"
#include "prometheus_text.h"

namespace tq735 {

class PrometheusFile : public PollSink {
public:
    explicit PrometheusFile(const std::string &path);

    bool WantsOutputs() const override { return true; }
    Result<Delivery> Start(const std::string &info, const StopWait &stop_came) override;
    // Each fails with why the file could not be written.
    Result<Delivery> Polled(const std::string &now, const BoardState &state) override;
    Result<Delivery> Failed(const std::string &now, const std::string &error) override;

private:
    Result<Delivery> Written();

    std::string path_;
    std::string board_;
    PollHistory history_;
};

} // namespace tq735

#endif
