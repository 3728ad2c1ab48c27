// WAKE framing without I/O: the CRC-8, the encoder of a whole frame and a
// byte-at-a-time decoder. The device library's link side and the board
// simulator both build on it, so the two ends cannot drift apart.
#ifndef TQ735_WAKE_CODEC_H
#define TQ735_WAKE_CODEC_H

#include <stddef.h>
#include <stdint.h>

enum : uint8_t {
    kWakeFend = 0xC0,
    kWakeFesc = 0xDB,
    kWakeTfend = 0xDC,
    kWakeTfesc = 0xDD,
    kWakeCrcStart = 0xDE,
};

// FEND, a stuffed address, the command, a count of 255, 255 stuffed data
// bytes and a stuffed CRC.
constexpr size_t kWakeMaxFrame = 1 + 2 + 1 + 1 + 255 * 2 + 2;
// While hunting for FEND a receiver gives up after this many bytes.
constexpr unsigned kWakeMaxHunt = 512;

void WakeCrc8(uint8_t byte, uint8_t *reg);

// Encodes one frame into out (at least WAKE_MAX_FRAME bytes) and returns its
// length. Address 0 means no address byte; only the low seven bits of the
// address and of the command are sent.
size_t WakeEncodeFrame(uint8_t address, uint8_t command, uint8_t count, const uint8_t *data,
                       uint8_t *out);

enum WakeStep { kWakeNeedMore, kWakeFrameDone, kWakeFrameBad };

// Decodes the bytes that follow a FEND. Data bytes beyond the capacity are
// consumed but never stored, and such a frame ends as WAKE_FRAME_BAD.
struct WakeDecoder {
    uint8_t *data;
    size_t capacity;
    uint8_t field;
    bool escaped;
    bool has_command;
    uint8_t crc;
    uint8_t address;
    uint8_t command;
    uint8_t count;
    size_t received;
};

void WakeDecoderStart(WakeDecoder *decoder, uint8_t *data, size_t capacity);
WakeStep WakeDecodeByte(WakeDecoder *decoder, uint8_t wire_byte);
// The same for up to `size` wire bytes in a row, as one driver read brings
// them: stops at the byte that ends the frame, well or badly, and tells in
// `used` how many it took. A run of plain data bytes goes without the
// byte-by-byte dispatch.
WakeStep WakeDecodeBytes(WakeDecoder *decoder, const uint8_t *wire, size_t size, size_t *used);
// The fewest wire bytes that the frame being decoded still takes, at least
// 1: a receiver may read that many at once without reading past its end.
size_t WakeBytesStillDue(const WakeDecoder *decoder);

#endif
