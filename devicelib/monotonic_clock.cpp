#include "monotonic_clock.h"

#ifdef _WIN32
#include <chrono>
#else
#include <time.h>
#endif

namespace {

#ifdef _WIN32
uint64_t Microseconds()
{
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(since_start).count());
}
#else
// The clock that steady_clock reads, without its wrapper: the link reads it
// after every driver read.
uint64_t Microseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}
#endif

} // namespace

uint64_t MonotonicMs()
{
    return Microseconds() / 1000u;
}

uint64_t MonotonicUs()
{
    return Microseconds();
}
