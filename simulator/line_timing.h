// How long bytes take on the board's 38400 baud 8N1 line, and how the host's
// USB converter holds them back, as times rather than sleeps so that the
// model can be checked without a clock.
#ifndef TQ735_SIM_LINE_TIMING_H
#define TQ735_SIM_LINE_TIMING_H

#include <chrono>
#include <cstddef>
#include <vector>

namespace tq735sim {

using SteadyTime = std::chrono::steady_clock::time_point;

// A start bit, eight data bits and a stop bit at 38400 baud: 260.4 us.
constexpr std::chrono::nanoseconds kByteTime{10 * 1000000000LL / 38400};
// What the converter sends to the host in one USB packet, besides its two
// status bytes.
constexpr size_t kConverterPacket = 62;

struct LineTiming {
    // Bytes take the line's byte time in both directions.
    bool baud_pace = false;
    // The host's converter holds what it received for this long before it
    // sends a packet that is not full; 0: no converter in between.
    std::chrono::milliseconds converter_latency{0};
};

// The board's receiver: when the last bit of each byte from the host is in.
// A pty hands over a whole request at once; a line brings its bytes one
// after the other.
class ReceiveClock {
public:
    // The byte that the pty handed over at `handed` is in one byte time
    // after the line came free for it.
    SteadyTime ByteIn(SteadyTime handed);

private:
    SteadyTime line_free_{};
};

// Bytes [previous end, end) reach the host `at` after the board starts to
// send them.
struct Delivery {
    std::chrono::nanoseconds at;
    size_t end;
};

// When the host gets each part of `count` bytes that the board sends back to
// back: a byte once its stop bit is in on a paced line; a converter packet
// when it is full or when the latency timer, started by its first byte, runs
// out. Without either, all at once.
std::vector<Delivery> DeliverySchedule(size_t count, const LineTiming &timing);

} // namespace tq735sim

#endif
