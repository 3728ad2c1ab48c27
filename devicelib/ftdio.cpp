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
    const uint64_t now = MonotonicMs();
    if (now >= ReadsEndAt)
        return false;
    const uint64_t left = ReadsEndAt - now;
    return (ReadTimeoutMs != 0 && left >= ReadTimeoutMs) ||
           SetTimeouts(static_cast<uint32_t>(left));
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

bool FtdiReadByte(uint8_t *byte, uint32_t ahead)
{
    ReadTimedOut = false;
    if (!IsOpen())
        return false;
    if (FetchedNext == FetchedEnd) {
        if (!WithinReadLimit()) {
            ReadTimedOut = FtStatus == FT_OK;
            return false;
        }
        const uint32_t wanted = ahead < 1 ? 1 : ahead > kMaxAhead ? kMaxAhead : ahead;
        uint32_t received = 0;
        if (!Ok(FT_Read(FtHandle, Fetched, wanted, &received)))
            return false;
        // The time-out bounds the wait for a byte, not for all that were
        // asked for: a read that brought some hands them out, and the next
        // read waits for the rest. Only a read that brought none timed out.
        if (received == 0) {
            ReadTimedOut = true;
            return false;
        }
        FetchedNext = 0;
        FetchedEnd = received < wanted ? received : wanted;
        LastArrivalUs = MonotonicUs();
        LastByteAt = LastArrivalUs / 1000;
    }
    *byte = Fetched[FetchedNext++];
    return true;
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
    ReadsLimited = true;
    ReadsEndAt = MonotonicMs() + ms;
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
