// TQ735Test: the window through which an operator opens a TQ-735 board, reads
// its state, and writes its outputs and thresholds back.
#include <exception>

#include "Application.h"
#include "Main.h"

int main(int argc, char** argv)
{
    TApplication Application(argc, argv);
    try {
        Application.SetTitle(QStringLiteral("TQ-735"));
        TForm1 Form1;
        Form1.show();
        Application.exec();
    } catch (...) {
        Application.HandleException(std::current_exception());
    }
    return 0;
}
