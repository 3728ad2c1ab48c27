#include "FloatEdit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <exception>
#include <utility>

#include "LocaleSettings.h"

namespace {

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
    : QLineEdit(Owner), FRules(this, FBox, UserFormatSettings())
{
    // A QLineEdit keeps the height that its form gives it, so there is no
    // automatic height fitting to switch off.
    FRules.UpdateText();
}

void TFloatEdit::SetFormat(TFloatFormat NewFormat)
{
    FRules.SetFormat(NewFormat);
}

void TFloatEdit::SetDigits(quint8 NewDigits)
{
    FRules.SetDigits(NewDigits);
}

void TFloatEdit::SetPrec(quint8 NewPrecision)
{
    FRules.SetPrec(NewPrecision);
}

void TFloatEdit::SetValueVisible(bool NewValueVisible)
{
    FRules.SetValueVisible(NewValueVisible);
}

void TFloatEdit::SetMinMaxCheck(bool NewMinMaxCheck)
{
    FRules.SetMinMaxCheck(NewMinMaxCheck);
}

void TFloatEdit::SetMinValue(double NewMinValue)
{
    FRules.SetMinValue(NewMinValue);
}

void TFloatEdit::SetMaxValue(double NewMaxValue)
{
    FRules.SetMaxValue(NewMaxValue);
}

void TFloatEdit::SetValue(double NewValue)
{
    FRules.SetValue(NewValue);
}

void TFloatEdit::SetOnError(TErrorEvent Handler)
{
    FOnError = Handler;
    if (Handler)
        FRules.OnError = [Handler](QObject* Sender, const std::string& Msg, bool& Handled) {
            Handler(Sender, QString::fromStdString(Msg), Handled);
        };
    else
        FRules.OnError = nullptr;
}

void TFloatEdit::SetLocaleSettings(const FormatSettings& Settings)
{
    FRules.SetLocaleSettings(Settings);
}

bool TFloatEdit::IsValidValue(double X)
{
    return FRules.IsValidValue(X);
}

void TFloatEdit::CheckValue()
{
    FRules.CheckValue();
}

void TFloatEdit::SetValueAnyway(double X)
{
    FRules.SetValueAnyway(X);
}

void TFloatEdit::SetValueStr(const QString& S)
{
    FRules.SetValueStr(S.toStdString());
}

void TFloatEdit::UpdateText()
{
    FRules.UpdateText();
}

void TFloatEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    FRules.KeyDown(Key, Shift, IsEnterKey);
}

void TFloatEdit::MyOnEnter(QObject* Sender)
{
    FRules.MyOnEnter(Sender);
}

void TFloatEdit::MyOnExit(QObject* Sender)
{
    FRules.MyOnExit(Sender);
}

std::string TFloatEdit::Box::BoxText() const
{
    return FEdit.text().toStdString();
}

void TFloatEdit::Box::SetBoxText(const std::string& Text)
{
    FEdit.setText(QString::fromStdString(Text));
}

void TFloatEdit::Box::SelectAll()
{
    FEdit.selectAll();
}

void TFloatEdit::Box::Invalidate()
{
    FEdit.update();
}

void TFloatEdit::Box::Repaint()
{
    FEdit.repaint();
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
