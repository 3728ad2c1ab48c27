/*
 * Decodes a telnet stream from the server into data bytes, answers option negotiation, and encodes
 * com-port requests. Incoming bytes pass through take(), a state machine whose state lasts between
 * calls, so a command split across two reads still decodes. Answers and requests are appended to
 * queued_, and dropSent() removes what was sent. us_ and him_ track each option on our side and
 * the server's; asked marks an offer we made, so its reply is not answered again.
 */
#include "telnet_codec.h"

#include <algorithm>

namespace d2xx {

using namespace telnet;

namespace {

bool acceptedOnOurSide(uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

bool acceptedOnTheServersSide(uint8_t option)
{
    // The com-port option is ours alone; a server offering it, or anything else, gets DONT.
    return option == kBinary || option == kSuppressGoAhead;
}

} // namespace

void TelnetCodec::startNegotiation()
{
    // Each option is offered at once and marked asked, so the server's agreeing DO or WILL closes
    // the exchange instead of drawing a second offer.
    for (const uint8_t option : {kBinary, kSuppressGoAhead, kComPortOption}) {
        us_[option].asked = true;
        queue({kIac, kWill, option});
    }
    for (const uint8_t option : {kBinary, kSuppressGoAhead}) {
        him_[option].asked = true;
        queue({kIac, kDo, option});
    }
}

size_t TelnetCodec::receive(const uint8_t *bytes, size_t size, uint8_t *data)
{
    size_t count = 0;
    // Each input byte yields at most one data byte (IAC IAC yields one), so `data` needs room for
    // `size` bytes.
    for (size_t i = 0; i < size; ++i)
        take(bytes[i], data, count);
    return count;
}

void TelnetCodec::take(uint8_t byte, uint8_t *data, size_t &count)
{
    switch (state_) {
    case State::Data:
        if (byte == kIac)
            state_ = State::Iac;
        else
            data[count++] = byte;
        break;
    case State::Iac:
        if (byte == kIac) {
            data[count++] = byte;
            state_ = State::Data;
        } else if (byte >= kWill && byte <= kDont) {
            verb_ = byte;
            state_ = State::Command;
        } else if (byte == kSb) {
            state_ = State::SubOption;
        } else {
            state_ = State::Data; // NOP, GA, a stray SE and the like carry nothing for us
        }
        break;
    case State::Command:
        command(verb_, byte);
        state_ = State::Data;
        break;
    // The server's notifications and acknowledgements change nothing
    // here, so a subnegotiation is passed over, however long.
    case State::SubOption:
        // The option code after SB is skipped like the rest.
        state_ = State::SubData;
        break;
    case State::SubData:
        if (byte == kIac)
            state_ = State::SubIac;
        break;
    case State::SubIac:
        if (byte == kIac) {
            state_ = State::SubData;
        } else if (byte == kSe) {
            state_ = State::Data;
        } else {
            // A command inside a subnegotiation ends it (RFC 855 leaves
            // this open); the command is taken as one.
            state_ = State::Iac;
            // With the state set to Iac, the byte is handled as if it followed a plain IAC; that
            // path never recurses again.
            take(byte, data, count);
        }
        break;
    }
}

void TelnetCodec::command(uint8_t verb, uint8_t option)
{
    switch (verb) {
    case kDo:
        answerDo(option, true);
        break;
    case kDont:
        answerDo(option, false);
        break;
    case kWill:
        answerWill(option, true);
        break;
    case kWont:
        answerWill(option, false);
        break;
    }
}

// DO or DONT for an option on our side.
void TelnetCodec::answerDo(uint8_t option, bool positive)
{
    OptionState &state = us_[option];
    const bool wasAsked = state.asked;
    state.asked = false;
    if (positive && !acceptedOnOurSide(option)) {
        // Only the first refused DO for an option is answered, so a server repeating it gets no
        // further WONT.
        if (!state.refused)
            queue({kIac, kWont, option});
        state.refused = true;
        return;
    }
    // A DONT while the com-port option is off means the server turned down our offer.
    if (!positive && option == kComPortOption && !state.enabled)
        comPortRefused_ = true;
    if (state.enabled == positive)
        return; // no change: nothing to answer
    state.enabled = positive;
    // A change the server started is acknowledged; one answering our own request ends the
    // exchange.
    if (!wasAsked)
        queue({kIac, positive ? kWill : kWont, option});
}

// WILL or WONT for an option on the server's side.
void TelnetCodec::answerWill(uint8_t option, bool positive)
{
    OptionState &state = him_[option];
    const bool wasAsked = state.asked;
    state.asked = false;
    if (positive && !acceptedOnTheServersSide(option)) {
        if (!state.refused)
            queue({kIac, kDont, option});
        state.refused = true;
        return;
    }
    if (state.enabled == positive)
        return;
    state.enabled = positive;
    if (!wasAsked)
        queue({kIac, positive ? kDo : kDont, option});
}

void TelnetCodec::requestBaudRate(uint32_t baud)
{
    // The baud rate goes most significant byte first, each byte escaped: 115200 = 0x0001C200 is
    // sent as 00 01 C2 00.
    queue({kIac, kSb, kComPortOption, kSetBaudRate});
    for (int shift = 24; shift >= 0; shift -= 8)
        queueEscaped(static_cast<uint8_t>(baud >> shift));
    queue({kIac, kSe});
}

void TelnetCodec::request(uint8_t command, uint8_t value)
{
    queue({kIac, kSb, kComPortOption, command});
    queueEscaped(value);
    queue({kIac, kSe});
}

// `out` needs room for twice `size`: each IAC is doubled, so {0x41, 0xFF} becomes {0x41, 0xFF,
// 0xFF}.
size_t TelnetCodec::escape(const uint8_t *data, size_t size, uint8_t *out)
{
    size_t count = 0;
    for (size_t i = 0; i < size; ++i) {
        out[count++] = data[i];
        if (data[i] == kIac)
            out[count++] = kIac;
    }
    return count;
}

void TelnetCodec::dropSent(size_t count)
{
    // Clamped to what is queued, so too large a count empties the queue without erasing past its
    // end.
    queued_.erase(queued_.begin(), queued_.begin() + std::min(count, queued_.size()));
}

void TelnetCodec::queue(std::initializer_list<uint8_t> bytes)
{
    // One call's bytes are dropped whole, not split, and overflowed_ is set.
    if (queued_.size() + bytes.size() > kMaxQueued) {
        overflowed_ = true;
        return;
    }
    queued_.insert(queued_.end(), bytes);
}

void TelnetCodec::queueEscaped(uint8_t byte)
{
    if (byte == kIac)
        queue({kIac, kIac});
    else
        queue({byte});
}

} // namespace d2xx
