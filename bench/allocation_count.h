// Counts the heap allocations this process makes while counting is on, by
// standing in for malloc and its kin (operator new comes through malloc).
#ifndef TQ735_BENCH_ALLOCATION_COUNT_H
#define TQ735_BENCH_ALLOCATION_COUNT_H

#include <cstdint>

void StartCountingAllocations();
// The allocations since the start.
uint64_t StopCountingAllocations();

#endif
