#include "stop_signals.h"

// Keeps windows.h from defining min and max.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace tq735 {

namespace {

// Set by the console's control handler, which runs on a thread of its own;
// made once and kept for the life of the process, so that a late Ctrl+C
// never meets a closed handle.
HANDLE StopEvent()
{
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleControl(DWORD control)
{
    if (control != CTRL_C_EVENT && control != CTRL_BREAK_EVENT)
        return FALSE;
    SetEvent(StopEvent());
    return TRUE;
}

} // namespace

StopSignals::StopSignals()
{
    ResetEvent(StopEvent());
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool StopSignals::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    while (true) {
        const auto left = std::max(deadline - steady_clock::now(), steady_clock::duration::zero());
        // Rounded up, so that the wait never ends before the deadline.
        const auto left_ms = duration_cast<milliseconds>(left + milliseconds(1) - nanoseconds(1));
        const DWORD wait =
            static_cast<DWORD>(std::min<milliseconds::rep>(left_ms.count(), INFINITE - 1));
        if (WaitForSingleObject(StopEvent(), wait) == WAIT_OBJECT_0)
            return true;
        if (steady_clock::now() >= deadline)
            return false;
    }
}

} // namespace tq735
