#include "thermal_model.h"

#include <algorithm>
#include <cmath>

namespace tq735sim {

namespace {

// Each output that is switched on heats by this much per second.
constexpr double kHeatPerOutput = 0.3;
// Loss to ambient per second and per degree above it, still air and fan at
// full air flow. A running fan holds the board with every output on below
// the factory T_OFF of 45 (25 + 1.8 / 0.11, about 41 degrees), still air
// lets it climb far past the alarm's T_ON.
constexpr double kStillAirLoss = 0.01;
constexpr double kFanLoss = 0.1;
// The fan's air flow builds up over half a minute once it is switched on and
// dies away within seconds once it is off. A board that heats fast thus
// overshoots the fan's T_ON before the fan gets hold of it, and with the
// factory thresholds the fan and the alarm both cycle.
constexpr double kFanSpinUp = 30.0;
constexpr double kFanSpinDown = 3.0;
// The thermometers sit at different distances from the loads and are not
// calibrated alike, so the four readings differ a little.
constexpr std::array<double, kThermometers> kHeatShare = {1.0, 0.95, 1.05, 0.9};
constexpr std::array<double, kThermometers> kReadingOffset = {0.0, 1.0, -1.0, 2.0};
// Long stretches of simulated time are cut into steps so that the fan and
// the alarm switch close to where they would; at most this many steps.
constexpr double kMaxStep = 1.0;
constexpr double kMaxSteps = 20000.0;

int ActiveOutputs(uint8_t outs)
{
    if (!(outs & kEnableBit))
        return 0;
    int count = 0;
    for (uint8_t bits = outs & kOutputBits; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

} // namespace

bool NextSwitchState(bool on, int hottest, Thresholds thresholds)
{
    if (on)
        return hottest > thresholds.t_off;
    return hottest >= thresholds.t_on;
}

ThermalModel::ThermalModel(double ambient_celsius)
    : ambient_(ambient_celsius)
{
    celsius_.fill(ambient_celsius);
}

void ThermalModel::Advance(double seconds, const ThermalInputs &inputs)
{
    if (seconds > 0) {
        const double step = std::max(kMaxStep, seconds / kMaxSteps);
        for (double left = seconds; left > 0; left -= step) {
            Step(std::min(step, left), inputs.outs);
            UpdateSwitches(inputs);
        }
    }
    UpdateSwitches(inputs);
}

// Newton's cooling with a constant heat input, solved exactly over the step
// so that any step length is stable.
// The air flow relaxes towards full or none, exactly; the board sees its
// mean over the step.
void ThermalModel::Step(double seconds, uint8_t outs)
{
    const double target = fan_on_ ? 1.0 : 0.0;
    const double time_constant = fan_on_ ? kFanSpinUp : kFanSpinDown;
    const double flow_decay = std::exp(-seconds / time_constant);
    const double mean_flow =
        target + (fan_flow_ - target) * (1.0 - flow_decay) * time_constant / seconds;
    fan_flow_ = target + (fan_flow_ - target) * flow_decay;

    const double heat = kHeatPerOutput * ActiveOutputs(outs);
    const double loss = kStillAirLoss + kFanLoss * mean_flow;
    const double decay = std::exp(-loss * seconds);
    for (int i = 0; i < kThermometers; ++i) {
        const double settled = ambient_ + kHeatShare[i] * heat / loss;
        celsius_[i] = settled + (celsius_[i] - settled) * decay;
    }
}

void ThermalModel::UpdateSwitches(const ThermalInputs &inputs)
{
    const auto readings = Readings();
    const int hottest = *std::max_element(readings.begin(), readings.end());
    fan_on_ = NextSwitchState(fan_on_, hottest, inputs.fan);
    alarm_on_ = NextSwitchState(alarm_on_, hottest, inputs.alarm);
}

void ThermalModel::SetReading(int index, uint8_t reading)
{
    celsius_[index] = reading - kReadingOffset[index];
}

std::array<uint8_t, kThermometers> ThermalModel::Readings() const
{
    std::array<uint8_t, kThermometers> readings{};
    for (int i = 0; i < kThermometers; ++i) {
        const double shown = std::round(celsius_[i] + kReadingOffset[i]);
        readings[i] = static_cast<uint8_t>(std::clamp(shown, 0.0, double(kMaxDegrees)));
    }
    return readings;
}

uint8_t ThermalModel::StateBits() const
{
    return static_cast<uint8_t>((fan_on_ ? kFanOnBit : 0) | (alarm_on_ ? kAlarmOnBit : 0));
}

} // namespace tq735sim
