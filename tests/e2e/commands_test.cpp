// Every command and its values, through the library to the simulated board.
#include <algorithm>
#include <cstdlib>

#include "board_session.h"

namespace e2e {
namespace {

struct OutsCase {
    const char *name;
    int32_t sent;
    int32_t read_back; // the low byte of what was sent
};

class OutputBits : public BoardTest, public testing::WithParamInterface<OutsCase> {};

TEST_P(OutputBits, RoundTrip)
{
    OpenBoard();
    ASSERT_TRUE(TQ735_SetOuts(GetParam().sent)) << LastError();
    // A success must leave no last-error text behind.
    EXPECT_EQ(LastError(), "");
    int32_t outs = -1;
    ASSERT_TRUE(TQ735_GetOuts(&outs)) << LastError();
    EXPECT_EQ(outs, GetParam().read_back);
}

// Only the low byte counts: 0x1A5 reads back as 0xA5, and -2, which is 0xFFFFFFFE in two's
// complement, reads back as 0xFE.
INSTANTIATE_TEST_SUITE_P(Bits, OutputBits,
                         testing::Values(OutsCase{"none", 0x00, 0x00}, OutsCase{"out1", 0x01, 0x01},
                                         OutsCase{"out2", 0x02, 0x02}, OutsCase{"out3", 0x04, 0x04},
                                         OutsCase{"out4", 0x08, 0x08}, OutsCase{"out5", 0x10, 0x10},
                                         OutsCase{"out6", 0x20, 0x20},
                                         OutsCase{"enable", 0x40, 0x40},
                                         OutsCase{"bit7", 0x80, 0x80}, OutsCase{"all", 0xFF, 0xFF},
                                         OutsCase{"higher_bits_dropped", 0x1A5, 0xA5},
                                         OutsCase{"negative_low_byte", -2, 0xFE}),
                         [](const auto &info) { return std::string(info.param.name); });

// The fan and the alarm take and give their thresholds alike.
struct ThresholdCommands {
    const char *name;
    TQ735_BOOL (*set)(int32_t t_on, int32_t t_off);
    TQ735_BOOL (*get)(int32_t *t_on, int32_t *t_off);
    // The exact last-error text that a refused Set leaves.
    const char *refused;
};

class Thresholds : public BoardTest, public testing::WithParamInterface<ThresholdCommands> {
protected:
    // The pair the board holds; fails the test when it cannot be read.
    std::pair<int32_t, int32_t> Held()
    {
        // -1 marks any value the getter did not write.
        int32_t on = -1, off = -1;
        EXPECT_TRUE(GetParam().get(&on, &off)) << LastError();
        return {on, off};
    }
};

TEST_P(Thresholds, RoundTrip)
{
    OpenBoard();
    // An equal pair and the widest range are accepted too; only an off threshold above the on
    // threshold is refused.
    for (const auto &pair : {std::pair{60, 40}, std::pair{35, 35}, std::pair{255, 0}}) {
        ASSERT_TRUE(GetParam().set(pair.first, pair.second)) << LastError();
        EXPECT_EQ(LastError(), "");
        EXPECT_EQ(Held(), pair);
    }
}

TEST_P(Thresholds, OffAboveOnIsRefusedAndTheOldPairKept)
{
    OpenBoard();
    ASSERT_TRUE(GetParam().set(60, 40)) << LastError();
    // On at 40 with off at 45 puts off above on.
    EXPECT_FALSE(GetParam().set(40, 45));
    EXPECT_EQ(LastError(), GetParam().refused);
    EXPECT_EQ(Held(), std::pair(60, 40));
    // The successful Get in Held clears the last error again.
    EXPECT_EQ(LastError(), "");
}

INSTANTIATE_TEST_SUITE_P(FanAndAlarm, Thresholds,
                         testing::Values(ThresholdCommands{"fan", TQ735_SetFan, TQ735_GetFan,
                                                           "Set fan error: invalid parameters."},
                                         ThresholdCommands{"alarm", TQ735_SetAlarm, TQ735_GetAlarm,
                                                           "Set alarm error: invalid parameters."}),
                         [](const auto &info) { return std::string(info.param.name); });

class Readings : public BoardTest {};

TEST_F(Readings, ColdBoardReadsAmbient)
{
    // A time scale of 0 keeps the board at ambient, so each of the four sensors must read within 3
    // degrees of 30.
    OpenBoard({"--ambient", "30", "--time-scale", "0"});
    Temperatures now;
    ASSERT_TRUE(now.Read()) << LastError();
    EXPECT_EQ(LastError(), "");
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(std::abs(now.th[i] - 30), 3) << "TH" << i + 1 << " " << now.th[i];
    EXPECT_EQ(now.state, 0) << "fan and alarm off";
}

// Simulated time runs a thousand times faster: the board heats up within
// tens of milliseconds. The deadline is a bound against a hang only.
TEST_F(Readings, HeatingBoardSwitchesFanAndAlarmOn)
{
    constexpr int32_t kFanAndAlarm = 0x03;
    OpenBoard({"--ambient", "25", "--time-scale", "1000"});
    ASSERT_TRUE(TQ735_SetOuts(0x7F)) << LastError(); // OUT1 to OUT6 and ENABLE

    Temperatures now;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reads until both the fan and the alarm bits are set or the deadline passes; the checks after
    // the loop then show which bit is missing.
    do
        ASSERT_TRUE(now.Read()) << LastError();
    while ((now.state & kFanAndAlarm) != kFanAndAlarm &&
           std::chrono::steady_clock::now() < deadline);

    EXPECT_EQ(now.state, kFanAndAlarm);
    int32_t alarm_on = -1, alarm_off = -1;
    ASSERT_TRUE(TQ735_GetAlarm(&alarm_on, &alarm_off));
    // The highest of the four readings must have reached the alarm's switch-on threshold.
    int hottest = 0;
    for (int32_t reading : now.th)
        hottest = std::max(hottest, int(reading));
    EXPECT_GE(hottest, alarm_on) << "the alarm went on at its threshold";
}

} // namespace
} // namespace e2e
