/*
 * Qt application object that stops any exception thrown from event dispatch in notify, so that it
 * never unwinds through Qt's event loop. HandleException asks ErrorBoxText for the text, and
 * ShowErrorBox shows it under the title that SetTitle stores.
 */
#include "Application.h"

#include <QMessageBox>
#include <utility>

#include "ErrorBox.h"
#include "Exception.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::SetTitle(const QString& Title)
{
    FTitle = Title;
    setApplicationName(Title);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        // Returning true marks the event as handled once the modal box has closed.
        return true;
    }
}

void TApplication::HandleException(std::exception_ptr Error)
{
    if (const auto Text = ErrorBoxText(std::move(Error)))
        ShowErrorBox(*Text);
}

void TApplication::ShowException(const Exception& E)
{
    ShowErrorBox(WithFullStop(E.Message()));
}

void TApplication::ShowErrorBox(const std::string& Text)
{
    QMessageBox Box(QMessageBox::Critical, FTitle, QString::fromStdString(Text), QMessageBox::Ok,
                    activeWindow());
    // Plain text keeps a message holding markup from being rendered as rich text.
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}
