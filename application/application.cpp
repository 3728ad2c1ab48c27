/*
 * Application object whose notify catches every exception an event handler throws and shows it
 * through the tq735 error-box text in a modal box captioned with title_. SetTitle also becomes
 * Qt's application name.
 */
#include "application.h"

#include <QMessageBox>
#include <utility>

#include "error_box.h"
#include "exception.h"

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void TApplication::SetTitle(const QString &title)
{
    title_ = title;
    setApplicationName(title);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // Any exception from dispatch is caught here. HandleException runs the modal box inside
        // this call, and then the loop continues.
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return true;
    }
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (const auto text = tq735::ErrorBoxText(std::move(error)))
        ShowErrorBox(*text);
}

void TApplication::ShowException(const Exception &e)
{
    ShowErrorBox(tq735::WithFullStop(e.Message()));
}

void TApplication::ShowErrorBox(const std::string &text)
{
    QMessageBox box(QMessageBox::Critical, title_, QString::fromStdString(text), QMessageBox::Ok,
                    activeWindow());
    // A message containing tags or entities is shown literally instead of being taken for rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
