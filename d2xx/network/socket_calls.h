// The operating system's socket calls that a network port makes, behind one
// small seam so that each system has a file of its own for them: lookup,
// a connect that does not block, waits on descriptors, send and recv.
// Errors are the system's own codes; ProblemText puts them in words.
#ifndef D2XX_SOCKET_CALLS_H
#define D2XX_SOCKET_CALLS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deadline.h"

namespace d2xx::sockets {

// A socket as the system numbers it; kNone for none.
using Descriptor = intptr_t;
constexpr Descriptor kNone = -1;

// One address a host name gave, as the system's connect takes it.
struct Endpoint {
    static constexpr size_t kMaxLength = 128; // a sockaddr_storage
    int family = 0;
    uint32_t length = 0;
    uint8_t address[kMaxLength] = {};
};

struct Lookup {
    std::vector<Endpoint> endpoints; // in the resolver's order
    std::string problem;             // empty when there are endpoints
};

// `host` as an IPv4 or IPv6 address, without asking any resolver; nothing
// when it is a name. Numeric addresses are taken whatever addresses this
// host has, so 127.0.0.1 opens on a host with IPv6 alone.
Lookup NumericAddress(const std::string &host, const std::string &port);

// The addresses of the name `host`, through the system's resolver: this
// may block for as long as the resolver takes.
Lookup ResolveName(const std::string &host, const std::string &port);

// A stream socket of the endpoint's family that does not block, its
// connect started: `error` 0 once connected, a would-block code while the
// connect goes on, or why it failed (the socket is closed then).
Descriptor StartConnect(const Endpoint &endpoint, int &error);
// How a started connect ended once its socket is writable: 0 or the error.
int ConnectResult(Descriptor socket);
// No delay for small writes, each of which waits for its answer.
void SendAtOnce(Descriptor socket);
// Acknowledges what came at once rather than with a delay.
void AcknowledgeAtOnce(Descriptor socket);
void Close(Descriptor socket);

enum class Ready { kYes, kTimedOut, kFailed };

// Waits until one of the `count` sockets may be read (or written, with
// `write`), or the deadline passes. A reset or closed connection counts as
// ready, so that the call that follows meets it. `which` says which one.
Ready WaitForAny(const Descriptor *sockets, size_t count, bool write, const Deadline &deadline,
                 size_t &which);
Ready WaitFor(Descriptor socket, bool write, const Deadline &deadline);

// One send or recv that does not block: the count moved, or -1 with `error`
// set. A recv of 0 means the server closed the connection.
long Send(Descriptor socket, const uint8_t *bytes, size_t size, int &error);
long Receive(Descriptor socket, uint8_t *bytes, size_t size, int &error);

// Whether `error` only means "not now" (would block, interrupted, a connect
// still going on).
bool NotNow(int error);
// `error` in a user's words: "connection refused", "the server closed the
// connection", "the server did not answer" ...
std::string ProblemText(int error);
// The code of the last failed call, for callers that saw it fail.
int LastError();
// The code of a connect that ran out of time.
int TimedOutError();

} // namespace d2xx::sockets

#endif
