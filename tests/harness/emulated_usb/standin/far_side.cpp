/*
 * Wraps the tty descriptor behind a converter. The constructor opens it non-blocking and raw,
 * Receive and Send never wait, and WaitUntil is the one call that blocks. A sign that the board is
 * gone closes the descriptor, and each call on a closed one then acts as a silent line.
 */
#include "far_side.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace ft232r {

FarSide::FarSide(const std::string &path)
{
    if (path.empty())
        return;
    // Non-blocking, so Receive and Send never stall under the chip's mutex; O_NOCTTY keeps the tty
    // from becoming the process's controlling terminal.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
        // No echo and no translation: every byte passes as it is.
        cfmakeraw(&tio);
        tcsetattr(fd_, TCSANOW, &tio);
    }
}

FarSide::~FarSide()
{
    Hangup();
}

void FarSide::Hangup()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

size_t FarSide::Receive(uint8_t *buffer, size_t size)
{
    if (fd_ < 0 || size == 0)
        return 0;
    const ssize_t got = read(fd_, buffer, size);
    if (got > 0)
        return static_cast<size_t>(got);
    // A board that went away leaves a line that never speaks again.
    if (got == 0 || (errno != EAGAIN && errno != EINTR))
        Hangup();
    return 0;
}

void FarSide::Send(const uint8_t *bytes, size_t size)
{
    while (fd_ >= 0 && size > 0) {
        const ssize_t sent = write(fd_, bytes, size);
        if (sent < 0 && errno == EINTR)
            continue;
        // A full tty buffer or a closed line drops the unsent rest.
        if (sent <= 0)
            return;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
}

void FarSide::WaitUntil(std::chrono::steady_clock::time_point until)
{
    using namespace std::chrono;
    const auto left = until - steady_clock::now();
    if (left <= steady_clock::duration::zero())
        return;
    if (fd_ < 0) {
        std::this_thread::sleep_until(until);
        return;
    }
    // poll() counts whole milliseconds; the rest is slept.
    pollfd pfd{fd_, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(duration_cast<milliseconds>(left).count()));
    // Hangs up only on an error or hangup with nothing left to read, so bytes a departed board
    // left behind are read first.
    if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLIN))
        Hangup();
    // poll rounds the wait down to whole milliseconds, so a timeout sleeps on to the exact time.
    if (ready == 0)
        std::this_thread::sleep_until(until);
}

} // namespace ft232r
