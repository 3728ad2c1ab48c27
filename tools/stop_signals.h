// SIGINT and SIGTERM as a request to stop: held back while the object
// lives, so that a request in flight finishes and the board is closed.
#ifndef TQ735_TOOLS_STOP_SIGNALS_H
#define TQ735_TOOLS_STOP_SIGNALS_H

#include <chrono>

#include <signal.h>

namespace tq735 {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Waits until the deadline; true as soon as a stop signal has come,
    // also one that came before the call.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    sigset_t stop_set_;
    sigset_t previous_mask_;
};

} // namespace tq735

#endif
