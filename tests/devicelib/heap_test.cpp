// The library keeps all its state in fixed buffers: a command must not touch
// the heap. The driver double's own bookkeeping is left out of the count.
#include <cstdlib>

#include "allocation_count.h"
#include "link_fixture.h"

namespace {

class HeapTest : public LinkTest {};

TEST_F(HeapTest, CommandsAllocateNothing)
{
    AddBoard([](uint8_t command, const Bytes &) {
        return command == 3 ? Frame(3, InfoData("TQ-735")) : Frame(command, {0, 1, 2, 3, 4, 5});
    });
    IgnoreAllocationsWhile([] { return DriverDepth != 0; });
    // Sanity check that the counter sees allocations at all.
    StartCountingAllocations();
    void *volatile probe = malloc(16);
    const uint64_t probed = StopCountingAllocations();
    free(probe);
    ASSERT_EQ(probed, 1u);

    StartCountingAllocations();
    const bool opened = TQ735_OpenDevice();
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    const char *text = nullptr;
    const bool all_ok = TQ735_GetTemp(&a, &b, &c, &d, &e) && TQ735_SetFan(50, 45) &&
                        TQ735_GetFan(&a, &b) && TQ735_SetAlarm(55, 50) && TQ735_GetAlarm(&a, &b) &&
                        TQ735_SetOuts(1) && TQ735_GetOuts(&a) && TQ735_GetInfo(&text);
    TQ735_GetLastError(&text);
    const bool closed = TQ735_CloseDevice();
    const uint64_t allocations = StopCountingAllocations();

    EXPECT_TRUE(opened);
    EXPECT_TRUE(all_ok);
    EXPECT_TRUE(closed);
    EXPECT_EQ(allocations, 0u);
}

} // namespace
