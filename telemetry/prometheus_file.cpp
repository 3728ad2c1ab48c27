/*
 * A poll sink that keeps a PollHistory and rewrites the whole Prometheus text file after every
 * poll, answered or failed. Start writes nothing. Polled stores the state and the wall-clock time,
 * and Failed drops the stored state. Both then go through Written, which turns a failed write into
 * an Error carrying its reason.
 */
#include "prometheus_file.h"

#include <chrono>

#include "atomic_file.h"

namespace tq735 {

PrometheusFile::PrometheusFile(const std::string &path)
    : path_(path),
      board_(PrometheusBoardName(path))
{
}

// Nothing is written before the first poll.
Result<Delivery> PrometheusFile::Start(const std::string &, const StopWait &)
{
    return Delivery::kDelivered;
}

Result<Delivery> PrometheusFile::Polled(const std::string &, const BoardState &state)
{
    using namespace std::chrono;
    ++history_.polls;
    history_.latest = state;
    history_.last_good_poll_s = duration<double>(system_clock::now().time_since_epoch()).count();
    return Written();
}

Result<Delivery> PrometheusFile::Failed(const std::string &, const std::string &)
{
    ++history_.polls;
    ++history_.failed_polls;
    // Clearing latest sets tq735_up to 0 and leaves the value series out, while last_good_poll_s
    // keeps the time of the last answer.
    history_.latest.reset();
    return Written();
}

Result<Delivery> PrometheusFile::Written()
{
    if (const Result<void> written = WriteWholeFile(path_, PrometheusText(board_, history_));
        !written)
        return Error{written.Reason()};
    return Delivery::kDelivered;
}

} // namespace tq735
