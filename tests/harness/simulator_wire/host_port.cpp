/*
 * Drives a tty with raw bytes through one non-blocking descriptor. Send writes until every byte is
 * out. Each read goes through ReadSome, which polls until a shared deadline and appends one read's
 * worth of bytes. ReadFrames stops early once HasEndedFrames counts enough frames.
 */
#include "host_port.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "wire_frames.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 so poll returns at once after the deadline instead of being given a negative
// timeout, which would mean waiting forever.
int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads what is there, waiting until the deadline for the first byte.
bool ReadSome(int fd, Bytes &into, Clock::time_point deadline)
{
    pollfd pfd{fd, POLLIN, 0};
    // False on timeout, on a poll error, or when poll reports only other events such as a hangup.
    if (poll(&pfd, 1, MillisecondsUntil(deadline)) <= 0 || !(pfd.revents & POLLIN))
        return false;
    uint8_t buffer[1024];
    // At most 1024 bytes per call; callers loop for more.
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0)
        return false;
    into.insert(into.end(), buffer, buffer + count);
    return true;
}

} // namespace

HostPort::HostPort(const std::string &path)
    : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
}

HostPort::~HostPort()
{
    if (fd_ >= 0)
        close(fd_);
}

void HostPort::Send(const Bytes &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
        // With O_NONBLOCK a full output buffer makes write return -1, which also throws.
        if (written <= 0)
            throw std::runtime_error("the host could not write to the line");
        done += static_cast<size_t>(written);
    }
}

Bytes HostPort::ReadFrames(size_t count, int timeout_ms, Bytes bytes)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // The whole buffer is decoded again after each read, counting from the first byte.
    while (!HasEndedFrames(bytes, count) && ReadSome(fd_, bytes, deadline)) {
    }
    return bytes;
}

Bytes HostPort::ReadAvailable(int timeout_ms)
{
    Bytes bytes;
    ReadSome(fd_, bytes, Clock::now() + std::chrono::milliseconds(timeout_ms));
    return bytes;
}

Bytes HostPort::ReadFor(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    Bytes bytes;
    // Keeps reading until the deadline even after bytes have come.
    while (Clock::now() < deadline)
        ReadSome(fd_, bytes, deadline);
    return bytes;
}
