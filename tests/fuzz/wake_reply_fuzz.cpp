// The device library's reply path against whatever bytes a converter sends.
//
// An input is a run of exchanges, each a header byte, a length of two bytes
// (low byte first) and up to that many bytes that the converter sends back
// when the request is written:
//   header bits 0-3: the exported function to call, modulo 10 (8 opens anew,
//                    9 closes)
//   header bits 4-6: 0-2 no fault; 3 purging fails, 4 reads fail, 5 the read
//                    time-out cannot be set, 6 writes fail, 7 writes come up
//                    short
//   header bit 7:    the bytes are a reply code and up to 255 data bytes,
//                    which the converter sends as one well-formed frame
// Bytes that a receive leaves behind stay queued, as on a real line; the
// library drains or drops them before its next request, so that each reply
// is the exchange's own bytes. A frame under another command's code is
// passed over. At the end a clean reply must succeed.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "command_table.h"
#include "fuzz_check.h"
#include "scripted_d2xx.h"
#include "tq735usb.h"

namespace {

const std::string kNoResponse = "IO error: device not responding.";
const std::string kNotReady = "IO error: device not ready.";
constexpr size_t kReplyCapacity = 200;

using tq735test::ErrorText;

bool CanArise(const std::string &text)
{
    static const std::set<std::string> texts = [] {
        std::set<std::string> all;
        for (uint8_t code = 0; code <= 13; ++code)
            for (uint8_t status = 0; status <= 6; ++status)
                all.insert(ErrorText(code, status));
        return all;
    }();
    return texts.count(text) != 0;
}

std::string LastError()
{
    const char *text = nullptr;
    TQ735_GetLastError(&text);
    FUZZ_CHECK(text != nullptr && std::memchr(text, 0, 65) != nullptr);
    return text;
}

// What the converter sends: a board's clean replies, or the input's bytes
// for the one request of an exchange.
struct Script {
    bool clean = true;
    Bytes pending;
} Scripted;

Bytes Answer(uint8_t command, const Bytes &)
{
    if (!Scripted.clean) {
        Bytes reply;
        reply.swap(Scripted.pending);
        return reply;
    }
    if (command == 3)
        return Frame(3, InfoData("TQ-735 fuzz board"));
    return command == 9 ? Frame(9, {0, 50, 45}) : Frame(command, {0});
}

struct Outcome {
    bool ok = false;
    int delivered = 0; // how many of values the function writes
    tq735test::CommandOutput written;
};

// The command functions in the table's order, then the open and the close.
constexpr unsigned kOpen = 8;
constexpr unsigned kClose = 9;
constexpr unsigned kFunctions = 10;

Outcome Call(unsigned function)
{
    Outcome out;
    if (function < kOpen) {
        const tq735test::BoardCommand &command = tq735test::BoardCommands().at(function);
        out.ok = command.call(out.written);
        out.delivered = command.delivered;
    } else {
        out.ok = function == kOpen ? TQ735_OpenDevice() : TQ735_CloseDevice();
    }
    return out;
}

constexpr unsigned kFirstFault = 3;
constexpr unsigned kTimeoutFault = 5;

void InjectFault(ScriptedConverter &converter, unsigned fault)
{
    switch (fault) {
    case 3:
        converter.failing["FT_Purge"] = FT_IO_ERROR;
        break;
    case 4:
        converter.failing["FT_Read"] = FT_IO_ERROR;
        break;
    case kTimeoutFault:
        converter.failing["FT_SetTimeouts"] = FT_IO_ERROR;
        break;
    case 6:
        converter.failing["FT_Write"] = FT_DEVICE_NOT_FOUND;
        break;
    case 7:
        converter.short_write = 3; // every request frame is at least four bytes
        break;
    }
}

void ClearFaults(ScriptedConverter &converter)
{
    converter.failing.clear();
    converter.short_write = -1;
}

// A well-formed reply with this code and data: exactly what the caller
// gets, unless it answers another command, when it is none at all.
void CheckFramedReply(const Outcome &out, unsigned function, uint8_t code, const Bytes &data)
{
    const std::string text = LastError();
    const tq735test::BoardCommand &request = tq735test::BoardCommands().at(function);
    code &= 0x7F;
    const bool oversized = data.size() > kReplyCapacity;
    // An oversized frame is refused before its code is looked at.
    const bool passed_over = !oversized && code >= 2 && code <= 12 && code != request.code;
    if (oversized || passed_over) {
        FUZZ_CHECK(text == kNoResponse);
    } else {
        uint8_t status = data.empty() ? 0 : data[0];
        if (status == 0 && data.size() < request.reply_length)
            status = 1; // too short to carry its values
        FUZZ_CHECK(text == ErrorText(code, status));
        if (out.written.info != nullptr) {
            const std::string info(data.begin(), std::find(data.begin(), data.end(), 0));
            FUZZ_CHECK(out.written.info == info);
        }
    }
    for (int i = 0; i < out.delivered; ++i) {
        const int32_t expected = !passed_over && i + 1u < data.size() ? data[i + 1] : 0;
        FUZZ_CHECK(out.written.values[i] == expected);
    }
}

// One exchange; returns whether a board is open afterwards.
bool Exchange(uint8_t header, const uint8_t *bytes, size_t length, bool open)
{
    ScriptedConverter &converter = ScriptedD2xx::Get().converters[0];
    const unsigned function = (header & 0x0Fu) % kFunctions;
    const unsigned fault = (header >> 4) & 0x07u;
    const bool framed = (header & 0x80u) != 0 && length > 0;
    const Bytes data = framed ? Bytes(bytes + 1, bytes + std::min<size_t>(length, 256))
                              : Bytes(bytes, bytes + length);
    Scripted.clean = false;
    Scripted.pending = framed ? Frame(bytes[0], data) : data;
    InjectFault(converter, fault);
    const size_t writes_before = ScriptedD2xx::Get().Writes(0).size();
    const std::string text_before = LastError();

    const Outcome out = Call(function);

    ClearFaults(converter);
    Scripted.clean = true;
    const std::string text = LastError();
    FUZZ_CHECK(text.size() <= 41 && CanArise(text));
    if (out.written.info != nullptr)
        FUZZ_CHECK(std::memchr(out.written.info, 0, kReplyCapacity + 1) != nullptr);
    for (int i = 0; i < out.delivered; ++i)
        FUZZ_CHECK(out.written.values[i] >= 0 && out.written.values[i] <= 255);

    if (function == kOpen) {
        FUZZ_CHECK(!out.ok || (fault < kFirstFault && text.empty()));
        return out.ok;
    }
    if (function == kClose) {
        FUZZ_CHECK(out.ok == open && text == text_before);
        return false;
    }
    FUZZ_CHECK(out.ok == text.empty());
    if (!open) {
        FUZZ_CHECK(text == kNotReady && ScriptedD2xx::Get().Writes(0).size() == writes_before);
        for (int i = 0; i < out.delivered; ++i)
            FUZZ_CHECK(out.written.values[i] == 0);
        FUZZ_CHECK(out.written.info == nullptr || out.written.info[0] == '\0');
        return false;
    }
    // The read time-out is set only when it changes, so a driver that
    // cannot set it may never be asked to.
    const bool fault_unmet = fault == kTimeoutFault && text != kNoResponse;
    if (fault >= kFirstFault && !fault_unmet)
        FUZZ_CHECK(text == kNoResponse);
    else if (framed)
        CheckFramedReply(out, function, bytes[0], data);
    else if (std::memchr(bytes, 0xC0, length) == nullptr)
        FUZZ_CHECK(text == kNoResponse);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TQ735_CloseDevice();
    ScriptedD2xx::Get().Reset();
    AddBoard(Answer);
    Scripted = Script{};
    FUZZ_CHECK(TQ735_OpenDevice());

    bool open = true;
    for (size_t at = 0; at < size;) {
        const uint8_t header = data[at++];
        size_t wanted = 0;
        for (int shift = 0; shift < 16 && at < size; shift += 8)
            wanted |= size_t{data[at++]} << shift;
        const size_t length = std::min(wanted, size - at);
        open = Exchange(header, data + at, length, open);
        at += length;
    }

    // The library keeps working.
    if (!open)
        FUZZ_CHECK(TQ735_OpenDevice());
    int32_t t_on = -1;
    int32_t t_off = -1;
    FUZZ_CHECK(TQ735_GetFan(&t_on, &t_off));
    FUZZ_CHECK(LastError().empty() && t_on == 50 && t_off == 45);
    return 0;
}
