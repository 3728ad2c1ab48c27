// The rule on a threshold pair that the client, its MQTT commands and the
// monitor hold a pair to before they write it.
#include "thresholds.h"

#include <string>

#include <gtest/gtest.h>

namespace tq735 {
namespace {

struct PairCase {
    Thresholds thresholds;
    bool accepted;
};

void PrintTo(const PairCase &pair, std::ostream *out)
{
    *out << "on " << unsigned(pair.thresholds.t_on) << " off " << unsigned(pair.thresholds.t_off);
}

class ThresholdPair : public testing::TestWithParam<PairCase> {};

TEST_P(ThresholdPair, IsRefusedWhenItWouldSwitchOffAboveOn)
{
    const Result<void> allowed = ThresholdPairAllowed(GetParam().thresholds);
    ASSERT_EQ(allowed.Ok(), GetParam().accepted);
    if (!GetParam().accepted) {
        EXPECT_NE(
            allowed.Reason().find("T_OFF (" + std::to_string(GetParam().thresholds.t_off) + ")"),
            std::string::npos)
            << allowed.Reason();
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ThresholdPair,
                         testing::Values(PairCase{{50, 45}, true}, PairCase{{50, 50}, true},
                                         PairCase{{255, 0}, true}, PairCase{{0, 0}, true},
                                         PairCase{{45, 50}, false}, PairCase{{50, 51}, false},
                                         PairCase{{0, 255}, false}));

} // namespace
} // namespace tq735
