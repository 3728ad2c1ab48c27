/*
 * Counts calls to malloc, calloc and realloc by overriding them and passing each on to glibc's own
 * __libc_ functions. StartCountingAllocations zeroes the count and turns counting on, and
 * StopCountingAllocations turns it off and returns the total. While counting is on, a call is not
 * counted whenever the predicate given to IgnoreAllocationsWhile returns true.
 */
#include "allocation_count.h"

#include <atomic>
#include <cstddef>

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};
std::atomic<bool (*)()> g_ignored{nullptr};

void Count()
{
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    const auto ignored = g_ignored.load(std::memory_order_relaxed);
    // A null predicate means no call is ignored.
    if (!ignored || !ignored())
        g_allocations.fetch_add(1, std::memory_order_relaxed);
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
    g_allocations = 0;
    g_counting = true;
}

uint64_t StopCountingAllocations()
{
    g_counting = false;
    return g_allocations;
}

void IgnoreAllocationsWhile(bool (*ignored)())
{
    g_ignored = ignored;
}
