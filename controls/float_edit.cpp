#include "float_edit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <exception>
#include <utility>

#include "locale_settings.h"

namespace {

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Carries an error of a key or focus handler to the application object.
class ErrorEvent : public QEvent {
public:
    explicit ErrorEvent(std::exception_ptr error)
        : QEvent(Type()),
          error(std::move(error))
    {
    }

    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    const std::exception_ptr error;
};

// A popup (a context menu, a completer) takes the focus only for a moment and
// gives it back; so does another window that becomes active, such as a message
// box. Within its own window the box keeps the focus all the while: that is
// not the user entering or leaving it.
bool FocusStaysInWindow(const QFocusEvent *event)
{
    return event->reason() == Qt::PopupFocusReason ||
           event->reason() == Qt::ActiveWindowFocusReason;
}

} // namespace

TFloatEdit::TFloatEdit(QWidget *owner)
    : QLineEdit(owner),
      TFloatEditProperties(rules_),
      TFloatEditEvents(rules_),
      rules_(this, box_, tq735::UserFormatSettings())
{
    // A QLineEdit keeps the height that its form gives it, so there is no
    // automatic height fitting to switch off.
    rules_.UpdateText();
}

void TFloatEdit::SetOnError(TErrorEvent handler)
{
    on_error_ = handler;
    if (handler)
        rules_.OnError = [handler](QObject *Sender, const std::string &Msg, bool &Handled) {
            handler(Sender, QString::fromStdString(Msg), Handled);
        };
    else
        rules_.OnError = nullptr;
}

void TFloatEdit::SetValueStr(const QString &s)
{
    rules_.SetValueStr(s.toStdString());
}

void TFloatEdit::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    rules_.KeyDown(Key, Shift, IsEnterKey);
}

std::string TFloatEdit::Box::BoxText() const
{
    return edit_.text().toStdString();
}

void TFloatEdit::Box::SetBoxText(const std::string &text)
{
    edit_.setText(QString::fromStdString(text));
}

void TFloatEdit::Box::SelectAll()
{
    edit_.selectAll();
}

void TFloatEdit::Box::Invalidate()
{
    edit_.update();
}

void TFloatEdit::Box::Repaint()
{
    edit_.repaint();
}

bool TFloatEdit::RunPassingErrorsOn(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (...) {
        ErrorEvent carrier(std::current_exception());
        QCoreApplication::sendEvent(this, &carrier);
        return false;
    }
}

bool TFloatEdit::event(QEvent *event)
{
    if (event->type() == ErrorEvent::Type())
        std::rethrow_exception(static_cast<ErrorEvent *>(event)->error);
    return QLineEdit::event(event);
}

void TFloatEdit::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    if (!RunPassingErrorsOn([&] { KeyDown(key, event->modifiers()); }))
        return; // the key goes no further
    if (key == 0) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TFloatEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (FocusStaysInWindow(event))
        return;
    select_all_on_release_ = event->reason() == Qt::MouseFocusReason;
    RunPassingErrorsOn([this] { MyOnEnter(this); });
}

void TFloatEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (FocusStaysInWindow(event))
        return;
    select_all_on_release_ = false;
    RunPassingErrorsOn([this] { MyOnExit(this); });
}

void TFloatEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (std::exchange(select_all_on_release_, false) && !hasSelectedText())
        selectAll();
}
