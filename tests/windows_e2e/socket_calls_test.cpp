// The network port's socket calls over Winsock, against listeners of the
// test on 127.0.0.1: a refused connect, a silent peer, a peer that closes
// or resets, bytes both ways, and which of several sockets is ready.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "socket_calls.h"

namespace d2xx::sockets {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Whole milliseconds on the steady clock, so a change of the wall clock cannot upset the timing
// checks.
milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// A listening socket on 127.0.0.1 that takes connections in the kernel and
// says nothing unless the test makes it.
class Listener {
public:
    // Each Listener holds its own WSAStartup, paired with WSACleanup in the destructor. The
    // address leaves sin_port at 0, so the system picks a free port.
    Listener()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        fd_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        // The three calls are chained so that port_ is set only when all of them succeed, and it
        // stays 0 otherwise. A backlog of 8 lets connects complete in the kernel before Accept is
        // called.
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener()
    {
        ::closesocket(fd_);
        ::WSACleanup();
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    std::string Port() const { return std::to_string(port_); }
    SOCKET Accept() const { return ::accept(fd_, nullptr, nullptr); }
    // Stops listening: the port refuses from now on.
    void Close()
    {
        ::closesocket(fd_);
        // Marked invalid so that the destructor does not close the same handle a second time.
        fd_ = INVALID_SOCKET;
    }

private:
    SOCKET fd_ = INVALID_SOCKET;
    int port_ = 0;
};

// The numeric lookup must give exactly one endpoint. Otherwise the check fails and a default
// Endpoint is returned instead.
Endpoint Loopback(const std::string &port)
{
    const Lookup found = NumericAddress("127.0.0.1", port);
    EXPECT_EQ(found.endpoints.size(), 1u) << found.problem;
    return found.endpoints.empty() ? Endpoint{} : found.endpoints.front();
}

// A connect to `port` carried through, or 0 with the reason in `error`.
Descriptor Connect(const std::string &port, int &error)
{
    // StartConnect either finishes at once (error 0) or reports a connect still under way, and
    // only the second case is waited on.
    Descriptor socket = StartConnect(Loopback(port), error);
    if (socket == kNone || error == 0)
        return socket;
    // A pending connect is waited on for writability for up to one second. Any other error, or no
    // readiness in time, closes the socket and returns kNone.
    if (!NotNow(error) || WaitFor(socket, true, Deadline::In(1000)) != Ready::kYes) {
        Close(socket);
        return kNone;
    }
    // Writability only says that the connect ended, so whether it succeeded is read here.
    error = ConnectResult(socket);
    if (error != 0) {
        Close(socket);
        return kNone;
    }
    return socket;
}

// Closing the listener before connecting makes the port refuse. The refusal must come back within
// a second and read as "connection refused".
TEST(WinsockCalls, AClosedPortIsRefusedInWords)
{
    Listener listener;
    const std::string port = listener.Port();
    listener.Close();
    const auto started = Clock::now();
    int error = 0;
    EXPECT_EQ(Connect(port, error), kNone);
    EXPECT_LT(Since(started), milliseconds(1000));
    EXPECT_EQ(ProblemText(error), "connection refused") << error;
}

// The kernel accepts the connection but nothing is ever sent, so a 200 ms read wait must time out
// between 190 and 800 ms. A Receive afterwards must give -1 with an error that NotNow accepts.
TEST(WinsockCalls, ASilentPeerTimesTheWaitOut)
{
    Listener listener;
    int error = 0;
    const Descriptor socket = Connect(listener.Port(), error);
    ASSERT_NE(socket, kNone) << ProblemText(error);
    const auto started = Clock::now();
    EXPECT_EQ(WaitFor(socket, false, Deadline::In(200)), Ready::kTimedOut);
    const milliseconds took = Since(started);
    EXPECT_GE(took, milliseconds(190));
    EXPECT_LT(took, milliseconds(800)) << "the wait's deadline is 200 ms";
    uint8_t byte = 0;
    EXPECT_EQ(Receive(socket, &byte, 1, error), -1);
    EXPECT_TRUE(NotNow(error)) << ProblemText(error);
    Close(socket);
}

TEST(WinsockCalls, BytesGoBothWaysAndAClosePeerEndsTheStream)
{
    Listener listener;
    int error = 0;
    const Descriptor socket = Connect(listener.Port(), error);
    ASSERT_NE(socket, kNone) << ProblemText(error);
    SendAtOnce(socket);
    const SOCKET peer = listener.Accept();
    ASSERT_NE(peer, INVALID_SOCKET);
    // The bytes include 0x00, 0xFF, CR and LF, so any altering of bytes on the way would show as a
    // mismatch.
    const uint8_t sent[] = {0x00, 0xFF, 0xFF, 0x0D, 0x0A, 0x7F};
    EXPECT_EQ(Send(socket, sent, sizeof sent, error), long(sizeof sent)) << ProblemText(error);
    char heard[16] = {};
    EXPECT_EQ(::recv(peer, heard, sizeof heard, 0), int(sizeof sent));
    EXPECT_EQ(std::string(heard, sizeof sent), std::string(sent, sent + sizeof sent));
    EXPECT_EQ(::send(peer, "\xFF\x01", 2, 0), 2);
    ASSERT_EQ(WaitFor(socket, false, Deadline::In(1000)), Ready::kYes);
    uint8_t got[16] = {};
    EXPECT_EQ(Receive(socket, got, sizeof got, error), 2) << ProblemText(error);
    EXPECT_EQ(got[0], 0xFF);
    EXPECT_EQ(got[1], 0x01);
    ::closesocket(peer);
    // After the peer closes, the socket reads as ready and Receive returns 0, the end of the
    // stream.
    ASSERT_EQ(WaitFor(socket, false, Deadline::In(1000)), Ready::kYes)
        << "a closed connection counts as ready";
    EXPECT_EQ(Receive(socket, got, sizeof got, error), 0);
    Close(socket);
}

TEST(WinsockCalls, AResetPeerEndsTheStream)
{
    Listener listener;
    int error = 0;
    const Descriptor socket = Connect(listener.Port(), error);
    ASSERT_NE(socket, kNone) << ProblemText(error);
    const SOCKET peer = listener.Accept();
    ASSERT_NE(peer, INVALID_SOCKET);
    // l_onoff 1 with l_linger 0 makes closesocket abort the connection with a reset instead of an
    // orderly close.
    const linger abort_on_close{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abort_on_close),
                 sizeof abort_on_close);
    ::closesocket(peer);
    ASSERT_EQ(WaitFor(socket, false, Deadline::In(1000)), Ready::kYes);
    uint8_t got[4];
    // Windows reports the reset; wine may give the end of the stream.
    const long received = Receive(socket, got, sizeof got, error);
    // Either outcome passes: 0 for an end of stream, or -1 with the reset worded as the server
    // closing the connection.
    if (received != 0) {
        EXPECT_EQ(received, -1);
        EXPECT_EQ(ProblemText(error), "the server closed the connection") << error;
    }
    Close(socket);
}

TEST(WinsockCalls, TheWaitSaysWhichSocketIsReady)
{
    Listener quiet;
    Listener talking;
    int error = 0;
    // Both connects share one error variable, so only the returned handles are checked.
    const Descriptor sockets[] = {Connect(quiet.Port(), error), Connect(talking.Port(), error)};
    ASSERT_NE(sockets[0], kNone);
    ASSERT_NE(sockets[1], kNone);
    const SOCKET peer = talking.Accept();
    EXPECT_EQ(::send(peer, "x", 1, 0), 1);
    // 99 is neither valid index, so a WaitForAny that left which unset could not pass by chance.
    size_t which = 99;
    // Only the second listener's peer sends a byte, so the wait must name index 1.
    EXPECT_EQ(WaitForAny(sockets, 2, false, Deadline::In(1000), which), Ready::kYes);
    EXPECT_EQ(which, 1u);
    ::closesocket(peer);
    Close(sockets[0]);
    Close(sockets[1]);
}

TEST(WinsockCalls, NumericAddressesNeedNoResolverAndNamesAreLeftToIt)
{
    // "::1" parses as an IPv6 literal. A host name gives no endpoints and an empty problem, so the
    // name is left to a resolver rather than refused.
    const Lookup v6 = NumericAddress("::1", "2000");
    ASSERT_EQ(v6.endpoints.size(), 1u) << v6.problem;
    EXPECT_EQ(v6.endpoints[0].family, AF_INET6);
    const Lookup name = NumericAddress("bench-3", "2000");
    EXPECT_TRUE(name.endpoints.empty());
    EXPECT_EQ(name.problem, "");
}

struct ErrorWords {
    int error;
    const char *words;
};

TEST(WinsockCalls, ErrorsReadAsOnLinux)
{
    // Reset and abort both read as the server closing the connection, and TimedOutError() reads as
    // no answer.
    const ErrorWords table[] = {
        {WSAECONNREFUSED, "connection refused"},
        {WSAECONNRESET, "the server closed the connection"},
        {WSAECONNABORTED, "the server closed the connection"},
        {TimedOutError(), "the server did not answer"},
        {WSAENETUNREACH, "Network is unreachable"},
        {WSAEHOSTUNREACH, "No route to host"},
        {WSAHOST_NOT_FOUND, "Name or service not known"},
    };
    for (const ErrorWords &row : table)
        EXPECT_EQ(ProblemText(row.error), row.words) << row.error;
    // NotNow accepts would-block but not a refusal.
    EXPECT_TRUE(NotNow(WSAEWOULDBLOCK));
    EXPECT_FALSE(NotNow(WSAECONNREFUSED));
}

TEST(WinsockCalls, AnyOtherErrorIsOneLineOfText)
{
    // WSAEACCES has no fixed words of its own. Its text must still be non-empty, a single line,
    // and must not end in a full stop.
    const std::string text = ProblemText(WSAEACCES);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
}

} // namespace
} // namespace d2xx::sockets
