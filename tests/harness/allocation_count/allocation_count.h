// Counts the heap allocations this process makes while counting is on, by
// standing in for malloc, calloc and realloc (operator new comes through
// malloc). A sanitizer's allocator stands in for the same functions, so
// sanitizer builds leave this out.
#ifndef TQ735_TESTS_HARNESS_ALLOCATION_COUNT_H
#define TQ735_TESTS_HARNESS_ALLOCATION_COUNT_H

#include <cstdint>

void StartCountingAllocations();
// The allocations since the start.
uint64_t StopCountingAllocations();

// Allocations made while `ignored()` is true are not counted, such as a
// test double's own bookkeeping; null counts them all.
void IgnoreAllocationsWhile(bool (*ignored)());

#endif
