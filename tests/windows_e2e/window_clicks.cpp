// TQ735Test.exe clicked as a person does, in front of a real board line:
// starts the program beside this one, clicks Open Device and Read, and
// checks that the window shows the board's values given on the command line;
// then waits for SHOT-DONE to appear (a screenshot is taken meanwhile), ticks
// OUT3, clicks Write and Close Device, and closes the window.
// Usage: window_clicks.exe SHOT-DONE TH1 TH2 TH3 TH4 FAN-ON FAN-OFF ALARM-ON ALARM-OFF OUTS
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ControlIds.h"

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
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
    SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                        &length);
    return std::wstring(buffer, length);
}

// A control on the window or in one of its groups.
HWND Find(HWND form, int id)
{
    if (const HWND control = GetDlgItem(form, id))
        return control;
    for (int group = ID_GroupBox1; group <= ID_GroupBox4; ++group)
        if (const HWND control = GetDlgItem(GetDlgItem(form, group), id))
            return control;
    return nullptr;
}

INPUT Mouse(DWORD flags, POINT point)
{
    const auto normalised = [](LONG pixel, int pixels) { return (pixel * 65536 + pixels - 1) / pixels; };
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = normalised(point.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = normalised(point.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

// A left click in the middle of a control, with the system's own input.
void ClickOn(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    INPUT inputs[] = {Mouse(0, middle), Mouse(MOUSEEVENTF_LEFTDOWN, middle), Mouse(MOUSEEVENTF_LEFTUP, middle)};
    SendInput(3, inputs, sizeof(INPUT));
}

class Program {
public:
    explicit Program(const std::wstring &folder)
    {
        std::wstring commandLine = L"\"" + folder + L"TQ735Test.exe\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                            &startup, &process_))
            return;
        WaitForInputIdle(process_.hProcess, 20000);
        WaitFor([this] {
            form = FindWindowW(L"TForm1", L"TQ-735 Test");
            DWORD owner = 0;
            return form && GetWindowThreadProcessId(form, &owner) && owner == process_.dwProcessId &&
                   IsWindowVisible(form);
        }, 20s);
    }
    ~Program()
    {
        if (!process_.hProcess)
            return;
        if (WaitForSingleObject(process_.hProcess, 10000) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    // The status bar's text, which it hands out only into its own process.
    std::wstring StatusText() const
    {
        const HWND bar = GetDlgItem(form, ID_StatusBar1);
        constexpr SIZE_T size = 256 * sizeof(wchar_t);
        void *remote = VirtualAllocEx(process_.hProcess, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
        DWORD_PTR length = 0;
        SendMessageTimeoutW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                            &length);
        wchar_t buffer[256] = {};
        ReadProcessMemory(process_.hProcess, remote, buffer, size - sizeof(wchar_t), nullptr);
        VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        return std::wstring(buffer, LOWORD(length));
    }

    bool Ended(DWORD limit) const { return WaitForSingleObject(process_.hProcess, limit) == WAIT_OBJECT_0; }

    HWND form = nullptr;

private:
    PROCESS_INFORMATION process_{};
};

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::string Narrow(const std::wstring &text)
{
    std::string bytes;
    for (wchar_t c : text)
        bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

int failures = 0;
void Check(bool ok, const std::string &what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 11) {
        std::fprintf(stderr, "usage: window_clicks SHOT-DONE TH1 TH2 TH3 TH4 FAN-ON FAN-OFF ALARM-ON ALARM-OFF OUTS\n");
        return 2;
    }
    const std::wstring shotDone = argv[1];
    const int outs = _wtoi(argv[10]);
    Program app(ProgramFolder());
    if (!app.form) {
        Check(false, "TQ735Test.exe shows its window");
        return 1;
    }

    ClickOn(Find(app.form, ID_Button1));
    const bool connected = WaitFor([&] { return app.StatusText() == L"TQ-735 connected."; }, 10s);
    Check(connected, "Open Device: status '" + Narrow(app.StatusText()) + "'");

    ClickOn(Find(app.form, ID_Button3));
    const std::vector<std::pair<int, const wchar_t *>> shown = {
        {ID_Edit2 + 0, argv[2]},   {ID_Edit2 + 1, argv[3]},   {ID_Edit2 + 2, argv[4]},
        {ID_Edit2 + 3, argv[5]},   {ID_FloatEdit2, argv[6]},  {ID_FloatEdit3, argv[7]},
        {ID_FloatEdit1, argv[8]},  {ID_FloatEdit4, argv[9]}};
    WaitFor([&] { return TextOf(Find(app.form, shown[0].first)) == shown[0].second; }, 10s);
    for (const auto &[id, text] : shown)
        Check(TextOf(Find(app.form, id)) == text,
              "Read: control " + std::to_string(id) + " shows '" + Narrow(TextOf(Find(app.form, id))) +
                  "', the board '" + Narrow(text) + "'");
    for (int bit = 0; bit < 7; ++bit)
        Check((SendMessageW(Find(app.form, ID_CheckBox1 + bit), BM_GETCHECK, 0, 0) == BST_CHECKED) ==
                  ((outs >> bit) & 1),
              "Read: output box " + std::to_string(bit + 1));

    std::printf("shown\n");
    std::fflush(stdout);
    WaitFor([&] { return GetFileAttributesW(shotDone.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30s);

    const HWND out3 = Find(app.form, ID_CheckBox1 + 2);
    const bool wasTicked = SendMessageW(out3, BM_GETCHECK, 0, 0) == BST_CHECKED;
    ClickOn(out3);
    const bool toggled =
        WaitFor([&] { return (SendMessageW(out3, BM_GETCHECK, 0, 0) == BST_CHECKED) != wasTicked; }, 5s);
    Check(toggled, "OUT3 changed by a click");
    ClickOn(Find(app.form, ID_Button4));
    // Write goes out before Close Device is taken: one message queue.
    ClickOn(Find(app.form, ID_Button2));
    const bool closed = WaitFor([&] { return app.StatusText() != L"TQ-735 connected."; }, 10s);
    Check(closed, "Close Device: status '" + Narrow(app.StatusText()) + "'");
    PostMessageW(app.form, WM_CLOSE, 0, 0);
    Check(app.Ended(10000), "the window closes");
    return failures == 0 ? 0 : 1;
}
