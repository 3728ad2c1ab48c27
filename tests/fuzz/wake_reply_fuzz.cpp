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

#include "fuzz_check.h"
#include "scripted_d2xx.h"
#include "tq735usb.h"

namespace {

const char *const kOperationTexts[] = {
    "",
    "IO error: ",
    "Get echo error: ",
    "Get info error: ",
    "Set address error: ",
    "Get address error: ",
    "Set outs error: ",
    "Get outs error: ",
    "Set fan error: ",
    "Get fan error: ",
    "Set alarm error: ",
    "Get alarm error: ",
    "Get temp. error: ",
    "System error: ",
};
const char *const kStatusTexts[] = {
    "",
    "invalid packet.",
    "device busy.",
    "device not ready.",
    "invalid parameters.",
    "device not responding.",
    "unknown.",
};
const std::string kNoResponse = "IO error: device not responding.";
const std::string kNotReady = "IO error: device not ready.";
constexpr size_t kReplyCapacity = 200;

// The text that a reply with this code and first data byte leaves behind.
std::string ExpectedText(uint8_t code, uint8_t status)
{
    if (code == 2 || code == 3 || status == 0)
        return "";
    return std::string(kOperationTexts[std::min<unsigned>(code, 13)]) +
           kStatusTexts[std::min<unsigned>(status, 6)];
}

bool CanArise(const std::string &text)
{
    static const std::set<std::string> texts = [] {
        std::set<std::string> all;
        for (uint8_t code = 0; code <= 13; ++code)
            for (uint8_t status = 0; status <= 6; ++status)
                all.insert(ExpectedText(code, status));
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
    int32_t values[5] = {-1, -1, -1, -1, -1};
    const char *info = nullptr;
};

constexpr unsigned kOpen = 8;
constexpr unsigned kClose = 9;
constexpr unsigned kFunctions = 10;

Outcome Call(unsigned function)
{
    Outcome out;
    int32_t *v = out.values;
    switch (function) {
    case 0:
        out.ok = TQ735_GetInfo(&out.info);
        break;
    case 1:
        out.ok = TQ735_SetOuts(0x41);
        break;
    case 2:
        out.ok = TQ735_GetOuts(&v[0]);
        out.delivered = 1;
        break;
    case 3:
        out.ok = TQ735_SetFan(50, 45);
        break;
    case 4:
        out.ok = TQ735_GetFan(&v[0], &v[1]);
        out.delivered = 2;
        break;
    case 5:
        out.ok = TQ735_SetAlarm(55, 50);
        break;
    case 6:
        out.ok = TQ735_GetAlarm(&v[0], &v[1]);
        out.delivered = 2;
        break;
    case 7:
        out.ok = TQ735_GetTemp(&v[0], &v[1], &v[2], &v[3], &v[4]);
        out.delivered = 5;
        break;
    case kOpen:
        out.ok = TQ735_OpenDevice();
        break;
    default:
        out.ok = TQ735_CloseDevice();
        break;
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

// The request code of each command function and the data bytes a
// successful reply to it carries at least.
struct Request {
    uint8_t code;
    size_t reply_length;
};
const Request kRequests[kOpen] = {{3, 0}, {6, 1},  {7, 2},  {8, 1},
                                  {9, 3}, {10, 1}, {11, 3}, {12, 6}};

// A well-formed reply with this code and data: exactly what the caller
// gets, unless it answers another command, when it is none at all.
void CheckFramedReply(const Outcome &out, unsigned function, uint8_t code, const Bytes &data)
{
    const std::string text = LastError();
    const Request request = kRequests[function];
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
        FUZZ_CHECK(text == ExpectedText(code, status));
        if (out.info != nullptr) {
            const std::string info(data.begin(), std::find(data.begin(), data.end(), 0));
            FUZZ_CHECK(out.info == info);
        }
    }
    for (int i = 0; i < out.delivered; ++i) {
        const int32_t expected = !passed_over && i + 1u < data.size() ? data[i + 1] : 0;
        FUZZ_CHECK(out.values[i] == expected);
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
    if (out.info != nullptr)
        FUZZ_CHECK(std::memchr(out.info, 0, kReplyCapacity + 1) != nullptr);
    for (int i = 0; i < out.delivered; ++i)
        FUZZ_CHECK(out.values[i] >= 0 && out.values[i] <= 255);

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
            FUZZ_CHECK(out.values[i] == 0);
        FUZZ_CHECK(out.info == nullptr || out.info[0] == '\0');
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
