#include "ftdio.h"

#include <initializer_list>

#include "monotonic_clock.h"

namespace {

constexpr uint8_t kLatencyMs = 2;
constexpr uint32_t kLineTimeoutMs = 200;
// The most one driver read fetches: a frame's count and CRC.
constexpr uint32_t kMaxAhead = 256;

FT_HANDLE FtHandle = nullptr;
// When the last byte came in, and whether the last read that failed did so
// only for want of a byte.
uint64_t LastByteAt = 0;
uint64_t LastArrivalUs = 0;
bool ReadTimedOut = false;
// Bytes that come within this of the one before come back to back (a
// converter's latency timer of 2 ms included), and the next read may ask
// for several.
constexpr uint64_t kBackToBackUs = 5000;
bool BackToBack = false;
bool TimingWaits = false;
uint64_t FrameWaitUs = 0;
// When a read came back short, the time after which the next byte comes
// too late; 0 when each byte's own read bounds its wait.
uint64_t NextByteByUs = 0;
// Bytes of the last driver read not yet handed out.
uint8_t Fetched[kMaxAhead];
uint32_t FetchedNext = 0;
uint32_t FetchedEnd = 0;
// Status of the most recent driver call.
FT_STATUS FtStatus = FT_OK;
// The read time-out the driver holds (0: none, as after an open), and the
// time by which reads end.
uint32_t ReadTimeoutMs = 0;
bool ReadsLimited = false;
uint64_t ReadsEndAt = 0;
// The clock as last read: when the limit was set or the last driver read
// returned. Nothing waits between those but the driver's reads.
uint64_t ClockUs = 0;

bool Ok(FT_STATUS status)
{
    FtStatus = status;
    // A failing driver ends the wait for a byte otherwise than by time.
    if (status != FT_OK)
        ReadTimedOut = false;
    return status == FT_OK;
}

bool IsOpen()
{
    return FtHandle != nullptr;
}

void DropFetched()
{
    FetchedNext = 0;
    FetchedEnd = 0;
    NextByteByUs = 0;
}

bool SetTimeouts(uint32_t read_ms)
{
    if (!Ok(FT_SetTimeouts(FtHandle, read_ms, kLineTimeoutMs)))
        return false;
    ReadTimeoutMs = read_ms;
    return true;
}

// False once the limit has passed; near it, the read time-out shrinks to
// what is left, so that no read outlasts the limit.
bool WithinReadLimit()
{
    if (!ReadsLimited)
        return true;
    const uint64_t now = ClockUs / 1000;
    if (now >= ReadsEndAt)
        return false;
    const uint64_t left = ReadsEndAt - now;
    return (ReadTimeoutMs != 0 && left >= ReadTimeoutMs) ||
           SetTimeouts(static_cast<uint32_t>(left));
}

// One driver read into the empty fetch buffer. Several bytes in one read
// only while they come back to back: a byte read alone comes in the moment
// its read returns, so that the wait for each byte of a board that trickles
// is bounded exactly.
bool Fetch(uint32_t ahead)
{
    if (!WithinReadLimit()) {
        ReadTimedOut = FtStatus == FT_OK;
        return false;
    }
    const uint32_t wanted = !BackToBack || ahead < 1 ? 1 : ahead > kMaxAhead ? kMaxAhead : ahead;
    // Only the read right after a short one is held to its time.
    const uint64_t next_byte_by_us = NextByteByUs;
    NextByteByUs = 0;
    uint32_t received = 0;
    const uint64_t issued_us = TimingWaits ? MonotonicUs() : 0;
    const bool read = Ok(FT_Read(FtHandle, Fetched, wanted, &received));
    // The one clock reading of each driver read: when its bytes came, and
    // what the read limit counts from.
    const uint64_t now_us = MonotonicUs();
    ClockUs = now_us;
    if (!read)
        return false;
    if (received == 0) {
        ReadTimedOut = true;
        return false;
    }
    if (TimingWaits)
        FrameWaitUs += now_us - issued_us;
    const uint64_t before_us = LastArrivalUs;
    FetchedNext = 0;
    FetchedEnd = received < wanted ? received : wanted;
    LastArrivalUs = now_us;
    LastByteAt = now_us / 1000;
    if (wanted == 1) {
        // Came more than the time-out after the bytes of a short read.
        const bool late = next_byte_by_us != 0 && now_us > next_byte_by_us;
        BackToBack = now_us - before_us < kBackToBackUs;
        if (late) {
            ReadTimedOut = true;
            return false;
        }
    } else if (FetchedEnd < wanted) {
        // The line stopped within the read, when is not known: the next
        // byte is read alone and must come within the time-out of the
        // last byte whose time is known.
        NextByteByUs = before_us + ReadTimeoutMs * 1000ull;
        BackToBack = false;
    }
    return true;
}

} // namespace

bool FtdiCountDevices(uint32_t *count)
{
    return Ok(FT_ListDevices(count, nullptr, FT_LIST_NUMBER_ONLY));
}

bool FtdiOpen(int32_t index, FT_HANDLE *handle_copy)
{
    if (IsOpen()) {
        FT_HANDLE stale = nullptr;
        FtdiClose(&stale);
    }
    ReadTimeoutMs = 0;
    ReadsLimited = false;
    LastByteAt = 0;
    LastArrivalUs = 0;
    ReadTimedOut = false;
    BackToBack = false;
    DropFetched();
    FT_HANDLE opened = nullptr;
    const bool ok = Ok(FT_Open(index, &opened));
    if (ok)
        FtHandle = opened;
    *handle_copy = FtHandle;
    return ok;
}

bool FtdiSetup(uint32_t baud)
{
    return IsOpen() && Ok(FT_SetLatencyTimer(FtHandle, kLatencyMs)) &&
           Ok(FT_SetBaudRate(FtHandle, baud)) &&
           Ok(FT_SetDataCharacteristics(FtHandle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE)) &&
           SetTimeouts(kLineTimeoutMs) && Ok(FT_Purge(FtHandle, FT_PURGE_RX | FT_PURGE_TX));
}

bool FtdiClose(FT_HANDLE *handle_copy)
{
    *handle_copy = nullptr;
    if (!IsOpen())
        return false;
    // The link lets go of the handle whatever the driver says, so that it is
    // never closed twice.
    const FT_HANDLE closing = FtHandle;
    FtHandle = nullptr;
    DropFetched();
    return Ok(FT_Close(closing));
}

bool FtdiWrite(int32_t count, const void *bytes)
{
    if (!IsOpen() || count < 0)
        return false;
    uint32_t written = 0;
    const bool ok =
        Ok(FT_Write(FtHandle, const_cast<void *>(bytes), static_cast<uint32_t>(count), &written));
    return ok && written == static_cast<uint32_t>(count);
}

uint32_t FtdiPeekBytes(const uint8_t **bytes, uint32_t most, uint32_t ahead)
{
    ReadTimedOut = false;
    if (!IsOpen())
        return 0;
    if (FetchedNext == FetchedEnd && !Fetch(ahead))
        return 0;
    *bytes = Fetched + FetchedNext;
    const uint32_t left = FetchedEnd - FetchedNext;
    return left < most ? left : most;
}

void FtdiTakeBytes(uint32_t count)
{
    FetchedNext += count;
}

bool FtdiReadByte(uint8_t *byte, uint32_t ahead)
{
    const uint8_t *next = nullptr;
    if (FtdiPeekBytes(&next, 1, ahead) == 0)
        return false;
    *byte = *next;
    ++FetchedNext;
    return true;
}

void FtdiStartFrame()
{
    BackToBack = false;
    NextByteByUs = 0;
    FrameWaitUs = 0;
}

void FtdiTimeWaits(bool on)
{
    TimingWaits = on;
}

uint64_t FtdiFrameWaitUs()
{
    return FrameWaitUs;
}

uint64_t FtdiLastArrivalUs()
{
    return LastArrivalUs;
}

bool FtdiReadTimedOut()
{
    return ReadTimedOut;
}

bool FtdiSetReadTimeout(uint32_t ms)
{
    return IsOpen() && (ms == ReadTimeoutMs || SetTimeouts(ms));
}

void FtdiLimitReads(uint32_t ms)
{
    const uint64_t now_us = MonotonicUs();
    FtdiLimitReadsUntil(now_us / 1000 + ms, now_us);
}

void FtdiLimitReadsUntil(uint64_t end_ms, uint64_t now_us)
{
    ReadsLimited = true;
    ClockUs = now_us;
    ReadsEndAt = end_ms;
}

bool FtdiPurgeReceive()
{
    DropFetched();
    return IsOpen() && Ok(FT_Purge(FtHandle, FT_PURGE_RX));
}

bool FtdiDrainReceive(const FtdiQuietLine &quiet)
{
    ReadsLimited = false;
    for (;;) {
        const uint64_t now = MonotonicMs();
        uint64_t settled_at = quiet.not_before_ms;
        for (const uint64_t from : {quiet.quiet_from_ms, LastByteAt}) {
            if (from + quiet.quiet_ms > settled_at)
                settled_at = from + quiet.quiet_ms;
        }
        const uint64_t stop_at = settled_at < quiet.until_ms ? settled_at : quiet.until_ms;
        if (now >= stop_at)
            return true;
        const uint32_t wait = static_cast<uint32_t>(stop_at - now);
        if (wait != ReadTimeoutMs && !SetTimeouts(wait))
            return false;
        uint8_t byte = 0;
        if (!FtdiReadByte(&byte) && !ReadTimedOut)
            return false;
    }
}
