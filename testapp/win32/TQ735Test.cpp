// TQ735Test on Windows: the window through which an operator opens a TQ-735
// board, reads its state, and writes its outputs and thresholds back.
#include <windows.h>

#include <exception>

#include "Application.h"
#include "Main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    TApplication Application;
    try {
        Application.Initialize();
        Application.SetTitle("TQ-735");
        TForm1 Form1;
        Form1.Show();
        Application.Run(Form1.Handle());
    } catch (...) {
        Application.HandleException(std::current_exception());
    }
    return 0;
}
