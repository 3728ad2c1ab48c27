// Cuts the byte stream from the host into request frames.
#ifndef TQ735_SIM_REQUEST_READER_H
#define TQ735_SIM_REQUEST_READER_H

#include <cstdint>

#include "board.h"
#include "wake_codec.h"

namespace tq735sim {

class RequestReader {
public:
    enum class Event { kNone, kRequest, kCorrupt };

    // Takes the next byte from the line. kRequest: request() holds a whole
    // frame whose CRC checked. kCorrupt: a frame failed its CRC or its
    // escapes, or was cut short by the next FEND. Bytes outside frames are
    // line noise and are dropped.
    Event Feed(uint8_t byte);
    const Frame &Request() const { return request_; }

private:
    void StartFrame();

    bool in_frame_ = false;
    bool frame_started_ = false;
    WakeDecoder decoder_{};
    uint8_t data_[255] = {};
    Frame request_;
};

} // namespace tq735sim

#endif
