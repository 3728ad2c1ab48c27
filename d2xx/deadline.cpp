/*
 * Turns a D2XX time-out in milliseconds into a steady-clock point, or none for 0, and gives what
 * is left of it in the form poll() takes.
 */
#include "deadline.h"

#include <algorithm>
#include <climits>

namespace d2xx {

Deadline Deadline::In(uint32_t ms)
{
    if (ms == 0)
        return Deadline(std::nullopt);
    return Deadline(Clock::now() + std::chrono::milliseconds(ms));
}

bool Deadline::Expired() const
{
    return at_ && Clock::now() >= *at_;
}

std::optional<uint64_t> Deadline::RemainingMs() const
{
    if (!at_)
        return std::nullopt;
    const auto left = *at_ - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounded up: 1.2 ms left gives 2.
    return static_cast<uint64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

int Deadline::PollTimeout() const
{
    const auto left = RemainingMs();
    if (!left)
        return -1;
    // poll() takes an int, so a longer wait ends early and is resumed by the caller's loop.
    return static_cast<int>(std::min<uint64_t>(*left, INT_MAX));
}

} // namespace d2xx
