#include "FloatEdit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <exception>
#include <utility>

#include "LocaleSettings.h"
#include "StrToFloat.h"

namespace {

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

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Carries an error of a key or focus handler to the application object.
class ErrorEvent : public QEvent {
public:
    explicit ErrorEvent(std::exception_ptr error) : QEvent(Type()), Error(std::move(error)) {}

    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    const std::exception_ptr Error;
};

// A popup (a context menu, a completer) takes the focus only for a moment and
// gives it back; so does another window that becomes active, such as a message
// box. Within its own window the box keeps the focus all the while: that is
// not the user entering or leaving it.
bool FocusStaysInWindow(const QFocusEvent* event)
{
    return event->reason() == Qt::PopupFocusReason ||
           event->reason() == Qt::ActiveWindowFocusReason;
}

}  // namespace

TFloatEdit::TFloatEdit(QWidget* Owner)
    : QLineEdit(Owner),
      FMinMaxCheck(true),
      FPrecision(5),
      FDigits(5),
      FMinValue(0),
      FValue(0),
      FMaxValue(10.0),
      FFormat(ffFixed),
      FValueVisible(true),
      FSettings(UserFormatSettings())
{
    // A QLineEdit keeps the height that its form gives it, so there is no
    // automatic height fitting to switch off.
    UpdateText();
}

void TFloatEdit::SetFormat(TFloatFormat NewFormat)
{
    FFormat = NewFormat;
    UpdateText();
}

void TFloatEdit::SetDigits(quint8 NewDigits)
{
    FDigits = NewDigits;
    UpdateText();
}

void TFloatEdit::SetPrec(quint8 NewPrecision)
{
    FPrecision = NewPrecision;
    UpdateText();
}

void TFloatEdit::SetValueVisible(bool NewValueVisible)
{
    FValueVisible = NewValueVisible;
    UpdateText();
}

void TFloatEdit::SetMinMaxCheck(bool NewMinMaxCheck)
{
    FMinMaxCheck = NewMinMaxCheck;
}

void TFloatEdit::SetMinValue(double NewMinValue)
{
    FMinValue = NewMinValue;
    CheckValue();
    UpdateText();
}

void TFloatEdit::SetMaxValue(double NewMaxValue)
{
    FMaxValue = NewMaxValue;
    CheckValue();
    UpdateText();
}

void TFloatEdit::SetValue(double NewValue)
{
    if (std::isnan(NewValue) || std::isnan(FValue) || NewValue == FValue)
        return;
    SetValueAnyway(NewValue);
}

void TFloatEdit::SetLocaleSettings(const FormatSettings& Settings)
{
    FSettings = Settings;
    UpdateText();
}

bool TFloatEdit::IsValidValue(double X)
{
    if (FMinMaxCheck) {
        if (std::isnan(X) || std::isnan(FMinValue) || X < FMinValue)
            return false;
        return !(X > FMaxValue);
    }
    bool Valid = true;
    Fire(FOnValidateValue, this, X, Valid);
    return Valid;
}

void TFloatEdit::CheckValue()
{
    if (IsValidValue(FValue))
        return;
    if (FOnOutOfBounds) {
        Fire(FOnOutOfBounds, this);
        return;
    }
    if (FMinMaxCheck) {
        FValue = FValue > FMaxValue ? FMaxValue : FMinValue;
        Fire(FOnChanged, this);
    }
}

void TFloatEdit::SetValueAnyway(double X)
{
    FValue = X;
    CheckValue();
    Fire(FOnChanged, this);
    UpdateText();
    repaint();
    selectAll();
}

void TFloatEdit::SetValueStr(const QString& S)
{
    double V = FValue;
    if (S != FormattedValue()) {
        try {
            V = StrToFloat(S.toStdString(), FSettings);
        } catch (const EConvertError& error) {
            bool Handled = false;
            Fire(FOnError, this, QString::fromStdString(error.Message()), Handled);
            if (!Handled)
                V = FValue;  // as the handler left it
        }
    }
    SetValueAnyway(V);
}

void TFloatEdit::UpdateText()
{
    setText(FValueVisible ? FormattedValue() : QString());
    update();
}

QString TFloatEdit::FormattedValue() const
{
    return QString::fromStdString(FloatToStrF(FValue, FFormat, FPrecision, FDigits, FSettings));
}

void TFloatEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    Fire(FOnKeyDown, this, Key, Shift);
    if (IsEnterKey(Key)) {
        SetValueStr(text());
        Fire(FOnEnterPress, this);
    }
}

void TFloatEdit::MyOnEnter(QObject* Sender)
{
    selectAll();
    Fire(FOnEnter, Sender);
}

void TFloatEdit::MyOnExit(QObject* Sender)
{
    SetValueStr(text());
    UpdateText();
    Fire(FOnExit, Sender);
}

bool TFloatEdit::RunPassingErrorsOn(const std::function<void()>& Step)
{
    try {
        Step();
        return true;
    } catch (...) {
        ErrorEvent carrier(std::current_exception());
        QCoreApplication::sendEvent(this, &carrier);
        return false;
    }
}

bool TFloatEdit::event(QEvent* event)
{
    if (event->type() == ErrorEvent::Type())
        std::rethrow_exception(static_cast<ErrorEvent*>(event)->Error);
    return QLineEdit::event(event);
}

void TFloatEdit::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    if (!RunPassingErrorsOn([&] { KeyDown(key, event->modifiers()); }))
        return;  // the key goes no further
    if (key == 0) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TFloatEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (FocusStaysInWindow(event))
        return;
    FSelectAllOnRelease = event->reason() == Qt::MouseFocusReason;
    RunPassingErrorsOn([this] { MyOnEnter(this); });
}

void TFloatEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (FocusStaysInWindow(event))
        return;
    FSelectAllOnRelease = false;
    RunPassingErrorsOn([this] { MyOnExit(this); });
}

void TFloatEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (std::exchange(FSelectAllOnRelease, false) && !hasSelectedText())
        selectAll();
}
