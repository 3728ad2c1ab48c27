#ifndef TQ735_TESTAPP_WIN32_APPLICATION_H
#define TQ735_TESTAPP_WIN32_APPLICATION_H

#include <windows.h>

#include <exception>
#include <string>

// The program's application object on Windows. An error that a window
// procedure throws is handed to it and shown in the error box; the program
// goes on.
class TApplication {
public:
    // Registers the common controls and takes the errors of the window
    // procedures.
    void Initialize();

    // Names the program and captions its error boxes.
    const std::string &Title() const { return title_; }
    void SetTitle(const std::string &title) { title_ = title; }

    // The message loop, with the keyboard navigation of `main_form` (Tab, the
    // arrows between buttons); returns when the main window has gone.
    void Run(HWND main_form);

    // An Exception is shown with its message, any other error with an empty
    // one, in a modal box captioned with the title: the message with a full
    // stop unless it ends in one (or in a character that sorts before it), an
    // error icon and an OK button. An EAbort is dropped.
    void HandleException(std::exception_ptr error);

private:
    std::string title_;
};

#endif
