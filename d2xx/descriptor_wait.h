// The wait of a tty or a socket until a read or a write may go on, against a
// deadline.
#ifndef D2XX_DESCRIPTOR_WAIT_H
#define D2XX_DESCRIPTOR_WAIT_H

#include <cstddef>

#include "deadline.h"

namespace d2xx {

enum class Wait { kReady, kTimedOut, kFailed };

// Waits until poll() reports one of `events` on fd, or the deadline passes; a
// signal does not end the wait. Any of `also_ready` counts as ready too, so
// that the read or write that follows meets what it reports.
Wait WaitForDescriptor(int fd, short events, short also_ready, const Deadline &deadline);

// The same for any of `count` descriptors (at most kMaxWaitedDescriptors):
// `which` says which one is ready.
constexpr size_t kMaxWaitedDescriptors = 16;
Wait WaitForAnyDescriptor(const int *fds, size_t count, short events, short also_ready,
                          const Deadline &deadline, size_t &which);

} // namespace d2xx

#endif
