/*
 * Resets the queue's read and end positions; a refill count above kCapacity is clamped to it.
 */
#include "receive_queue.h"

#include <algorithm>

namespace d2xx {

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
