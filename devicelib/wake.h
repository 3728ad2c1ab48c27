// One WAKE request out and one reply in, over the link.
#ifndef TQ735_WAKE_H
#define TQ735_WAKE_H

#include <stddef.h>
#include <stdint.h>

bool WakeSendFrame(uint8_t address, uint8_t command, uint8_t count, const uint8_t *data);

// Reads one reply frame byte by byte. Stores at most capacity data bytes;
// a longer frame is read to its end and refused.
bool WakeReceiveFrame(uint32_t timeout_ms, uint8_t *address, uint8_t *command, uint8_t *count,
                      uint8_t *data, size_t capacity);

#endif
