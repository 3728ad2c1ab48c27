/*
 * Waits with poll() on up to 16 descriptors until one reports a wanted event, the deadline passes
 * or poll fails, retrying after signals and after waits cut short.
 */
#include "descriptor_wait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace d2xx {

Wait WaitForDescriptor(int fd, short events, short also_ready, const Deadline &deadline)
{
    size_t which = 0;
    return WaitForAnyDescriptor(&fd, 1, events, also_ready, deadline, which);
}

Wait WaitForAnyDescriptor(const int *fds, size_t count, short events, short also_ready,
                          const Deadline &deadline, size_t &which)
{
    pollfd watch[kMaxWaitedDescriptors];
    // Extra descriptors beyond the limit are not watched.
    count = std::min(count, kMaxWaitedDescriptors);
    for (;;) {
        // Rebuilt on each pass because poll() overwrites revents.
        for (size_t i = 0; i < count; ++i)
            watch[i] = {fds[i], events, 0};
        const int ready = ::poll(watch, static_cast<nfds_t>(count), deadline.PollTimeout());
        if (ready < 0) {
            // The deadline is unchanged, so the retry waits only for the time left.
            if (errno == EINTR)
                continue;
            return Wait::kFailed;
        }
        if (ready == 0) {
            if (deadline.Expired())
                return Wait::kTimedOut;
            // A zero return before expiry comes from a time-out clamped to INT_MAX.
            continue; // a wait longer than poll() can take at once
        }
        for (size_t i = 0; i < count; ++i) {
            if (watch[i].revents & (events | also_ready)) {
                which = i;
                return Wait::kReady;
            }
        }
        // Only bits outside events and also_ready were reported, e.g. POLLNVAL.
        return Wait::kFailed;
    }
}

} // namespace d2xx
