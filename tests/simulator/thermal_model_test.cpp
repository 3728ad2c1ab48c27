/*
 * Checks ThermalModel and its switching rule in isolation. A parameterized test walks
 * NextSwitchState through cases around a T_ON of 50 and a T_OFF of 45. The model tests advance a
 * board from ambient under chosen outputs and thresholds and compare readings: heating only with
 * the enable bit, cooling by the fan, drift back to ambient, clamping to one byte, and readings
 * that do not depend on how time is sliced. ThresholdSwitch runs the same boundary tests for the
 * fan and for the alarm by choosing their thresholds through a member pointer.
 */
#include "thermal_model.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace tq735sim;

namespace {

constexpr double kAmbient = 25.0;
// Every output bit together with the enable bit.
constexpr uint8_t kAllOutputs = kEnableBit | kOutputBits;
// Thresholds that the model never reaches, so the fan stays off.
constexpr Thresholds kNever{255, 255};

// Unset thresholds default to kNever, so the fan and alarm stay off unless a test passes its own.
ThermalInputs Settings(uint8_t outs, Thresholds fan = kNever, Thresholds alarm = kNever)
{
    return {outs, fan, alarm};
}

// Both switches act on the hottest thermometer, which tests compare with T_ON and T_OFF.
int Hottest(const ThermalModel &model)
{
    const auto readings = model.Readings();
    return *std::max_element(readings.begin(), readings.end());
}

struct SwitchCase {
    bool on;
    int hottest;
    bool expected;
};

class Hysteresis : public testing::TestWithParam<SwitchCase> {};

TEST_P(Hysteresis, SwitchesOnAtTonAndOffAtToff)
{
    const SwitchCase c = GetParam();
    EXPECT_EQ(NextSwitchState(c.on, c.hottest, Thresholds{50, 45}), c.expected);
}

// On at or above T_ON: 49 stays off, 50 turns on, 46 off stays off; once on it stays on above
// T_OFF, so 46 and 60 stay on, and it turns off at 45 or below, as at 0.
INSTANTIATE_TEST_SUITE_P(Thresholds50And45, Hysteresis,
                         testing::Values(SwitchCase{false, 49, false}, SwitchCase{false, 50, true},
                                         SwitchCase{false, 46, false}, SwitchCase{true, 46, true},
                                         SwitchCase{true, 45, false}, SwitchCase{true, 60, true},
                                         SwitchCase{false, 0, false}, SwitchCase{true, 0, false}));

TEST(ThermalModel, StartsAtAmbientWithFanAndAlarmOff)
{
    ThermalModel model(kAmbient);
    // Advancing by zero seconds applies the switching rule without letting time pass.
    model.Advance(0, Settings(0));
    for (uint8_t reading : model.Readings())
        EXPECT_NEAR(reading, kAmbient, 2.0);
    EXPECT_EQ(model.StateBits(), 0);
}

TEST(ThermalModel, OutputsHeatOnlyWhileEnabled)
{
    // Outputs without the enable bit, the enable bit alone, and outputs with bit 0x80 in place of
    // the enable bit must all leave the readings unchanged after 600 s.
    for (uint8_t outs : {uint8_t{0}, kOutputBits, kEnableBit, uint8_t{0x80 | kOutputBits}}) {
        ThermalModel model(kAmbient);
        const auto cold = model.Readings();
        model.Advance(600, Settings(outs));
        EXPECT_EQ(model.Readings(), cold) << "outs " << int(outs);
    }
}

TEST(ThermalModel, EachEnabledOutputHeatsMore)
{
    // cold is never advanced and stays at ambient.
    ThermalModel cold(kAmbient), one(kAmbient), all(kAmbient);
    one.Advance(60, Settings(kEnableBit | 0x01));
    all.Advance(60, Settings(kAllOutputs));
    for (int i = 0; i < kThermometers; ++i) {
        EXPECT_GT(one.Readings()[i], cold.Readings()[i]) << "TH" << i + 1;
        EXPECT_GT(all.Readings()[i], one.Readings()[i]) << "TH" << i + 1;
    }
}

TEST(ThermalModel, ThermometersDiffer)
{
    // Under full load with the factory fan thresholds the board runs warm.
    ThermalModel model(kAmbient);
    model.Advance(600, Settings(kAllOutputs, Thresholds{50, 45}));
    const auto readings = model.Readings();
    const auto [coolest, hottest] = std::minmax_element(readings.begin(), readings.end());
    // More than 10 above ambient, with all four readings within 10 of each other.
    EXPECT_GT(*coolest, kAmbient + 10);
    EXPECT_LT(*coolest, *hottest);
    EXPECT_LE(*hottest - *coolest, 10);
}

TEST(ThermalModel, FanCools)
{
    ThermalModel still(kAmbient), fanned(kAmbient);
    still.Advance(600, Settings(kAllOutputs));
    // T_ON 30 is within reach under full load, so this fan turns on, while still's kNever keeps
    // its fan off.
    fanned.Advance(600, Settings(kAllOutputs, Thresholds{30, 28}));
    EXPECT_FALSE(still.FanOn());
    EXPECT_TRUE(fanned.FanOn());
    for (int i = 0; i < kThermometers; ++i)
        EXPECT_LT(fanned.Readings()[i], still.Readings()[i]) << "TH" << i + 1;
}

TEST(ThermalModel, DriftsBackToAmbient)
{
    ThermalModel model(kAmbient);
    const auto cold = model.Readings();
    model.Advance(300, Settings(kAllOutputs));
    ASSERT_NE(model.Readings(), cold);
    // After 3000 s without load the readings match the fresh model's exactly.
    model.Advance(3000, Settings(0));
    EXPECT_EQ(model.Readings(), cold);
}

TEST(ThermalModel, FanCyclesBetweenItsThresholds)
{
    // One output alone heats past the fan's T_ON, and the fan alone cools
    // below its T_OFF, so the fan keeps switching.
    const Thresholds fan{40, 35};
    ThermalModel model(kAmbient);
    int switches = 0;
    bool was_on = false;
    for (int second = 0; second < 3000; ++second) {
        model.Advance(1, Settings(kEnableBit | 0x01, fan));
        if (model.FanOn() != was_on) {
            ++switches;
            // Stepping one second at a time, each switch happens right at the threshold: on at 40,
            // off at 35.
            EXPECT_EQ(Hottest(model), model.FanOn() ? fan.t_on : fan.t_off);
        }
        was_on = model.FanOn();
        // The hottest reading never passes T_ON by more than 1 before the fan turns on.
        EXPECT_LE(Hottest(model), fan.t_on + 1);
    }
    EXPECT_GE(switches, 4);
}

TEST(ThermalModel, RunningFanHoldsTheBoardBelowItsToffWithEveryOutputOn)
{
    // The fan switched on at once and kept on: its air flow settles the
    // board below the factory T_OFF of 45.
    ThermalModel model(kAmbient);
    // A T_ON of 0 turns the fan on at the first step, and it stays on while readings stay above a
    // T_OFF of 0.
    model.Advance(1800, Settings(kAllOutputs, Thresholds{0, 0}));
    EXPECT_TRUE(model.FanOn());
    EXPECT_LT(Hottest(model), 45);
}

TEST(ThermalModel, FanAndAlarmCycleWithEveryOutputOnAtFactoryThresholds)
{
    // The board heats past the fan's T_ON before the fan's air flow builds
    // up, so it reaches the alarm's T_ON too; then the fan brings it down
    // to its T_OFF, switches off, and it starts again.
    const Thresholds fan{50, 45}, alarm{55, 50};
    ThermalModel model(kAmbient);
    int fan_switches = 0, alarm_switches = 0;
    bool fan_was = false, alarm_was = false;
    // Tracked only from second 600, after the first warm-up.
    int coolest_later = 255, hottest_later = 0;
    for (int second = 0; second < 3600; ++second) {
        model.Advance(1, Settings(kAllOutputs, fan, alarm));
        if (model.FanOn() != fan_was) {
            ++fan_switches;
            EXPECT_EQ(Hottest(model), model.FanOn() ? fan.t_on : fan.t_off) << "second " << second;
        }
        if (model.AlarmOn() != alarm_was) {
            ++alarm_switches;
            EXPECT_EQ(Hottest(model), model.AlarmOn() ? alarm.t_on : alarm.t_off)
                << "second " << second;
        }
        fan_was = model.FanOn();
        alarm_was = model.AlarmOn();
        if (second >= 600) {
            coolest_later = std::min(coolest_later, Hottest(model));
            hottest_later = std::max(hottest_later, Hottest(model));
        }
    }
    // A cycle takes one to two minutes: dozens in an hour, to the end.
    EXPECT_GE(fan_switches, 40);
    EXPECT_GE(alarm_switches, 40);
    // The board falls exactly to the fan's T_OFF of 45 and peaks between 55 and 65.
    EXPECT_EQ(coolest_later, fan.t_off);
    EXPECT_GE(hottest_later, alarm.t_on);
    EXPECT_LE(hottest_later, alarm.t_on + 10);
}

TEST(ThermalModel, ReadingsClampToOneByte)
{
    // An ambient of -60 clamps every reading to 0, and 250 plus an hour of heating clamps every
    // reading to 255.
    ThermalModel frozen(-60.0);
    for (uint8_t reading : frozen.Readings())
        EXPECT_EQ(reading, 0);
    ThermalModel hot(250.0);
    hot.Advance(3600, Settings(kAllOutputs));
    for (uint8_t reading : hot.Readings())
        EXPECT_EQ(reading, 255);
}

TEST(ThermalModel, SameHistoryGivesSameReadingsHoweverSliced)
{
    ThermalModel at_once(kAmbient), by_seconds(kAmbient);
    const ThermalInputs inputs = Settings(kAllOutputs, Thresholds{50, 45}, Thresholds{55, 50});
    // One 900 s step and 900 one-second steps must give the same readings and state bits.
    at_once.Advance(900, inputs);
    for (int second = 0; second < 900; ++second)
        by_seconds.Advance(1, inputs);
    EXPECT_EQ(at_once.Readings(), by_seconds.Readings());
    EXPECT_EQ(at_once.StateBits(), by_seconds.StateBits());
}

// The fan and the alarm follow the same rule on the hottest thermometer.
struct SwitchUnderTest {
    const char *name;
    // Selects the fan's or the alarm's thresholds in ThermalInputs.
    Thresholds ThermalInputs::*thresholds;
    uint8_t state_bit;
};

class ThresholdSwitch : public testing::TestWithParam<SwitchUnderTest> {
protected:
    ThermalInputs With(Thresholds thresholds)
    {
        // No outputs and kNever for both, then only the switch under test gets the given
        // thresholds.
        ThermalInputs inputs = Settings(0);
        inputs.*GetParam().thresholds = thresholds;
        return inputs;
    }
    bool IsOn() const { return model_.StateBits() & GetParam().state_bit; }

    ThermalModel model_{kAmbient};
    // Declared after model_, so it is taken from the model already built; the readings sit near
    // ambient 25, so hottest_ - 5 stays well above zero.
    const uint8_t hottest_ = static_cast<uint8_t>(Hottest(model_));
};

TEST_P(ThresholdSwitch, StaysOffJustBelowTon)
{
    // T_ON is one above the hottest reading, so the switch stays off.
    model_.Advance(0,
                   With({static_cast<uint8_t>(hottest_ + 1), static_cast<uint8_t>(hottest_ - 5)}));
    EXPECT_FALSE(IsOn());
}

TEST_P(ThresholdSwitch, SwitchesOnAtExactlyTon)
{
    model_.Advance(0, With({hottest_, static_cast<uint8_t>(hottest_ - 5)}));
    EXPECT_TRUE(IsOn());
}

TEST_P(ThresholdSwitch, StaysOnJustAboveToff)
{
    model_.Advance(0, With({hottest_, static_cast<uint8_t>(hottest_ - 5)}));
    // T_ON moves out of reach while T_OFF sits one below the hottest reading, so the switch stays
    // on.
    model_.Advance(0,
                   With({static_cast<uint8_t>(hottest_ + 10), static_cast<uint8_t>(hottest_ - 1)}));
    EXPECT_TRUE(IsOn());
}

TEST_P(ThresholdSwitch, SwitchesOffAtExactlyToff)
{
    model_.Advance(0, With({hottest_, static_cast<uint8_t>(hottest_ - 5)}));
    // T_OFF equal to the hottest reading turns the switch off.
    model_.Advance(0, With({static_cast<uint8_t>(hottest_ + 10), hottest_}));
    EXPECT_FALSE(IsOn());
}

// The name lambda gives each case the title Fan or Alarm.
INSTANTIATE_TEST_SUITE_P(
    FanAndAlarm, ThresholdSwitch,
    testing::Values(SwitchUnderTest{"Fan", &ThermalInputs::fan, kFanOnBit},
                    SwitchUnderTest{"Alarm", &ThermalInputs::alarm, kAlarmOnBit}),
    [](const testing::TestParamInfo<SwitchUnderTest> &info) { return info.param.name; });

} // namespace
