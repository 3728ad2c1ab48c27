#ifndef TQ735_CONTROLS_FLOAT_EDIT_PROPERTIES_H
#define TQ735_CONTROLS_FLOAT_EDIT_PROPERTIES_H

// The properties and methods of TFloatEdit that both toolkits' controls hand
// to the rules they own unchanged. What differs between the toolkits (the
// text's type in SetValueStr, the key codes of KeyDown, OnError) each control
// writes itself.

#include "float_to_str.h"
#include "format_settings.h"

template <typename Rules> class TFloatEditProperties {
public:
    TFloatFormat Format() const { return rules_of_.Format(); }
    unsigned char Digits() const { return rules_of_.Digits(); }
    unsigned char Precision() const { return rules_of_.Precision(); }
    bool MinMaxCheck() const { return rules_of_.MinMaxCheck(); }
    double MinValue() const { return rules_of_.MinValue(); }
    double MaxValue() const { return rules_of_.MaxValue(); }
    double Value() const { return rules_of_.Value(); }
    bool ValueVisible() const { return rules_of_.ValueVisible(); }

    // Store and rebuild the text; no check, no event.
    void SetFormat(TFloatFormat new_format) { rules_of_.SetFormat(new_format); }
    void SetDigits(unsigned char new_digits) { rules_of_.SetDigits(new_digits); }
    void SetPrec(unsigned char new_precision) { rules_of_.SetPrec(new_precision); }
    void SetValueVisible(bool new_value_visible) { rules_of_.SetValueVisible(new_value_visible); }
    // Stores only: a number out of range stays until the next check.
    void SetMinMaxCheck(bool new_min_max_check) { rules_of_.SetMinMaxCheck(new_min_max_check); }
    // Store, check Value against the new range, rebuild the text.
    void SetMinValue(double new_min_value) { rules_of_.SetMinValue(new_min_value); }
    void SetMaxValue(double new_max_value) { rules_of_.SetMaxValue(new_max_value); }
    // Applies a number that differs from Value; NaN on either side counts as
    // equal, and so do +0 and -0.
    void SetValue(double new_value) { rules_of_.SetValue(new_value); }

    // The notation of the box's text and of typed text: the user's locale
    // unless set otherwise.
    const FormatSettings &LocaleSettings() const { return rules_of_.LocaleSettings(); }
    void SetLocaleSettings(const FormatSettings &settings)
    {
        rules_of_.SetLocaleSettings(settings);
    }

    // With MinMaxCheck, `x` must lie in [MinValue, MaxValue] (a NaN MaxValue sets
    // no upper limit, a NaN `x` or MinValue fails); without, OnValidateValue
    // decides, and every number is valid when it is not assigned.
    bool IsValidValue(double x) { return rules_of_.IsValidValue(x); }
    // Reacts to an invalid Value: OnOutOfBounds if assigned, otherwise with
    // MinMaxCheck a clamp to MaxValue (above it) or MinValue (all else) and
    // OnChanged. Tests the clamped number no further.
    void CheckValue() { rules_of_.CheckValue(); }
    // Value becomes `x`, is checked, OnChanged fires, the text is rebuilt,
    // repainted and selected.
    void SetValueAnyway(double x) { rules_of_.SetValueAnyway(x); }
    // The text of Value, or an empty box when ValueVisible is false.
    void UpdateText() { rules_of_.UpdateText(); }

protected:
    // The control's rules, which need not be built yet: only their place is kept.
    explicit TFloatEditProperties(Rules &rules)
        : rules_of_(rules)
    {
    }
    ~TFloatEditProperties() = default;
    TFloatEditProperties(const TFloatEditProperties &) = delete;
    TFloatEditProperties &operator=(const TFloatEditProperties &) = delete;

    // Gaining the focus selects the whole text, then calls the user's OnEnter.
    template <typename From> void MyOnEnter(From *Sender) { rules_of_.MyOnEnter(Sender); }
    // Losing it applies the text, rebuilds it and calls the user's OnExit.
    template <typename From> void MyOnExit(From *Sender) { rules_of_.MyOnExit(Sender); }

private:
    Rules &rules_of_;
};

#endif
