// A small thermal model of the board: the switched outputs heat it, the fan
// cools it once its air flow has built up, and the board controls the fan
// and the alarm by temperature.
#ifndef TQ735_SIM_THERMAL_MODEL_H
#define TQ735_SIM_THERMAL_MODEL_H

#include <array>
#include <cstdint>

#include "board_protocol.h"

namespace tq735sim {

// What the model needs from the board's settings while time passes.
struct ThermalInputs {
    uint8_t outs;
    Thresholds fan;
    Thresholds alarm;
};

// Hysteresis of a temperature-controlled switch: on at or above T_ON,
// off at or below T_OFF, unchanged in between.
bool NextSwitchState(bool on, int hottest, Thresholds thresholds);

class ThermalModel {
public:
    // The board starts cold: every thermometer at ambient.
    explicit ThermalModel(double ambient_celsius);

    // Lets simulated time pass with the given settings, then brings the fan
    // and the alarm up to date (also when no time passed, so that new
    // thresholds take effect at once).
    void Advance(double seconds, const ThermalInputs &inputs);

    // Puts thermometer `index` (0 to 3) where it shows `reading`; the
    // model goes on from there.
    void SetReading(int index, uint8_t reading);

    // TH1 to TH4 as the board reports them: whole degrees, 0 to 255.
    std::array<uint8_t, kThermometers> Readings() const;
    bool FanOn() const { return fan_on_; }
    bool AlarmOn() const { return alarm_on_; }
    uint8_t StateBits() const;

private:
    void Step(double seconds, uint8_t outs);
    void UpdateSwitches(const ThermalInputs &inputs);

    double ambient_;
    std::array<double, kThermometers> celsius_;
    bool fan_on_ = false;
    bool alarm_on_ = false;
    // The fan's air flow, 0 (standing) to 1 (full speed).
    double fan_flow_ = 0.0;
};

} // namespace tq735sim

#endif
