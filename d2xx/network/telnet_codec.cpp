/*
 * Carries out the Telnet side of an RFC 2217 line, with no I/O of its own. Receive feeds each
 * server byte to Take, a state machine that passes data through, answers WILL/WONT/DO/DONT, and
 * skips subnegotiations. Each option has one record for our side (us_) and one for the server's
 * (him_). The flag `asked` marks our own offers, so that the server's reply to one is not answered
 * again. Every reply and COM-PORT-OPTION request goes into the bounded queue. The caller sends
 * what Queued holds and then calls DropSent with the count that went.
 */
#include "telnet_codec.h"

#include <algorithm>

namespace d2xx {

using namespace telnet;

namespace {

// Options we enable on our side when the server sends DO; any other is refused with WONT.
bool AcceptedOnOurSide(uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

// Options the server may enable on its side after its WILL; COM-PORT-OPTION is taken only on our
// side.
bool AcceptedOnTheServersSide(uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead;
}

} // namespace

void TelnetCodec::StartNegotiation()
{
    for (const uint8_t option : {kBinary, kSuppressGoAhead, kComPortOption}) {
        // Marking the offer as asked lets AnswerDo and AnswerWill take the server's agreement as
        // the answer, with no reply back.
        us_[option].asked = true;
        Queue({kIac, kWill, option});
    }
    for (const uint8_t option : {kBinary, kSuppressGoAhead}) {
        him_[option].asked = true;
        Queue({kIac, kDo, option});
    }
}

bool TelnetCodec::Agreed() const
{
    // SUPPRESS-GO-AHEAD is offered but not needed for agreement.
    return ComPortAccepted() && us_[kBinary].enabled && him_[kBinary].enabled;
}

const char *TelnetCodec::BinaryRefusal() const
{
    // An answer clears `asked`, so "not asked and not enabled" means the server said no. For
    // example, DONT BINARY leaves enabled false with asked cleared, so to_server holds. Before any
    // answer, asked is still true and the result is nullptr.
    const bool to_server = !us_[kBinary].asked && !us_[kBinary].enabled;
    const bool from_server = !him_[kBinary].asked && !him_[kBinary].enabled;
    if (to_server && from_server)
        return "the server refuses binary transmission (Telnet BINARY) both ways";
    if (to_server)
        return "the server refuses binary transmission (Telnet BINARY) to it";
    if (from_server)
        return "the server refuses binary transmission (Telnet BINARY) from it";
    return nullptr;
}

size_t TelnetCodec::Receive(const uint8_t *bytes, size_t size, uint8_t *data)
{
    size_t count = 0;
    // Each input byte yields at most one data byte, which is why `data` needs only `size` bytes of
    // room.
    for (size_t i = 0; i < size; ++i)
        Take(bytes[i], data, count);
    return count;
}

void TelnetCodec::Take(uint8_t byte, uint8_t *data, size_t &count)
{
    switch (state_) {
    case State::kData:
        if (byte == kIac)
            state_ = State::kIac;
        else
            data[count++] = byte;
        break;
    case State::kIac:
        // IAC IAC is a literal 0xFF; WILL through DONT (251 to 254) are the four negotiation
        // verbs.
        if (byte == kIac) {
            data[count++] = byte;
            state_ = State::kData;
        } else if (byte >= kWill && byte <= kDont) {
            verb_ = byte;
            state_ = State::kCommand;
        } else if (byte == kSb) {
            state_ = State::kSubOption;
        } else {
            state_ = State::kData; // NOP, GA, a stray SE and the like carry nothing for us
        }
        break;
    case State::kCommand:
        Command(verb_, byte);
        state_ = State::kData;
        break;
    // The server's notifications and acknowledgements change nothing
    // here, so a subnegotiation is passed over, however long.
    case State::kSubOption:
        // The byte after SB names the option; it is passed over like the rest.
        state_ = State::kSubData;
        break;
    case State::kSubData:
        if (byte == kIac)
            state_ = State::kSubIac;
        break;
    case State::kSubIac:
        if (byte == kIac) {
            // IAC IAC inside a subnegotiation is an escaped 0xFF and stays in its data.
            state_ = State::kSubData;
        } else if (byte == kSe) {
            state_ = State::kData;
        } else {
            // A command inside a subnegotiation ends it (RFC 855 leaves
            // this open); the command is taken as one.
            state_ = State::kIac;
            // Re-entering Take in kIac takes this byte as the byte after IAC. For example, IAC
            // WILL inside SB begins a WILL command.
            Take(byte, data, count);
        }
        break;
    }
}

void TelnetCodec::Command(uint8_t verb, uint8_t option)
{
    switch (verb) {
    case kDo:
        AnswerDo(option, true);
        break;
    case kDont:
        AnswerDo(option, false);
        break;
    case kWill:
        AnswerWill(option, true);
        break;
    case kWont:
        AnswerWill(option, false);
        break;
    }
}

// DO or DONT for an option on our side.
void TelnetCodec::AnswerDo(uint8_t option, bool positive)
{
    OptionState &state = us_[option];
    const bool was_asked = state.asked;
    // Any answer ends our wait, including a refusal.
    state.asked = false;
    if (positive && !AcceptedOnOurSide(option)) {
        // Only the first refusal of an option is sent; repeated DOs for it are ignored after that.
        if (!state.refused)
            Queue({kIac, kWont, option});
        state.refused = true;
        return;
    }
    // A DONT while COM port control is off is a refusal. A DONT after it was enabled turns it off
    // without setting com_port_refused_.
    if (!positive && option == kComPortOption && !state.enabled)
        com_port_refused_ = true;
    if (state.enabled == positive)
        return; // no change: nothing to answer
    state.enabled = positive;
    // When we asked, the server's DO is its answer to our WILL, and acknowledging it would start
    // an endless exchange. For example, after our WILL BINARY, a DO BINARY enables BINARY and
    // queues nothing.
    if (!was_asked)
        Queue({kIac, positive ? kWill : kWont, option});
}

// WILL or WONT for an option on the server's side.
void TelnetCodec::AnswerWill(uint8_t option, bool positive)
{
    OptionState &state = him_[option];
    const bool was_asked = state.asked;
    state.asked = false;
    if (positive && !AcceptedOnTheServersSide(option)) {
        if (!state.refused)
            Queue({kIac, kDont, option});
        state.refused = true;
        return;
    }
    if (state.enabled == positive)
        return;
    state.enabled = positive;
    // This mirrors AnswerDo: only an offer from the server, not its answer to our DO, gets a DO or
    // DONT back.
    if (!was_asked)
        Queue({kIac, positive ? kDo : kDont, option});
}

void TelnetCodec::RequestBaudRate(uint32_t baud)
{
    Queue({kIac, kSb, kComPortOption, kSetBaudRate});
    // The rate goes as four bytes, most significant first, each escaped: 9600 is 0x00002580, sent
    // as 00 00 25 80.
    for (int shift = 24; shift >= 0; shift -= 8)
        QueueEscaped(static_cast<uint8_t>(baud >> shift));
    Queue({kIac, kSe});
}

void TelnetCodec::Request(uint8_t command, uint8_t value)
{
    Queue({kIac, kSb, kComPortOption, command});
    QueueEscaped(value);
    Queue({kIac, kSe});
}

size_t TelnetCodec::Escape(const uint8_t *data, size_t size, uint8_t *out)
{
    size_t count = 0;
    for (size_t i = 0; i < size; ++i) {
        out[count++] = data[i];
        if (data[i] == kIac)
            out[count++] = kIac;
    }
    return count;
}

void TelnetCodec::DropSent(size_t count)
{
    // A count larger than the queue just empties it.
    queued_.erase(queued_.begin(), queued_.begin() + std::min(count, queued_.size()));
}

void TelnetCodec::Queue(std::initializer_list<uint8_t> bytes)
{
    // A command that would not fit is dropped whole rather than cut short. Overflowed then stays
    // true from here on.
    if (queued_.size() + bytes.size() > kMaxQueued) {
        overflowed_ = true;
        return;
    }
    queued_.insert(queued_.end(), bytes);
}

void TelnetCodec::QueueEscaped(uint8_t byte)
{
    // A 0xFF value inside a subnegotiation must be doubled, or the server would read it as IAC.
    if (byte == kIac)
        Queue({kIac, kIac});
    else
        Queue({byte});
}

} // namespace d2xx
