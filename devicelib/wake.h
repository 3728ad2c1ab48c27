// One WAKE request out and one reply in, over the link.
#ifndef TQ735_WAKE_H
#define TQ735_WAKE_H

#include <stddef.h>
#include <stdint.h>

// The frame's length on the wire once it is all written; 0 when it is not.
size_t WakeSendFrame(uint8_t address, uint8_t command, uint8_t count, const uint8_t *data);

// Reads one reply frame, in as few driver reads as its bytes allow and
// never past its end. Stores at most capacity data bytes;
// a longer frame is read to its end and refused.
bool WakeReceiveFrame(uint32_t timeout_ms, uint8_t *address, uint8_t *command, uint8_t *count,
                      uint8_t *data, size_t capacity);

// When the FEND of the frame last received came in, in MonotonicUs time,
// and how many bytes that were no FEND came before it.
uint64_t WakeFrameStartUs();
unsigned WakeSkippedBeforeFrame();
// How many bytes the frame last received took on the line, its FEND and
// its last byte included.
unsigned WakeFrameLength();

#endif
