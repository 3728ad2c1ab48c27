#include "request_reader.h"

namespace tq735sim {

void RequestReader::StartFrame()
{
    WakeDecoderStart(&decoder_, data_, sizeof data_);
    in_frame_ = true;
    frame_started_ = false;
}

RequestReader::Event RequestReader::Feed(uint8_t byte)
{
    // A FEND never occurs inside a stuffed frame, so it always means that a
    // new frame starts; whatever came before it without ending is lost.
    if (byte == kWakeFend) {
        const bool cut_short = in_frame_ && frame_started_;
        StartFrame();
        return cut_short ? Event::kCorrupt : Event::kNone;
    }
    if (!in_frame_)
        return Event::kNone;

    frame_started_ = true;
    switch (WakeDecodeByte(&decoder_, byte)) {
    case kWakeFrameDone:
        in_frame_ = false;
        request_.address = decoder_.address;
        request_.command = decoder_.command;
        request_.data.assign(data_, data_ + decoder_.count);
        return Event::kRequest;
    case kWakeFrameBad:
        in_frame_ = false;
        return Event::kCorrupt;
    default:
        return Event::kNone;
    }
}

} // namespace tq735sim
