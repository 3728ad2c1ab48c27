#include "wake.h"

#include "ftdio.h"
#include "wake_codec.h"

size_t WakeSendFrame(uint8_t address, uint8_t command, uint8_t count, const uint8_t *data)
{
    uint8_t frame[kWakeMaxFrame];
    const size_t length = WakeEncodeFrame(address, command, count, data, frame);
    return FtdiWrite(static_cast<int32_t>(length), frame) ? length : 0;
}

namespace {

uint64_t FrameStartUs = 0;
unsigned SkippedBeforeFrame = 0;
unsigned FrameLength = 0;

// Byte by byte, so that the time a frame began to come in is that of its
// FEND and not of the bytes behind it.
bool HuntForFend()
{
    uint8_t byte = 0;
    for (SkippedBeforeFrame = 0; SkippedBeforeFrame < kWakeMaxHunt; ++SkippedBeforeFrame) {
        if (!FtdiReadByte(&byte))
            return false;
        if (byte == kWakeFend)
            return true;
    }
    return false;
}

} // namespace

bool WakeReceiveFrame(uint32_t timeout_ms, uint8_t *address, uint8_t *command, uint8_t *count,
                      uint8_t *data, size_t capacity)
{
    if (!FtdiSetReadTimeout(timeout_ms) || !HuntForFend())
        return false;
    FrameStartUs = FtdiLastArrivalUs();
    FtdiStartFrame();

    WakeDecoder decoder;
    WakeDecoderStart(&decoder, data, capacity);
    WakeStep step = kWakeNeedMore;
    // The bytes of each driver read go to the decoder together, never more
    // than the frame still takes at the least, so that none of what follows
    // the frame is taken.
    const uint8_t *bytes = nullptr;
    FrameLength = 1;
    while (step == kWakeNeedMore) {
        const auto due = static_cast<uint32_t>(WakeBytesStillDue(&decoder));
        const uint32_t count = FtdiPeekBytes(&bytes, due, due);
        if (count == 0)
            break;
        size_t taken = 0;
        step = WakeDecodeBytes(&decoder, bytes, count, &taken);
        FtdiTakeBytes(static_cast<uint32_t>(taken));
        FrameLength += static_cast<unsigned>(taken);
    }

    *address = decoder.address;
    *count = decoder.count;
    if (decoder.has_command)
        *command = decoder.command;
    return step == kWakeFrameDone;
}

uint64_t WakeFrameStartUs()
{
    return FrameStartUs;
}

unsigned WakeSkippedBeforeFrame()
{
    return SkippedBeforeFrame;
}

unsigned WakeFrameLength()
{
    return FrameLength;
}
