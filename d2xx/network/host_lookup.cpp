/*
 * Resolves a host name under a deadline: a numeric address returns at once, otherwise the resolver
 * runs on a detached thread while the caller waits on a condition variable. Both share a
 * PendingLookup through a shared_ptr, and the atomic Running counts workers not yet finished,
 * capping how many can pile up behind a silent resolver.
 */
#include "host_lookup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace d2xx {

namespace {

// Shared by the open and its worker, so that whichever ends last frees it.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    sockets::Lookup result;
};

std::atomic<int> Running{0};

} // namespace

sockets::Lookup LookUpHost(const std::string &host, const std::string &port,
                           const Deadline &deadline, NameResolver resolve)
{
    sockets::Lookup numeric = sockets::NumericAddress(host, port);
    if (!numeric.endpoints.empty())
        return numeric;
    // fetch_add returns the count before this lookup, so with a cap of 8 the ninth concurrent
    // lookup is refused and its increment undone.
    if (Running.fetch_add(1) >= kMaxAbandonedLookups) {
        Running.fetch_sub(1);
        return {{}, "cannot find " + host + ": earlier lookups still wait for the resolver"};
    }
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, host, port, resolve] {
            sockets::Lookup result = resolve(host, port);
            {
                const std::lock_guard<std::mutex> lock(pending->mutex);
                pending->result = std::move(result);
                pending->done = true;
            }
            pending->finished.notify_one();
            // Decremented only after the result is stored, so RunningLookups keeps counting an
            // abandoned worker until it ends.
            Running.fetch_sub(1);
        }).detach();
    } catch (...) { // no thread to be had
        Running.fetch_sub(1);
        return {{}, "cannot find " + host + ": no thread for the lookup"};
    }
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->done) {
        const auto left = deadline.RemainingMs();
        // No remaining time means no bound: wait until the worker signals.
        if (!left) {
            pending->finished.wait(lock);
        } else if (*left == 0 || !pending->finished.wait_for(lock, std::chrono::milliseconds(*left),
                                                             [&] { return pending->done; })) {
            // A zero or timed-out wait whose deadline has not quite passed loops back for another
            // wait.
            if (deadline.Expired())
                return {{}, "cannot find " + host + ": the resolver did not answer in time"};
        }
    }
    return std::move(pending->result);
}

int RunningLookups()
{
    return Running.load();
}

} // namespace d2xx
