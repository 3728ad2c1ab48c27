// The serial line behind an emulated converter: a tty, usually the
// pseudo-terminal of a simulated board. No line at all, or one whose board
// has gone, is a line where nothing answers and what is sent is lost.
#ifndef TQ735_TESTS_HARNESS_FAR_SIDE_H
#define TQ735_TESTS_HARNESS_FAR_SIDE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ft232r {

class FarSide {
public:
    // Opens the tty raw; an empty path or one that cannot be opened gives a
    // line where nothing answers.
    explicit FarSide(const std::string &path);
    ~FarSide();
    FarSide(const FarSide &) = delete;
    FarSide &operator=(const FarSide &) = delete;

    // The bytes that have arrived, at most `size`; 0 when none.
    size_t Receive(uint8_t *buffer, size_t size);
    // Sends what the line takes now; the rest is lost, as on a line where
    // nobody reads.
    void Send(const uint8_t *bytes, size_t size);
    // Waits until bytes arrive or the time comes.
    void WaitUntil(std::chrono::steady_clock::time_point until);

private:
    void Hangup();

    int fd_ = -1;
};

} // namespace ft232r

#endif
