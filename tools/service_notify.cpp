/*
 * Sends notifications as datagrams to the socket named in NOTIFY_SOCKET. The constructor reads the
 * address and the watchdog period once. Ready, Polling and Stopping each go through Send, which
 * does nothing when no socket was made. Polling limits WATCHDOG=1 to one per quarter of the
 * period.
 */
#include "service_notify.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tq735 {

namespace {

// The manager's watchdog period, when it is meant for this process.
std::chrono::microseconds WatchdogPeriod()
{
    const char *usec = std::getenv("WATCHDOG_USEC");
    if (!usec || !*usec)
        return {};
    // When WATCHDOG_PID is set, it must be exactly this process's pid; a period meant for another
    // process leaves the watchdog off.
    if (const char *pid = std::getenv("WATCHDOG_PID"); pid && *pid) {
        char *end = nullptr;
        errno = 0;
        const long long owner = std::strtoll(pid, &end, 10);
        if (errno != 0 || *end != '\0' || owner != static_cast<long long>(getpid()))
            return {};
    }
    char *end = nullptr;
    errno = 0;
    const unsigned long long period = std::strtoull(usec, &end, 10);
    // strtoull takes a leading minus and negates the value, so such text is refused here. So are
    // zero and periods that do not fit int64 microseconds.
    if (errno != 0 || *end != '\0' || usec[0] == '-' || period == 0 || period > uint64_t(INT64_MAX))
        return {};
    return std::chrono::microseconds(int64_t(period));
}

} // namespace

ServiceNotifier::ServiceNotifier()
{
    const char *name = std::getenv("NOTIFY_SOCKET");
    sockaddr_un probe{};
    // Only a path ('/') or an abstract name ('@') that fits sun_path is taken; otherwise no socket
    // is made and every Send returns at once.
    if (!name || (name[0] != '/' && name[0] != '@') || std::strlen(name) >= sizeof(probe.sun_path))
        return;
    address_ = name;
    // The leading '@' stands for the NUL byte that starts a Linux abstract socket name.
    if (address_[0] == '@')
        address_[0] = '\0';
    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    watchdog_ = WatchdogPeriod();
}

ServiceNotifier::~ServiceNotifier()
{
    if (socket_ >= 0)
        close(socket_);
}

std::string ServiceNotifier::Ready(std::chrono::steady_clock::duration interval)
{
    Send("READY=1");
    // With a 30 s watchdog, 10 s polls pass (10 < 15) but 20 s polls get the warning. READY=1 is
    // sent either way.
    if (watchdog_ == std::chrono::steady_clock::duration{} || interval < watchdog_ / 2)
        return {};
    std::ostringstream warning;
    warning << "polls " << std::chrono::duration<double>(interval).count()
            << " s apart leave the service's watchdog of "
            << std::chrono::duration<double>(watchdog_).count()
            << " s without news between them; make WatchdogSec= more than twice the interval";
    return warning.str();
}

void ServiceNotifier::Polling()
{
    if (watchdog_ == std::chrono::steady_clock::duration{})
        return;
    const auto now = std::chrono::steady_clock::now();
    // The zero time point makes the first call always send. After that, with a 20 s watchdog and 1
    // s polls, one WATCHDOG=1 goes out every 5 s.
    if (last_watchdog_ != std::chrono::steady_clock::time_point{} &&
        now - last_watchdog_ < watchdog_ / 4)
        return;
    last_watchdog_ = now;
    Send("WATCHDOG=1");
}

void ServiceNotifier::Stopping()
{
    Send("STOPPING=1");
}

// Never waits: a manager that is slow to read must not hold up the polls.
void ServiceNotifier::Send(const char *message)
{
    if (socket_ < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, address_.data(), address_.size());
    // The length covers the name's bytes exactly: for an abstract name, a trailing NUL would count
    // as part of the name.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + address_.size());
    // The result is not checked; a notification that cannot be sent is dropped.
    sendto(socket_, message, std::strlen(message), MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr *>(&address), length);
}

} // namespace tq735
