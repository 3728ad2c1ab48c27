/*
 * Runs the Windows message loop for the main window and turns any error passed on from a window
 * procedure into a modal error box. Initialize must run first, so that those errors reach
 * HandleException.
 */
#include "application.h"

#include <commctrl.h>

#include "error_box.h"
#include "win32/utf8.h"
#include "win32/window_proc_errors.h"

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    tq735::SetWindowProcErrorHandler(
        [this](std::exception_ptr error) { HandleException(std::move(error)); });
}

void TApplication::Run(HWND main_form)
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // IsDialogMessageW consumes the main window's navigation keys. Those messages must not
        // also be translated and dispatched.
        if (IsWindow(main_form) && IsDialogMessageW(main_form, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (const auto text = tq735::ErrorBoxText(std::move(error)))
        MessageBoxW(GetActiveWindow(), tq735::Utf16(*text).c_str(), tq735::Utf16(title_).c_str(),
                    MB_OK | MB_ICONERROR);
}
