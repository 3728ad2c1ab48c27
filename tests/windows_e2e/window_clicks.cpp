// TQ735Test.exe clicked as a person does, in front of a real board line:
// starts the program beside this one, clicks Open Device and Read, and
// checks that the window shows the board's values given on the command line;
// then waits for SHOT-DONE to appear (a screenshot is taken meanwhile),
// maximises the window and waits for SHOT-DONE-maximised likewise, restores
// it, ticks OUT3, clicks Write and Close Device, and closes the window.
// Usage: window_clicks.exe SHOT-DONE TH1 TH2 TH3 TH4 FAN-ON FAN-OFF ALARM-ON ALARM-OFF OUTS
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "control_ids.h"
#include "window_from_outside.h"

namespace {

using namespace std::chrono_literals;
using namespace tq735test;

int Failures = 0;
void Check(bool ok, const std::string &what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    Failures += ok ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 11) {
        std::fprintf(stderr, "usage: window_clicks SHOT-DONE TH1 TH2 TH3 TH4 FAN-ON FAN-OFF "
                             "ALARM-ON ALARM-OFF OUTS\n");
        return 2;
    }
    const std::wstring shot_done = argv[1];
    const int outs = _wtoi(argv[10]);
    WindowProgram app;
    if (!app.form) {
        Check(false, "TQ735Test.exe shows its window");
        return 1;
    }

    ClickOn(Find(app.form, ID_BUTTON1));
    const bool connected = WaitFor([&] { return app.StatusText() == L"TQ-735 connected."; }, 10s);
    Check(connected, "Open Device: status '" + Narrow(app.StatusText()) + "'");

    ClickOn(Find(app.form, ID_BUTTON3));
    const std::vector<std::pair<int, const wchar_t *>> shown = {
        {ID_EDIT2 + 0, argv[2]},   {ID_EDIT2 + 1, argv[3]},   {ID_EDIT2 + 2, argv[4]},
        {ID_EDIT2 + 3, argv[5]},   {ID_FLOAT_EDIT2, argv[6]}, {ID_FLOAT_EDIT3, argv[7]},
        {ID_FLOAT_EDIT1, argv[8]}, {ID_FLOAT_EDIT4, argv[9]}};
    WaitFor([&] { return TextOf(Find(app.form, shown[0].first)) == shown[0].second; }, 10s);
    for (const auto &[id, text] : shown)
        Check(TextOf(Find(app.form, id)) == text,
              "Read: control " + std::to_string(id) + " shows '" +
                  Narrow(TextOf(Find(app.form, id))) + "', the board '" + Narrow(text) + "'");
    for (int bit = 0; bit < 7; ++bit)
        Check((SendMessageW(Find(app.form, ID_CHECK_BOX1 + bit), BM_GETCHECK, 0, 0) ==
               BST_CHECKED) == ((outs >> bit) & 1),
              "Read: output box " + std::to_string(bit + 1));

    std::printf("shown\n");
    std::fflush(stdout);
    const auto wait_for_shot = [](const std::wstring &done) {
        WaitFor([&] { return GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30s);
    };
    wait_for_shot(shot_done);

    // Maximised, the status bar lies along the whole bottom edge.
    PostMessageW(app.form, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    const HWND bar = Find(app.form, ID_STATUS_BAR1);
    const auto docked = [&] {
        RECT client{}, place{};
        GetClientRect(app.form, &client);
        GetWindowRect(bar, &place);
        MapWindowPoints(nullptr, app.form, reinterpret_cast<POINT *>(&place), 2);
        return IsZoomed(app.form) && place.left == 0 && place.right == client.right &&
               place.bottom == client.bottom;
    };
    Check(WaitFor(docked, 5s), "maximised: the status bar across the bottom edge");
    Check(app.StatusText() == L"TQ-735 connected.",
          "maximised: status '" + Narrow(app.StatusText()) + "'");
    Sleep(500); // drawn before the screenshot
    std::printf("maximised\n");
    std::fflush(stdout);
    wait_for_shot(shot_done + L"-maximised");
    PostMessageW(app.form, WM_SYSCOMMAND, SC_RESTORE, 0);
    Check(WaitFor([&] { return !IsZoomed(app.form); }, 5s), "restored");

    const HWND out3 = Find(app.form, ID_CHECK_BOX1 + 2);
    const bool was_ticked = SendMessageW(out3, BM_GETCHECK, 0, 0) == BST_CHECKED;
    ClickOn(out3);
    const bool toggled = WaitFor(
        [&] { return (SendMessageW(out3, BM_GETCHECK, 0, 0) == BST_CHECKED) != was_ticked; }, 5s);
    Check(toggled, "OUT3 changed by a click");
    ClickOn(Find(app.form, ID_BUTTON4));
    // Write goes out before Close Device is taken: one message queue.
    ClickOn(Find(app.form, ID_BUTTON2));
    const bool closed = WaitFor([&] { return app.StatusText() != L"TQ-735 connected."; }, 10s);
    Check(closed, "Close Device: status '" + Narrow(app.StatusText()) + "'");
    PostMessageW(app.form, WM_CLOSE, 0, 0);
    Check(app.Ended(10000), "the window closes");
    return Failures == 0 ? 0 : 1;
}
