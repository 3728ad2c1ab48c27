#include "Application.h"

#include <QMessageBox>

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
        return true;
    }
}

void TApplication::HandleException(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const EAbort&) {
    } catch (const Exception& E) {
        ShowException(E);
    } catch (...) {
        ShowException(Exception(std::string()));
    }
}

void TApplication::ShowException(const Exception& E)
{
    QMessageBox Box(QMessageBox::Critical, FTitle,
                    QString::fromStdString(WithFullStop(E.Message())), QMessageBox::Ok,
                    activeWindow());
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}
