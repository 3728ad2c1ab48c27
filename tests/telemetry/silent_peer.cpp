/*
 * Opens a TCP listener on the loopback address at a port the kernel picks, and serves it on a
 * thread of its own that accepts every connection, never writes, and appends every byte it reads
 * to one string shared by all connections. The constructor binds and starts that thread; Port,
 * Connections and Received are called from the test's thread, with the count and the string
 * guarded by the mutex. The destructor raises stopping_ and joins the thread, which sees the flag
 * within one 50 ms poll timeout, then closes the listener.
 */
#include "silent_peer.h"

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tq735test {

SilentPeer::SilentPeer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // If any step fails, port_ stays 0 and no thread starts, so the destructor only closes the
    // listener.
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    server_ = std::thread([this] { Serve(); });
}

SilentPeer::~SilentPeer()
{
    stopping_ = true;
    if (server_.joinable())
        server_.join();
    ::close(listener_);
}

int SilentPeer::Connections()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

std::string SilentPeer::Received()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void SilentPeer::Serve()
{
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    while (!stopping_) {
        // The 50 ms timeout lets the loop see stopping_ even when no socket is ready.
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                fds.push_back({client, POLLIN, 0});
                std::lock_guard<std::mutex> lock(mutex_);
                ++connections_;
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buffer, size_t(got));
            } else {
                // Closed by the client: no longer polled.
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so the closed client's entry stays in the
                // vector but is never read again.
                fds[i].fd = -1;
            }
        }
    }
    // After the stop, every client socket still open is closed here; the listener is left to the
    // destructor.
    for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].fd >= 0)
            ::close(fds[i].fd);
    }
}

} // namespace tq735test
