/*
 * Opens the board's line either as a raw 38400 baud tty or as a loopback TCP connection, holding
 * one descriptor that the destructor closes. Exchange writes a whole request frame, then polls and
 * reads in chunks, feeding the bytes to a WAKE decoder from the first frame-end byte onward. It
 * returns the count of bytes read once the decoder reports anything other than needing more, or 0
 * on a failed write, read or poll.
 */
#include "floor_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "wake_codec.h"

namespace {

// This bound applies to each poll call separately, not to the exchange as a whole.
constexpr int kReplyTimeoutMs = 1000;

bool MakeRaw(int fd)
{
    termios line{};
    if (tcgetattr(fd, &line) != 0)
        return false;
    cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    // With VMIN and VTIME at 0, read returns at once with whatever has arrived; poll does all the
    // waiting.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    return cfsetispeed(&line, B38400) == 0 && cfsetospeed(&line, B38400) == 0 &&
           tcsetattr(fd, TCSANOW, &line) == 0;
}

} // namespace

FloorClient::FloorClient(const std::string &path)
{
    // O_NONBLOCK keeps open from waiting for carrier. O_NOCTTY keeps the line from becoming the
    // controlling terminal.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0 && !MakeRaw(fd_)) {
        close(fd_);
        fd_ = -1;
    }
}

FloorClient::FloorClient(int tcp_port)
    : socket_(true)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(tcp_port));
    const int on = 1;
    // If socket failed, fd_ is already -1 and nothing is closed.
    if (fd_ >= 0 && (connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
                     setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)) {
        close(fd_);
        fd_ = -1;
    }
}

FloorClient::~FloorClient()
{
    if (fd_ >= 0)
        close(fd_);
}

size_t FloorClient::Exchange(const uint8_t *request, size_t length)
{
    // A client that did not open has fd_ of -1, so write fails and the result is 0.
    if (write(fd_, request, length) != static_cast<ssize_t>(length))
        return 0;
    uint8_t data[255];
    WakeDecoder decoder;
    bool in_frame = false;
    size_t wire_bytes = 0;
    for (;;) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, kReplyTimeoutMs) <= 0)
            return 0;
        uint8_t chunk[512];
        const ssize_t got = read(fd_, chunk, sizeof chunk);
        // An interrupted read is retried with a fresh poll.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;
        if (socket_) {
            const int on = 1;
            // The kernel does not keep TCP_QUICKACK set, so it is set again after every read.
            setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        }
        for (ssize_t i = 0; i < got; ++i) {
            ++wire_bytes;
            // Bytes before the first frame-end byte are still counted in wire_bytes but are not
            // decoded. Any bytes after the reply within the same chunk are dropped.
            if (!in_frame) {
                in_frame = chunk[i] == kWakeFend;
                WakeDecoderStart(&decoder, data, sizeof data);
            } else if (WakeDecodeByte(&decoder, chunk[i]) != kWakeNeedMore) {
                return wire_bytes;
            }
        }
    }
}
