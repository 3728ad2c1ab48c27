// Runs the real tq735-sim and talks to it as a host would.
#ifndef TQ735_TESTS_SIM_PROCESS_H
#define TQ735_TESTS_SIM_PROCESS_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class SimProcess {
public:
    // Starts the simulator and waits (up to 5 s) for its first line.
    explicit SimProcess(const std::vector<std::string> &args);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // The first line of standard output without its newline; empty when
    // the simulator ended without one.
    const std::string &first_line() const { return first_line_; }

    // Sends the signal and waits for the exit: the exit status, or -1 when
    // it did not end normally within 5 s.
    int Stop(int signal);
    // Waits for an exit of its own, as Stop does.
    int Wait();

private:
    pid_t pid_ = -1;
    int stdout_fd_ = -1;
    std::string first_line_;
};

// The host's end of the line.
class HostPort {
public:
    // Opens a tty by path as it is, so that the simulator's own line
    // settings are what count.
    explicit HostPort(const std::string &path);
    // Takes over an open descriptor.
    explicit HostPort(int fd) : fd_(fd) {}
    ~HostPort();
    HostPort(const HostPort &) = delete;
    HostPort &operator=(const HostPort &) = delete;

    bool is_open() const { return fd_ >= 0; }
    void Send(const Bytes &bytes);
    // Reads on after the bytes already read until they hold this many
    // ended frames or the time is up.
    Bytes ReadFrames(size_t count, int timeout_ms, Bytes already = {});
    // Waits up to the time for bytes and takes those that have come.
    Bytes ReadAvailable(int timeout_ms);
    // Reads whatever comes within the time.
    Bytes ReadFor(int ms);

private:
    int fd_ = -1;
};

// A fresh directory for one test's files, removed with them at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string Path(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

#endif
