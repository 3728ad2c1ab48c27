#include "line_timing.h"

#include <gtest/gtest.h>

using namespace tq735sim;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {

nanoseconds ByteTimes(int64_t count)
{
    return kByteTime * count;
}

TEST(LineTiming, ByteTimeIsTenBitsAt38400Baud)
{
    EXPECT_EQ(kByteTime.count(), 260416);
}

struct ScheduleCase {
    const char *name;
    size_t count;
    LineTiming timing;
    std::vector<Delivery> expected;
};

class Schedule : public testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, DeliversEachPartWhenTheHostWouldHaveIt)
{
    const auto deliveries = DeliverySchedule(GetParam().count, GetParam().timing);
    ASSERT_EQ(deliveries.size(), GetParam().expected.size());
    for (size_t i = 0; i < deliveries.size(); ++i) {
        EXPECT_EQ(deliveries[i].at.count(), GetParam().expected[i].at.count()) << "part " << i;
        EXPECT_EQ(deliveries[i].end, GetParam().expected[i].end) << "part " << i;
    }
}

const LineTiming kInstant{};
const LineTiming kPaced{true, milliseconds(0)};

INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    testing::Values(
        ScheduleCase{"nothing", 0, kPaced, {}},
        ScheduleCase{"instant_in_one_part", 300, kInstant, {{nanoseconds(0), 300}}},
        // A byte is the host's once its stop bit is in, not when it starts.
        ScheduleCase{"paced_byte_by_byte",
                     3,
                     kPaced,
                     {{ByteTimes(1), 1}, {ByteTimes(2), 2}, {ByteTimes(3), 3}}},
        // The timer runs from the first byte: 8 bytes are in by then, the last 2
        // start a second packet and its own timer.
        ScheduleCase{"latency_2_cuts_a_get_temp_reply",
                     10,
                     {true, milliseconds(2)},
                     {{ByteTimes(1) + milliseconds(2), 8}, {ByteTimes(9) + milliseconds(2), 10}}},
        ScheduleCase{"latency_16_holds_the_whole_reply",
                     10,
                     {true, milliseconds(16)},
                     {{ByteTimes(1) + milliseconds(16), 10}}},
        // A full packet goes at once; only the rest waits for the timer.
        ScheduleCase{"full_packets_go_when_full",
                     130,
                     {false, milliseconds(16)},
                     {{nanoseconds(0), 62}, {nanoseconds(0), 124}, {milliseconds(16), 130}}},
        ScheduleCase{"paced_packet_goes_with_its_62nd_byte",
                     63,
                     {true, milliseconds(255)},
                     {{ByteTimes(62), 62}, {ByteTimes(63) + milliseconds(255), 63}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReceiveClock, BytesHandedOverTogetherComeInOneAfterTheOther)
{
    ReceiveClock clock;
    const SteadyTime handed = std::chrono::steady_clock::now();
    EXPECT_EQ(clock.ByteIn(handed), handed + ByteTimes(1));
    EXPECT_EQ(clock.ByteIn(handed), handed + ByteTimes(2));
    EXPECT_EQ(clock.ByteIn(handed), handed + ByteTimes(3));
}

TEST(ReceiveClock, AnIdleLineTakesTheNextByteFromWhenItCame)
{
    ReceiveClock clock;
    const SteadyTime first = std::chrono::steady_clock::now();
    clock.ByteIn(first);
    const SteadyTime later = first + milliseconds(5);
    EXPECT_EQ(clock.ByteIn(later), later + ByteTimes(1));
    // One that came while the line was still busy waits for it.
    EXPECT_EQ(clock.ByteIn(later + ByteTimes(1) / 2), later + ByteTimes(2));
}

} // namespace
