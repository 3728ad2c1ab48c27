#include "thermal_model.h"

#include <algorithm>
#include <cmath>

namespace tq735sim {

namespace {

// Each output that is switched on heats by this much per second.
constexpr double kHeatPerOutput = 0.3;
// Loss to ambient per second and per degree above it, still air and fan.
constexpr double kStillAirLoss = 0.01;
constexpr double kFanLoss = 0.04;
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
        return hottest > thresholds.off;
    return hottest >= thresholds.on;
}

ThermalModel::ThermalModel(double ambient_celsius) : ambient_(ambient_celsius)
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
void ThermalModel::Step(double seconds, uint8_t outs)
{
    const double heat = kHeatPerOutput * ActiveOutputs(outs);
    const double loss = kStillAirLoss + (fan_on_ ? kFanLoss : 0.0);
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
        readings[i] = static_cast<uint8_t>(std::clamp(shown, 0.0, 255.0));
    }
    return readings;
}

uint8_t ThermalModel::StateBits() const
{
    return static_cast<uint8_t>((fan_on_ ? kStateFanOn : 0) | (alarm_on_ ? kStateAlarmOn : 0));
}

} // namespace tq735sim
