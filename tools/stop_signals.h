// A request to stop from the user (Ctrl+C; SIGINT and SIGTERM, or the
// console's Ctrl+C and Ctrl+Break on Windows), held back while the object
// lives, so that a request in flight finishes and the board is closed.
// One object at a time.
#ifndef TQ735_TOOLS_STOP_SIGNALS_H
#define TQ735_TOOLS_STOP_SIGNALS_H

#include <chrono>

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
};

} // namespace tq735

#endif
