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


std::string connectProblem(int error)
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
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(Socket &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket &operator=(Socket &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// One attempt at `address` within the deadline: 0 when connected, or errno.
int connectTo(const addrinfo &address, const Deadline &deadline, Socket &connected)
{
    Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                           address.ai_protocol));
    if (socket.fd() < 0)
        return errno;
    if (::connect(socket.fd(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return errno;
        const Wait wait = waitForDescriptor(socket.fd(), POLLOUT, kBrokenIsReady, deadline);
        if (wait == Wait::TimedOut)
            return ETIMEDOUT;
        int error = 0;
        socklen_t length = sizeof error;
        if (wait == Wait::Failed ||
            ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno ? errno : EIO;
        if (error != 0)
            return error;
    }
    // Frames are small and each waits for its answer: no Nagle delay.
    const int on = 1;
    ::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    connected = std::move(socket);
    return 0;
}

// A server that sends a reply in pieces and waits for each piece's
// acknowledgement (Nagle's algorithm) would otherwise wait out our delayed
// acknowledgement, tens of milliseconds, inside every reply. Linux forgets
// the setting after a while, so it is set after every read.
void acknowledgeAtOnce(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

class NetworkPort final : public Port {
public:
    NetworkPort(Socket socket, NetworkProtocol protocol)
        : socket_(std::move(socket)), telnet_(protocol == NetworkProtocol::Rfc2217)
    {
    }

    // With RFC 2217: offers COM port control and waits for the server's
    // consent, then sets the line. Empty when done, or why it failed.
    std::string negotiate(const Deadline &deadline);

    Transfer read(uint8_t *buffer, size_t size, const Deadline &deadline) override;
    Transfer write(const uint8_t *buffer, size_t size, const Deadline &deadline) override;
    FT_STATUS setBaudRate(uint32_t baud) override;
    FT_STATUS setLineFormat(const LineFormat &format) override;
    FT_STATUS purge(bool receive, bool transmit) override;
    FT_STATUS setLatencyTimer(uint8_t) override { return FT_OK; } // the server's own

private:
    enum class Fetch { Data, Nothing, Closed, Failed };

    // One read from the socket into the receive queue, after the wait.
    Fetch fetch(const Deadline &deadline);
    // Sends what is queued for the server as far as it goes without waiting.
    bool sendQueued();
    // Sends all that is queued by the deadline, so that the line's data
    // never cuts into a Telnet command.
    Wait flushQueued(const Deadline &deadline);
    // Sends all of `bytes` by the deadline; the count sent.
    size_t sendAll(const uint8_t *bytes, size_t size, const Deadline &deadline, bool &failed);
    // Sends COM port requests, within the bound of one call.
    FT_STATUS sendRequests()
    {
        return flushQueued(Deadline::in(kNetworkOpenMs)) == Wait::Ready ? FT_OK : FT_IO_ERROR;
    }

    Socket socket_;
    bool telnet_;
    TelnetCodec codec_;
    ReceiveQueue received_;
    // The second half of an escaped 0xFF whose first half went out when a
    // write's time ran out; it goes before anything else.
    bool halfEscape_ = false;
};

NetworkPort::Fetch NetworkPort::fetch(const Deadline &deadline)
{
    switch (waitForDescriptor(socket_.fd(), POLLIN, kBrokenIsReady, deadline)) {
    case Wait::Ready:
        break;
    case Wait::TimedOut:
        return Fetch::Nothing;
    case Wait::Failed:
        return Fetch::Failed;
    }
    // Telnet only shrinks what comes, so a queue's worth of the socket's
    // bytes fits in the queue.
    uint8_t raw[ReceiveQueue::kCapacity];
    uint8_t *target = telnet_ ? raw : received_.refillSpace();
    const ssize_t got = ::recv(socket_.fd(), target, ReceiveQueue::kCapacity, 0);
    if (got == 0)
        return Fetch::Closed;
    if (got < 0)
        return errno == EINTR || errno == EAGAIN ? Fetch::Nothing : Fetch::Failed;
    acknowledgeAtOnce(socket_.fd());
    const size_t data = telnet_ ? codec_.receive(raw, static_cast<size_t>(got),
                                                 received_.refillSpace())
                                : static_cast<size_t>(got);
    received_.refilled(data);
    if (telnet_ && (codec_.overflowed() || !sendQueued()))
        return Fetch::Failed;
    return Fetch::Data;
}

bool NetworkPort::sendQueued()
{
    if (halfEscape_) {
        const uint8_t iac = telnet::kIac;
        const ssize_t sent = ::send(socket_.fd(), &iac, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0)
            return errno == EAGAIN || errno == EINTR;
        halfEscape_ = false;
    }
    const auto &queued = codec_.queued();
    if (queued.empty())
        return true;
    const ssize_t sent = ::send(socket_.fd(), queued.data(), queued.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0)
        return errno == EAGAIN || errno == EINTR;
    codec_.dropSent(static_cast<size_t>(sent));
    return true;
}

size_t NetworkPort::sendAll(const uint8_t *bytes, size_t size, const Deadline &deadline,
                            bool &failed)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::send(socket_.fd(), bytes + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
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
        const Wait wait = waitForDescriptor(socket_.fd(), POLLOUT, kBrokenIsReady, deadline);
        if (wait != Wait::Ready) {
            failed = wait == Wait::Failed;
            return done;
        }
    }
    return done;
}

std::string NetworkPort::negotiate(const Deadline &deadline)
{
    if (!telnet_)
        return "";
    codec_.startNegotiation();
    while (!codec_.comPortAccepted()) {
        if (codec_.comPortRefused())
            return "the server does not offer RFC 2217 port control";
        if (!sendQueued())
            return connectProblem(errno);
        switch (fetch(deadline)) {
        case Fetch::Data:
            break;
        case Fetch::Nothing:
            if (deadline.expired())
                return "the server did not answer";
            break;
        case Fetch::Closed:
            return "the server closed the connection";
        case Fetch::Failed:
            return codec_.overflowed() ? "the server's negotiation did not end"
                                       : connectProblem(errno);
        }
    }
    // Whatever came with the negotiation is no answer to a request.
    received_.clear();
    codec_.requestBaudRate(38400);
    codec_.request(telnet::kSetDataSize, 8);
    codec_.request(telnet::kSetParity, telnet::kParityNone);
    codec_.request(telnet::kSetStopSize, telnet::kStopSize1);
    codec_.request(telnet::kSetControl, telnet::kNoFlowControl);
    return sendRequests() == FT_OK ? "" : connectProblem(errno);
}

// Served from the queue; the socket is waited for and read only once the
// queue is empty.
Transfer NetworkPort::read(uint8_t *buffer, size_t size, const Deadline &deadline)
{
    size_t done = received_.take(buffer, size);
    while (done < size) {
        switch (fetch(deadline)) {
        case Fetch::Data:
            done += received_.take(buffer + done, size - done);
            break;
        case Fetch::Nothing:
            if (deadline.expired())
                return {FT_OK, done};
            break;
        case Fetch::Closed:
        case Fetch::Failed:
            return {FT_IO_ERROR, done};
        }
    }
    return {FT_OK, done};
}

Transfer NetworkPort::write(const uint8_t *buffer, size_t size, const Deadline &deadline)
{
    bool failed = false;
    if (!telnet_) {
        const size_t sent = sendAll(buffer, size, deadline, failed);
        return {failed ? FT_IO_ERROR : FT_OK, sent};
    }
    // Replies the server waits for, and half an escape, go first; a server
    // that takes nothing until the time runs out got none of the bytes.
    switch (flushQueued(deadline)) {
    case Wait::Ready:
        break;
    case Wait::TimedOut:
        return {FT_OK, 0};
    case Wait::Failed:
        return {FT_IO_ERROR, 0};
    }
    constexpr size_t kChunk = 512;
    uint8_t escaped[2 * kChunk];
    size_t done = 0;
    while (done < size) {
        const size_t chunk = std::min(kChunk, size - done);
        const size_t length = TelnetCodec::escape(buffer + done, chunk, escaped);
        const size_t sent = sendAll(escaped, length, deadline, failed);
        if (sent == length) {
            done += chunk;
            continue;
        }
        // Count the bytes that went out whole; a doubled 0xFF cut in two
        // counts as sent, its second half kept for next time.
        for (size_t at = 0; at < sent; ++done) {
            const size_t width = buffer[done] == telnet::kIac ? 2 : 1;
            if (at + width > sent)
                halfEscape_ = true;
            at += width;
        }
        break;
    }
    return {failed ? FT_IO_ERROR : FT_OK, done};
}

Wait NetworkPort::flushQueued(const Deadline &deadline)
{
    while (sendQueued() && !codec_.overflowed()) {
        if (!halfEscape_ && codec_.queued().empty())
            return Wait::Ready;
        const Wait wait = waitForDescriptor(socket_.fd(), POLLOUT, kBrokenIsReady, deadline);
        if (wait != Wait::Ready)
            return wait;
    }
    return Wait::Failed;
}

FT_STATUS NetworkPort::setBaudRate(uint32_t baud)
{
    if (baud == 0)
        return FT_INVALID_BAUD_RATE;
    if (!telnet_)
        return FT_OK; // the server's setting
    codec_.requestBaudRate(baud);
    return sendRequests();
}

FT_STATUS NetworkPort::setLineFormat(const LineFormat &format)
{
    if (!telnet_)
        return FT_OK;
    uint8_t parity = telnet::kParityNone;
    switch (format.parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        parity = telnet::kParityOdd;
        break;
    case Parity::Even:
        parity = telnet::kParityEven;
        break;
    case Parity::Mark:
        parity = telnet::kParityMark;
        break;
    case Parity::Space:
        parity = telnet::kParitySpace;
        break;
    }
    codec_.request(telnet::kSetDataSize, static_cast<uint8_t>(format.dataBits));
    codec_.request(telnet::kSetParity, parity);
    codec_.request(telnet::kSetStopSize, format.stopBits == 2 ? telnet::kStopSize2 : telnet::kStopSize1);
    return sendRequests();
}

FT_STATUS NetworkPort::purge(bool receive, bool transmit)
{
    if (!receive && !transmit)
        return FT_OK;
    if (telnet_) {
        codec_.request(telnet::kPurgeData, receive && transmit ? telnet::kPurgeBoth
                                           : receive           ? telnet::kPurgeReceive
                                                               : telnet::kPurgeTransmit);
        if (sendRequests() != FT_OK)
            return FT_IO_ERROR;
    }
    if (receive) {
        // What already came over the network is dropped with the queue,
        // a bounded amount of it, so that a flooding server cannot hold
        // the call.
        constexpr int kMaxDrained = 16;
        const Deadline now = Deadline::in(1);
        for (int drained = 0; drained < kMaxDrained && fetch(now) == Fetch::Data; ++drained)
            received_.clear();
        received_.clear();
    }
    return FT_OK;
}

} // namespace

OpenedPort openNetworkPort(const NetworkAddress &address)
{
    const Deadline deadline = Deadline::in(kNetworkOpenMs);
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
    for (const addrinfo *candidate = found; candidate && socket.fd() < 0; candidate = candidate->ai_next) {
        error = connectTo(*candidate, deadline, socket);
        if (deadline.expired())
            break;
    }
    if (socket.fd() < 0)
        return {nullptr, connectProblem(error)};
    auto port = std::make_unique<NetworkPort>(std::move(socket), address.protocol);
    std::string problem = port->negotiate(deadline);
    if (!problem.empty())
        return {nullptr, std::move(problem)};
    return {std::move(port), ""};
}

} // namespace d2xx
