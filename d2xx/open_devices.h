// The devices this process holds open, and the handles it gave out for
// them. A handle names a slot of a fixed table and the generation of the
// device in it: a close moves the slot on to the next generation, so a
// stale or made-up handle matches nothing and is never dereferenced.
#ifndef D2XX_OPEN_DEVICES_H
#define D2XX_OPEN_DEVICES_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "ftd2xx.h"
#include "port.h"

namespace d2xx {

struct Timeouts {
    // 0 waits until done, as D2XX does before FT_SetTimeouts.
    uint32_t read_ms = 0;
    uint32_t write_ms = 0;
};

class OpenDevices {
public:
    // As many devices as one process holds open at once.
    static constexpr size_t kSlots = 128;

    // Takes `port` into a free slot; null, with `port` left to the caller,
    // when every slot is taken.
    FT_HANDLE Add(std::unique_ptr<Port> &port);

    // Runs `operation` on the device behind `handle` with its time-outs;
    // calls on one handle run one at a time, and a close waits for the call
    // that holds the device. FT_INVALID_HANDLE for an unknown handle.
    template <class Operation> FT_STATUS Use(FT_HANDLE handle, Operation operation)
    {
        const auto value = reinterpret_cast<uintptr_t>(handle);
        Slot &slot = slots_[value % kSlots];
        const SlotHold hold(slot.lock);
        if (!slot.port || slot.generation != value / kSlots)
            return FT_INVALID_HANDLE;
        return operation(*slot.port, slot.timeouts);
    }

    // Forgets `handle`; its port closes once the call that holds it is done.
    bool Remove(FT_HANDLE handle);

private:
    // Taken on every driver call, nearly always by the one thread that uses
    // the device: then it costs one atomic exchange each way. A second
    // caller sleeps until the holder lets go.
    class SlotLock {
    public:
        void Lock()
        {
            int free = 0;
            if (!held_.compare_exchange_strong(free, 1))
                WaitAndLock();
        }
        void Unlock()
        {
            held_.store(0);
            // Ordered after the store: a waiter that counted itself before
            // it is seen here, and one that counts itself after it finds
            // the lock free.
            if (waiters_.load() != 0)
                WakeOne();
        }

    private:
        void WaitAndLock();
        void WakeOne();

        std::atomic<int> held_{0};
        std::atomic<int> waiters_{0};
        std::mutex sleepers_;
        std::condition_variable released_;
    };

    // Holds a slot's lock for one scope.
    class SlotHold {
    public:
        explicit SlotHold(SlotLock &lock)
            : lock_(lock)
        {
            lock_.Lock();
        }
        ~SlotHold() { lock_.Unlock(); }
        SlotHold(const SlotHold &) = delete;
        SlotHold &operator=(const SlotHold &) = delete;

    private:
        SlotLock &lock_;
    };

    struct Slot {
        SlotLock lock;
        std::unique_ptr<Port> port;
        Timeouts timeouts;
        // Never 0, so that no handle is null.
        uintptr_t generation = 1;
    };
    Slot slots_[kSlots];
};

// The process-wide set.
OpenDevices &ProcessOpenDevices();

} // namespace d2xx

#endif
