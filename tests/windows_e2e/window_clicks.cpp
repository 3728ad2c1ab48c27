// TQ735Test.exe clicked as a person does, in front of a real board line:
// starts the program beside this one, clicks Open Device and Read, and
// checks that the window shows the board's values given on the command line;
// then waits for SHOT-DONE to appear (a screenshot is taken meanwhile), ticks
// OUT3, clicks Write and Close Device, and closes the window.
// Usage: window_clicks.exe SHOT-DONE TH1 TH2 TH3 TH4 FAN-ON FAN-OFF ALARM-ON ALARM-OFF OUTS
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ControlIds.h"
#include "window_from_outside.h"

namespace {

using namespace std::chrono_literals;
using namespace tq735test;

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
    WindowProgram app;
    if (!app.Form) {
        Check(false, "TQ735Test.exe shows its window");
        return 1;
    }

    ClickOn(Find(app.Form, ID_Button1));
    const bool connected = WaitFor([&] { return app.StatusText() == L"TQ-735 connected."; }, 10s);
    Check(connected, "Open Device: status '" + Narrow(app.StatusText()) + "'");

    ClickOn(Find(app.Form, ID_Button3));
    const std::vector<std::pair<int, const wchar_t *>> shown = {
        {ID_Edit2 + 0, argv[2]},   {ID_Edit2 + 1, argv[3]},   {ID_Edit2 + 2, argv[4]},
        {ID_Edit2 + 3, argv[5]},   {ID_FloatEdit2, argv[6]},  {ID_FloatEdit3, argv[7]},
        {ID_FloatEdit1, argv[8]},  {ID_FloatEdit4, argv[9]}};
    WaitFor([&] { return TextOf(Find(app.Form, shown[0].first)) == shown[0].second; }, 10s);
    for (const auto &[id, text] : shown)
        Check(TextOf(Find(app.Form, id)) == text,
              "Read: control " + std::to_string(id) + " shows '" + Narrow(TextOf(Find(app.Form, id))) +
                  "', the board '" + Narrow(text) + "'");
    for (int bit = 0; bit < 7; ++bit)
        Check((SendMessageW(Find(app.Form, ID_CheckBox1 + bit), BM_GETCHECK, 0, 0) == BST_CHECKED) ==
                  ((outs >> bit) & 1),
              "Read: output box " + std::to_string(bit + 1));

    std::printf("shown\n");
    std::fflush(stdout);
    WaitFor([&] { return GetFileAttributesW(shotDone.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30s);

    const HWND out3 = Find(app.Form, ID_CheckBox1 + 2);
    const bool wasTicked = SendMessageW(out3, BM_GETCHECK, 0, 0) == BST_CHECKED;
    ClickOn(out3);
    const bool toggled =
        WaitFor([&] { return (SendMessageW(out3, BM_GETCHECK, 0, 0) == BST_CHECKED) != wasTicked; }, 5s);
    Check(toggled, "OUT3 changed by a click");
    ClickOn(Find(app.Form, ID_Button4));
    // Write goes out before Close Device is taken: one message queue.
    ClickOn(Find(app.Form, ID_Button2));
    const bool closed = WaitFor([&] { return app.StatusText() != L"TQ-735 connected."; }, 10s);
    Check(closed, "Close Device: status '" + Narrow(app.StatusText()) + "'");
    PostMessageW(app.Form, WM_CLOSE, 0, 0);
    Check(app.Ended(10000), "the window closes");
    return failures == 0 ? 0 : 1;
}
