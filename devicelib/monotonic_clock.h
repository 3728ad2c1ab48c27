// Milliseconds on a clock that never goes back, for the link's deadlines.
// The unit tests link a clock of their own in its place.
#ifndef TQ735_MONOTONIC_CLOCK_H
#define TQ735_MONOTONIC_CLOCK_H

#include <stdint.h>

uint64_t MonotonicMs();
// The same clock in microseconds, for times within one exchange.
uint64_t MonotonicUs();

#endif
