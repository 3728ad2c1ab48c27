#ifndef TQ735_TESTS_TESTAPP_ERROR_BOXES_H
#define TQ735_TESTS_TESTAPP_ERROR_BOXES_H

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <vector>

namespace tq735test {

// Watches for the application's modal error boxes while a test runs: takes
// down what each shows and presses its OK button, so that no box blocks.
class ErrorBoxes {
public:
    struct Box {
        QString caption;
        QString text;
        Qt::TextFormat format;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    ErrorBoxes();

    const std::vector<Box> &Seen() const { return seen_; }

private:
    void Answer();

    QTimer timer_;
    std::vector<Box> seen_;
};

} // namespace tq735test

#endif
