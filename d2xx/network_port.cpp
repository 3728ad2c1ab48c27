#include "network_port.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "descriptor_wait.h"
#include "receive_queue.h"
#include "telnet_codec.h"

namespace d2xx {

namespace {

// A reset or closed connection counts as ready: the read or write meets the
// error.
constexpr short kBrokenIsReady = POLLHUP | POLLERR;

std::string ConnectProblem(int error)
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

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd)
        : fd_(fd)
    {
    }
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(Socket &&other) noexcept
        : fd_(other.fd_)
    {
        other.fd_ = -1;
    }
    Socket &operator=(Socket &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

// One attempt at `address` within the deadline: 0 when connected, or errno.
int ConnectTo(const addrinfo &address, const Deadline &deadline, Socket &connected)
{
    Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                           address.ai_protocol));
    if (socket.Fd() < 0)
        return errno;
    if (::connect(socket.Fd(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return errno;
        const Wait wait = WaitForDescriptor(socket.Fd(), POLLOUT, kBrokenIsReady, deadline);
        if (wait == Wait::kTimedOut)
            return ETIMEDOUT;
        int error = 0;
        socklen_t length = sizeof error;
        if (wait == Wait::kFailed ||
            ::getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno ? errno : EIO;
        if (error != 0)
            return error;
    }
    // Frames are small and each waits for its answer: no Nagle delay.
    const int on = 1;
    ::setsockopt(socket.Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    connected = std::move(socket);
    return 0;
}

// A server that sends a reply in pieces and waits for each piece's
// acknowledgement (Nagle's algorithm) would otherwise wait out our delayed
// acknowledgement, tens of milliseconds, inside every reply. Linux forgets
// the setting after a while, so it is set after every read.
void AcknowledgeAtOnce(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

class NetworkPort final : public Port {
public:
    NetworkPort(Socket socket, NetworkProtocol protocol)
        : socket_(std::move(socket)),
          telnet_(protocol == NetworkProtocol::kRfc2217)
    {
    }

    // With RFC 2217: offers COM port control and waits for the server's
    // consent, then sets the line. Empty when done, or why it failed.
    std::string Negotiate(const Deadline &deadline);

    Transfer Read(uint8_t *buffer, size_t size, const Deadline &deadline) override;
    Transfer Write(const uint8_t *buffer, size_t size, const Deadline &deadline) override;
    FT_STATUS SetBaudRate(uint32_t baud) override;
    FT_STATUS SetLineFormat(const LineFormat &format) override;
    FT_STATUS Purge(bool receive, bool transmit) override;
    FT_STATUS SetLatencyTimer(uint8_t) override { return FT_OK; } // the server's own

private:
    enum class FetchResult { kData, kNothing, kClosed, kFailed };

    // One read from the socket into the receive queue, after the wait.
    FetchResult Fetch(const Deadline &deadline);
    // Sends what is queued for the server as far as it goes without waiting.
    bool SendQueued();
    // Sends all that is queued by the deadline, so that the line's data
    // never cuts into a Telnet command.
    Wait FlushQueued(const Deadline &deadline);
    // Sends all of `bytes` by the deadline; the count sent.
    size_t SendAll(const uint8_t *bytes, size_t size, const Deadline &deadline, bool &failed);
    // Sends COM port requests, within the bound of one call.
    FT_STATUS SendRequests()
    {
        return FlushQueued(Deadline::In(kNetworkOpenMs)) == Wait::kReady ? FT_OK : FT_IO_ERROR;
    }

    Socket socket_;
    bool telnet_;
    TelnetCodec codec_;
    ReceiveQueue received_;
    // The second half of an escaped 0xFF whose first half went out when a
    // write's time ran out; it goes before anything else.
    bool half_escape_ = false;
};

NetworkPort::FetchResult NetworkPort::Fetch(const Deadline &deadline)
{
    switch (WaitForDescriptor(socket_.Fd(), POLLIN, kBrokenIsReady, deadline)) {
    case Wait::kReady:
        break;
    case Wait::kTimedOut:
        return FetchResult::kNothing;
    case Wait::kFailed:
        return FetchResult::kFailed;
    }
    // Telnet only shrinks what comes, so a queue's worth of the socket's
    // bytes fits in the queue.
    uint8_t raw[ReceiveQueue::kCapacity];
    uint8_t *target = telnet_ ? raw : received_.RefillSpace();
    const ssize_t got = ::recv(socket_.Fd(), target, ReceiveQueue::kCapacity, 0);
    if (got == 0)
        return FetchResult::kClosed;
    if (got < 0)
        return errno == EINTR || errno == EAGAIN ? FetchResult::kNothing : FetchResult::kFailed;
    AcknowledgeAtOnce(socket_.Fd());
    const size_t data = telnet_
                            ? codec_.Receive(raw, static_cast<size_t>(got), received_.RefillSpace())
                            : static_cast<size_t>(got);
    received_.Refilled(data);
    if (telnet_ && (codec_.Overflowed() || !SendQueued()))
        return FetchResult::kFailed;
    return FetchResult::kData;
}

bool NetworkPort::SendQueued()
{
    if (half_escape_) {
        const uint8_t iac = telnet::kIac;
        const ssize_t sent = ::send(socket_.Fd(), &iac, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0)
            return errno == EAGAIN || errno == EINTR;
        half_escape_ = false;
    }
    const auto &queued = codec_.Queued();
    if (queued.empty())
        return true;
    const ssize_t sent =
        ::send(socket_.Fd(), queued.data(), queued.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0)
        return errno == EAGAIN || errno == EINTR;
    codec_.DropSent(static_cast<size_t>(sent));
    return true;
}

size_t NetworkPort::SendAll(const uint8_t *bytes, size_t size, const Deadline &deadline,
                            bool &failed)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t sent =
            ::send(socket_.Fd(), bytes + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN) {
            failed = true;
            return done;
        }
        const Wait wait = WaitForDescriptor(socket_.Fd(), POLLOUT, kBrokenIsReady, deadline);
        if (wait != Wait::kReady) {
            failed = wait == Wait::kFailed;
            return done;
        }
    }
    return done;
}

std::string NetworkPort::Negotiate(const Deadline &deadline)
{
    if (!telnet_)
        return "";
    codec_.StartNegotiation();
    while (!codec_.ComPortAccepted()) {
        if (codec_.ComPortRefused())
            return "the server does not offer RFC 2217 port control";
        if (!SendQueued())
            return ConnectProblem(errno);
        switch (Fetch(deadline)) {
        case FetchResult::kData:
            break;
        case FetchResult::kNothing:
            if (deadline.Expired())
                return "the server did not answer";
            break;
        case FetchResult::kClosed:
            return "the server closed the connection";
        case FetchResult::kFailed:
            return codec_.Overflowed() ? "the server's negotiation did not end"
                                       : ConnectProblem(errno);
        }
    }
    // Whatever came with the negotiation is no answer to a request.
    received_.Clear();
    codec_.RequestBaudRate(38400);
    codec_.Request(telnet::kSetDataSize, 8);
    codec_.Request(telnet::kSetParity, telnet::kParityNone);
    codec_.Request(telnet::kSetStopSize, telnet::kStopSize1);
    codec_.Request(telnet::kSetControl, telnet::kNoFlowControl);
    return SendRequests() == FT_OK ? "" : ConnectProblem(errno);
}

// Served from the queue; the socket is waited for and read only once the
// queue is empty.
Transfer NetworkPort::Read(uint8_t *buffer, size_t size, const Deadline &deadline)
{
    size_t done = received_.Take(buffer, size);
    while (done < size) {
        switch (Fetch(deadline)) {
        case FetchResult::kData:
            done += received_.Take(buffer + done, size - done);
            break;
        case FetchResult::kNothing:
            if (deadline.Expired())
                return {FT_OK, done};
            break;
        case FetchResult::kClosed:
        case FetchResult::kFailed:
            return {FT_IO_ERROR, done};
        }
    }
    return {FT_OK, done};
}

Transfer NetworkPort::Write(const uint8_t *buffer, size_t size, const Deadline &deadline)
{
    bool failed = false;
    if (!telnet_) {
        const size_t sent = SendAll(buffer, size, deadline, failed);
        return {failed ? FT_IO_ERROR : FT_OK, sent};
    }
    // Replies the server waits for, and half an escape, go first; a server
    // that takes nothing until the time runs out got none of the bytes.
    switch (FlushQueued(deadline)) {
    case Wait::kReady:
        break;
    case Wait::kTimedOut:
        return {FT_OK, 0};
    case Wait::kFailed:
        return {FT_IO_ERROR, 0};
    }
    constexpr size_t kChunk = 512;
    uint8_t escaped[2 * kChunk];
    size_t done = 0;
    while (done < size) {
        const size_t chunk = std::min(kChunk, size - done);
        const size_t length = TelnetCodec::Escape(buffer + done, chunk, escaped);
        const size_t sent = SendAll(escaped, length, deadline, failed);
        if (sent == length) {
            done += chunk;
            continue;
        }
        // Count the bytes that went out whole; a doubled 0xFF cut in two
        // counts as sent, its second half kept for next time.
        for (size_t at = 0; at < sent; ++done) {
            const size_t width = buffer[done] == telnet::kIac ? 2 : 1;
            if (at + width > sent)
                half_escape_ = true;
            at += width;
        }
        break;
    }
    return {failed ? FT_IO_ERROR : FT_OK, done};
}

Wait NetworkPort::FlushQueued(const Deadline &deadline)
{
    while (SendQueued() && !codec_.Overflowed()) {
        if (!half_escape_ && codec_.Queued().empty())
            return Wait::kReady;
        const Wait wait = WaitForDescriptor(socket_.Fd(), POLLOUT, kBrokenIsReady, deadline);
        if (wait != Wait::kReady)
            return wait;
    }
    return Wait::kFailed;
}

FT_STATUS NetworkPort::SetBaudRate(uint32_t baud)
{
    if (baud == 0)
        return FT_INVALID_BAUD_RATE;
    if (!telnet_)
        return FT_OK; // the server's setting
    codec_.RequestBaudRate(baud);
    return SendRequests();
}

FT_STATUS NetworkPort::SetLineFormat(const LineFormat &format)
{
    if (!telnet_)
        return FT_OK;
    uint8_t parity = telnet::kParityNone;
    switch (format.parity) {
    case Parity::kNone:
        break;
    case Parity::kOdd:
        parity = telnet::kParityOdd;
        break;
    case Parity::kEven:
        parity = telnet::kParityEven;
        break;
    case Parity::kMark:
        parity = telnet::kParityMark;
        break;
    case Parity::kSpace:
        parity = telnet::kParitySpace;
        break;
    }
    codec_.Request(telnet::kSetDataSize, static_cast<uint8_t>(format.data_bits));
    codec_.Request(telnet::kSetParity, parity);
    codec_.Request(telnet::kSetStopSize,
                   format.stop_bits == 2 ? telnet::kStopSize2 : telnet::kStopSize1);
    return SendRequests();
}

FT_STATUS NetworkPort::Purge(bool receive, bool transmit)
{
    if (!receive && !transmit)
        return FT_OK;
    if (telnet_) {
        codec_.Request(telnet::kPurgeData, receive && transmit ? telnet::kPurgeBoth
                                           : receive           ? telnet::kPurgeReceive
                                                               : telnet::kPurgeTransmit);
        if (SendRequests() != FT_OK)
            return FT_IO_ERROR;
    }
    if (receive) {
        // What already came over the network is dropped with the queue,
        // a bounded amount of it, so that a flooding server cannot hold
        // the call.
        constexpr int kMaxDrained = 16;
        const Deadline now = Deadline::In(1);
        for (int drained = 0; drained < kMaxDrained && Fetch(now) == FetchResult::kData; ++drained)
            received_.Clear();
        received_.Clear();
    }
    return FT_OK;
}

} // namespace

OpenedPort OpenNetworkPort(const NetworkAddress &address)
{
    const Deadline deadline = Deadline::In(kNetworkOpenMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    const int resolved = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
    if (resolved != 0)
        return {nullptr, "cannot find " + address.host + ": " + ::gai_strerror(resolved)};
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    int error = EHOSTUNREACH;
    Socket socket;
    for (const addrinfo *candidate = found; candidate && socket.Fd() < 0;
         candidate = candidate->ai_next) {
        error = ConnectTo(*candidate, deadline, socket);
        if (deadline.Expired())
            break;
    }
    if (socket.Fd() < 0)
        return {nullptr, ConnectProblem(error)};
    auto port = std::make_unique<NetworkPort>(std::move(socket), address.protocol);
    std::string problem = port->Negotiate(deadline);
    if (!problem.empty())
        return {nullptr, std::move(problem)};
    return {std::move(port), ""};
}

} // namespace d2xx
