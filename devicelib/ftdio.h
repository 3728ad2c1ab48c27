// The link to the board's USB serial converter, through the D2XX driver.
// It owns the one open converter; callers keep a copy of its handle only to
// know whether a board is open.
#ifndef TQ735_FTDIO_H
#define TQ735_FTDIO_H

#include <stdint.h>

#include "ftd2xx.h"

bool FtdiCountDevices(uint32_t *count);
// Closes a converter that the link still holds before it opens the new one.
bool FtdiOpen(int32_t index, FT_HANDLE *handle_copy);
bool FtdiSetup(uint32_t baud);
bool FtdiClose(FT_HANDLE *handle_copy);
bool FtdiWrite(int32_t count, const void *bytes);
// One byte within the read time-out of the one before, and never past the
// read limit. When none is left from the last driver read, one driver read
// fetches it; while bytes come back to back, up to `ahead` of them: the
// caller's promise that that many more belong to what it is reading, so
// that nothing of the next frame is taken early. A read that brings fewer
// hands out those it brought, and the next byte, read alone, must come
// within the time-out of the last byte read before that read.
bool FtdiReadByte(uint8_t *byte, uint32_t ahead = 1);
// The bytes that FtdiReadByte would give next, up to `most` of them, left
// in place until FtdiTakeBytes: those still left from the last driver read,
// or when none is, those of one driver read as FtdiReadByte makes it. 0 as
// FtdiReadByte fails.
uint32_t FtdiPeekBytes(const uint8_t **bytes, uint32_t most, uint32_t ahead);
// Hands out `count` bytes of those FtdiPeekBytes showed.
void FtdiTakeBytes(uint32_t count);
// The bytes from here on belong to a frame that has just begun: the next
// is read alone, so that the line's pace within the frame is known.
void FtdiStartFrame();
// When the last byte that FtdiReadByte gave came in from the driver, in
// MonotonicUs time.
uint64_t FtdiLastArrivalUs();
// While on, each driver read times its own wait, and FtdiFrameWaitUs tells
// how long the reads since FtdiStartFrame waited for bytes in all: the
// time the rest of a frame took to come, without the host's own time
// between reads.
void FtdiTimeWaits(bool on);
uint64_t FtdiFrameWaitUs();
// Whether the last FtdiReadByte failed only because no byte came in time,
// so that one may still be on its way; false after a driver failure.
bool FtdiReadTimedOut();
// The wait for each byte that follows; the driver is told only of a change.
bool FtdiSetReadTimeout(uint32_t ms);
// Reads end at the latest this many milliseconds from now, however often
// a byte comes in time; an open lifts the limit.
void FtdiLimitReads(uint32_t ms);
// The same to a time of MonotonicMs, for a caller that has just read the
// clock (now_us, in MonotonicUs time) and so spares the link a reading.
void FtdiLimitReadsUntil(uint64_t end_ms, uint64_t now_us);
// Drops whatever the converter has received and not yet been read.
bool FtdiPurgeReceive();
// When a line counts as quiet: no byte for quiet_ms since quiet_from_ms
// (and since the last byte read), and not before not_before_ms. Times are
// those of MonotonicMs.
struct FtdiQuietLine {
    uint32_t quiet_ms;
    uint64_t quiet_from_ms;
    uint64_t not_before_ms;
    uint64_t until_ms; // reads end here, quiet or not
};
// Reads and drops bytes until the line is quiet or until_ms has passed;
// false only when the driver fails. Lifts the read limit.
bool FtdiDrainReceive(const FtdiQuietLine &quiet);

#endif
