// TQ735Test on Windows: the window through which an operator opens a TQ-735
// board, reads its state, and writes its outputs and thresholds back.
#include <windows.h>

#include <exception>

#include "application.h"
#include "main_form.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    TApplication application;
    try {
        application.Initialize();
        application.SetTitle("TQ-735");
        TForm1 form1;
        form1.Show();
        application.Run(form1.Handle());
    } catch (...) {
        application.HandleException(std::current_exception());
    }
    return 0;
}
