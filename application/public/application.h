#ifndef TQ735_APPLICATION_APPLICATION_H
#define TQ735_APPLICATION_APPLICATION_H

#include <QApplication>
#include <QString>
#include <exception>
#include <string>

class Exception;

// The program's application object. An error that an event handler throws
// stops at notify and is shown in the error box; the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);

    // Names the program and captions its error boxes.
    const QString &Title() const { return title_; }
    void SetTitle(const QString &title);

    bool notify(QObject *receiver, QEvent *event) override;

    // An Exception is shown with its message, any other error with an empty
    // one; an EAbort is dropped.
    void HandleException(std::exception_ptr error);
    // A modal box captioned with the title: the message as plain text, with a
    // full stop unless it ends in one (or in a character that sorts before
    // it), an error icon and an OK button.
    void ShowException(const Exception &e);

private:
    void ShowErrorBox(const std::string &text);

    QString title_;
};

#endif
