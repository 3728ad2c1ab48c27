#include "wake_codec.h"

void WakeCrc8(uint8_t byte, uint8_t *reg)
{
    uint8_t crc = *reg;
    for (int bit = 0; bit < 8; ++bit) {
        if ((byte ^ crc) & 1u)
            crc = static_cast<uint8_t>(((crc ^ 0x18u) >> 1) | 0x80u);
        else
            crc = static_cast<uint8_t>(crc >> 1);
        byte = static_cast<uint8_t>(byte >> 1);
    }
    *reg = crc;
}

namespace {

void PutStuffed(uint8_t byte, uint8_t *out, size_t *len)
{
    if (byte == WAKE_FEND) {
        out[(*len)++] = WAKE_FESC;
        out[(*len)++] = WAKE_TFEND;
    } else if (byte == WAKE_FESC) {
        out[(*len)++] = WAKE_FESC;
        out[(*len)++] = WAKE_TFESC;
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

enum Field : uint8_t { FIELD_FIRST, FIELD_COMMAND, FIELD_COUNT, FIELD_DATA, FIELD_CRC };

} // namespace

size_t WakeEncodeFrame(uint8_t address, uint8_t command, uint8_t count, const uint8_t *data,
                       uint8_t *out)
{
    uint8_t crc = WAKE_CRC_START;
    size_t len = 0;
    WakeCrc8(WAKE_FEND, &crc);
    out[len++] = WAKE_FEND;
    if (address != 0) {
        const uint8_t low = address & 0x7Fu;
        WakeCrc8(low, &crc);
        PutStuffed(static_cast<uint8_t>(low | 0x80u), out, &len);
    }
    PutField(command & 0x7Fu, &crc, out, &len);
    PutField(count, &crc, out, &len);
    for (unsigned i = 0; i < count; ++i)
        PutField(data[i], &crc, out, &len);
    PutStuffed(crc, out, &len);
    return len;
}

void WakeDecoderStart(WakeDecoder *decoder, uint8_t *data, size_t capacity)
{
    decoder->data = data;
    decoder->capacity = capacity;
    decoder->field = FIELD_FIRST;
    decoder->escaped = false;
    decoder->has_command = false;
    decoder->crc = WAKE_CRC_START;
    WakeCrc8(WAKE_FEND, &decoder->crc);
    decoder->address = 0;
    decoder->command = 0;
    decoder->count = 0;
    decoder->received = 0;
}

WakeStep WakeDecodeByte(WakeDecoder *d, uint8_t wire_byte)
{
    uint8_t byte = wire_byte;
    if (d->escaped) {
        d->escaped = false;
        if (wire_byte == WAKE_TFEND)
            byte = WAKE_FEND;
        else if (wire_byte == WAKE_TFESC)
            byte = WAKE_FESC;
        else
            return WAKE_FRAME_BAD;
    } else if (wire_byte == WAKE_FESC) {
        d->escaped = true;
        return WAKE_NEED_MORE;
    }

    switch (d->field) {
    case FIELD_FIRST:
        if (byte & 0x80u) {
            byte &= 0x7Fu;
            d->address = byte;
            d->field = FIELD_COMMAND;
        } else {
            d->command = byte;
            d->has_command = true;
            d->field = FIELD_COUNT;
        }
        break;
    case FIELD_COMMAND:
        if (byte & 0x80u)
            return WAKE_FRAME_BAD;
        d->command = byte;
        d->has_command = true;
        d->field = FIELD_COUNT;
        break;
    case FIELD_COUNT:
        d->count = byte;
        d->field = d->count > 0 ? FIELD_DATA : FIELD_CRC;
        break;
    case FIELD_DATA:
        if (d->received < d->capacity)
            d->data[d->received] = byte;
        if (++d->received == d->count)
            d->field = FIELD_CRC;
        break;
    default: // FIELD_CRC
        WakeCrc8(byte, &d->crc);
        if (d->crc != 0 || d->count > d->capacity)
            return WAKE_FRAME_BAD;
        return WAKE_FRAME_DONE;
    }
    WakeCrc8(byte, &d->crc);
    return WAKE_NEED_MORE;
}
