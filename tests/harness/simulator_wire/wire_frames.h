// Reads frames out of bytes taken from the line, as a host would.
#ifndef TQ735_TESTS_HARNESS_WIRE_FRAMES_H
#define TQ735_TESTS_HARNESS_WIRE_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wake_codec.h"

struct WireFrame {
    // WAKE_NEED_MORE: the bytes ended inside the frame.
    WakeStep step = kWakeNeedMore;
    uint8_t address = 0;
    uint8_t command = 0;
    std::vector<uint8_t> data;
    // Bytes before this frame's FEND.
    size_t skipped = 0;
};

std::vector<WireFrame> DecodeFrames(const std::vector<uint8_t> &wire);

// True once the bytes hold this many frames that have ended, well or badly.
bool HasEndedFrames(const std::vector<uint8_t> &wire, size_t count);

std::vector<uint8_t> EncodeRequest(uint8_t command, const std::vector<uint8_t> &data,
                                   uint8_t address = 0);

#endif
