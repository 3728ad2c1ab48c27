// The socket calls of a network port, stood in for by one RFC 2217 server
// whose bytes never stop: it connects at once, agrees to everything (or,
// when told, never does), then fills the line with one subnegotiation that
// does not end. Every wait finds bytes waiting, as a real socket does when
// the server writes faster than the port reads, so only a port that looks
// at its deadline while bytes arrive ever returns; the noise stops after
// kNoiseLimit so that one that does not still ends, late.
#include "endless_server_sockets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace d2xx::sockets {

namespace {

constexpr Descriptor kServer = 7;
constexpr uint8_t kIac = 255, kSb = 250, kDo = 253, kWill = 251;
constexpr uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44, kSignature = 107;

struct Server {
    std::vector<uint8_t> pending; // what it says next, before the noise
    bool agrees = true;
    bool noisy = false;
    Deadline quiet = Deadline::In(0);
};

Server The;

void Say(const std::vector<uint8_t> &bytes)
{
    The.pending.insert(The.pending.end(), bytes.begin(), bytes.end());
}

} // namespace

void StartEndlessServer(bool agrees)
{
    The = Server{};
    The.agrees = agrees;
    if (agrees)
        Say({kIac, kDo, kBinary, kIac, kDo, kComPort, kIac, kWill, kBinary, kIac, kWill,
             kSuppressGoAhead, kIac, kDo, kSuppressGoAhead});
    Say({kIac, kSb, kComPort, kSignature});
    The.noisy = true;
    The.quiet = Deadline::In(kNoiseLimitMs);
}

Lookup NumericAddress(const std::string &, const std::string &)
{
    Lookup lookup;
    lookup.endpoints.resize(1);
    return lookup;
}

Lookup ResolveName(const std::string &host, const std::string &port)
{
    return NumericAddress(host, port);
}

Descriptor StartConnect(const Endpoint &, int &error)
{
    error = 0;
    return kServer;
}

int ConnectResult(Descriptor)
{
    return 0;
}

void SendAtOnce(Descriptor) {}
void AcknowledgeAtOnce(Descriptor) {}
void Close(Descriptor) {}

Ready WaitForAny(const Descriptor *, size_t, bool write, const Deadline &, size_t &which)
{
    which = 0;
    // Room to write always; bytes to read while it talks.
    return write || !The.pending.empty() || !The.quiet.Expired() ? Ready::kYes : Ready::kTimedOut;
}

Ready WaitFor(Descriptor socket, bool write, const Deadline &deadline)
{
    size_t which = 0;
    return WaitForAny(&socket, 1, write, deadline, which);
}

long Send(Descriptor, const uint8_t *, size_t size, int &error)
{
    error = 0;
    return static_cast<long>(size);
}

long Receive(Descriptor, uint8_t *bytes, size_t size, int &error)
{
    error = 0;
    if (!The.pending.empty()) {
        const size_t count = std::min(size, The.pending.size());
        std::memcpy(bytes, The.pending.data(), count);
        The.pending.erase(The.pending.begin(), The.pending.begin() + long(count));
        return static_cast<long>(count);
    }
    if (The.quiet.Expired()) {
        error = EAGAIN;
        return -1;
    }
    std::memset(bytes, 0, size); // inside the subnegotiation
    return static_cast<long>(size);
}

bool NotNow(int error)
{
    return error == EAGAIN || error == EINTR || error == EINPROGRESS;
}

std::string ProblemText(int error)
{
    return std::strerror(error);
}

int LastError()
{
    return EIO;
}

int TimedOutError()
{
    return ETIMEDOUT;
}

} // namespace d2xx::sockets
