// The host's end of the simulator's line, driven with raw bytes.
#ifndef TQ735_TESTS_HARNESS_HOST_PORT_H
#define TQ735_TESTS_HARNESS_HOST_PORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class HostPort {
public:
    // Opens a tty by path as it is, so that the simulator's own line
    // settings are what count.
    explicit HostPort(const std::string &path);
    // Takes over an open descriptor.
    explicit HostPort(int fd)
        : fd_(fd)
    {
    }
    ~HostPort();
    HostPort(const HostPort &) = delete;
    HostPort &operator=(const HostPort &) = delete;

    bool IsOpen() const { return fd_ >= 0; }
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

#endif
