#ifndef TQ735_CONTROLS_FLOAT_EDIT_RULES_H
#define TQ735_CONTROLS_FLOAT_EDIT_RULES_H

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

#include "float_to_str.h"
#include "format_settings.h"
#include "str_to_float.h"

// What the rules need of the edit box that shows them: its text, the
// selection and redrawing.
class TFloatEditBox {
public:
    virtual std::string BoxText() const = 0;
    // An empty text leaves the box empty.
    virtual void SetBoxText(const std::string &text) = 0;
    virtual void SelectAll() = 0;
    // Marks the box for redrawing.
    virtual void Invalidate() = 0;
    // Invalidates and redraws at once.
    virtual void Repaint() = 0;

protected:
    ~TFloatEditBox() = default;
};

namespace float_edit_rules_detail {

// Calls a copy, so that a handler that reassigns its own event while it runs
// does not destroy the function being executed.
template <typename Handler, typename... Args> void Fire(const Handler &handler, Args &&...args)
{
    if (!handler)
        return;
    const Handler running = handler;
    running(std::forward<Args>(args)...);
}

} // namespace float_edit_rules_detail

template <typename Sender, typename ShiftState> class TFloatEditRules {
public:
    // A handler receives the control first; by-reference parameters hold
    // their starting value when it is called. An event is assigned when its
    // function is not empty.
    using TNotifyEvent = std::function<void(Sender *)>;
    using TValidateValueEvent = std::function<void(Sender *, double value, bool &Valid)>;
    using TErrorEvent = std::function<void(Sender *, const std::string &Msg, bool &Handled)>;
    // Key holds the shell's key code; a handler that sets it to 0 takes the key away.
    using TKeyEvent = std::function<void(Sender *, int &Key, ShiftState Shift)>;

    // The state after construction: ffFixed,
    // Precision 5, Digits 5, MinMaxCheck, range 0 to 10, Value 0 shown; no
    // events. The shell calls UpdateText once its box exists.
    TFloatEditRules(Sender *self, TFloatEditBox &box, FormatSettings settings)
        : self_(self),
          box_(box),
          settings_(std::move(settings))
    {
    }

    TFloatFormat Format() const { return format_; }
    unsigned char Digits() const { return digits_; }
    unsigned char Precision() const { return precision_; }
    bool MinMaxCheck() const { return min_max_check_; }
    double MinValue() const { return min_value_; }
    double MaxValue() const { return max_value_; }
    double Value() const { return value_; }
    bool ValueVisible() const { return value_visible_; }
    const FormatSettings &LocaleSettings() const { return settings_; }

    // Store and rebuild the text; no check, no event.
    void SetFormat(TFloatFormat new_format)
    {
        format_ = new_format;
        UpdateText();
    }
    void SetDigits(unsigned char new_digits)
    {
        digits_ = new_digits;
        UpdateText();
    }
    void SetPrec(unsigned char new_precision)
    {
        precision_ = new_precision;
        UpdateText();
    }
    void SetValueVisible(bool new_value_visible)
    {
        value_visible_ = new_value_visible;
        UpdateText();
    }
    void SetLocaleSettings(const FormatSettings &settings)
    {
        settings_ = settings;
        UpdateText();
    }
    // Stores only: a number out of range stays until the next check.
    void SetMinMaxCheck(bool new_min_max_check) { min_max_check_ = new_min_max_check; }
    // Store, check Value against the new range, rebuild the text.
    void SetMinValue(double new_min_value)
    {
        min_value_ = new_min_value;
        CheckValue();
        UpdateText();
    }
    void SetMaxValue(double new_max_value)
    {
        max_value_ = new_max_value;
        CheckValue();
        UpdateText();
    }

    // Applies a number that differs from Value; NaN on either side counts as
    // equal, and so do +0 and -0.
    void SetValue(double new_value)
    {
        if (std::isnan(new_value) || std::isnan(value_) || new_value == value_)
            return;
        SetValueAnyway(new_value);
    }

    // With MinMaxCheck, `x` must lie in [MinValue, MaxValue] (a NaN MaxValue
    // sets no upper limit, a NaN `x` or MinValue fails); without, OnValidateValue
    // decides, and every number is valid when it is not assigned.
    bool IsValidValue(double x)
    {
        if (min_max_check_) {
            if (std::isnan(x) || std::isnan(min_value_) || x < min_value_)
                return false;
            return !(x > max_value_);
        }
        bool valid = true;
        float_edit_rules_detail::Fire(OnValidateValue, self_, x, valid);
        return valid;
    }

    // Reacts to an invalid Value: OnOutOfBounds if assigned, otherwise with
    // MinMaxCheck a clamp to MaxValue (above it) or MinValue (all else) and
    // OnChanged. Tests the clamped number no further.
    void CheckValue()
    {
        if (IsValidValue(value_))
            return;
        if (OnOutOfBounds) {
            float_edit_rules_detail::Fire(OnOutOfBounds, self_);
            return;
        }
        if (min_max_check_) {
            value_ = value_ > max_value_ ? max_value_ : min_value_;
            float_edit_rules_detail::Fire(OnChanged, self_);
        }
    }

    // Value becomes `x`, is checked, OnChanged fires, the text is rebuilt,
    // repainted and selected.
    void SetValueAnyway(double x)
    {
        value_ = x;
        CheckValue();
        float_edit_rules_detail::Fire(OnChanged, self_);
        UpdateText();
        box_.Repaint();
        box_.SelectAll();
    }

    // Applies typed text. Text equal to the shown number is not parsed, so
    // Value keeps its full precision. Text that is not a number goes to
    // OnError; unless the handler sets Handled, Value as the handler left it
    // is applied again, otherwise the number from before. Throws EOverflow
    // (and lets every error but EConvertError through) with nothing changed.
    void SetValueStr(const std::string &s)
    {
        double v = value_;
        if (s != FormattedValue()) {
            try {
                v = StrToFloat(s, settings_);
            } catch (const EConvertError &error) {
                bool handled = false;
                float_edit_rules_detail::Fire(OnError, self_, error.Message(), handled);
                if (!handled)
                    v = value_; // as the handler left it
            }
        }
        SetValueAnyway(v);
    }

    // The text of Value, or an empty box when ValueVisible is false.
    void UpdateText()
    {
        box_.SetBoxText(value_visible_ ? FormattedValue() : std::string());
        box_.Invalidate();
    }

    // FloatToStrF(Value, Format, Precision, Digits), whatever ValueVisible says.
    std::string FormattedValue() const
    {
        return FloatToStrF(value_, format_, precision_, digits_, settings_);
    }

    // The key-down hook: OnKeyDown first, which may change Key; if Key is then
    // the Enter key (whatever Shift holds), the box's text is applied and
    // OnEnterPress fires. Key is not changed here.
    void KeyDown(int &Key, ShiftState Shift, bool (*is_enter_key)(int Key))
    {
        float_edit_rules_detail::Fire(OnKeyDown, self_, Key, Shift);
        if (is_enter_key(Key)) {
            SetValueStr(box_.BoxText());
            float_edit_rules_detail::Fire(OnEnterPress, self_);
        }
    }

    // Focus gained: the whole text is selected, then the user's OnEnter runs.
    void MyOnEnter(Sender *from)
    {
        box_.SelectAll();
        float_edit_rules_detail::Fire(OnEnter, from);
    }

    // Focus lost: the text is applied and rebuilt, then the user's OnExit runs.
    void MyOnExit(Sender *from)
    {
        SetValueStr(box_.BoxText());
        UpdateText();
        float_edit_rules_detail::Fire(OnExit, from);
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
    Sender *const self_;
    TFloatEditBox &box_;

    // The fields in their declared order.
    bool min_max_check_ = true;
    unsigned char precision_ = 5;
    unsigned char digits_ = 5;
    double min_value_ = 0;
    double value_ = 0;
    double max_value_ = 10.0;
    TFloatFormat format_ = ffFixed;
    bool value_visible_ = true;
    FormatSettings settings_;
};

#endif
