// TQ735Test: the window through which an operator opens a TQ-735 board, reads
// its state, and writes its outputs and thresholds back.
#include <exception>

#include "application.h"
#include "main_form.h"

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    try {
        application.SetTitle(QStringLiteral("TQ-735"));
        TForm1 form1;
        form1.show();
        application.exec();
    } catch (...) {
        application.HandleException(std::current_exception());
    }
    return 0;
}
