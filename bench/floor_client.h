// The least a client can do for one exchange with the board: write the
// request frame to the tty and read until the reply frame ends, with
// nothing but termios and poll(). Its times are the floor of what this
// operating system allows on the line, for the library's to be held to.
#ifndef TQ735_BENCH_FLOOR_CLIENT_H
#define TQ735_BENCH_FLOOR_CLIENT_H

#include <cstddef>
#include <cstdint>
#include <string>

class FloorClient {
public:
    // Opens the tty raw at 38400 baud 8N1; ok() tells whether it worked.
    explicit FloorClient(const std::string &path);
    // Connects to a raw TCP port on 127.0.0.1 (a ser2net in front of the
    // line) without Nagle's delay, acknowledging every read at once.
    explicit FloorClient(int tcp_port);
    ~FloorClient();
    FloorClient(const FloorClient &) = delete;
    FloorClient &operator=(const FloorClient &) = delete;

    bool Ok() const { return fd_ >= 0; }

    // Sends the frame and reads the reply up to its last byte: the reply's
    // bytes on the wire, 0 when no whole frame came within a second.
    size_t Exchange(const uint8_t *request, size_t length);

private:
    int fd_ = -1;
    bool socket_ = false;
};

#endif
