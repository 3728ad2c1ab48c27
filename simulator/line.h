// The simulator's end of the serial line: the master of a pseudo-terminal
// pair, or a real serial port.
#ifndef TQ735_SIM_LINE_H
#define TQ735_SIM_LINE_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "line_timing.h"

namespace tq735sim {

class Line {
public:
    // Opens a pseudo-terminal pair in raw mode. With a link path, a symbolic
    // link to the slave is made there; an existing symbolic link is replaced,
    // any other file is left alone and the open fails. Throws
    // std::runtime_error.
    static Line OpenPty(const std::string &link_path);
    // Opens a serial port at 38400 baud 8N1, raw. Throws std::runtime_error.
    static Line OpenSerial(const std::string &device);

    Line(Line &&other) noexcept;
    Line &operator=(Line &&) = delete;
    Line(const Line &) = delete;
    ~Line();

    int Fd() const { return fd_; }
    // Where a host opens the line: the pty slave or the serial device.
    const std::string &Path() const { return path_; }

    // Reads what has arrived: the byte count, 0 when nothing is there, -1
    // when the line is gone.
    ssize_t Read(uint8_t *buffer, size_t size);
    // Writes all bytes, each part when the host would get it over the line
    // and its converter, the first going on the line at `start` or once the
    // bytes before it are out. False when the line is gone or the far end
    // has stopped taking bytes.
    bool Write(const std::vector<uint8_t> &bytes, const LineTiming &timing, SteadyTime start);

private:
    Line(int fd, std::string path);

    bool WriteAll(const uint8_t *bytes, size_t count);

    int fd_ = -1;
    // When the last byte written so far is on the host's side.
    SteadyTime sent_until_{};
    // Held open so that the master does not see a hang-up whenever a host
    // closes the slave.
    int own_slave_fd_ = -1;
    std::string path_;
    std::string link_path_;
};

} // namespace tq735sim

#endif
