// The broker's host name looked up before libmosquitto is given it, on a
// worker that the wait may leave behind. libmosquitto looks a name up on
// the calling thread with no time-out of its own, so a resolver that does
// not answer would hold the start past its limit and a stop with it; a
// name the resolver has just answered is answered again at once.
#ifndef TQ735_TELEMETRY_BROKER_LOOKUP_H
#define TQ735_TELEMETRY_BROKER_LOOKUP_H

#include <chrono>
#include <functional>
#include <string>

#include "poll_sink.h"
#include "result.h"

namespace tq735 {

// At most this many lookups may still wait for a resolver that does not
// answer; another fails at once instead of starting one more worker.
constexpr int kMaxAbandonedBrokerLookups = 4;

// Blocks as long as the resolver takes: empty when `host` has an address,
// otherwise why not.
using HostResolver = std::function<std::string(const std::string &host)>;

std::string ResolveWithSystem(const std::string &host);

// Whether `host` has an address by the deadline, before a stop: an address
// at once, a name on a worker of `resolve`.
Result<void> AwaitBrokerHost(const std::string &host,
                             std::chrono::steady_clock::time_point deadline,
                             const StopWait &stop_came,
                             const HostResolver &resolve = ResolveWithSystem);

// The lookups whose worker has not finished, those given up on included.
int RunningBrokerLookups();

} // namespace tq735

#endif
