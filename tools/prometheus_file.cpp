/*
 * Keeps a running PollHistory and rewrites the whole file from it after every poll, good or
 * failed. The board name comes from the path once, in the constructor.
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

std::string PrometheusFile::Polled(const BoardState &state)
{
    using namespace std::chrono;
    ++history_.polls;
    history_.latest = state;
    // Wall-clock seconds since the epoch, kept as a fractional double.
    history_.last_good_poll_s = duration<double>(system_clock::now().time_since_epoch()).count();
    return Written();
}

std::string PrometheusFile::Failed()
{
    ++history_.polls;
    ++history_.failed_polls;
    // A failed poll clears the reading, so the next text is built without one.
    history_.latest.reset();
    return Written();
}

std::string PrometheusFile::Written()
{
    return WriteWholeFile(path_, PrometheusText(board_, history_));
}

} // namespace tq735
