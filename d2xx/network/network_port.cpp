#include "network_port.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host_lookup.h"
#include "receive_queue.h"
#include "socket_calls.h"
#include "telnet_codec.h"

namespace d2xx {

namespace {

using sockets::Descriptor;

class Socket {
public:
    Socket() = default;
    explicit Socket(Descriptor fd)
        : fd_(fd)
    {
    }
    ~Socket() { sockets::Close(fd_); }
    Socket(Socket &&other) noexcept
        : fd_(std::exchange(other.fd_, sockets::kNone))
    {
    }
    Socket &operator=(Socket &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor Fd() const { return fd_; }
    bool Valid() const { return fd_ != sockets::kNone; }

private:
    Descriptor fd_ = sockets::kNone;
};

// Connects to the first of `endpoints` that answers by the deadline, as
// Happy Eyeballs does: each further address is tried once those before it
// had kAttemptDelayMs without an answer (or failed), while they go on, so a
// silent address ahead of a working one costs that delay and not the open.
constexpr uint32_t kAttemptDelayMs = 250;
constexpr size_t kMaxAttempts = 8;

Socket ConnectToAny(const std::vector<sockets::Endpoint> &endpoints, const Deadline &deadline,
                    int &error)
{
    Socket attempts[kMaxAttempts];
    Descriptor watched[kMaxAttempts];
    size_t running = 0;
    size_t next = 0;
    error = sockets::TimedOutError();
    while (!deadline.Expired()) {
        if (next < endpoints.size() && running < kMaxAttempts) {
            int started = 0;
            Socket socket(sockets::StartConnect(endpoints[next++], started));
            if (!socket.Valid()) {
                error = started;
                continue;
            }
            if (started == 0)
                return socket;
            attempts[running++] = std::move(socket);
        }
        if (running == 0)
            return Socket();
        for (size_t i = 0; i < running; ++i)
            watched[i] = attempts[i].Fd();
        const bool more = next < endpoints.size() && running < kMaxAttempts;
        // Never 0 ms, which would mean no deadline at all.
        const Deadline stagger = Deadline::In(static_cast<uint32_t>(std::clamp<uint64_t>(
            deadline.RemainingMs().value_or(kAttemptDelayMs), 1, kAttemptDelayMs)));
        size_t which = 0;
        switch (sockets::WaitForAny(watched, running, true, more ? stagger : deadline, which)) {
        case sockets::Ready::kYes: {
            const int result = sockets::ConnectResult(watched[which]);
            if (result == 0)
                return std::move(attempts[which]);
            error = result;
            std::swap(attempts[which], attempts[running - 1]);
            attempts[--running] = Socket(); // closes the failed one
            break;
        }
        case sockets::Ready::kTimedOut:
            break; // the next address, or the deadline
        case sockets::Ready::kFailed:
            error = sockets::LastError();
            return Socket();
        }
    }
    error = sockets::TimedOutError();
    return Socket();
}

class NetworkPort final : public Port {
public:
    NetworkPort(Socket socket, NetworkProtocol protocol)
        : socket_(std::move(socket)),
          telnet_(protocol == NetworkProtocol::kRfc2217)
    {
    }

    // With RFC 2217: offers COM port control and 8-bit binary transmission
    // and waits for the server's consent to all of it, then sets the line.
    // Empty when done, or why it failed.
    std::string Negotiate(const Deadline &deadline);

    Transfer Read(uint8_t *buffer, size_t size, const Deadline &deadline) override;
    Transfer Write(const uint8_t *buffer, size_t size, const Deadline &deadline) override;
    FT_STATUS SetBaudRate(uint32_t baud) override;
    FT_STATUS SetLineFormat(const LineFormat &format) override;
    FT_STATUS Purge(bool receive, bool transmit) override;
    FT_STATUS SetLatencyTimer(uint8_t) override { return FT_OK; } // the server's own

private:
    enum class FetchResult { kData, kNothing, kClosed, kFailed };

    // Waits for the socket by the deadline, then takes what it holds.
    FetchResult Fetch(const Deadline &deadline);
    // One read of what the socket holds into the receive queue, without
    // waiting. kData means bytes came, the line's data or Telnet's.
    FetchResult TakeArrived();
    // Sends what is queued for the server as far as it goes without waiting.
    bool SendQueued();
    // Sends all that is queued by the deadline, so that the line's data
    // never cuts into a Telnet command.
    sockets::Ready FlushQueued(const Deadline &deadline);
    // Sends all of `bytes` by the deadline; the count sent.
    size_t SendAll(const uint8_t *bytes, size_t size, const Deadline &deadline, bool &failed);
    // Sends COM port requests, within the bound of one call.
    FT_STATUS SendRequests()
    {
        return FlushQueued(Deadline::In(kNetworkOpenMs)) == sockets::Ready::kYes ? FT_OK
                                                                                 : FT_IO_ERROR;
    }

    Socket socket_;
    bool telnet_;
    TelnetCodec codec_;
    ReceiveQueue received_;
    // The second half of an escaped 0xFF whose first half went out when a
    // write's time ran out; it goes before anything else.
    bool half_escape_ = false;
    // The code of the last socket call that failed.
    int error_ = 0;
};

NetworkPort::FetchResult NetworkPort::Fetch(const Deadline &deadline)
{
    switch (sockets::WaitFor(socket_.Fd(), false, deadline)) {
    case sockets::Ready::kYes:
        return TakeArrived();
    case sockets::Ready::kTimedOut:
        return FetchResult::kNothing;
    case sockets::Ready::kFailed:
        error_ = sockets::LastError();
        return FetchResult::kFailed;
    }
    return FetchResult::kFailed;
}

NetworkPort::FetchResult NetworkPort::TakeArrived()
{
    // Telnet only shrinks what comes, so a queue's worth of the socket's
    // bytes fits in the queue.
    uint8_t raw[ReceiveQueue::kCapacity];
    uint8_t *target = telnet_ ? raw : received_.RefillSpace();
    const long got = sockets::Receive(socket_.Fd(), target, ReceiveQueue::kCapacity, error_);
    if (got == 0)
        return FetchResult::kClosed;
    if (got < 0)
        return sockets::NotNow(error_) ? FetchResult::kNothing : FetchResult::kFailed;
    // A server that sends a reply in pieces and waits for each piece's
    // acknowledgement (Nagle's algorithm) would otherwise wait out our
    // delayed acknowledgement, tens of milliseconds, inside every reply.
    // Linux forgets the setting after a while, so it is set after every read.
    sockets::AcknowledgeAtOnce(socket_.Fd());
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
        if (sockets::Send(socket_.Fd(), &iac, 1, error_) < 0)
            return sockets::NotNow(error_);
        half_escape_ = false;
    }
    const auto &queued = codec_.Queued();
    if (queued.empty())
        return true;
    const long sent = sockets::Send(socket_.Fd(), queued.data(), queued.size(), error_);
    if (sent < 0)
        return sockets::NotNow(error_);
    codec_.DropSent(static_cast<size_t>(sent));
    return true;
}

size_t NetworkPort::SendAll(const uint8_t *bytes, size_t size, const Deadline &deadline,
                            bool &failed)
{
    size_t done = 0;
    while (done < size) {
        const long sent = sockets::Send(socket_.Fd(), bytes + done, size - done, error_);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && !sockets::NotNow(error_)) {
            failed = true;
            return done;
        }
        const sockets::Ready ready = sockets::WaitFor(socket_.Fd(), true, deadline);
        if (ready != sockets::Ready::kYes) {
            failed = ready == sockets::Ready::kFailed;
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
    bool heard = false;
    while (!codec_.Agreed()) {
        if (codec_.ComPortRefused())
            return "the server does not offer RFC 2217 port control";
        if (const char *refusal = codec_.BinaryRefusal())
            return refusal;
        if (!SendQueued())
            return sockets::ProblemText(error_);
        // A server that keeps talking without agreeing has the same time as
        // a silent one.
        if (deadline.Expired())
            return heard ? "the server's negotiation did not end" : "the server did not answer";
        switch (Fetch(deadline)) {
        case FetchResult::kData:
            heard = true;
            break;
        case FetchResult::kNothing:
            break;
        case FetchResult::kClosed:
            return "the server closed the connection";
        case FetchResult::kFailed:
            return codec_.Overflowed() ? "the server's negotiation did not end"
                                       : sockets::ProblemText(error_);
        }
    }
    // Whatever came with the negotiation is no answer to a request.
    received_.Clear();
    codec_.RequestBaudRate(38400);
    codec_.Request(telnet::kSetDataSize, 8);
    codec_.Request(telnet::kSetParity, telnet::kParityNone);
    codec_.Request(telnet::kSetStopSize, telnet::kStopSize1);
    codec_.Request(telnet::kSetControl, telnet::kNoFlowControl);
    return SendRequests() == FT_OK ? "" : sockets::ProblemText(error_);
}

// Served from the queue; the socket is waited for and read only once the
// queue is empty. Telnet's own bytes count against the deadline as the
// line's do, so that no server can hold a read past its time.
Transfer NetworkPort::Read(uint8_t *buffer, size_t size, const Deadline &deadline)
{
    size_t done = received_.Take(buffer, size);
    while (done < size) {
        switch (Fetch(deadline)) {
        case FetchResult::kData:
            done += received_.Take(buffer + done, size - done);
            if (done < size && deadline.Expired())
                return {FT_OK, done};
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
    case sockets::Ready::kYes:
        break;
    case sockets::Ready::kTimedOut:
        return {FT_OK, 0};
    case sockets::Ready::kFailed:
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

sockets::Ready NetworkPort::FlushQueued(const Deadline &deadline)
{
    while (SendQueued() && !codec_.Overflowed()) {
        if (!half_escape_ && codec_.Queued().empty())
            return sockets::Ready::kYes;
        const sockets::Ready ready = sockets::WaitFor(socket_.Fd(), true, deadline);
        if (ready != sockets::Ready::kYes)
            return ready;
    }
    return sockets::Ready::kFailed;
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
        // without waiting for more (a request goes out at once after), and
        // a bounded amount of it, so that a flooding server cannot hold the
        // call.
        constexpr int kMaxDrained = 16;
        for (int drained = 0; drained < kMaxDrained && TakeArrived() == FetchResult::kData;
             ++drained)
            received_.Clear();
        received_.Clear();
    }
    return FT_OK;
}

} // namespace

OpenedPort OpenNetworkPort(const NetworkAddress &address)
{
    const Deadline deadline = Deadline::In(kNetworkOpenMs);
    const sockets::Lookup found = LookUpHost(address.host, address.port, deadline);
    if (found.endpoints.empty())
        return {nullptr, found.problem};
    int error = 0;
    Socket socket = ConnectToAny(found.endpoints, deadline, error);
    if (!socket.Valid())
        return {nullptr, sockets::ProblemText(error)};
    sockets::SendAtOnce(socket.Fd());
    auto port = std::make_unique<NetworkPort>(std::move(socket), address.protocol);
    std::string problem = port->Negotiate(deadline);
    if (!problem.empty())
        return {nullptr, std::move(problem)};
    return {std::move(port), ""};
}

OpenedPort OpenNetworkPortNamed(const std::string &name)
{
    const auto address = ParseNetworkAddress(name);
    if (!address)
        return {nullptr,
                "not a network address of the form rfc2217://HOST:PORT or tcp://HOST:PORT"};
    return OpenNetworkPort(*address);
}

} // namespace d2xx
