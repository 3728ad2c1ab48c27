#pragma once

// The rules of the numeric edit control TFloatEdit, free of any
// toolkit: the number and its settings, the validity test and the clamp,
// applying a number and typed text, the text of the number, the Enter key,
// focus gained and lost, and the five events. Each toolkit's TFloatEdit is a
// thin shell that owns one of these, shows its text in the toolkit's edit box
// (through TFloatEditBox) and feeds it the box's keys and focus changes.
//
// Sender is the class that the events name as their sender (QObject for Qt,
// the control itself for Win32); ShiftState is the toolkit's modifier set,
// passed on to OnKeyDown untouched. Texts are UTF-8.

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "FloatToStr.h"
#include "FormatSettings.h"
#include "StrToFloat.h"

// What the rules need of the edit box that shows them: its text, the
// selection and redrawing.
class TFloatEditBox {
public:
    virtual std::string BoxText() const = 0;
    // An empty text leaves the box empty.
    virtual void SetBoxText(const std::string& Text) = 0;
    virtual void SelectAll() = 0;
    // Marks the box for redrawing.
    virtual void Invalidate() = 0;
    // Invalidates and redraws at once.
    virtual void Repaint() = 0;

protected:
    ~TFloatEditBox() = default;
};

namespace FloatEditRulesDetail {

// Calls a copy, so that a handler that reassigns its own event while it runs
// does not destroy the function being executed.
template <typename Handler, typename... Args>
void Fire(const Handler& handler, Args&&... args)
{
    if (!handler)
        return;
    const Handler running = handler;
    running(std::forward<Args>(args)...);
}

}  // namespace FloatEditRulesDetail

template <typename Sender, typename ShiftState>
class TFloatEditRules {
public:
    // A handler receives the control first; by-reference parameters hold
    // their starting value when it is called. An event is assigned when its
    // function is not empty.
    using TNotifyEvent = std::function<void(Sender*)>;
    using TValidateValueEvent = std::function<void(Sender*, double Value, bool& Valid)>;
    using TErrorEvent = std::function<void(Sender*, const std::string& Msg, bool& Handled)>;
    // Key holds the shell's key code; a handler that sets it to 0 takes the key away.
    using TKeyEvent = std::function<void(Sender*, int& Key, ShiftState Shift)>;

    // The state after construction: ffFixed,
    // Precision 5, Digits 5, MinMaxCheck, range 0 to 10, Value 0 shown; no
    // events. The shell calls UpdateText once its box exists.
    TFloatEditRules(Sender* Self, TFloatEditBox& Box, FormatSettings Settings)
        : FSelf(Self), FBox(Box), FSettings(std::move(Settings))
    {
    }

    TFloatFormat Format() const { return FFormat; }
    unsigned char Digits() const { return FDigits; }
    unsigned char Precision() const { return FPrecision; }
    bool MinMaxCheck() const { return FMinMaxCheck; }
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    double Value() const { return FValue; }
    bool ValueVisible() const { return FValueVisible; }
    const FormatSettings& LocaleSettings() const { return FSettings; }

    // Store and rebuild the text; no check, no event.
    void SetFormat(TFloatFormat NewFormat)
    {
        FFormat = NewFormat;
        UpdateText();
    }
    void SetDigits(unsigned char NewDigits)
    {
        FDigits = NewDigits;
        UpdateText();
    }
    void SetPrec(unsigned char NewPrecision)
    {
        FPrecision = NewPrecision;
        UpdateText();
    }
    void SetValueVisible(bool NewValueVisible)
    {
        FValueVisible = NewValueVisible;
        UpdateText();
    }
    void SetLocaleSettings(const FormatSettings& Settings)
    {
        FSettings = Settings;
        UpdateText();
    }
    // Stores only: a number out of range stays until the next check.
    void SetMinMaxCheck(bool NewMinMaxCheck) { FMinMaxCheck = NewMinMaxCheck; }
    // Store, check Value against the new range, rebuild the text.
    void SetMinValue(double NewMinValue)
    {
        FMinValue = NewMinValue;
        CheckValue();
        UpdateText();
    }
    void SetMaxValue(double NewMaxValue)
    {
        FMaxValue = NewMaxValue;
        CheckValue();
        UpdateText();
    }

    // Applies a number that differs from Value; NaN on either side counts as
    // equal, and so do +0 and -0.
    void SetValue(double NewValue)
    {
        if (std::isnan(NewValue) || std::isnan(FValue) || NewValue == FValue)
            return;
        SetValueAnyway(NewValue);
    }

    // With MinMaxCheck, X must lie in [MinValue, MaxValue] (a NaN MaxValue
    // sets no upper limit, a NaN X or MinValue fails); without, OnValidateValue
    // decides, and every number is valid when it is not assigned.
    bool IsValidValue(double X)
    {
        if (FMinMaxCheck) {
            if (std::isnan(X) || std::isnan(FMinValue) || X < FMinValue)
                return false;
            return !(X > FMaxValue);
        }
        bool Valid = true;
        FloatEditRulesDetail::Fire(OnValidateValue, FSelf, X, Valid);
        return Valid;
    }

    // Reacts to an invalid Value: OnOutOfBounds if assigned, otherwise with
    // MinMaxCheck a clamp to MaxValue (above it) or MinValue (all else) and
    // OnChanged. Tests the clamped number no further.
    void CheckValue()
    {
        if (IsValidValue(FValue))
            return;
        if (OnOutOfBounds) {
            FloatEditRulesDetail::Fire(OnOutOfBounds, FSelf);
            return;
        }
        if (FMinMaxCheck) {
            FValue = FValue > FMaxValue ? FMaxValue : FMinValue;
            FloatEditRulesDetail::Fire(OnChanged, FSelf);
        }
    }

    // Value becomes X, is checked, OnChanged fires, the text is rebuilt,
    // repainted and selected.
    void SetValueAnyway(double X)
    {
        FValue = X;
        CheckValue();
        FloatEditRulesDetail::Fire(OnChanged, FSelf);
        UpdateText();
        FBox.Repaint();
        FBox.SelectAll();
    }

    // Applies typed text. Text equal to the shown number is not parsed, so
    // Value keeps its full precision. Text that is not a number goes to
    // OnError; unless the handler sets Handled, Value as the handler left it
    // is applied again, otherwise the number from before. Throws EOverflow
    // (and lets every error but EConvertError through) with nothing changed.
    void SetValueStr(const std::string& S)
    {
        double V = FValue;
        if (S != FormattedValue()) {
            try {
                V = StrToFloat(S, FSettings);
            } catch (const EConvertError& error) {
                bool Handled = false;
                FloatEditRulesDetail::Fire(OnError, FSelf, error.Message(), Handled);
                if (!Handled)
                    V = FValue;  // as the handler left it
            }
        }
        SetValueAnyway(V);
    }

    // The text of Value, or an empty box when ValueVisible is false.
    void UpdateText()
    {
        FBox.SetBoxText(FValueVisible ? FormattedValue() : std::string());
        FBox.Invalidate();
    }

    // FloatToStrF(Value, Format, Precision, Digits), whatever ValueVisible says.
    std::string FormattedValue() const
    {
        return FloatToStrF(FValue, FFormat, FPrecision, FDigits, FSettings);
    }

    // The key-down hook: OnKeyDown first, which may change Key; if Key is then
    // the Enter key (whatever Shift holds), the box's text is applied and
    // OnEnterPress fires. Key is not changed here.
    void KeyDown(int& Key, ShiftState Shift, bool (*IsEnterKey)(int Key))
    {
        FloatEditRulesDetail::Fire(OnKeyDown, FSelf, Key, Shift);
        if (IsEnterKey(Key)) {
            SetValueStr(FBox.BoxText());
            FloatEditRulesDetail::Fire(OnEnterPress, FSelf);
        }
    }

    // Focus gained: the whole text is selected, then the user's OnEnter runs.
    void MyOnEnter(Sender* From)
    {
        FBox.SelectAll();
        FloatEditRulesDetail::Fire(OnEnter, From);
    }

    // Focus lost: the text is applied and rebuilt, then the user's OnExit runs.
    void MyOnExit(Sender* From)
    {
        SetValueStr(FBox.BoxText());
        UpdateText();
        FloatEditRulesDetail::Fire(OnExit, From);
    }

    TNotifyEvent OnChanged;
    TValidateValueEvent OnValidateValue;
    TNotifyEvent OnOutOfBounds;
    TErrorEvent OnError;
    TNotifyEvent OnEnterPress;
    TNotifyEvent OnExit;
    TNotifyEvent OnEnter;
    // The base's key-down event, which runs before the control's own handling.
    TKeyEvent OnKeyDown;

private:
    Sender* const FSelf;
    TFloatEditBox& FBox;

    // The fields in their declared order.
    bool FMinMaxCheck = true;
    unsigned char FPrecision = 5;
    unsigned char FDigits = 5;
    double FMinValue = 0;
    double FValue = 0;
    double FMaxValue = 10.0;
    TFloatFormat FFormat = ffFixed;
    bool FValueVisible = true;
    FormatSettings FSettings;
};
