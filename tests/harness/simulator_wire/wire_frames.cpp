/*
 * Splits bytes from the line into WAKE frames. Each frame starts at an FEND, and its bytes are fed
 * to a WakeDecoder until the step is no longer kWakeNeedMore. A frame the bytes end inside is
 * still returned, so callers can tell a partial frame from a finished one.
 */
#include "wire_frames.h"

std::vector<WireFrame> DecodeFrames(const std::vector<uint8_t> &wire)
{
    std::vector<WireFrame> frames;
    size_t at = 0;
    while (at < wire.size()) {
        WireFrame frame;
        // Bytes before the FEND are counted in skipped, not decoded.
        while (at < wire.size() && wire[at] != kWakeFend) {
            ++frame.skipped;
            ++at;
        }
        // Trailing bytes with no FEND yield no frame.
        if (at == wire.size())
            break;
        ++at;
        uint8_t data[255];
        WakeDecoder decoder;
        // The decoder is bounded by this 255-byte buffer.
        WakeDecoderStart(&decoder, data, sizeof data);
        // If the bytes run out mid-frame, step stays kWakeNeedMore.
        while (at < wire.size() && frame.step == kWakeNeedMore)
            frame.step = WakeDecodeByte(&decoder, wire[at++]);
        frame.address = decoder.address;
        frame.command = decoder.command;
        frame.data.assign(data, data + decoder.received);
        frames.push_back(frame);
    }
    return frames;
}

bool HasEndedFrames(const std::vector<uint8_t> &wire, size_t count)
{
    size_t ended = 0;
    for (const WireFrame &frame : DecodeFrames(wire))
        ended += frame.step != kWakeNeedMore;
    return ended >= count;
}

std::vector<uint8_t> EncodeRequest(uint8_t command, const std::vector<uint8_t> &data,
                                   uint8_t address)
{
    uint8_t wire[kWakeMaxFrame];
    const size_t length =
        WakeEncodeFrame(address, command, static_cast<uint8_t>(data.size()), data.data(), wire);
    return {wire, wire + length};
}
