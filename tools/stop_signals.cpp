#include "stop_signals.h"

#include <algorithm>
#include <cerrno>

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace tq735 {

namespace {

sigset_t StopSet;
sigset_t PreviousMask;

} // namespace

StopSignals::StopSignals()
{
    sigemptyset(&StopSet);
    sigaddset(&StopSet, SIGINT);
    sigaddset(&StopSet, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &StopSet, &PreviousMask);
}

StopSignals::~StopSignals()
{
    // Take stop signals that are still pending (a second Ctrl-C, SIGINT and
    // SIGTERM together), so that letting them through does not kill a
    // program that has already stopped cleanly.
    const timespec no_wait{0, 0};
    while (sigtimedwait(&StopSet, nullptr, &no_wait) >= 0) {
    }
    pthread_sigmask(SIG_SETMASK, &PreviousMask, nullptr);
}

bool StopSignals::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    while (true) {
        const auto left = std::max(deadline - steady_clock::now(), steady_clock::duration::zero());
        const auto left_s = duration_cast<seconds>(left);
        const timespec timeout{
            static_cast<time_t>(left_s.count()),
            static_cast<long>(duration_cast<nanoseconds>(left - left_s).count())};
        if (sigtimedwait(&StopSet, nullptr, &timeout) >= 0)
            return true;
        if (errno != EINTR)
            return false; // EAGAIN: the deadline passed
    }
}

} // namespace tq735
