// The socket calls over Winsock 2. Sockets do not block (FIONBIO); waits
// are select() against the deadline, which, unlike WSAPoll on older
// Windows, reports a refused connect (in its exception set).
#include "socket_calls.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <algorithm>
#include <climits>

#include "resolver_answer.h"

namespace d2xx::sockets {

namespace {

// Winsock is started once for the process and stays up until it ends:
// another thread may still be using a socket or a lookup at any time. For
// the same reason this DLL stays loaded from then on: a lookup given up on
// still runs our code when its resolver answers, after any FreeLibrary.
int StartWinsock()
{
    static const int started = [] {
        HMODULE self = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                             reinterpret_cast<LPCWSTR>(&StartWinsock), &self);
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return started;
}

Lookup Resolve(const std::string &host, const std::string &port, int flags)
{
    Lookup lookup;
    if (const int error = StartWinsock()) {
        lookup.problem = "cannot find " + host + ": " + ProblemText(error);
        return lookup;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | flags;
    addrinfo *found = nullptr;
    // getaddrinfo's codes are Winsock's own, and gai_strerror is not safe
    // on two threads at once.
    if (const int resolved = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found)) {
        lookup.problem = "cannot find " + host + ": " + ProblemText(resolved);
        return lookup;
    }
    return LookupOfAnswer(host, found, ::freeaddrinfo);
}

SOCKET AsSocket(Descriptor socket)
{
    return static_cast<SOCKET>(socket);
}

} // namespace

Lookup NumericAddress(const std::string &host, const std::string &port)
{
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
    if ((error = StartWinsock()) != 0)
        return kNone;
    // Not inherited: a program started meanwhile must not hold the
    // connection open after we close it.
    const SOCKET fd = ::WSASocketW(endpoint.family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (fd == INVALID_SOCKET) {
        error = ::WSAGetLastError();
        return kNone;
    }
    u_long non_blocking = 1;
    if (::ioctlsocket(fd, FIONBIO, &non_blocking) != 0) {
        error = ::WSAGetLastError();
        ::closesocket(fd);
        return kNone;
    }
    error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(endpoint.address),
                  static_cast<int>(endpoint.length)) != 0) {
        error = ::WSAGetLastError();
        if (!NotNow(error)) {
            ::closesocket(fd);
            return kNone;
        }
    }
    return static_cast<Descriptor>(fd);
}

int ConnectResult(Descriptor socket)
{
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(AsSocket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error),
                     &length) != 0)
        return ::WSAGetLastError();
    return error;
}

void SendAtOnce(Descriptor socket)
{
    const BOOL on = TRUE;
    ::setsockopt(AsSocket(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on),
                 sizeof on);
    // Windows keeps an acknowledgement frequency per socket rather than a
    // quick-ack mode that lapses: every segment acknowledged at once.
    // Where the stack does not know the setting, delayed acks stay.
    DWORD every_segment = 1;
    DWORD returned = 0;
    ::WSAIoctl(AsSocket(socket), SIO_TCP_SET_ACK_FREQUENCY, &every_segment, sizeof every_segment,
               nullptr, 0, &returned, nullptr, nullptr);
}

// The frequency SendAtOnce set lasts; nothing to renew after each read.
void AcknowledgeAtOnce(Descriptor) {}

void Close(Descriptor socket)
{
    if (socket != kNone)
        ::closesocket(AsSocket(socket));
}

Ready WaitForAny(const Descriptor *sockets, size_t count, bool write, const Deadline &deadline,
                 size_t &which)
{
    count = std::min<size_t>(count, FD_SETSIZE);
    for (;;) {
        fd_set ready;
        fd_set failed; // a connect that did not succeed
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        for (size_t i = 0; i < count; ++i) {
            FD_SET(AsSocket(sockets[i]), &ready);
            if (write)
                FD_SET(AsSocket(sockets[i]), &failed);
        }
        timeval wait{};
        const auto left = deadline.RemainingMs();
        if (left) {
            // Long waits in steps, so that the count never overflows.
            const uint64_t step = std::min<uint64_t>(*left, 60'000);
            wait.tv_sec = static_cast<long>(step / 1000);
            wait.tv_usec = static_cast<long>(step % 1000 * 1000);
        }
        const int found = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr,
                                   write ? &failed : nullptr, left ? &wait : nullptr);
        if (found == SOCKET_ERROR) {
            if (::WSAGetLastError() == WSAEINTR)
                continue;
            return Ready::kFailed;
        }
        if (found == 0) {
            if (deadline.Expired())
                return Ready::kTimedOut;
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            if (FD_ISSET(AsSocket(sockets[i]), &ready) || FD_ISSET(AsSocket(sockets[i]), &failed)) {
                which = i;
                return Ready::kYes;
            }
        }
        return Ready::kFailed;
    }
}

Ready WaitFor(Descriptor socket, bool write, const Deadline &deadline)
{
    size_t which = 0;
    return WaitForAny(&socket, 1, write, deadline, which);
}

long Send(Descriptor socket, const uint8_t *bytes, size_t size, int &error)
{
    const int chunk = static_cast<int>(std::min<size_t>(size, INT_MAX));
    const int sent = ::send(AsSocket(socket), reinterpret_cast<const char *>(bytes), chunk, 0);
    error = sent == SOCKET_ERROR ? ::WSAGetLastError() : 0;
    return sent == SOCKET_ERROR ? -1 : sent;
}

long Receive(Descriptor socket, uint8_t *bytes, size_t size, int &error)
{
    const int chunk = static_cast<int>(std::min<size_t>(size, INT_MAX));
    const int got = ::recv(AsSocket(socket), reinterpret_cast<char *>(bytes), chunk, 0);
    error = got == SOCKET_ERROR ? ::WSAGetLastError() : 0;
    return got == SOCKET_ERROR ? -1 : got;
}

bool NotNow(int error)
{
    return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS ||
           error == WSAEALREADY;
}

std::string ProblemText(int error)
{
    switch (error) {
    case WSAECONNREFUSED:
        return "connection refused";
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
        return "the server closed the connection";
    case WSAETIMEDOUT:
        return "the server did not answer";
    // The rest in the words Linux has for them, so that a reason reads
    // the same on both systems.
    case WSAENETUNREACH:
        return "Network is unreachable";
    case WSAEHOSTUNREACH:
        return "No route to host";
    case WSAHOST_NOT_FOUND:
        return "Name or service not known";
    case WSATRY_AGAIN:
        return "Temporary failure in name resolution";
    case WSANO_DATA:
        return "No address associated with hostname";
    default:
        break;
    }
    char text[256] = {};
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string words(text, length);
    // The system's sentence, without its full stop and line end.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' ||
                              words.back() == ' '))
        words.pop_back();
    return words.empty() ? "socket error " + std::to_string(error) : words;
}

int LastError()
{
    return ::WSAGetLastError();
}

int TimedOutError()
{
    return WSAETIMEDOUT;
}

} // namespace d2xx::sockets
