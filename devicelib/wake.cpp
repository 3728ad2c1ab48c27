#include "wake.h"

#include "ftdio.h"
#include "wake_codec.h"

bool WakeSendFrame(uint8_t address, uint8_t command, uint8_t count, const uint8_t *data)
{
    uint8_t frame[kWakeMaxFrame];
    const size_t length = WakeEncodeFrame(address, command, count, data, frame);
    return FtdiWrite(static_cast<int32_t>(length), frame);
}

namespace {

bool HuntForFend()
{
    uint8_t byte = 0;
    for (unsigned read = 0; read < kWakeMaxHunt; ++read) {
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

    WakeDecoder decoder;
    WakeDecoderStart(&decoder, data, capacity);
    WakeStep step = kWakeNeedMore;
    uint8_t byte = 0;
    while (step == kWakeNeedMore && FtdiReadByte(&byte))
        step = WakeDecodeByte(&decoder, byte);

    *address = decoder.address;
    *count = decoder.count;
    if (decoder.has_command)
        *command = decoder.command;
    return step == kWakeFrameDone;
}
