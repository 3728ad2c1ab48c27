#include "error_boxes.h"

#include <QAbstractButton>
#include <QApplication>

namespace tq735test {

ErrorBoxes::ErrorBoxes()
{
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(5);
}

void ErrorBoxes::Answer()
{
    auto *message_box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!message_box || !message_box->isVisible())
        return;
    seen_.push_back({message_box->windowTitle(), message_box->text(), message_box->textFormat(),
                     message_box->icon(), message_box->standardButtons()});
    if (QAbstractButton *ok = message_box->button(QMessageBox::Ok))
        ok->click();
    else
        message_box->done(0); // a box without OK fails the test, it must not hang it
}

} // namespace tq735test
