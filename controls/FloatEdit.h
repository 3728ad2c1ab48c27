#pragma once

#include <QLineEdit>
#include <QMetaType>
#include <QString>
#include <functional>
#include <utility>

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

    TFloatFormat Format() const { return FFormat; }
    quint8 Digits() const { return FDigits; }
    quint8 Precision() const { return FPrecision; }
    bool MinMaxCheck() const { return FMinMaxCheck; }
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    double Value() const { return FValue; }
    bool ValueVisible() const { return FValueVisible; }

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

    TNotifyEvent OnChanged() const { return FOnChanged; }
    TValidateValueEvent OnValidateValue() const { return FOnValidateValue; }
    TNotifyEvent OnOutOfBounds() const { return FOnOutOfBounds; }
    TErrorEvent OnError() const { return FOnError; }
    TNotifyEvent OnEnterPress() const { return FOnEnterPress; }
    TNotifyEvent OnExit() const { return FOnExit; }
    TNotifyEvent OnEnter() const { return FOnEnter; }
    TKeyEvent OnKeyDown() const { return FOnKeyDown; }
    void SetOnChanged(TNotifyEvent Handler) { FOnChanged = std::move(Handler); }
    void SetOnValidateValue(TValidateValueEvent Handler) { FOnValidateValue = std::move(Handler); }
    void SetOnOutOfBounds(TNotifyEvent Handler) { FOnOutOfBounds = std::move(Handler); }
    void SetOnError(TErrorEvent Handler) { FOnError = std::move(Handler); }
    void SetOnEnterPress(TNotifyEvent Handler) { FOnEnterPress = std::move(Handler); }
    void SetOnExit(TNotifyEvent Handler) { FOnExit = std::move(Handler); }
    void SetOnEnter(TNotifyEvent Handler) { FOnEnter = std::move(Handler); }
    void SetOnKeyDown(TKeyEvent Handler) { FOnKeyDown = std::move(Handler); }

    // The notation of the box's text and of typed text: the user's locale
    // unless set otherwise.
    const FormatSettings& LocaleSettings() const { return FSettings; }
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
    QString FormattedValue() const;
    // Runs a step of a key or focus handler. An error that it throws (the
    // overflow, or whatever a user's handler throws) is rethrown inside an
    // event sent through the application object. Gives whether Step finished.
    bool RunPassingErrorsOn(const std::function<void()>& Step);

    bool FMinMaxCheck;
    quint8 FPrecision;
    quint8 FDigits;
    TNotifyEvent FOnChanged;
    TErrorEvent FOnError;
    double FMinValue;
    double FValue;
    double FMaxValue;
    TFloatFormat FFormat;
    bool FValueVisible;
    TValidateValueEvent FOnValidateValue;
    TNotifyEvent FOnOutOfBounds;
    TNotifyEvent FOnExit;
    TNotifyEvent FOnEnter;
    TNotifyEvent FOnEnterPress;
    TKeyEvent FOnKeyDown;
    FormatSettings FSettings;
    // A click that brings the focus would place the cursor and drop the
    // selection; the release selects the whole text again.
    bool FSelectAllOnRelease = false;
};
