#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <vector>

// Watches for the application's modal error boxes while a test runs: takes
// down what each shows and presses its OK button, so that no box blocks.
class ErrorBoxes {
public:
    struct Box {
        QString Caption;
        QString Text;
        Qt::TextFormat Format;
        QMessageBox::Icon Icon;
        QMessageBox::StandardButtons Buttons;
    };

    ErrorBoxes();

    const std::vector<Box>& Seen() const { return FSeen; }

private:
    void Answer();

    QTimer FTimer;
    std::vector<Box> FSeen;
};
