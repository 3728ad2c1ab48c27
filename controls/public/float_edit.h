#ifndef TQ735_CONTROLS_FLOAT_EDIT_H
#define TQ735_CONTROLS_FLOAT_EDIT_H

#include <QLineEdit>
#include <QMetaType>
#include <QString>
#include <functional>
#include <utility>

#include "float_edit_events.h"
#include "float_edit_properties.h"
#include "float_edit_rules.h"
#include "float_to_str.h"
#include "format_settings.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

// Event handlers. Every event passes the control as Sender (OnEnter and OnExit
// pass on the sender of the focus notification, which is the control too); a
// by-reference parameter holds its starting value when the handler is called.
// An event is assigned when its function is not empty.
using TNotifyEvent = std::function<void(QObject *Sender)>;
using TValidateValueEvent = std::function<void(QObject *Sender, double value, bool &Valid)>;
using TErrorEvent = std::function<void(QObject *Sender, const QString &Msg, bool &Handled)>;
// Key holds Qt's key code (Qt::Key); a handler that sets it to 0 takes the key away.
using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

Q_DECLARE_METATYPE(TNotifyEvent)
Q_DECLARE_METATYPE(TValidateValueEvent)
Q_DECLARE_METATYPE(TErrorEvent)

// A single-line edit box that holds a double, Value, and shows it as
// FloatToStrF(Value, Format, Precision, Digits) in the locale's notation.
// The rules are TFloatEditRules (float_edit_rules.h), which the Win32 control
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
using TFloatEditQtRules = TFloatEditRules<QObject, Qt::KeyboardModifiers>;

class TFloatEdit : public QLineEdit,
                   public TFloatEditProperties<TFloatEditQtRules>,
                   public TFloatEditEvents<TFloatEditQtRules> {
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
    Q_PROPERTY(TValidateValueEvent OnValidateValue READ OnValidateValue WRITE SetOnValidateValue
                   STORED false)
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
    explicit TFloatEdit(QWidget *owner = nullptr);

    // The properties and the methods that take no text are
    // TFloatEditProperties'.

    // The other events are TFloatEditEvents'.
    TErrorEvent OnError() const { return on_error_; }
    void SetOnError(TErrorEvent handler);

    // Applies typed text. Text equal to the shown number is not parsed, so
    // Value keeps its full precision. Text that is not a number goes to
    // OnError; unless the handler sets Handled, Value as the handler left it
    // is applied again, otherwise the number from before. Throws EOverflow
    // (and lets every error but EConvertError through) with nothing changed.
    void SetValueStr(const QString &s);

protected:
    // OnKeyDown first; Enter (Return or the keypad's, any modifiers) then
    // applies the text and fires OnEnterPress.
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift);

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The QLineEdit as the rules' box.
    class Box : public TFloatEditBox {
    public:
        explicit Box(TFloatEdit &edit)
            : edit_(edit)
        {
        }
        std::string BoxText() const override;
        void SetBoxText(const std::string &text) override;
        void SelectAll() override;
        void Invalidate() override;
        void Repaint() override;

    private:
        TFloatEdit &edit_;
    };

    // Runs a step of a key or focus handler. An error that it throws (the
    // overflow, or whatever a user's handler throws) is rethrown inside an
    // event sent through the application object. Gives whether Step finished.
    bool RunPassingErrorsOn(const std::function<void()> &step);

    Box box_{*this};
    TFloatEditQtRules rules_;
    // The user's OnError, with the message as a QString; the rules call it
    // through a handler of their own.
    TErrorEvent on_error_;
    // A click that brings the focus would place the cursor and drop the
    // selection; the release selects the whole text again.
    bool select_all_on_release_ = false;
};

#endif
