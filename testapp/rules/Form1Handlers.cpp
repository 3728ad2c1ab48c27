/*
 * Handlers for the test window's buttons, free of any toolkit. Each handler calls the device
 * library through FLibrary and moves values to or from the window through FControls. Nothing about
 * the board is kept between presses: Read fills every control from the library, and Write rebuilds
 * the thresholds and outputs from the controls.
 */
#include "Form1Handlers.h"

const char* const TForm1Handlers::kConnected = "TQ-735 connected.";
const char* const TForm1Handlers::kError = "Error.";

namespace {

constexpr int kOutputBoxes = 7;  // OUT1 to OUT6, ENABLE

}  // namespace

int32_t WholeDegrees(double Threshold)
{
    // The cast drops the fraction toward zero, so 30.9 becomes 30 and -2.7 becomes -2.
    return static_cast<int32_t>(Threshold);
}

std::string TemperatureText(int32_t Temperature)
{
    return std::to_string(Temperature);
}

const char* OnOff(bool On)
{
    return On ? "ON" : "OFF";
}

void TForm1Handlers::Button1Click()
{
    FControls.SetStatusText(FLibrary.OpenDevice() ? kConnected : kError);
}

void TForm1Handlers::Button2Click()
{
    FLibrary.CloseDevice();
    FControls.SetStatusText(std::string());
}

void TForm1Handlers::Button3Click()
{
    // The readings start at zero, and the library calls' return values are not checked.
    int32_t T[4] = {}, State = 0;
    FLibrary.GetTemp(&T[0], &T[1], &T[2], &T[3], &State);
    for (int Thermometer = 1; Thermometer <= 4; ++Thermometer)
        FControls.SetTemperatureText(Thermometer, TemperatureText(T[Thermometer - 1]));
    // Bit 0 of State is the fan and bit 1 the alarm, so a State of 3 shows both as ON.
    FControls.SetFanStateCaption(OnOff(State & 1));
    FControls.SetAlarmStateCaption(OnOff(State & 2));

    int32_t On = 0, Off = 0;
    FLibrary.GetFan(&On, &Off);
    FControls.SetThresholdValue(TThreshold::FanOn, On);
    FControls.SetThresholdValue(TThreshold::FanOff, Off);

    // On and Off are reused, so the alarm read overwrites the fan values, which are already shown.
    FLibrary.GetAlarm(&On, &Off);
    FControls.SetThresholdValue(TThreshold::AlarmOn, On);
    FControls.SetThresholdValue(TThreshold::AlarmOff, Off);

    int32_t Outs = 0;
    FLibrary.GetOuts(&Outs);
    // Bit n of the outputs word ticks box n, so 0x41 ticks boxes 0 and 6.
    for (int Bit = 0; Bit < kOutputBoxes; ++Bit)
        FControls.SetOutputChecked(Bit, (Outs & (1 << Bit)) != 0);
}

void TForm1Handlers::Button4Click()
{
    FLibrary.SetFan(WholeDegrees(FControls.ThresholdValue(TThreshold::FanOn)),
                    WholeDegrees(FControls.ThresholdValue(TThreshold::FanOff)));
    FLibrary.SetAlarm(WholeDegrees(FControls.ThresholdValue(TThreshold::AlarmOn)),
                      WholeDegrees(FControls.ThresholdValue(TThreshold::AlarmOff)));

    int32_t Outs = 0;
    // The word is rebuilt from the seven boxes alone, so every bit above 6 is sent as 0.
    for (int Bit = 0; Bit < kOutputBoxes; ++Bit)
        if (FControls.OutputChecked(Bit))
            Outs |= 1 << Bit;
    FLibrary.SetOuts(Outs);
}

void TForm1Handlers::Button5Click()
{
    FControls.Close();
}

void TForm1Handlers::FormClose()
{
    // Only the device is closed here; the window's own closing is left to the caller.
    FLibrary.CloseDevice();
}
