// A host name's addresses within an open's bound. The system's resolver
// has no time-out of ours, so a name goes to it on a worker thread that the
// open stops waiting for when its time is up; the worker finishes on its
// own and its result is dropped.
#ifndef D2XX_HOST_LOOKUP_H
#define D2XX_HOST_LOOKUP_H

#include <string>

#include "deadline.h"
#include "socket_calls.h"

namespace d2xx {

// At most this many lookups may still be waiting for a resolver that does
// not answer; an open beyond them fails at once rather than start another.
constexpr int kMaxAbandonedLookups = 8;

// How a name is looked up on the worker; blocking as long as it takes.
using NameResolver = sockets::Lookup (*)(const std::string &host, const std::string &port);

// The addresses of `host` (a name, or an IPv4 or IPv6 address) by the
// deadline, or why there are none.
sockets::Lookup LookUpHost(const std::string &host, const std::string &port,
                           const Deadline &deadline, NameResolver resolve = sockets::ResolveName);

// The lookups whose worker has not finished, those given up on included.
int RunningLookups();

} // namespace d2xx

#endif
