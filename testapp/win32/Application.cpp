/*
 * Runs the program's Windows message loop and shows errors thrown in window procedures in a modal
 * error box captioned with the title. Initialize routes those errors to HandleException.
 */
#include "Application.h"

#include <commctrl.h>

#include "ErrorBox.h"
#include "win32/Utf8.h"
#include "win32/WindowProcErrors.h"

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX Classes{sizeof Classes, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&Classes);
    SetWindowProcErrorHandler([this](std::exception_ptr Error) { HandleException(std::move(Error)); });
}

void TApplication::Run(HWND MainForm)
{
    MSG Msg;
    while (GetMessageW(&Msg, nullptr, 0, 0) > 0) {
        // IsDialogMessageW handles Tab and the arrow keys for the main window and consumes those
        // messages, so they are not dispatched a second time.
        if (IsWindow(MainForm) && IsDialogMessageW(MainForm, &Msg))
            continue;
        TranslateMessage(&Msg);
        DispatchMessageW(&Msg);
    }
}

void TApplication::HandleException(std::exception_ptr Error)
{
    if (const auto Text = ErrorBoxText(std::move(Error)))
        MessageBoxW(GetActiveWindow(), Utf16(*Text).c_str(), Utf16(FTitle).c_str(), MB_OK | MB_ICONERROR);
}
