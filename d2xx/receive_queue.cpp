#include "receive_queue.h"

#include <algorithm>
#include <cstring>

namespace d2xx {

size_t ReceiveQueue::Take(uint8_t *buffer, size_t size)
{
    const size_t count = std::min(size, end_ - next_);
    if (count > 0)
        std::memcpy(buffer, bytes_ + next_, count);
    next_ += count;
    return count;
}

uint8_t *ReceiveQueue::RefillSpace()
{
    Clear();
    return bytes_;
}

void ReceiveQueue::Refilled(size_t count)
{
    next_ = 0;
    end_ = std::min(count, kCapacity);
}

void ReceiveQueue::Clear()
{
    next_ = 0;
    end_ = 0;
}

} // namespace d2xx
