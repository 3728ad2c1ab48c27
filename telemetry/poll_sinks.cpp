/*
 * Passes each watch event to every sink in the order the sinks were added; AddTelemetry adds the
 * MQTT broker before the Prometheus file. Start, Polled and Failed stop at the first sink that
 * fails or reports its reader gone, and return that result, so later sinks miss that event. The
 * board's information text is read once in Start and copied into every polled state. WaitForPoll
 * lets sinks that hear commands cut the wait between polls short.
 */
#include "poll_sinks.h"

#include <algorithm>

#include "broker_sink.h"
#include "prometheus_file.h"

namespace tq735 {

namespace {

// How soon a write from a peer is taken while the watch waits.
constexpr std::chrono::milliseconds kCommandLatency{50};

} // namespace

void PollSinks::Add(std::unique_ptr<PollSink> sink)
{
    // A null sink is dropped, so every stored sink can be called without a check.
    if (sink)
        sinks_.push_back(std::move(sink));
}

void PollSinks::AddTelemetry(const std::optional<MqttSettings> &mqtt,
                             const std::string &prometheus_path)
{
    if (mqtt)
        Add(BrokerSink(*mqtt));
    if (!prometheus_path.empty())
        Add(std::make_unique<PrometheusFile>(prometheus_path));
}

bool PollSinks::WantsOutputs() const
{
    return std::any_of(sinks_.begin(), sinks_.end(),
                       [](const std::unique_ptr<PollSink> &sink) { return sink->WantsOutputs(); });
}

Result<Delivery> PollSinks::Start(OpenBoard &board, const StopWait &stop_came)
{
    bool info_read = false;
    for (const std::unique_ptr<PollSink> &sink : sinks_) {
        // The board info is read at most once, when the first sink that wants outputs is reached.
        // Sinks started before that one get info_ as it stands.
        if (sink->WantsOutputs() && !info_read) {
            if (const Result<void> read = board.ReadInfo(info_); !read)
                return Error{read.Reason()};
            info_read = true;
        }
        const Result<Delivery> started = sink->Start(info_, stop_came);
        if (!started || *started == Delivery::kReaderGone)
            return started;
    }
    return Delivery::kDelivered;
}

bool PollSinks::WaitForPoll(const StopWait &stop_came, std::chrono::steady_clock::time_point when)
{
    using std::chrono::steady_clock;
    const auto hears = [](const std::unique_ptr<PollSink> &sink) { return sink->HearsCommands(); };
    // With no sink hearing commands, the whole wait is one call.
    if (std::none_of(sinks_.begin(), sinks_.end(), hears))
        return stop_came(when);
    const auto waiting = [](const std::unique_ptr<PollSink> &sink) {
        return sink->CommandsWaiting();
    };
    while (true) {
        // The wait is cut into slices of at most kCommandLatency. For example, a poll one second
        // away takes about twenty slices, with a check for commands after each.
        if (stop_came(std::min(when, steady_clock::now() + kCommandLatency)))
            return true;
        // Returns false both when the poll is due and when a command is waiting before that time.
        if (steady_clock::now() >= when || std::any_of(sinks_.begin(), sinks_.end(), waiting))
            return false;
    }
}

void PollSinks::RunCommands(OpenBoard &board, const std::string &now, std::ostream &err)
{
    for (const std::unique_ptr<PollSink> &sink : sinks_)
        sink->RunCommands(board, now, err);
}

Result<Delivery> PollSinks::Polled(const std::string &now, BoardState &state)
{
    // state.info is overwritten with the info read in Start before any sink sees the state.
    state.info = info_;
    for (const std::unique_ptr<PollSink> &sink : sinks_) {
        const Result<Delivery> passed = sink->Polled(now, state);
        if (!passed || *passed == Delivery::kReaderGone)
            return passed;
    }
    return Delivery::kDelivered;
}

Result<Delivery> PollSinks::Failed(const std::string &now, const std::string &error)
{
    for (const std::unique_ptr<PollSink> &sink : sinks_) {
        const Result<Delivery> passed = sink->Failed(now, error);
        if (!passed || *passed == Delivery::kReaderGone)
            return passed;
    }
    return Delivery::kDelivered;
}

std::optional<std::string> PollSinks::TakeLoss()
{
    for (const std::unique_ptr<PollSink> &sink : sinks_) {
        // Only the first sink reporting a loss has it taken in this call; later sinks are not
        // asked until the next call.
        if (auto loss = sink->TakeLoss())
            return loss;
    }
    return std::nullopt;
}

} // namespace tq735
