// What a watch run as a systemd service of Type=notify tells its manager,
// over the datagram socket named in NOTIFY_SOCKET: READY=1 once the board
// and the broker are open, WATCHDOG=1 as the polls go on, STOPPING=1 when
// told to stop. Without NOTIFY_SOCKET it sends nothing.
#ifndef TQ735_TOOLS_SERVICE_NOTIFY_H
#define TQ735_TOOLS_SERVICE_NOTIFY_H

#include <chrono>
#include <string>

namespace tq735 {

class ServiceNotifier {
public:
    ServiceNotifier();
    ~ServiceNotifier();
    ServiceNotifier(const ServiceNotifier &) = delete;
    ServiceNotifier &operator=(const ServiceNotifier &) = delete;

    // Returns a warning when polls this far apart would let the watchdog
    // fire between them; empty otherwise.
    std::string Ready(std::chrono::steady_clock::duration interval);
    // At each poll; the watchdog hears at most every quarter of its period.
    void Polling();
    void Stopping();

private:
    void Send(const char *message);

    int socket_ = -1;
    std::string address_; // a path, or '\0' and an abstract name
    std::chrono::steady_clock::duration watchdog_{};
    std::chrono::steady_clock::time_point last_watchdog_{};
};

} // namespace tq735

#endif
