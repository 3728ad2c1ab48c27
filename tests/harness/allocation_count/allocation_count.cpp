/*
 * Stands in for malloc, calloc and realloc: each wrapper bumps a shared atomic counter when
 * counting is on, then hands the call to glibc's own entry point. StartCountingAllocations zeroes
 * and enables the count, and StopCountingAllocations disables it and returns the tally; a
 * predicate set beforehand keeps matching allocations out.
 */
#include "allocation_count.h"

#include <atomic>
#include <cstddef>

// These are glibc's internal entry points; calling malloc here would come back into the wrapper
// below.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace {

std::atomic<bool> Counting{false};
std::atomic<uint64_t> Allocations{0};
std::atomic<bool (*)()> Ignored{nullptr};

void Count()
{
    // Checked first, so the ignore predicate is never called while counting is off.
    if (!Counting.load(std::memory_order_relaxed))
        return;
    const auto ignored = Ignored.load(std::memory_order_relaxed);
    if (!ignored || !ignored())
        Allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" void *malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *block, size_t size)
{
    Count();
    return __libc_realloc(block, size);
}

void StartCountingAllocations()
{
    Allocations = 0;
    Counting = true;
}

uint64_t StopCountingAllocations()
{
    Counting = false;
    return Allocations;
}

void IgnoreAllocationsWhile(bool (*ignored)())
{
    Ignored = ignored;
}
