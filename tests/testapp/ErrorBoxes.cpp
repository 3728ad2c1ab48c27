/*
 * A 5 ms timer looks for the active modal widget and, when it is a visible message box, records
 * its caption, text, format, icon and buttons, then closes it. It only fires while an event loop
 * runs, such as during a test's qWait.
 */
#include "ErrorBoxes.h"

#include <QAbstractButton>
#include <QApplication>

ErrorBoxes::ErrorBoxes()
{
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
    FTimer.start(5);
}

void ErrorBoxes::Answer()
{
    auto* MessageBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!MessageBox || !MessageBox->isVisible())
        return;
    FSeen.push_back({MessageBox->windowTitle(), MessageBox->text(), MessageBox->textFormat(),
                     MessageBox->icon(), MessageBox->standardButtons()});
    if (QAbstractButton* Ok = MessageBox->button(QMessageBox::Ok))
        Ok->click();
    else
        MessageBox->done(0);  // a box without OK fails the test, it must not hang it
}
