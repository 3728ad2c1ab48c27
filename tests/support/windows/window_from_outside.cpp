/*
 * Drives the Windows build of the test program from a separate process. It launches TQ735Test.exe
 * from the test's own folder, finds the program's main window, clicks controls with synthesised
 * mouse input and reads their text through window messages. WindowProgram's constructor starts the
 * process and waits up to 20 seconds for a visible TForm1 window owned by that process. The
 * destructor kills the process if it is still running. Ended and EndedCleanly wait on the process
 * handle, and StatusText reads the status bar through a buffer placed in the program's own memory.
 */
#include "window_from_outside.h"

#include <commctrl.h>

#include <thread>

#include "ControlIds.h"

namespace tq735test {

using namespace std::chrono_literals;

std::wstring ProgramFolder()
{
    wchar_t Path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring Folder(Path);
    // find_last_of returns npos when there is no separator, and npos + 1 wraps to 0, which gives
    // an empty folder.
    return Folder.substr(0, Folder.find_last_of(L"\\/") + 1);
}

bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Limit)
{
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::wstring TextOf(HWND Window)
{
    wchar_t Buffer[256] = {};
    DWORD_PTR Length = 0;
    SendMessageTimeoutW(Window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(Buffer), SMTO_ABORTIFHUNG, 5000,
                        &Length);
    return std::wstring(Buffer, Length);
}

std::string Narrow(const std::wstring& Text)
{
    std::string Bytes;
    for (wchar_t C : Text)
        Bytes += C < 0x80 ? static_cast<char>(C) : '?';
    return Bytes;
}

HWND Find(HWND Form, int Id)
{
    if (const HWND Control = GetDlgItem(Form, Id))
        return Control;
    // Controls inside a group box are children of that box rather than of the form, so GetDlgItem
    // on the form misses them. Each box from ID_GroupBox1 to ID_GroupBox4 is searched next.
    for (int Group = ID_GroupBox1; Group <= ID_GroupBox4; ++Group)
        if (const HWND Control = GetDlgItem(GetDlgItem(Form, Group), Id))
            return Control;
    return nullptr;
}

void Send(std::vector<INPUT> Inputs)
{
    SendInput(static_cast<UINT>(Inputs.size()), Inputs.data(), sizeof(INPUT));
}

INPUT Mouse(DWORD Flags, POINT Point)
{
    // Absolute mouse coordinates span 0..65536 across the screen, and this scales a pixel into
    // that range, rounding up: x = 960 on a 1920-pixel screen gives (960*65536+1919)/1920 = 32768.
    const auto Normalised = [](LONG Pixel, int Pixels) { return (Pixel * 65536 + Pixels - 1) / Pixels; };
    INPUT Input{};
    Input.type = INPUT_MOUSE;
    Input.mi.dx = Normalised(Point.x, GetSystemMetrics(SM_CXSCREEN));
    Input.mi.dy = Normalised(Point.y, GetSystemMetrics(SM_CYSCREEN));
    Input.mi.dwFlags = Flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return Input;
}

void ClickAt(POINT Point)
{
    // The cursor first moves to the point, so the press and the release land where it already is.
    Send({Mouse(0, Point), Mouse(MOUSEEVENTF_LEFTDOWN, Point), Mouse(MOUSEEVENTF_LEFTUP, Point)});
}

void ClickOn(HWND Control)
{
    RECT R{};
    GetWindowRect(Control, &R);
    ClickAt({(R.left + R.right) / 2, (R.top + R.bottom) / 2});
}

WindowProgram::WindowProgram()
{
    std::wstring CommandLine = L"\"" + ProgramFolder() + L"TQ735Test.exe\"";
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, ProgramFolder().c_str(),
                        &Startup, &Process))
        return;
    // The program is given time to reach its message loop before the search starts. The search
    // also requires the window's owning process to be this one, so a window of another instance is
    // never taken.
    WaitForInputIdle(Process.hProcess, 20000);
    WaitFor([this] {
        Form = FindWindowW(L"TForm1", L"TQ-735 Test");
        DWORD Owner = 0;
        return Form && GetWindowThreadProcessId(Form, &Owner) && Owner == Process.dwProcessId &&
               IsWindowVisible(Form);
    }, 20s);
}

WindowProgram::~WindowProgram()
{
    if (!Process.hProcess)
        return;
    // Only a process that is still running is terminated, and it is then given up to five seconds
    // to end.
    if (WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(Process.hProcess, 1);
        WaitForSingleObject(Process.hProcess, 5000);
    }
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
}

bool WindowProgram::Ended(DWORD Limit) const
{
    return WaitForSingleObject(Process.hProcess, Limit) == WAIT_OBJECT_0;
}

bool WindowProgram::EndedCleanly(DWORD Limit) const
{
    DWORD Code = 1;
    return Ended(Limit) && GetExitCodeProcess(Process.hProcess, &Code) && Code == 0;
}

std::wstring WindowProgram::StatusText() const
{
    const HWND Bar = GetDlgItem(Form, ID_StatusBar1);
    constexpr SIZE_T Size = 256 * sizeof(wchar_t);
    // SB_GETTEXTW writes into memory of the process that owns the bar, so the buffer is allocated
    // inside the program, filled there, and then copied back.
    void* Remote = VirtualAllocEx(Process.hProcess, nullptr, Size, MEM_COMMIT, PAGE_READWRITE);
    DWORD_PTR Length = 0;
    SendMessageTimeoutW(Bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(Remote), SMTO_ABORTIFHUNG, 5000,
                        &Length);
    wchar_t Buffer[256] = {};
    // Reading one character less than the buffer holds leaves Buffer with a terminating zero.
    ReadProcessMemory(Process.hProcess, Remote, Buffer, Size - sizeof(wchar_t), nullptr);
    VirtualFreeEx(Process.hProcess, Remote, 0, MEM_RELEASE);
    // SB_GETTEXT returns the text's length in its low word; the high word carries other
    // information.
    return std::wstring(Buffer, LOWORD(Length));
}

}  // namespace tq735test
