#pragma once

#include <windows.h>

#include <string>

#include "FloatEditRules.h"

// TFloatEdit on Windows: a subclassed EDIT whose text the rules of
// FloatEditRules.h make from Value. Typed text becomes the number on Enter or
// when the focus moves to another control of the same window; the focus
// leaving the window (to a message box, another program) changes nothing.
//
// An error thrown by the rules or a handler while the box handles a key or a
// focus change cannot travel through the system's message dispatch; it goes
// to the window procedure error handler (WindowProcErrors.h), and the key
// goes no further.
class TFloatEdit : private TFloatEditBox {
public:
    using Rules = TFloatEditRules<TFloatEdit, unsigned>;
    using TNotifyEvent = Rules::TNotifyEvent;
    using TValidateValueEvent = Rules::TValidateValueEvent;
    using TErrorEvent = Rules::TErrorEvent;
    // Key is the virtual-key code; Shift holds MK_SHIFT and MK_CONTROL.
    using TKeyEvent = Rules::TKeyEvent;

    // The EDIT, a child of Parent with the control id Id at Place (pixels in
    // the parent's client area): ffFixed with 5 digits and precision 5, range 0
    // to 10 checked, Value 0 shown, the user's locale; no events assigned.
    TFloatEdit(HWND Parent, int Id, const RECT& Place);
    ~TFloatEdit();
    TFloatEdit(const TFloatEdit&) = delete;
    TFloatEdit& operator=(const TFloatEdit&) = delete;

    HWND Handle() const { return FHandle; }

    TFloatFormat Format() const { return FRules.Format(); }
    unsigned char Digits() const { return FRules.Digits(); }
    unsigned char Precision() const { return FRules.Precision(); }
    bool MinMaxCheck() const { return FRules.MinMaxCheck(); }
    double MinValue() const { return FRules.MinValue(); }
    double MaxValue() const { return FRules.MaxValue(); }
    double Value() const { return FRules.Value(); }
    bool ValueVisible() const { return FRules.ValueVisible(); }
    const FormatSettings& LocaleSettings() const { return FRules.LocaleSettings(); }

    void SetFormat(TFloatFormat NewFormat) { FRules.SetFormat(NewFormat); }
    void SetDigits(unsigned char NewDigits) { FRules.SetDigits(NewDigits); }
    void SetPrec(unsigned char NewPrecision) { FRules.SetPrec(NewPrecision); }
    void SetValueVisible(bool NewValueVisible) { FRules.SetValueVisible(NewValueVisible); }
    void SetMinMaxCheck(bool NewMinMaxCheck) { FRules.SetMinMaxCheck(NewMinMaxCheck); }
    void SetMinValue(double NewMinValue) { FRules.SetMinValue(NewMinValue); }
    void SetMaxValue(double NewMaxValue) { FRules.SetMaxValue(NewMaxValue); }
    void SetValue(double NewValue) { FRules.SetValue(NewValue); }
    void SetLocaleSettings(const FormatSettings& Settings) { FRules.SetLocaleSettings(Settings); }

    TNotifyEvent OnChanged() const { return FRules.OnChanged; }
    TValidateValueEvent OnValidateValue() const { return FRules.OnValidateValue; }
    TNotifyEvent OnOutOfBounds() const { return FRules.OnOutOfBounds; }
    TErrorEvent OnError() const { return FRules.OnError; }
    TNotifyEvent OnEnterPress() const { return FRules.OnEnterPress; }
    TNotifyEvent OnExit() const { return FRules.OnExit; }
    TNotifyEvent OnEnter() const { return FRules.OnEnter; }
    TKeyEvent OnKeyDown() const { return FRules.OnKeyDown; }
    void SetOnChanged(TNotifyEvent Handler) { FRules.OnChanged = std::move(Handler); }
    void SetOnValidateValue(TValidateValueEvent Handler) { FRules.OnValidateValue = std::move(Handler); }
    void SetOnOutOfBounds(TNotifyEvent Handler) { FRules.OnOutOfBounds = std::move(Handler); }
    void SetOnError(TErrorEvent Handler) { FRules.OnError = std::move(Handler); }
    void SetOnEnterPress(TNotifyEvent Handler) { FRules.OnEnterPress = std::move(Handler); }
    void SetOnExit(TNotifyEvent Handler) { FRules.OnExit = std::move(Handler); }
    void SetOnEnter(TNotifyEvent Handler) { FRules.OnEnter = std::move(Handler); }
    void SetOnKeyDown(TKeyEvent Handler) { FRules.OnKeyDown = std::move(Handler); }

    bool IsValidValue(double X) { return FRules.IsValidValue(X); }
    void CheckValue() { FRules.CheckValue(); }
    void SetValueAnyway(double X) { FRules.SetValueAnyway(X); }
    void SetValueStr(const std::string& S) { FRules.SetValueStr(S); }
    void UpdateText() { FRules.UpdateText(); }

protected:
    void KeyDown(int& Key, unsigned Shift);
    void MyOnEnter(TFloatEdit* Sender) { FRules.MyOnEnter(Sender); }
    void MyOnExit(TFloatEdit* Sender) { FRules.MyOnExit(Sender); }

private:
    static LRESULT CALLBACK SubclassProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam,
                                         UINT_PTR Id, DWORD_PTR Self);
    LRESULT WindowProc(UINT Message, WPARAM WParam, LPARAM LParam);
    // Whether Other is another control of the box's top-level window.
    bool InThisWindow(HWND Other) const;

    // TFloatEditBox
    std::string BoxText() const override;
    void SetBoxText(const std::string& Text) override;
    void SelectAll() override;
    void Invalidate() override;
    void Repaint() override;

    HWND FHandle = nullptr;
    Rules FRules;
    // A click that brings the focus places the caret and drops the
    // selection; the release selects the whole text again.
    bool FSelectAllOnRelease = false;
};
