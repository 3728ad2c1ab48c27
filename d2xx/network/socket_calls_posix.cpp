/*
 * Carries out the socket calls over POSIX sockets. Lookups go through getaddrinfo and
 * LookupOfAnswer. Connects start on non-blocking sockets, and their outcome is read later through
 * SO_ERROR. Waits go to WaitForAnyDescriptor with poll's event flags. Send and recv are single
 * MSG_DONTWAIT calls. Failures are reported as errno values, which NotNow sorts out and
 * ProblemText puts in words.
 */
#include "socket_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "descriptor_wait.h"
#include "resolver_answer.h"

namespace d2xx::sockets {

namespace {

// AI_NUMERICSERV means the port must be digits, so a service name fails here rather than being
// looked up. A getaddrinfo failure is put in words by gai_strerror; a success is copied and freed
// by LookupOfAnswer.
Lookup Resolve(const std::string &host, const std::string &port, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | flags;
    addrinfo *found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0) {
        Lookup lookup;
        lookup.problem = "cannot find " + host + ": " + ::gai_strerror(resolved);
        return lookup;
    }
    return LookupOfAnswer(host, found, ::freeaddrinfo);
}

} // namespace

Lookup NumericAddress(const std::string &host, const std::string &port)
{
    // Clearing the problem makes an empty lookup mean "not a numeric address" rather than an
    // error, so a name can go on to ResolveName.
    Lookup lookup = Resolve(host, port, AI_NUMERICHOST);
    if (lookup.endpoints.empty())
        lookup.problem.clear();
    return lookup;
}

Lookup ResolveName(const std::string &host, const std::string &port)
{
    return Resolve(host, port, AI_ADDRCONFIG);
}

Descriptor StartConnect(const Endpoint &endpoint, int &error)
{
    // SOCK_NONBLOCK makes connect return at once, and SOCK_CLOEXEC keeps programs started by exec
    // from inheriting the socket.
    const int fd = ::socket(endpoint.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return kNone;
    }
    error = 0;
    // EINPROGRESS counts as NotNow, so the socket is kept for the caller to wait on; any other
    // error closes it and returns kNone with `error` set.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(endpoint.address), endpoint.length) != 0) {
        error = errno;
        if (!NotNow(error)) {
            ::close(fd);
            return kNone;
        }
    }
    return fd;
}

int ConnectResult(Descriptor socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the connect's outcome, 0 once connected; if getsockopt itself fails, its own
    // errno is returned instead.
    if (::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

void SendAtOnce(Descriptor socket)
{
    const int on = 1;
    ::setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// TCP_QUICKACK does not last on Linux, so this is a setting to make again rather than once.
void AcknowledgeAtOnce(Descriptor socket)
{
    const int on = 1;
    ::setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

void Close(Descriptor socket)
{
    if (socket != kNone)
        ::close(static_cast<int>(socket));
}

Ready WaitForAny(const Descriptor *sockets, size_t count, bool write, const Deadline &deadline,
                 size_t &which)
{
    int fds[kMaxWaitedDescriptors];
    // Sockets beyond kMaxWaitedDescriptors are not watched.
    count = std::min(count, kMaxWaitedDescriptors);
    for (size_t i = 0; i < count; ++i)
        fds[i] = static_cast<int>(sockets[i]);
    // POLLHUP and POLLERR are passed as also counting as ready, so a reset or closed connection
    // ends the wait.
    switch (WaitForAnyDescriptor(fds, count, write ? POLLOUT : POLLIN, POLLHUP | POLLERR, deadline,
                                 which)) {
    case Wait::kReady:
        return Ready::kYes;
    case Wait::kTimedOut:
        return Ready::kTimedOut;
    case Wait::kFailed:
        break;
    }
    return Ready::kFailed;
}

Ready WaitFor(Descriptor socket, bool write, const Deadline &deadline)
{
    size_t which = 0;
    return WaitForAny(&socket, 1, write, deadline, which);
}

long Send(Descriptor socket, const uint8_t *bytes, size_t size, int &error)
{
    // MSG_NOSIGNAL turns a send to a closed connection into EPIPE instead of SIGPIPE; ProblemText
    // words EPIPE as the server closing.
    const ssize_t sent = ::send(static_cast<int>(socket), bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    error = sent < 0 ? errno : 0;
    return static_cast<long>(sent);
}

long Receive(Descriptor socket, uint8_t *bytes, size_t size, int &error)
{
    const ssize_t got = ::recv(static_cast<int>(socket), bytes, size, MSG_DONTWAIT);
    error = got < 0 ? errno : 0;
    return static_cast<long>(got);
}

bool NotNow(int error)
{
    // EAGAIN and EWOULDBLOCK may share one value; both are tested for systems where they differ.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == EINPROGRESS;
}

std::string ProblemText(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return "connection refused";
    case ECONNRESET:
    case EPIPE:
        return "the server closed the connection";
    case ETIMEDOUT:
        return "the server did not answer";
    default:
        return std::strerror(error);
    }
}

int LastError()
{
    return errno;
}

int TimedOutError()
{
    return ETIMEDOUT;
}

} // namespace d2xx::sockets
