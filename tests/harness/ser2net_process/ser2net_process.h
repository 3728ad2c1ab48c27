// ser2net run by a test: serial devices served on 127.0.0.1 from a
// configuration file of the test's own, each on a free port of its own,
// with RFC 2217 or as raw TCP.
#ifndef TQ735_TESTS_HARNESS_SER2NET_PROCESS_H
#define TQ735_TESTS_HARNESS_SER2NET_PROCESS_H

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "temporary_files.h"

namespace tq735test {

enum class Served { kRfc2217, kRawTcp };

struct ServedDevice {
    Served as;
    std::string device; // a tty path, e.g. a simulator's pty
};

// A TCP port on 127.0.0.1 that nothing listens on just now.
int FreeLocalPort();

class Ser2netProcess {
public:
    // Starts ser2net and waits until every port takes connections.
    explicit Ser2netProcess(const std::vector<ServedDevice> &devices);
    Ser2netProcess(const Ser2netProcess &) = delete;
    Ser2netProcess &operator=(const Ser2netProcess &) = delete;

    // Whether every port took a connection.
    bool Serving() const { return serving_; }
    // rfc2217://127.0.0.1:PORT or tcp://127.0.0.1:PORT of device `index`.
    std::string Url(size_t index) const;

    // Ends ser2net with the signal and waits for it.
    void Stop(int signal_number = SIGTERM);
    // Sends it the signal and goes on (SIGSTOP freezes it: the kernel
    // still takes connections, nobody answers them).
    void Signal(int signal_number);
    // Starts it again on the same ports.
    bool Restart();

    std::string StandardError() const { return process_ ? process_->StandardError() : ""; }

private:
    bool Start();

    ScratchDir dir_;
    std::vector<ServedDevice> devices_;
    std::vector<int> ports_;
    std::optional<ChildProcess> process_;
    bool serving_ = false;
};

} // namespace tq735test

#endif
