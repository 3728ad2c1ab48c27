// A TCP listener on 127.0.0.1 that takes every connection, answers nothing
// and keeps what it is sent: a broker that has gone silent, and the proof
// of what a client lets out before it knows whom it talks to.
#ifndef TQ735_TESTS_TELEMETRY_SILENT_PEER_H
#define TQ735_TESTS_TELEMETRY_SILENT_PEER_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace tq735test {

class SilentPeer {
public:
    SilentPeer();
    ~SilentPeer();
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;

    int Port() const { return port_; }
    int Connections();
    // Every byte received, all connections together.
    std::string Received();

private:
    void Serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    int connections_ = 0;
    std::string received_;
    std::thread server_;
};

} // namespace tq735test

#endif
