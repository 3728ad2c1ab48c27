// The device library's clock on the scripted driver's time, for the
// library's own objects linked against the scripted driver.
#include "monotonic_clock.h"
#include "scripted_d2xx.h"

uint64_t MonotonicMs()
{
    return ScriptedD2xx::Get().now_ms;
}

uint64_t MonotonicUs()
{
    return ScriptedD2xx::Get().now_ms * 1000;
}
