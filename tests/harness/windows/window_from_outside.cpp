/*
 * Drives TQ735Test.exe from a separate process. WindowProgram starts it from this program's folder
 * and waits until a visible TForm1 window titled "TQ-735 Test" belongs to that process. Controls
 * are read through window messages with a 5 s hang timeout. Clicks go through SendInput in
 * absolute normalised screen coordinates. StatusText borrows memory inside the target process
 * because the status bar writes its text there.
 */
#include "window_from_outside.h"

#include <commctrl.h>

#include <thread>

#include "control_ids.h"

namespace tq735test {

using namespace std::chrono_literals;

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the deadline, so it runs at least once even with a zero
    // limit, then every 20 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::wstring TextOf(HWND window)
{
    wchar_t buffer[256] = {};
    DWORD_PTR length = 0;
    // At most 255 characters come back; length stays 0 if the window hangs or the 5 s timeout
    // passes.
    SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        5000, &length);
    return std::wstring(buffer, length);
}

std::string Narrow(const std::wstring &text)
{
    std::string bytes;
    for (wchar_t c : text)
        bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

HWND Find(HWND form, int id)
{
    if (const HWND control = GetDlgItem(form, id))
        return control;
    // Only direct children of the group boxes ID_GROUP_BOX1 to ID_GROUP_BOX4 are searched, in that
    // order, after the form itself.
    for (int group = ID_GROUP_BOX1; group <= ID_GROUP_BOX4; ++group)
        if (const HWND control = GetDlgItem(GetDlgItem(form, group), id))
            return control;
    return nullptr;
}

void Send(std::vector<INPUT> inputs)
{
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT Mouse(DWORD flags, POINT point)
{
    const auto normalised = [](LONG pixel, int pixels) {
        // Ceiling division onto 0..65535. For example, x = 960 on a 1920-pixel screen gives
        // (960·65536 + 1919) / 1920 = 32768.
        return (pixel * 65536 + pixels - 1) / pixels;
    };
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = normalised(point.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = normalised(point.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

void ClickAt(POINT point)
{
    // Moving first, then pressing and releasing at the same point, makes the press land where the
    // pointer already is.
    Send({Mouse(0, point), Mouse(MOUSEEVENTF_LEFTDOWN, point), Mouse(MOUSEEVENTF_LEFTUP, point)});
}

void ClickOn(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    // GetWindowRect gives screen coordinates, which is what Mouse expects.
    ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

WindowProgram::WindowProgram()
{
    // The path is quoted so a folder with spaces still parses; CreateProcessW needs a writable
    // buffer, hence data().
    std::wstring command_line = L"\"" + ProgramFolder() + L"TQ735Test.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // On failure process_ stays zeroed and form stays null, so the destructor returns at once.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        ProgramFolder().c_str(), &startup, &process_))
        return;
    WaitForInputIdle(process_.hProcess, 20000);
    WaitFor(
        [this] {
            form = FindWindowW(L"TForm1", L"TQ-735 Test");
            DWORD owner = 0;
            // The owner check keeps a window of another running copy from being taken as ours.
            return form && GetWindowThreadProcessId(form, &owner) &&
                   owner == process_.dwProcessId && IsWindowVisible(form);
        },
        20s);
}

WindowProgram::~WindowProgram()
{
    if (!process_.hProcess)
        return;
    // Terminated with exit code 1 only if it still runs; then waits up to 5 s before closing the
    // handles.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool WindowProgram::Ended(DWORD limit) const
{
    return WaitForSingleObject(process_.hProcess, limit) == WAIT_OBJECT_0;
}

bool WindowProgram::EndedCleanly(DWORD limit) const
{
    // While the program still runs, Ended is false, so the exit code is never read.
    DWORD code = 1;
    return Ended(limit) && GetExitCodeProcess(process_.hProcess, &code) && code == 0;
}

std::wstring WindowProgram::StatusText() const
{
    const HWND bar = GetDlgItem(form, ID_STATUS_BAR1);
    constexpr SIZE_T kSize = 256 * sizeof(wchar_t);
    // SB_GETTEXTW writes into the bar's own process, so the buffer must live there.
    void *remote = VirtualAllocEx(process_.hProcess, nullptr, kSize, MEM_COMMIT, PAGE_READWRITE);
    DWORD_PTR length = 0;
    SendMessageTimeoutW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                        5000, &length);
    wchar_t buffer[256] = {};
    // One character less than the buffer is read, so the copy always ends in a zero.
    ReadProcessMemory(process_.hProcess, remote, buffer, kSize - sizeof(wchar_t), nullptr);
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    // SB_GETTEXT gives the length in the low word; the high word holds drawing flags.
    return std::wstring(buffer, LOWORD(length));
}

} // namespace tq735test
