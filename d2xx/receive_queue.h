// The bytes a handle has taken from its line but not yet handed to the
// reader, as the D2XX driver keeps them: one read from the line fetches
// everything that is waiting, and single-byte reads are served from here.
#ifndef D2XX_RECEIVE_QUEUE_H
#define D2XX_RECEIVE_QUEUE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace d2xx {

class ReceiveQueue {
public:
    // Several replies' worth; a bigger backlog stays in the kernel until
    // this much has been handed out.
    static constexpr size_t kCapacity = 4096;

    bool Empty() const { return next_ == end_; }

    // Moves up to `size` queued bytes, oldest first, to `buffer`; the count
    // moved. Inline: nearly every driver read of a reply is served here.
    size_t Take(uint8_t *buffer, size_t size)
    {
        const size_t held = end_ - next_;
        const size_t count = size < held ? size : held;
        if (count > 0)
            std::memcpy(buffer, bytes_ + next_, count);
        next_ += count;
        return count;
    }

    // Where a read from the line puts its bytes, kCapacity of them at most.
    // Only an empty queue is refilled, so the whole of it is free.
    uint8_t *RefillSpace();
    // `count` bytes have arrived in the refill space.
    void Refilled(size_t count);

    void Clear();

private:
    uint8_t bytes_[kCapacity] = {};
    size_t next_ = 0; // oldest byte not yet taken
    size_t end_ = 0;  // one past the newest byte
};

} // namespace d2xx

#endif
