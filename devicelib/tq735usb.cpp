// The library's face toward its callers: discovery of the board, the command
// set, the one transaction routine and the last-error text.
#include "tq735usb.h"

#include <string.h>

#include <initializer_list>

#include "board_protocol.h"
#include "device_lock.h"
#include "ftdio.h"
#include "monotonic_clock.h"
#include "wake.h"

namespace {

const char OperationTexts[OpSystemError + 1][32] = {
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

const char StatusTexts[StatusUnknown + 1][32] = {
    "",
    "invalid packet.",
    "device busy.",
    "device not ready.",
    "invalid parameters.",
    "device not responding.",
    "unknown.",
};

const char IdentityPrefix[] = "TQ-735";
constexpr size_t kIdentityLength = sizeof IdentityPrefix - 1;

constexpr uint32_t kBaudRate = 38400;
// The wait for each byte of a reply.
constexpr uint32_t kReplyTimeoutMs = 200;
// A command ends this long after it began at the latest, however slowly
// bytes trickle in: the longest frame and a full hunt take 267 ms. A late
// reply to a request may come until this long after it went out.
constexpr uint32_t kReplyLimitMs = 1000;
// Longer than two latency periods of a converter, which hands bytes over
// in bursts: a line this quiet has nothing more on its way.
constexpr uint32_t kQuietLineMs = 5;
// One byte on the wire, start and stop bit included.
constexpr uint64_t kByteUs = 10 * 1000000 / kBaudRate;

FT_HANDLE DeviceHandle = nullptr;
uint8_t TxData[kBoardDataSize];
// One byte more than a reply may fill, always 0, so that an information
// text that fills the whole buffer still ends.
uint8_t RxData[kBoardDataSize + 1];
char LastErrorText[65];
// The data of the last reply taken behind an echoing line, to know a copy
// of it by.
uint8_t LastReplyData[kBoardDataSize];

// What the last exchange may still have on its way to the host, and so
// what the next request waits for before it goes out.
enum class LineState : uint8_t {
    kFresh,    // set up and purged: nothing is on its way
    kReplied,  // a reply came in whole; a copy of it would follow at once, and
               // answers a request that the reply itself would
    kGarbled,  // a reply failed on the way in; its rest, or a copy, may follow
    kTimedOut, // a reply may still come, until its request's limit
};

// The open board's line, as the exchanges on it have left it.
struct Line {
    LineState state = LineState::kFresh;
    uint64_t request_at_ms = 0;
    // Before this, in MonotonicUs time, the request is not yet on the wire
    // but for its last byte, and no byte of its reply can have come in.
    uint64_t reply_due_us = 0;
    uint8_t reply_command = 0; // of the last reply taken
    uint8_t reply_count = 0;
    // A line that gives the host back what it sends (a two-wire RS-485
    // adapter, a loopback plug): each request comes back before its reply.
    bool echoes = false;
    // A line whose board answers faster than the request takes on the wire,
    // or hands a whole reply over at once (a pseudo-terminal to a program,
    // a converter that holds bytes back longer than a reply takes): how
    // early a frame comes tells nothing there. The identity query at open
    // finds out.
    // A host slow to start (under a checker, or a heavy load) can find the
    // identity's bytes all waiting on a paced line: each later identity
    // query, whose reply is long enough that no converter's latency timer
    // passes for the line's pace, tells it again.
    bool unpaced = true;
    // A frame came where no reply could be: this line doubles replies, and
    // the same command waits for a quiet line after each reply.
    bool doubles = false;
    // A frame of this exchange was passed over as too early.
    bool passed_early = false;
} OpenLine;

bool SetErrorText(unsigned operation, unsigned status)
{
    if (operation == CmdGetEcho || operation == CmdGetInfo)
        status = StatusOk;
    if (status == StatusOk) {
        LastErrorText[0] = '\0';
        return true;
    }
    if (operation > OpSystemError)
        operation = OpSystemError;
    if (status > StatusUnknown)
        status = StatusUnknown;
    strcpy(LastErrorText, OperationTexts[operation]);
    strcat(LastErrorText, StatusTexts[status]);
    return status == StatusOk;
}

// Codes 0, 1 and from 13 on are error replies to any request; a reply
// under another command's code answers another request.
bool AnswersAnotherCommand(uint8_t reply_command, uint8_t command)
{
    return reply_command >= CmdGetEcho && reply_command <= CmdGetTemp && reply_command != command;
}

// The frame just received is the request itself, as an echoing line gives
// it back.
bool IsEchoOf(uint8_t command, uint8_t count, uint8_t address, uint8_t reply_command,
              uint8_t reply_count)
{
    return address == 0 && reply_command == command && reply_count == count &&
           memcmp(RxData, TxData, count) == 0;
}

// The latest time at which the frame just received can have begun on the
// line: when its FEND came in, or, since a paced line never brings bytes
// faster than its rate, when its last byte came in less the time the bytes
// before it took. The second is the closer bound when the host was slow to
// read the FEND (under a checker, or a heavy load) and found the frame
// waiting; a clock up to 1/32 fast at the board is allowed for.
uint64_t FrameBeganByUs()
{
    const uint64_t began = WakeFrameStartUs();
    const uint64_t line_us = (WakeFrameLength() - 1u) * kByteUs * 31 / 32;
    const uint64_t ended = FtdiLastArrivalUs();
    const uint64_t by_length = ended > line_us ? ended - line_us : 0;
    return by_length < began ? by_length : began;
}

// A frame that began to come in before the request was on the wire is no
// reply to it, but a copy of an earlier reply that followed at once. An
// echo of the request comes that early by nature.
bool CameTooEarly(uint8_t command, uint8_t count, uint8_t address, uint8_t reply_command,
                  uint8_t reply_count)
{
    return !OpenLine.unpaced && FrameBeganByUs() < OpenLine.reply_due_us &&
           !(OpenLine.echoes && IsEchoOf(command, count, address, reply_command, reply_count));
}

// The frame just received repeats the reply that the last exchange took,
// as a copy of it does.
bool RepeatsLastReply(uint8_t reply_command, uint8_t reply_count)
{
    return OpenLine.state == LineState::kReplied && reply_command == OpenLine.reply_command &&
           reply_count == OpenLine.reply_count && memcmp(RxData, LastReplyData, reply_count) == 0;
}

// Receives frames until one answers this command: replies to other
// requests, late or doubled, are passed over, and so is a frame too early
// to be an answer, which marks the line as one that doubles.
bool ReceiveAnswerTo(uint8_t command, uint8_t count, uint8_t *address, uint8_t *reply_command,
                     uint8_t *reply_count)
{
    while (WakeReceiveFrame(kReplyTimeoutMs, address, reply_command, reply_count, RxData,
                            kBoardDataSize)) {
        const bool early = CameTooEarly(command, count, *address, *reply_command, *reply_count);
        OpenLine.passed_early = OpenLine.passed_early || early;
        // Bytes before the frame are the rest of something the purge cut
        // into, as a copy that had begun to come in.
        OpenLine.doubles = OpenLine.doubles || early || WakeSkippedBeforeFrame() > 0;
        if (!early && !AnswersAnotherCommand(*reply_command, command))
            return true;
        memset(RxData, 0, sizeof RxData);
    }
    return false;
}

// The answer just received came sooner, or more at once, than a line at
// the board's rate brings it. Its spread is the time that the reads behind
// its FEND waited for bytes: a host that runs slowly (under a checker or
// heavy load) finds them in the queue already, and so never takes a line
// that hands a reply over at once for a paced one.
bool CameAtOnce(uint8_t reply_count)
{
    return WakeFrameStartUs() < OpenLine.reply_due_us ||
           FtdiFrameWaitUs() < (reply_count + 3u) * kByteUs / 2;
}

enum class Echo : uint8_t {
    kNone,     // the line gives back nothing
    kExpected, // the request comes back before the reply, and is passed over
    kProbe,    // a frame equal to the request may be its echo or the reply
};

// Behind an echoing line, after a frame that repeats the last reply: the
// echo behind it shows it a copy, and the answer follows the echo; with
// nothing behind it the echo was lost and that frame is the answer.
bool ReceiveBehindACopy(uint8_t command, uint8_t count, uint8_t *reply_command,
                        uint8_t *reply_count)
{
    const uint8_t first_command = *reply_command;
    const uint8_t first_count = *reply_count;
    uint8_t address = 0;
    if (ReceiveAnswerTo(command, count, &address, reply_command, reply_count)) {
        if (!IsEchoOf(command, count, address, *reply_command, *reply_count))
            return true;
        OpenLine.doubles = true;
        return ReceiveAnswerTo(command, count, &address, reply_command, reply_count);
    }
    if (!FtdiReadTimedOut())
        return false;
    memset(RxData, 0, sizeof RxData);
    memcpy(RxData, LastReplyData, first_count);
    *reply_command = first_command;
    *reply_count = first_count;
    return true;
}

// Hunts for the reply to this command within the time-outs. On an echoing
// line the echo comes first, and is passed over. A probe tells an echo from a reply that reads
// the same (the board's "done" to SetOuts(0) is the request itself): only
// behind an echo does a second frame follow.
bool ReceiveReplyTo(uint8_t command, uint8_t count, Echo echo, uint64_t ends_at,
                    uint64_t sent_at_us, uint8_t *reply_command, uint8_t *reply_count)
{
    // The clock as read just before the request went out: reads end no
    // later than the command, and the write adds no reading of its own.
    FtdiLimitReadsUntil(ends_at, sent_at_us);
    FtdiTimeWaits(command == CmdGetInfo);
    uint8_t address = 0;
    if (!ReceiveAnswerTo(command, count, &address, reply_command, reply_count))
        return false;
    const bool is_echo = IsEchoOf(command, count, address, *reply_command, *reply_count);
    switch (echo) {
    case Echo::kNone:
        return true;
    case Echo::kExpected:
        if (is_echo)
            return ReceiveAnswerTo(command, count, &address, reply_command, reply_count);
        // A first frame that is not the request is the board's reply, the
        // echo lost on the way; unless it repeats the last reply, when it
        // may be a copy that came in as the request went out.
        return !RepeatsLastReply(*reply_command, *reply_count) ||
               ReceiveBehindACopy(command, count, reply_command, reply_count);
    case Echo::kProbe:
        // The first exchange on a purged line: nothing stale can come, and
        // how soon the answer came tells whether the line is paced.
        if (!is_echo) {
            OpenLine.unpaced = CameAtOnce(*reply_count);
            return true;
        }
        if (ReceiveAnswerTo(command, count, &address, reply_command, reply_count)) {
            OpenLine.echoes = true;
            OpenLine.unpaced = CameAtOnce(*reply_count);
            return true;
        }
        if (!FtdiReadTimedOut())
            return false;
        // Nothing followed: that frame was the board's own reply.
        memset(RxData, 0, sizeof RxData);
        memcpy(RxData, TxData, count);
        *reply_command = command;
        *reply_count = count;
        return true;
    }
    return false;
}

// Whether the exchange before may have left something on its way that
// could pass for the answer to this command.
bool MustSettle(uint8_t command)
{
    switch (OpenLine.state) {
    case LineState::kFresh:
        return false;
    case LineState::kReplied:
        // A copy that follows a reply at once comes in too early to answer
        // the next request on a paced line, and with the reply itself on an
        // unpaced one, where the purge drops it. On a line that has shown a
        // copy, one late enough to pass for an answer is waited out too. A
        // copy under another command's code would be passed over anyway.
        return OpenLine.doubles && !AnswersAnotherCommand(OpenLine.reply_command, command);
    case LineState::kGarbled:
    case LineState::kTimedOut:
        return true;
    }
    return true;
}

// Before a request goes out, whatever the exchange before may still bring
// that could pass for its answer is let in and dropped: a copy of a reply
// follows it at once, the rest of a failed one comes until the line goes
// quiet, and a reply that timed out may come until its request's limit.
// Each wait is bounded, and none goes past the command's own end.
bool SettleLine(uint64_t now, uint64_t ends_at)
{
    const uint64_t limit = OpenLine.request_at_ms + kReplyLimitMs;
    const auto within = [ends_at](uint64_t until) { return until < ends_at ? until : ends_at; };
    switch (OpenLine.state) {
    case LineState::kFresh:
        return true;
    case LineState::kReplied:
        return FtdiDrainReceive({kQuietLineMs, 0, 0, within(now + kReplyTimeoutMs)});
    case LineState::kGarbled:
        return FtdiDrainReceive({kQuietLineMs, now, 0, within(now + kReplyTimeoutMs)});
    case LineState::kTimedOut: {
        // Past the limit no late reply can come; a line that is still not
        // quiet then leaves the command a byte time-out for its own reply.
        const uint64_t last_chance = ends_at - kReplyTimeoutMs;
        const uint64_t quiet_by = (now > limit ? now : limit) + kReplyTimeoutMs;
        const uint64_t until = quiet_by < last_chance ? quiet_by : last_chance;
        return FtdiDrainReceive({kQuietLineMs, now, limit, until > limit ? until : limit});
    }
    }
    return false;
}

// One request and its reply, within the command's second; nothing stale
// answers it, since the line is settled and the receive queue emptied
// before it goes out. A line that did not settle in time is left as it is,
// with no request sent.
bool Exchange(uint8_t command, uint8_t count, Echo echo, uint8_t *reply_command,
              uint8_t *reply_count)
{
    const uint64_t started_at = MonotonicMs();
    const uint64_t ends_at = started_at + kReplyLimitMs;
    if (MustSettle(command)) {
        if (!SettleLine(started_at, ends_at)) {
            OpenLine.state = LineState::kGarbled;
            return false;
        }
        if (MonotonicMs() >= ends_at)
            return false;
    }
    if (!FtdiPurgeReceive()) {
        OpenLine.state = LineState::kGarbled;
        return false;
    }
    const uint64_t sent_at_us = MonotonicUs();
    const size_t sent = WakeSendFrame(0, command, count, TxData);
    if (sent == 0) {
        OpenLine.state = LineState::kGarbled;
        return false;
    }
    OpenLine.request_at_ms = sent_at_us / 1000;
    OpenLine.reply_due_us = sent_at_us + (sent - 1) * kByteUs;
    OpenLine.passed_early = false;
    const bool replied =
        ReceiveReplyTo(command, count, echo, ends_at, sent_at_us, reply_command, reply_count);
    OpenLine.reply_command = *reply_command;
    OpenLine.reply_count = *reply_count;
    if (replied && OpenLine.echoes)
        memcpy(LastReplyData, RxData, *reply_count);
    OpenLine.state = replied              ? LineState::kReplied
                     : FtdiReadTimedOut() ? LineState::kTimedOut
                                          : LineState::kGarbled;
    // A frame taken for early with nothing after it was the answer of a
    // board that answers at once: the line is not paced after all.
    if (!replied && OpenLine.passed_early && FtdiReadTimedOut())
        OpenLine.unpaced = true;
    if (replied && echo != Echo::kProbe && command == CmdGetInfo && OpenLine.unpaced)
        OpenLine.unpaced = CameAtOnce(*reply_count);
    return replied;
}

// Sends the first count bytes of TxData; a successful reply carries at
// least reply_length data bytes, its status first.
bool DoCommand(uint8_t command, uint8_t count, uint8_t reply_length, Echo echo)
{
    memset(RxData, 0, sizeof RxData);
    if (DeviceHandle == nullptr)
        return SetErrorText(OpIoError, StatusNotReady);

    uint8_t reply_command = command;
    uint8_t reply_count = 0;
    if (!Exchange(command, count, echo, &reply_command, &reply_count))
        return SetErrorText(OpIoError, StatusNoResponse);
    // The reply's own code decides its operation text and whether byte 0 is
    // a status; a reply too short for its command's values is no success.
    uint8_t status = RxData[0];
    if (status == StatusOk && reply_count < reply_length)
        status = StatusInvalidPacket;
    return SetErrorText(reply_command, status);
}

bool DoCommand(uint8_t command, uint8_t count, uint8_t reply_length)
{
    return DoCommand(command, count, reply_length, OpenLine.echoes ? Echo::kExpected : Echo::kNone);
}

// A setting command: the low byte of each value, in order, under the lock.
bool Send(uint8_t command, std::initializer_list<int32_t> values)
{
    DeviceLockGuard hold;
    uint8_t count = 0;
    for (int32_t value : values)
        TxData[count++] = static_cast<uint8_t>(value);
    return DoCommand(command, count, 1);
}

// A reading command: reply bytes 1, 2, ... go zero-extended to the caller's
// integers, also after a failure; an output without an address is skipped.
bool Query(uint8_t command, std::initializer_list<int32_t *> outputs)
{
    DeviceLockGuard hold;
    const bool ok = DoCommand(command, 0, static_cast<uint8_t>(1 + outputs.size()));
    size_t index = 1;
    for (int32_t *output : outputs) {
        if (output != nullptr)
            *output = RxData[index];
        ++index;
    }
    return ok;
}

bool IsBoard(const char *info)
{
    return strncmp(info, IdentityPrefix, kIdentityLength) == 0;
}

// The identity query of discovery, which also finds out whether the line
// echoes. It runs under the open's hold of the lock.
bool QueryIdentity(const char **info)
{
    const bool ok = DoCommand(CmdGetInfo, 0, 0, Echo::kProbe);
    *info = reinterpret_cast<const char *>(RxData);
    return ok;
}

bool TryBoardAt(uint32_t index)
{
    if (!FtdiOpen(static_cast<int32_t>(index), &DeviceHandle) || !FtdiSetup(kBaudRate))
        return false;
    // The set-up emptied both queues of a converter that has had no request.
    OpenLine = Line{};
    const char *info = nullptr;
    return QueryIdentity(&info) && IsBoard(info);
}

} // namespace

extern "C" {

TQ735_BOOL TQ735_CALL TQ735_OpenDevice(void)
{
    DeviceLockGuard hold;
    uint32_t count = 0;
    if (!FtdiCountDevices(&count))
        return false;
    for (uint32_t index = 0; index < count; ++index) {
        if (TryBoardAt(index))
            return true;
        if (DeviceHandle != nullptr)
            FtdiClose(&DeviceHandle);
    }
    return false;
}

TQ735_BOOL TQ735_CALL TQ735_CloseDevice(void)
{
    DeviceLockGuard hold;
    return FtdiClose(&DeviceHandle);
}

void TQ735_CALL TQ735_GetLastError(const char **text)
{
    if (text != nullptr)
        *text = LastErrorText;
}

TQ735_BOOL TQ735_CALL TQ735_GetInfo(const char **text)
{
    DeviceLockGuard hold;
    const bool ok = DoCommand(CmdGetInfo, 0, 0);
    if (text != nullptr)
        *text = reinterpret_cast<const char *>(RxData);
    return ok;
}

TQ735_BOOL TQ735_CALL TQ735_SetOuts(int32_t outs)
{
    return Send(CmdSetOuts, {outs});
}

TQ735_BOOL TQ735_CALL TQ735_GetOuts(int32_t *outs)
{
    return Query(CmdGetOuts, {outs});
}

TQ735_BOOL TQ735_CALL TQ735_SetFan(int32_t t_on, int32_t t_off)
{
    return Send(CmdSetFan, {t_on, t_off});
}

TQ735_BOOL TQ735_CALL TQ735_GetFan(int32_t *t_on, int32_t *t_off)
{
    return Query(CmdGetFan, {t_on, t_off});
}

TQ735_BOOL TQ735_CALL TQ735_SetAlarm(int32_t t_on, int32_t t_off)
{
    return Send(CmdSetAlarm, {t_on, t_off});
}

TQ735_BOOL TQ735_CALL TQ735_GetAlarm(int32_t *t_on, int32_t *t_off)
{
    return Query(CmdGetAlarm, {t_on, t_off});
}

TQ735_BOOL TQ735_CALL TQ735_GetTemp(int32_t *th1, int32_t *th2, int32_t *th3, int32_t *th4,
                                    int32_t *state)
{
    return Query(CmdGetTemp, {th1, th2, th3, th4, state});
}

} // extern "C"
