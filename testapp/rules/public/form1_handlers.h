#ifndef TQ735_TESTAPP_RULES_FORM1_HANDLERS_H
#define TQ735_TESTAPP_RULES_FORM1_HANDLERS_H

// The handlers of the test window, free of any toolkit: which
// device library function each button calls, in which order, what each value
// becomes in the window (which bit is which box, the state labels, thresholds
// truncated to whole degrees), and the texts of the status bar. The Qt window
// and the Win32 window are thin shells: each implements TForm1Controls over
// its controls and calls these from its button and close handlers.

#include <cstdint>
#include <string>

#include "tq735usb.h"

namespace tq735 {

// The four numeric edits by the threshold each holds.
enum class TThreshold {
    kFanOn,    // FloatEdit2
    kFanOff,   // FloatEdit3
    kAlarmOn,  // FloatEdit1
    kAlarmOff, // FloatEdit4
};

// What the handlers read and set in the window. Texts are UTF-8.
class TForm1Controls {
public:
    // StatusBar1's one text (simple mode).
    virtual void SetStatusText(const std::string &text) = 0;
    // Edit2 to Edit5 for thermometers 1 to 4.
    virtual void SetTemperatureText(int thermometer, const std::string &text) = 0;
    // Label9 (fan) and Label12 (alarm); a label fits its new text.
    virtual void SetFanStateCaption(const std::string &caption) = 0;
    virtual void SetAlarmStateCaption(const std::string &caption) = 0;
    // Value of a numeric edit, read, and written through its SetValue.
    virtual double ThresholdValue(TThreshold which) const = 0;
    virtual void SetThresholdValue(TThreshold which, double value) = 0;
    // CheckBox1 to CheckBox7 for bits 0 to 6 of the outputs value.
    virtual bool OutputChecked(int bit) const = 0;
    virtual void SetOutputChecked(int bit, bool checked) = 0;
    // Asks the window to close; its close sequence runs FormClose.
    virtual void Close() = 0;

protected:
    ~TForm1Controls() = default;
};

// The nine functions of the device library that the window binds.
struct TQ735Library {
    TQ735_BOOL(TQ735_CALL *open_device)(void);
    TQ735_BOOL(TQ735_CALL *close_device)(void);
    TQ735_BOOL(TQ735_CALL *get_temp)(int32_t *, int32_t *, int32_t *, int32_t *, int32_t *);
    TQ735_BOOL(TQ735_CALL *get_fan)(int32_t *, int32_t *);
    TQ735_BOOL(TQ735_CALL *get_alarm)(int32_t *, int32_t *);
    TQ735_BOOL(TQ735_CALL *get_outs)(int32_t *);
    TQ735_BOOL(TQ735_CALL *set_fan)(int32_t, int32_t);
    TQ735_BOOL(TQ735_CALL *set_alarm)(int32_t, int32_t);
    TQ735_BOOL(TQ735_CALL *set_outs)(int32_t);
};

// The library the program is linked against, bound by the loader through the
// import table. Inline, so that only a program that asks for it binds it.
inline TQ735Library LinkedTQ735Library()
{
    return {TQ735_OpenDevice, TQ735_CloseDevice, TQ735_GetTemp,  TQ735_GetFan, TQ735_GetAlarm,
            TQ735_GetOuts,    TQ735_SetFan,      TQ735_SetAlarm, TQ735_SetOuts};
}

// The window keeps nothing of the board's state between presses: each handler
// calls the library and shows or sends what it needs. Only the result of
// OpenDevice is looked at.
class TForm1Handlers {
public:
    TForm1Handlers(TForm1Controls &controls, const TQ735Library &library)
        : controls_(controls),
          library_(library)
    {
    }

    void Button1Click(); // Open Device
    void Button2Click(); // Close Device
    void Button3Click(); // Read
    void Button4Click(); // Write
    void Button5Click(); // Exit
    // However the window is closed.
    void FormClose();

    // The status texts of Open Device.
    static const char *const kConnected; // "TQ-735 connected."
    static const char *const kError;     // "Error."

private:
    TForm1Controls &controls_;
    const TQ735Library library_;
};

// A threshold as the board takes it: whole degrees, the fraction dropped.
int32_t WholeDegrees(double threshold);
// A temperature as the window shows it: decimal digits, a minus sign only
// when negative.
std::string TemperatureText(int32_t temperature);
// A state label's caption: "ON" or "OFF".
const char *OnOff(bool on);

} // namespace tq735

#endif
