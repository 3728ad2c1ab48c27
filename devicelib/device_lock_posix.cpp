#include "device_lock.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Taken twice per command, nearly always by a thread that finds it free or
// holds it already: then it costs one atomic exchange each way and no call
// into the thread library. A second caller sleeps until the holder lets go.
// glibc never hands out a thread id of 0, which stands for no holder.
std::atomic<pthread_t> Holder{};
// How deep the holder is in; only the holder touches it.
unsigned HeldDepth = 0;
std::atomic<int> Waiters{0};
std::mutex Sleepers;
std::condition_variable Released;

bool TakeIfFree(pthread_t self)
{
    pthread_t none{};
    return Holder.compare_exchange_strong(none, self);
}

void WaitAndTake(pthread_t self)
{
    std::unique_lock<std::mutex> hold(Sleepers);
    Waiters.fetch_add(1);
    while (!TakeIfFree(self))
        Released.wait(hold);
    Waiters.fetch_sub(1);
}

void WakeOne()
{
    // Through the sleepers' mutex, so that a waiter between its last look at
    // the lock and its sleep is asleep before it is woken.
    {
        const std::lock_guard<std::mutex> hold(Sleepers);
    }
    Released.notify_one();
}

} // namespace

void DeviceLockEnter()
{
    const pthread_t self = pthread_self();
    // Only this thread ever stores its own id, so seeing it means holding.
    if (pthread_equal(Holder.load(std::memory_order_relaxed), self)) {
        ++HeldDepth;
        return;
    }
    if (!TakeIfFree(self))
        WaitAndTake(self);
    HeldDepth = 1;
}

void DeviceLockLeave()
{
    if (--HeldDepth != 0)
        return;
    Holder.store(pthread_t{});
    // Ordered after the store: a waiter that counted itself before it is
    // seen here, and one that counts itself after it finds the lock free.
    if (Waiters.load() != 0)
        WakeOne();
}
