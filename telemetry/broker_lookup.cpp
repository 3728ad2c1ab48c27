/*
 * Checks that the broker's host has an address before it is given to the library. A numeric
 * address is answered at once. A name is resolved on a detached worker while the caller waits in
 * short slices up to a deadline and asks the stop callback between slices. The worker and the wait
 * share a PendingLookup through a shared_ptr, so the wait may return early and leave the worker to
 * finish and free it. A process-wide counter caps how many such workers may be outstanding.
 */
#include "broker_lookup.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace tq735 {

namespace {

// How often the wait for the worker looks for a stop.
constexpr auto kStopLatency = std::chrono::milliseconds(50);

// Shared by the wait and its worker, so that whichever ends last frees it.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::string problem;
};

// Workers started and not yet finished, abandoned ones included. It is raised before a worker
// starts and lowered by the worker at its end, or at once if no worker could start.
std::atomic<int> Running{0};

std::string Lookup(const std::string &host, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo *found = nullptr;
    // With AI_NUMERICHOST, getaddrinfo parses the text as an address only and fails for a name
    // without asking the resolver.
    const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (code != 0)
        return ::gai_strerror(code);
    ::freeaddrinfo(found);
    return {};
}

Result<void> NotFound(const std::string &host, const std::string &why)
{
    return Error{"cannot find " + host + ": " + why};
}

} // namespace

std::string ResolveWithSystem(const std::string &host)
{
    return Lookup(host, 0);
}

Result<void> AwaitBrokerHost(const std::string &host,
                             std::chrono::steady_clock::time_point deadline,
                             const StopWait &stop_came, const HostResolver &resolve)
{
    if (Lookup(host, AI_NUMERICHOST).empty())
        return {};
    // fetch_add returns the count before the increment. With four workers running, it returns 4,
    // which is at least the limit of 4, so the increment is undone and the call fails.
    if (Running.fetch_add(1) >= kMaxAbandonedBrokerLookups) {
        Running.fetch_sub(1);
        return NotFound(host, "earlier lookups still wait for the resolver");
    }
    auto pending = std::make_shared<PendingLookup>();
    try {
        // The lambda copies host and resolve and shares pending, so the worker keeps all it needs
        // after this call has returned.
        std::thread([pending, host, resolve] {
            std::string problem = resolve(host);
            {
                const std::lock_guard<std::mutex> lock(pending->mutex);
                pending->problem = std::move(problem);
                pending->done = true;
            }
            pending->finished.notify_one();
            Running.fetch_sub(1);
        }).detach();
    } catch (...) { // no thread to be had
        Running.fetch_sub(1);
        return NotFound(host, "no thread for the lookup");
    }
    using std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(pending->mutex);
    // Each wait ends at the deadline or 50 ms from now, whichever is sooner. For example, a
    // deadline 120 ms away gives waits of 50, 50 and 20 ms.
    while (!pending->finished.wait_until(lock,
                                         std::min(deadline, steady_clock::now() + kStopLatency),
                                         [&] { return pending->done; })) {
        if (steady_clock::now() >= deadline)
            return NotFound(host, "the resolver did not answer in time");
        // The lock is released around stop_came so the worker can record its answer in the
        // meantime.
        lock.unlock();
        const bool stopped = stop_came(steady_clock::now());
        lock.lock();
        if (stopped)
            return Error{"stopped before it answered"};
    }
    if (!pending->problem.empty())
        return NotFound(host, pending->problem);
    return {};
}

int RunningBrokerLookups()
{
    return Running.load();
}

} // namespace tq735
