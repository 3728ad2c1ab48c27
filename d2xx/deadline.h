// A point in monotonic time by which a read or write gives up.
#ifndef D2XX_DEADLINE_H
#define D2XX_DEADLINE_H

#include <chrono>
#include <cstdint>
#include <optional>

namespace d2xx {

class Deadline {
public:
    // `ms` milliseconds from now; 0 means none at all (wait until done),
    // which is what a D2XX time-out of 0 means.
    static Deadline In(uint32_t ms);

    bool Expired() const;

    // Milliseconds left, rounded up so that a wait this long never ends
    // before the deadline; nullopt when there is no deadline.
    std::optional<uint64_t> RemainingMs() const;

    // The time-out argument for poll(): -1 without a deadline.
    int PollTimeout() const;

private:
    using Clock = std::chrono::steady_clock;
    explicit Deadline(std::optional<Clock::time_point> at)
        : at_(at)
    {
    }
    std::optional<Clock::time_point> at_;
};

} // namespace d2xx

#endif
