/*
 * Implements WAKE framing with a CRC-8 whose 256-entry table is built at compile time, an encoder
 * that stuffs FEND and FESC, and a decoder fed one wire byte or a run at a time. In both
 * directions the CRC starts from kWakeCrcStart, takes the opening FEND, and then covers each field
 * as it stands before stuffing. WakeDecoderStart readies the decoder for the bytes after a FEND.
 * The decoder then walks address, command, count, data and CRC fields, and the bulk path hands
 * runs of plain data to a tighter loop that shares the same table and state.
 */
#include "wake_codec.h"

namespace {

// The CRC-8 register after one byte shifted in bit by bit, least
// significant first. The register is reflected, so a byte's effect depends
// only on byte ^ register, and a 256-entry table holds every outcome.
constexpr uint8_t ShiftedIn(uint8_t value)
{
    uint8_t crc = value;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1u) ? static_cast<uint8_t>(((crc ^ 0x18u) >> 1) | 0x80u)
                         : static_cast<uint8_t>(crc >> 1);
    return crc;
}

struct CrcTable {
    uint8_t next[256];
};

constexpr CrcTable MakeCrcTable()
{
    CrcTable table{};
    for (unsigned value = 0; value < 256; ++value)
        table.next[value] = ShiftedIn(static_cast<uint8_t>(value));
    return table;
}

// Built at compile time, so each CRC step in WakeCrc8 and TakePlainData is a single lookup.
constexpr CrcTable kCrcTable = MakeCrcTable();

} // namespace

void WakeCrc8(uint8_t byte, uint8_t *reg)
{
    *reg = kCrcTable.next[static_cast<uint8_t>(byte ^ *reg)];
}

namespace {

void PutStuffed(uint8_t byte, uint8_t *out, size_t *len)
{
    if (byte == kWakeFend) {
        out[(*len)++] = kWakeFesc;
        out[(*len)++] = kWakeTfend;
    } else if (byte == kWakeFesc) {
        out[(*len)++] = kWakeFesc;
        out[(*len)++] = kWakeTfesc;
    } else {
        out[(*len)++] = byte;
    }
}

// Feeds the CRC with the byte as it stands in the frame and sends it stuffed.
void PutField(uint8_t byte, uint8_t *crc, uint8_t *out, size_t *len)
{
    WakeCrc8(byte, crc);
    PutStuffed(byte, out, len);
}

enum Field : uint8_t { kFieldFirst, kFieldCommand, kFieldCount, kFieldData, kFieldCrc };

} // namespace

size_t WakeEncodeFrame(uint8_t address, uint8_t command, uint8_t count, const uint8_t *data,
                       uint8_t *out)
{
    uint8_t crc = kWakeCrcStart;
    size_t len = 0;
    WakeCrc8(kWakeFend, &crc);
    out[len++] = kWakeFend;
    if (address != 0) {
        // The high bit on the wire marks the address, but the CRC takes it without that bit, as
        // the decoder does after stripping it.
        const uint8_t low = address & 0x7Fu;
        WakeCrc8(low, &crc);
        PutStuffed(static_cast<uint8_t>(low | 0x80u), out, &len);
    }
    PutField(command & 0x7Fu, &crc, out, &len);
    PutField(count, &crc, out, &len);
    for (unsigned i = 0; i < count; ++i)
        PutField(data[i], &crc, out, &len);
    // The CRC byte itself is not fed into the register: the decoder feeds it in and expects zero.
    PutStuffed(crc, out, &len);
    return len;
}

void WakeDecoderStart(WakeDecoder *decoder, uint8_t *data, size_t capacity)
{
    decoder->data = data;
    decoder->capacity = capacity;
    decoder->field = kFieldFirst;
    decoder->escaped = false;
    decoder->has_command = false;
    decoder->crc = kWakeCrcStart;
    WakeCrc8(kWakeFend, &decoder->crc);
    decoder->address = 0;
    decoder->command = 0;
    decoder->count = 0;
    decoder->received = 0;
}

WakeStep WakeDecodeByte(WakeDecoder *d, uint8_t wire_byte)
{
    uint8_t byte = wire_byte;
    // After FESC only TFEND or TFESC may follow; any other byte ends the frame as bad.
    if (d->escaped) {
        d->escaped = false;
        if (wire_byte == kWakeTfend)
            byte = kWakeFend;
        else if (wire_byte == kWakeTfesc)
            byte = kWakeFesc;
        else
            return kWakeFrameBad;
    } else if (wire_byte == kWakeFesc) {
        d->escaped = true;
        return kWakeNeedMore;
    }

    switch (d->field) {
    case kFieldFirst:
        // A first byte without the high bit is the command itself, for frames that carry no
        // address.
        if (byte & 0x80u) {
            byte &= 0x7Fu;
            d->address = byte;
            d->field = kFieldCommand;
        } else {
            d->command = byte;
            d->has_command = true;
            d->field = kFieldCount;
        }
        break;
    case kFieldCommand:
        if (byte & 0x80u)
            return kWakeFrameBad;
        d->command = byte;
        d->has_command = true;
        d->field = kFieldCount;
        break;
    case kFieldCount:
        d->count = byte;
        // A count of 0 goes straight to the CRC field.
        d->field = d->count > 0 ? kFieldData : kFieldCrc;
        break;
    case kFieldData:
        // Bytes past capacity are still counted so the frame stays in step; the check at the CRC
        // then rejects it even when the CRC matches.
        if (d->received < d->capacity)
            d->data[d->received] = byte;
        if (++d->received == d->count)
            d->field = kFieldCrc;
        break;
    default: // FIELD_CRC
        WakeCrc8(byte, &d->crc);
        // Feeding a matching CRC into the register leaves zero, since the table's entry for 0 is
        // 0.
        if (d->crc != 0 || d->count > d->capacity)
            return kWakeFrameBad;
        return kWakeFrameDone;
    }
    WakeCrc8(byte, &d->crc);
    return kWakeNeedMore;
}

namespace {

// Takes data bytes from wire[*at] on while they need no unstuffing and the
// count wants more; a stuffing byte is left to WakeDecodeByte.
void TakePlainData(WakeDecoder *d, const uint8_t *wire, size_t size, size_t *at)
{
    uint8_t crc = d->crc;
    size_t received = d->received;
    size_t i = *at;
    // Stops at FESC so unstuffing stays in WakeDecodeByte; crc and received are kept in locals
    // during the run.
    while (i < size && received < d->count && wire[i] != kWakeFesc) {
        const uint8_t byte = wire[i++];
        if (received < d->capacity)
            d->data[received] = byte;
        ++received;
        crc = kCrcTable.next[static_cast<uint8_t>(byte ^ crc)];
    }
    d->crc = crc;
    d->received = received;
    if (received == d->count)
        d->field = kFieldCrc;
    *at = i;
}

} // namespace

WakeStep WakeDecodeBytes(WakeDecoder *d, const uint8_t *wire, size_t size, size_t *used)
{
    WakeStep step = kWakeNeedMore;
    size_t at = 0;
    while (at < size && step == kWakeNeedMore) {
        if (d->field == kFieldData && !d->escaped) {
            TakePlainData(d, wire, size, &at);
            // The run used up the input, so reading wire[at] would go past its end.
            if (at == size)
                break;
        }
        step = WakeDecodeByte(d, wire[at++]);
    }
    *used = at;
    return step;
}

size_t WakeBytesStillDue(const WakeDecoder *d)
{
    switch (d->field) {
    case kFieldFirst:
    case kFieldCommand:
        // The command, the count and the CRC each take at least one wire byte.
        return 3; // the command, the count, the CRC
    case kFieldCount:
        return 2;
    case kFieldData:
        // With a count of 5 and 2 received, 3 data bytes and the CRC remain, so 4; stuffing can
        // only add to that.
        return d->count - d->received + 1u;
    default:
        return 1;
    }
}
