// TQ735Test.exe worked from another program on the same desktop, as an
// operator meets it: its window found from outside, its controls read by
// their messages, and clicks made with the system's own input.
#ifndef TQ735_TESTS_HARNESS_WINDOW_FROM_OUTSIDE_H
#define TQ735_TESTS_HARNESS_WINDOW_FROM_OUTSIDE_H

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tq735test {

// The folder of this program, with its trailing separator.
std::wstring ProgramFolder();

// Polls `condition` until it holds or `limit` has passed; gives whether it held.
bool WaitFor(const std::function<bool()> &condition,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

// A control's text, which it answers to WM_GETTEXT.
std::wstring TextOf(HWND window);

// The text with what is not ASCII shown as '?', for messages.
std::string Narrow(const std::wstring &text);

// A control by its id: on the window itself, or in one of its groups.
HWND Find(HWND form, int id);

void Send(std::vector<INPUT> inputs);
// A mouse event at a point of the screen. Each event carries its point, so
// that a click lands there however late the program takes it.
INPUT Mouse(DWORD flags, POINT point);
// A left click at a point of the screen, as the mouse makes it.
void ClickAt(POINT point);
// A left click in the middle of a control.
void ClickOn(HWND control);

// TQ735Test.exe started beside this program, with its window found; ended
// if it still runs when this goes.
class WindowProgram {
public:
    WindowProgram();
    ~WindowProgram();
    WindowProgram(const WindowProgram &) = delete;
    WindowProgram &operator=(const WindowProgram &) = delete;

    // Whether the program ended within `limit` milliseconds.
    bool Ended(DWORD limit) const;
    // Whether it ended within `limit`, with exit code 0.
    bool EndedCleanly(DWORD limit = 10000) const;

    // The text of the status bar, read in the program's own memory: the bar
    // hands it out only through a buffer of its process. In simple mode its
    // part 0 answers with the simple text.
    std::wstring StatusText() const;

    DWORD ThreadId() const { return process_.dwThreadId; }

    HWND form = nullptr;

private:
    PROCESS_INFORMATION process_{};
};

} // namespace tq735test

#endif
