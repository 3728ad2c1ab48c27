#include "open_devices.h"

namespace d2xx {

namespace {

constexpr uintptr_t kGenerations = UINTPTR_MAX / OpenDevices::kSlots;

} // namespace

void OpenDevices::SlotLock::WaitAndLock()
{
    std::unique_lock<std::mutex> hold(sleepers_);
    waiters_.fetch_add(1);
    for (;;) {
        int free = 0;
        if (held_.compare_exchange_strong(free, 1))
            break;
        released_.wait(hold);
    }
    waiters_.fetch_sub(1);
}

void OpenDevices::SlotLock::WakeOne()
{
    // Through the sleepers' mutex, so that a waiter between its last look at
    // the lock and its sleep is asleep before it is woken.
    {
        const std::lock_guard<std::mutex> hold(sleepers_);
    }
    released_.notify_one();
}

FT_HANDLE OpenDevices::Add(std::unique_ptr<Port> &port)
{
    for (size_t index = 0; index < kSlots; ++index) {
        Slot &slot = slots_[index];
        const SlotHold hold(slot.lock);
        if (slot.port)
            continue;
        slot.port = std::move(port);
        slot.timeouts = Timeouts{};
        return reinterpret_cast<FT_HANDLE>(slot.generation * kSlots + index);
    }
    return nullptr;
}

bool OpenDevices::Remove(FT_HANDLE handle)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    Slot &slot = slots_[value % kSlots];
    std::unique_ptr<Port> closing;
    {
        const SlotHold hold(slot.lock);
        if (!slot.port || slot.generation != value / kSlots)
            return false;
        closing = std::move(slot.port);
        // Past the last generation a handle can carry, the count starts
        // again at 1.
        slot.generation = slot.generation % kGenerations + 1;
    }
    return true; // `closing` closes the port here, outside the lock
}

OpenDevices &ProcessOpenDevices()
{
    // Never destroyed: other libraries' unload hooks may still close
    // their devices after this one's static objects are gone.
    static OpenDevices *const devices = new OpenDevices;
    return *devices;
}

} // namespace d2xx
