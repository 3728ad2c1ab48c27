// The library keeps all its state in fixed buffers: a command must not touch
// the heap. Allocations are counted by interposing malloc and its kin; the
// driver double's own bookkeeping is left out of the count.
#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "link_fixture.h"

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void Count()
{
    if (counting && driver_depth == 0)
        ++allocations;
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

namespace {

class HeapTest : public LinkTest {};

TEST_F(HeapTest, CommandsAllocateNothing)
{
    AddBoard([](uint8_t command, const Bytes &) {
        return command == 3 ? Frame(3, InfoData("TQ-735")) : Frame(command, {0, 1, 2, 3, 4, 5});
    });
    // Sanity check that the counter sees allocations at all.
    counting = true;
    void *probe = malloc(16);
    counting = false;
    free(probe);
    ASSERT_EQ(allocations, 1);

    allocations = 0;
    counting = true;
    const bool opened = TQ735_OpenDevice();
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    const char *text = nullptr;
    const bool all_ok = TQ735_GetTemp(&a, &b, &c, &d, &e) && TQ735_SetFan(50, 45) &&
                        TQ735_GetFan(&a, &b) && TQ735_SetAlarm(55, 50) &&
                        TQ735_GetAlarm(&a, &b) && TQ735_SetOuts(1) && TQ735_GetOuts(&a) &&
                        TQ735_GetInfo(&text);
    TQ735_GetLastError(&text);
    const bool closed = TQ735_CloseDevice();
    counting = false;

    EXPECT_TRUE(opened);
    EXPECT_TRUE(all_ok);
    EXPECT_TRUE(closed);
    EXPECT_EQ(allocations, 0);
}

} // namespace
