#include "descriptor_wait.h"

#include <cerrno>
#include <poll.h>

namespace d2xx {

Wait WaitForDescriptor(int fd, short events, short also_ready, const Deadline &deadline)
{
    for (;;) {
        pollfd watch{fd, events, 0};
        const int ready = ::poll(&watch, 1, deadline.PollTimeout());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Wait::kFailed;
        }
        if (ready == 0) {
            if (deadline.Expired())
                return Wait::kTimedOut;
            continue; // a wait longer than poll() can take at once
        }
        return (watch.revents & (events | also_ready)) ? Wait::kReady : Wait::kFailed;
    }
}

} // namespace d2xx
