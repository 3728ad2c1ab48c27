#pragma once

#include <QLineEdit>
#include <QMetaType>
#include <QString>
#include <functional>
#include <utility>

#include "FloatEditRules.h"
#include "FloatToStr.h"
#include "FormatSettings.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

// Event handlers. Every event passes the control as Sender (OnEnter and OnExit
// pass on the sender of the focus notification, which is the control too); a
// by-reference parameter holds its starting value when the handler is called.
// An event is assigned when its function is not empty.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TValidateValueEvent = std::function<void(QObject* Sender, double Value, bool& Valid)>;
using TErrorEvent = std::function<void(QObject* Sender, const QString& Msg, bool& Handled)>;
// Key holds Qt's key code (Qt::Key); a handler that sets it to 0 takes the key away.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

Q_DECLARE_METATYPE(TNotifyEvent)
Q_DECLARE_METATYPE(TValidateValueEvent)
Q_DECLARE_METATYPE(TErrorEvent)

// A single-line edit box that holds a double, Value, and shows it as
// FloatToStrF(Value, Format, Precision, Digits) in the locale's notation.
// The rules are TFloatEditRules (FloatEditRules.h), which the Win32 control
// shares; this class is the Qt shell over them: it shows their text in the
// QLineEdit and hands them its keys and focus changes.
// Typed text becomes the number on Enter or when the box loses the focus; an
// optional range test keeps the number between MinValue and MaxValue.
//
// Errors: text that is not a number goes to OnError and the previous number
// stays. A typed number beyond the range of a double raises EOverflow, which
// the control leaves to the application: SetValueStr throws it, and the key
// and focus handlers hand it (like any error of a user's handler) to the
// application object, whose override of QApplication::notify must catch it.
// They rethrow it inside an event of the control's own, sent through the
// application object, rather than unwind Qt's key and focus dispatch: Qt is
// built without exception support and would skip its cleanups there.
class TFloatEdit : public QLineEdit {
    Q_OBJECT
    // A stored form restores the properties in this order, so the range is in
    // force before a stored Value is applied and tested. The events cannot be
    // stored in a form; they are set from code.
    Q_PROPERTY(TFloatFormat Format READ Format WRITE SetFormat)
    Q_PROPERTY(quint8 Digits READ Digits WRITE SetDigits)
    Q_PROPERTY(quint8 Precision READ Precision WRITE SetPrec)
    Q_PROPERTY(bool MinMaxCheck READ MinMaxCheck WRITE SetMinMaxCheck)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(bool ValueVisible READ ValueVisible WRITE SetValueVisible)
    Q_PROPERTY(TNotifyEvent OnChanged READ OnChanged WRITE SetOnChanged STORED false)
    Q_PROPERTY(TValidateValueEvent OnValidateValue READ OnValidateValue WRITE SetOnValidateValue STORED false)
    Q_PROPERTY(TNotifyEvent OnOutOfBounds READ OnOutOfBounds WRITE SetOnOutOfBounds STORED false)
    Q_PROPERTY(TErrorEvent OnError READ OnError WRITE SetOnError STORED false)
    Q_PROPERTY(TNotifyEvent OnEnterPress READ OnEnterPress WRITE SetOnEnterPress STORED false)
    Q_PROPERTY(TNotifyEvent OnExit READ OnExit WRITE SetOnExit STORED false)
    Q_PROPERTY(TNotifyEvent OnEnter READ OnEnter WRITE SetOnEnter STORED false)

public:
    // So that a form can name a format as uic writes it: TFloatEdit::ffFixed.
    static constexpr TFloatFormat ffGeneral = ::ffGeneral;
    static constexpr TFloatFormat ffExponent = ::ffExponent;
    static constexpr TFloatFormat ffFixed = ::ffFixed;
    static constexpr TFloatFormat ffNumber = ::ffNumber;
    static constexpr TFloatFormat ffCurrency = ::ffCurrency;

    // ffFixed with 5 digits and precision 5, range 0 to 10 checked, Value 0
    // shown, the user's locale; no events assigned.
    explicit TFloatEdit(QWidget* Owner = nullptr);

    TFloatFormat Format() const { return FRules.Format(); }
    quint8 Digits() const { return FRules.Digits(); }
    quint8 Precision() const { return FRules.Precision(); }
    bool MinMaxCheck() const { return FRules.MinMaxCheck(); }
    double MinValue() const { return FRules.MinValue(); }
    double MaxValue() const { return FRules.MaxValue(); }
    double Value() const { return FRules.Value(); }
    bool ValueVisible() const { return FRules.ValueVisible(); }

    // Store and rebuild the text; no check, no event.
    void SetFormat(TFloatFormat NewFormat);
    void SetDigits(quint8 NewDigits);
    void SetPrec(quint8 NewPrecision);
    void SetValueVisible(bool NewValueVisible);
    // Stores only: a number out of range stays until the next check.
    void SetMinMaxCheck(bool NewMinMaxCheck);
    // Store, check Value against the new range, rebuild the text.
    void SetMinValue(double NewMinValue);
    void SetMaxValue(double NewMaxValue);
    // Applies a number that differs from Value; NaN on either side counts as
    // equal, and so do +0 and -0.
    void SetValue(double NewValue);

    TNotifyEvent OnChanged() const { return FRules.OnChanged; }
    TValidateValueEvent OnValidateValue() const { return FRules.OnValidateValue; }
    TNotifyEvent OnOutOfBounds() const { return FRules.OnOutOfBounds; }
    TErrorEvent OnError() const { return FOnError; }
    TNotifyEvent OnEnterPress() const { return FRules.OnEnterPress; }
    TNotifyEvent OnExit() const { return FRules.OnExit; }
    TNotifyEvent OnEnter() const { return FRules.OnEnter; }
    TKeyEvent OnKeyDown() const { return FRules.OnKeyDown; }
    void SetOnChanged(TNotifyEvent Handler) { FRules.OnChanged = std::move(Handler); }
    void SetOnValidateValue(TValidateValueEvent Handler) { FRules.OnValidateValue = std::move(Handler); }
    void SetOnOutOfBounds(TNotifyEvent Handler) { FRules.OnOutOfBounds = std::move(Handler); }
    void SetOnError(TErrorEvent Handler);
    void SetOnEnterPress(TNotifyEvent Handler) { FRules.OnEnterPress = std::move(Handler); }
    void SetOnExit(TNotifyEvent Handler) { FRules.OnExit = std::move(Handler); }
    void SetOnEnter(TNotifyEvent Handler) { FRules.OnEnter = std::move(Handler); }
    void SetOnKeyDown(TKeyEvent Handler) { FRules.OnKeyDown = std::move(Handler); }

    // The notation of the box's text and of typed text: the user's locale
    // unless set otherwise.
    const FormatSettings& LocaleSettings() const { return FRules.LocaleSettings(); }
    void SetLocaleSettings(const FormatSettings& Settings);

    // With MinMaxCheck, X must lie in [MinValue, MaxValue] (a NaN MaxValue sets
    // no upper limit, a NaN X or MinValue fails); without, OnValidateValue
    // decides, and every number is valid when it is not assigned.
    bool IsValidValue(double X);
    // Reacts to an invalid Value: OnOutOfBounds if assigned, otherwise with
    // MinMaxCheck a clamp to MaxValue (above it) or MinValue (all else) and
    // OnChanged. Tests the clamped number no further.
    void CheckValue();
    // Value becomes X, is checked, OnChanged fires, the text is rebuilt,
    // repainted and selected.
    void SetValueAnyway(double X);
    // Applies typed text. Text equal to the shown number is not parsed, so
    // Value keeps its full precision. Text that is not a number goes to
    // OnError; unless the handler sets Handled, Value as the handler left it
    // is applied again, otherwise the number from before. Throws EOverflow
    // (and lets every error but EConvertError through) with nothing changed.
    void SetValueStr(const QString& S);
    // The text of Value, or an empty box when ValueVisible is false.
    void UpdateText();

protected:
    // OnKeyDown first; Enter (Return or the keypad's, any modifiers) then
    // applies the text and fires OnEnterPress.
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    // Gaining the focus selects the whole text, then calls the user's OnEnter.
    void MyOnEnter(QObject* Sender);
    // Losing it applies the text, rebuilds it and calls the user's OnExit.
    void MyOnExit(QObject* Sender);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The QLineEdit as the rules' box.
    class Box : public TFloatEditBox {
    public:
        explicit Box(TFloatEdit& Edit) : FEdit(Edit) {}
        std::string BoxText() const override;
        void SetBoxText(const std::string& Text) override;
        void SelectAll() override;
        void Invalidate() override;
        void Repaint() override;

    private:
        TFloatEdit& FEdit;
    };

    // Runs a step of a key or focus handler. An error that it throws (the
    // overflow, or whatever a user's handler throws) is rethrown inside an
    // event sent through the application object. Gives whether Step finished.
    bool RunPassingErrorsOn(const std::function<void()>& Step);

    Box FBox{*this};
    TFloatEditRules<QObject, Qt::KeyboardModifiers> FRules;
    // The user's OnError, with the message as a QString; the rules call it
    // through a handler of their own.
    TErrorEvent FOnError;
    // A click that brings the focus would place the cursor and drop the
    // selection; the release selects the whole text again.
    bool FSelectAllOnRelease = false;
};
