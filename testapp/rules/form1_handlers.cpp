/*
 * Toolkit-free handlers for the test window, inside namespace tq735. Each button calls the device
 * library through library_, a TQ735Library table of function pointers held by value, and moves
 * values through controls_, the window's TForm1Controls. Read fills every control from the board,
 * and Write sends thresholds and outputs built only from the controls. Exit asks the window to
 * close, and FormClose closes the device.
 */
#include "form1_handlers.h"

namespace tq735 {

const char *const TForm1Handlers::kConnected = "TQ-735 connected.";
const char *const TForm1Handlers::kError = "Error.";

namespace {

constexpr int kOutputBoxes = 7; // OUT1 to OUT6, ENABLE

} // namespace

int32_t WholeDegrees(double threshold)
{
    // The fraction is dropped toward zero, so 25.7 becomes 25 and -0.5 becomes 0.
    return static_cast<int32_t>(threshold);
}

std::string TemperatureText(int32_t temperature)
{
    return std::to_string(temperature);
}

const char *OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

void TForm1Handlers::Button1Click()
{
    // Only this call's result is used, and it picks one of the two status texts.
    controls_.SetStatusText(library_.open_device() ? kConnected : kError);
}

void TForm1Handlers::Button2Click()
{
    library_.close_device();
    controls_.SetStatusText(std::string());
}

void TForm1Handlers::Button3Click()
{
    // The readings start at zero, and no library call's return value is checked.
    int32_t t[4] = {}, state = 0;
    library_.get_temp(&t[0], &t[1], &t[2], &t[3], &state);
    for (int thermometer = 1; thermometer <= 4; ++thermometer)
        controls_.SetTemperatureText(thermometer, TemperatureText(t[thermometer - 1]));
    // The state word carries the fan in bit 0 and the alarm in bit 1, so a state of 2 shows fan
    // OFF and alarm ON.
    controls_.SetFanStateCaption(OnOff(state & 1));
    controls_.SetAlarmStateCaption(OnOff(state & 2));

    int32_t on = 0, off = 0;
    library_.get_fan(&on, &off);
    controls_.SetThresholdValue(TThreshold::kFanOn, on);
    controls_.SetThresholdValue(TThreshold::kFanOff, off);

    // The alarm read reuses on and off after the fan values have been written to their edits.
    library_.get_alarm(&on, &off);
    controls_.SetThresholdValue(TThreshold::kAlarmOn, on);
    controls_.SetThresholdValue(TThreshold::kAlarmOff, off);

    int32_t outs = 0;
    library_.get_outs(&outs);
    // Box n is ticked when bit n of outs is set, so outs 5 ticks boxes 0 and 2.
    for (int bit = 0; bit < kOutputBoxes; ++bit)
        controls_.SetOutputChecked(bit, (outs & (1 << bit)) != 0);
}

void TForm1Handlers::Button4Click()
{
    // The fan thresholds are written first, then the alarm's, then the outputs.
    library_.set_fan(WholeDegrees(controls_.ThresholdValue(TThreshold::kFanOn)),
                     WholeDegrees(controls_.ThresholdValue(TThreshold::kFanOff)));
    library_.set_alarm(WholeDegrees(controls_.ThresholdValue(TThreshold::kAlarmOn)),
                       WholeDegrees(controls_.ThresholdValue(TThreshold::kAlarmOff)));

    int32_t outs = 0;
    // Unticked boxes and bits above 6 are all sent as 0.
    for (int bit = 0; bit < kOutputBoxes; ++bit)
        if (controls_.OutputChecked(bit))
            outs |= 1 << bit;
    library_.set_outs(outs);
}

void TForm1Handlers::Button5Click()
{
    controls_.Close();
}

void TForm1Handlers::FormClose()
{
    library_.close_device();
}

} // namespace tq735
