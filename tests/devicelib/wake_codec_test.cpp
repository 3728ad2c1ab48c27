/*
 * Checks the Wake codec in three parts: the CRC step WakeCrc8 against a reflected reference,
 * WakeEncodeFrame against fixed wire images, and the decoder. The decoder is started with
 * WakeDecoderStart on a caller's buffer and is then fed the bytes after a frame's FEND, either one
 * at a time through WakeDecodeByte or in runs through WakeDecodeBytes. Each call answers
 * kWakeNeedMore until the frame ends, then kWakeFrameDone or kWakeFrameBad, and leaves the
 * address, command and count in the decoder. The run decoder must match the byte decoder's
 * verdict, fields, stored data and byte count for every way of cutting the input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scripted_d2xx.h"
#include "wake_codec.h"

namespace {

// Runs WakeCrc8 over each byte in turn, starting from `start`, and gives the final CRC.
uint8_t CrcOf(const Bytes &bytes, uint8_t start)
{
    uint8_t crc = start;
    for (uint8_t byte : bytes)
        WakeCrc8(byte, &crc);
    return crc;
}

// The same CRC written the usual reflected way, to check the bitwise form against.
uint8_t ReflectedCrc(const Bytes &bytes, uint8_t crc)
{
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C)
                            : static_cast<uint8_t>(crc >> 1);
    }
    return crc;
}

TEST(WakeCrc8, CheckValues)
{
    // The nine ASCII digits are the usual CRC check string; the other two lines check a nonzero
    // start value.
    const Bytes digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CrcOf(digits, 0x00), 0xA1);
    EXPECT_EQ(CrcOf(digits, 0xDE), 0xC2);
    EXPECT_EQ(CrcOf({0xC0}, 0xDE), 0x82);
}

TEST(WakeCrc8, AgreesWithReflectedFormForEveryByteAndStart)
{
    // This covers all 65536 start and byte pairs, so one step from any state matches, and the two
    // forms then agree on any byte sequence.
    for (unsigned start = 0; start < 256; ++start)
        for (unsigned byte = 0; byte < 256; ++byte)
            ASSERT_EQ(CrcOf({static_cast<uint8_t>(byte)}, static_cast<uint8_t>(start)),
                      ReflectedCrc({static_cast<uint8_t>(byte)}, static_cast<uint8_t>(start)))
                << "start " << start << " byte " << byte;
}

// One frame to encode and the exact bytes it must produce, FEND first.
struct EncodeCase {
    const char *name;
    uint8_t address;
    uint8_t command;
    Bytes data;
    Bytes wire;
};

class WakeEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(WakeEncode, FrameOnTheWire)
{
    const auto &c = GetParam();
    uint8_t out[kWakeMaxFrame];
    const size_t length = WakeEncodeFrame(c.address, c.command, static_cast<uint8_t>(c.data.size()),
                                          c.data.data(), out);
    EXPECT_EQ(Bytes(out, out + length), c.wire);
}

// The cases fix the rules: address 0 sends no address byte, and any other address goes out with
// bit 7 set (1 as 0x81). Bit 7 of the command is cleared. A 0xC0 or 0xDB anywhere after the FEND,
// whether in the data, the address (0x40 and 0x5B become 0xC0 and 0xDB) or the CRC, goes out as
// 0xDB 0xDC or 0xDB 0xDD.
INSTANTIATE_TEST_SUITE_P(
    Frames, WakeEncode,
    ::testing::Values(
        EncodeCase{"info", 0, 3, {}, {0xC0, 0x03, 0x00, 0xEB}},
        EncodeCase{"set_fan", 0, 8, {0x32, 0x2D}, {0xC0, 0x08, 0x02, 0x32, 0x2D, 0xEF}},
        EncodeCase{"stuffed_data", 0, 6, {0xC0}, {0xC0, 0x06, 0x01, 0xDB, 0xDC, 0xF2}},
        EncodeCase{"address_1", 1, 3, {}, {0xC0, 0x81, 0x03, 0x00, 0xD3}},
        EncodeCase{"stuffed_address", 0x40, 3, {}, {0xC0, 0xDB, 0xDC, 0x03, 0x00, 0x49}},
        EncodeCase{"stuffed_address_fesc", 0x5B, 3, {}, {0xC0, 0xDB, 0xDD, 0x03, 0x00, 0xC2}},
        EncodeCase{"stuffed_crc", 0, 0x1D, {}, {0xC0, 0x1D, 0x00, 0xDB, 0xDD}},
        EncodeCase{"command_bit7_dropped", 0, 0x83, {}, {0xC0, 0x03, 0x00, 0xEB}},
        EncodeCase{"address_0x80", 0x80, 3, {}, {0xC0, 0x80, 0x03, 0x00, 0x78}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WakeEncode, FullyStuffedFrameStaysWithinTheLimit)
{
    // This is the worst case: the address takes two bytes and each data byte takes two, so 1 + 2 +
    // 1 + 1 + 510 = 515 bytes come before a CRC of one or two bytes, and the two checks allow
    // either length.
    const Bytes data(255, 0xC0);
    uint8_t out[kWakeMaxFrame];
    for (uint8_t address : {0x40, 0x5B}) {
        const size_t length = WakeEncodeFrame(address, 3, 255, data.data(), out);
        EXPECT_GE(length, kWakeMaxFrame - 1);
        EXPECT_LE(length, kWakeMaxFrame);
    }
}

TEST(WakeDecode, RoundTripOfEveryDataValue)
{
    Bytes data;
    // The values run from 0x80 to 0xFF and then from 0x00 to 0x7E, so the data holds both bytes
    // that need stuffing.
    for (unsigned i = 0; i < 255; ++i)
        data.push_back(static_cast<uint8_t>(i + 0x80));
    const Bytes wire = Frame(9, data, 0x5B);
    uint8_t decoded[255] = {};
    WakeDecoder decoder;
    WakeDecoderStart(&decoder, decoded, sizeof decoded);
    WakeStep step = kWakeNeedMore;
    // The loop starts at 1 to skip the FEND, which the decoder is never given; any step other than
    // kWakeNeedMore before the last byte means the frame ended early.
    for (size_t i = 1; i < wire.size(); ++i) {
        ASSERT_EQ(step, kWakeNeedMore) << "frame ended early at byte " << i;
        step = WakeDecodeByte(&decoder, wire[i]);
    }
    EXPECT_EQ(step, kWakeFrameDone);
    EXPECT_EQ(decoder.address, 0x5B);
    EXPECT_EQ(decoder.command, 9);
    EXPECT_EQ(decoder.count, 255);
    EXPECT_EQ(Bytes(decoded, decoded + 255), data);
}

TEST(WakeDecode, FrameLongerThanTheBufferIsReadToItsEndAndRefused)
{
    // Ten data bytes against room for five.
    const Bytes wire = Frame(3, Bytes(10, 0x55));
    Bytes buffer(16, 0xAA);
    WakeDecoder decoder;
    WakeDecoderStart(&decoder, buffer.data(), 5);
    WakeStep step = kWakeNeedMore;
    size_t used = 1;
    while (step == kWakeNeedMore && used < wire.size())
        step = WakeDecodeByte(&decoder, wire[used++]);
    EXPECT_EQ(step, kWakeFrameBad);
    // The decoder reads on to the frame's end, so the next frame starts clean. It writes only the
    // first five bytes, and the 0xAA beyond them stays untouched.
    EXPECT_EQ(used, wire.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), Bytes(5, 0x55));
    EXPECT_EQ(Bytes(buffer.begin() + 5, buffer.end()), Bytes(11, 0xAA));
}

// What the byte-at-a-time decoder makes of a frame's wire bytes after its
// FEND, and how many of them it took.
struct Decoded {
    WakeStep step = kWakeNeedMore;
    size_t used = 0;
    uint8_t address = 0, command = 0, count = 0;
    Bytes data;
};

Decoded DecodeByteByByte(const Bytes &wire, size_t capacity)
{
    Decoded out;
    // The buffer is prefilled with 0xAA, so bytes the decoder never writes compare equal between
    // the two decoders.
    out.data.assign(capacity, 0xAA);
    WakeDecoder decoder;
    WakeDecoderStart(&decoder, out.data.data(), capacity);
    while (out.step == kWakeNeedMore && out.used < wire.size())
        out.step = WakeDecodeByte(&decoder, wire[out.used++]);
    out.address = decoder.address;
    out.command = decoder.command;
    out.count = decoder.count;
    return out;
}

// The same, `chunk` wire bytes to each WakeDecodeBytes call.
Decoded DecodeInChunks(const Bytes &wire, size_t capacity, size_t chunk)
{
    Decoded out;
    out.data.assign(capacity, 0xAA);
    WakeDecoder decoder;
    WakeDecoderStart(&decoder, out.data.data(), capacity);
    while (out.step == kWakeNeedMore && out.used < wire.size()) {
        // The last chunk may be shorter than `chunk`.
        const size_t size = std::min(chunk, wire.size() - out.used);
        size_t used = 0;
        out.step = WakeDecodeBytes(&decoder, wire.data() + out.used, size, &used);
        EXPECT_LE(used, size);
        // The run decoder may stop inside a chunk only once the frame has ended; it must never
        // leave bytes of an open frame unread.
        EXPECT_TRUE(used == size || out.step != kWakeNeedMore)
            << "stopped inside a chunk at " << out.used + used << " with the frame still open";
        out.used += used;
    }
    out.address = decoder.address;
    out.command = decoder.command;
    out.count = decoder.count;
    return out;
}

struct BatchCase {
    const char *name;
    Bytes wire; // after the FEND
    size_t capacity;
};

class WakeDecodeInRuns : public ::testing::TestWithParam<BatchCase> {};

// However a driver read cuts a frame, the batch decoder ends where the
// byte-by-byte one does, with the same fields, data and verdict, and takes
// nothing of what follows the frame.
TEST_P(WakeDecodeInRuns, AgreesWithByteByByteForEveryChunkSize)
{
    const auto &c = GetParam();
    Bytes wire = c.wire;
    // A decoder that read past the frame's end would take some of these bytes and show a larger
    // `used`.
    wire.insert(wire.end(), {0xC0, 0x0C, 0x01, 0x00}); // the start of another frame
    const Decoded want = DecodeByteByByte(wire, c.capacity);
    // Every chunk size, from one byte up to the whole input in a single call.
    for (size_t chunk = 1; chunk <= wire.size(); ++chunk) {
        const Decoded got = DecodeInChunks(wire, c.capacity, chunk);
        EXPECT_EQ(got.step, want.step) << "chunk " << chunk;
        EXPECT_EQ(got.used, want.used) << "chunk " << chunk;
        EXPECT_EQ(got.address, want.address) << "chunk " << chunk;
        EXPECT_EQ(got.command, want.command) << "chunk " << chunk;
        EXPECT_EQ(got.count, want.count) << "chunk " << chunk;
        EXPECT_EQ(got.data, want.data) << "chunk " << chunk;
    }
}

Bytes AfterFend(const Bytes &frame)
{
    // Drops the FEND, which the decoders under test are never given.
    return Bytes(frame.begin() + 1, frame.end());
}

Bytes WithByteChanged(Bytes wire, size_t at, uint8_t value)
{
    // Works on a copy, so the frame passed in stays as it was.
    wire[at] = value;
    return wire;
}

// In bad_crc, byte 4 is the third data byte (after the command and the count), so only the CRC
// disagrees. In bad_escape, byte 3 is the one after the 0xDB escape. raw_fend_in_data puts an
// unstuffed 0xC0 in the data, and longer_than_the_buffer gives room for five of ten bytes.
INSTANTIATE_TEST_SUITE_P(
    Frames, WakeDecodeInRuns,
    ::testing::Values(
        BatchCase{"temperatures", AfterFend(Frame(12, {0, 21, 22, 23, 24, 3})), 200},
        BatchCase{"no_data", AfterFend(Frame(3, {})), 200},
        BatchCase{"stuffed_data", AfterFend(Frame(6, {0xC0, 1, 0xDB, 0xDB, 2, 0xC0})), 200},
        BatchCase{"stuffed_address", AfterFend(Frame(9, {7, 8}, 0x40)), 200},
        BatchCase{"bad_crc", WithByteChanged(AfterFend(Frame(12, {0, 21, 22, 23, 24, 3})), 4, 99),
                  200},
        BatchCase{"bad_escape", WithByteChanged(AfterFend(Frame(6, {0xC0, 5})), 3, 0x11), 200},
        BatchCase{"raw_fend_in_data",
                  WithByteChanged(AfterFend(Frame(12, {0, 21, 22, 23, 24, 3})), 4, 0xC0), 200},
        BatchCase{"longer_than_the_buffer", AfterFend(Frame(3, Bytes(10, 0x55))), 5},
        BatchCase{"every_byte_value",
                  AfterFend(Frame(9,
                                  [] {
                                      Bytes all;
                                      for (unsigned i = 0; i < 255; ++i)
                                          all.push_back(static_cast<uint8_t>(i));
                                      return all;
                                  }())),
                  255}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
