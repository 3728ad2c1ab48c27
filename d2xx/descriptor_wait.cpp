#include "descriptor_wait.h"

#include <cerrno>
#include <poll.h>

namespace d2xx {

Wait waitForDescriptor(int fd, short events, short also_ready, const Deadline &deadline)
{
    for (;;) {
        pollfd watch{fd, events, 0};
        const int ready = ::poll(&watch, 1, deadline.pollTimeout());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (ready == 0) {
            if (deadline.expired())
                return Wait::TimedOut;
            continue; // a wait longer than poll() can take at once
        }
        return (watch.revents & (events | also_ready)) ? Wait::Ready : Wait::Failed;
    }
}

} // namespace d2xx
