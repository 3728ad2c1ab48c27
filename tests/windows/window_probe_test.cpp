// TQ735Test.exe as an operator meets it: each test starts the program beside
// this one, in front of FTD2XX.DLL's double with its fixed board, finds its
// window from outside, as another program on the desktop does, and clicks and
// types with the system's own input. What the board received is read from
// the double's log (TQ735_BOARD_LOG), what the window shows from its
// controls.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control_ids.h"
#include "window_from_outside.h"

namespace {

using namespace std::chrono_literals;
using namespace tq735test;
using Lines = std::vector<std::string>;

// Drives the built program from another process, the way an operator at the desktop would. For
// each test, the fixture creates a fresh temporary log file, names it in an environment variable
// and starts the program. After the test it ends the program and deletes the file. Small helpers
// read a control's class, place, focus and selection, build keyboard input, and copy screen
// pixels. A static table holds each control's designed class, parent, button kind, text and
// rectangle. Tests click and type, then compare control text, the table and the log lines, polling
// with WaitFor because the program reacts on its own thread.
std::wstring ClassOf(HWND window)
{
    // GetClassNameW returns how many characters it copied, or 0 on failure, so the string holds
    // exactly those characters; a name longer than 63 characters comes back cut short.
    wchar_t buffer[64] = {};
    return std::wstring(buffer, GetClassNameW(window, buffer, 64));
}

// The place of a window in its parent's client area.
RECT PlaceOf(HWND window)
{
    RECT place{};
    GetWindowRect(window, &place);
    // GetWindowRect gives screen coordinates. Mapping the RECT's two corners, read as two POINTs,
    // from the desktop into the parent turns them into the parent's client coordinates, the frame
    // the Layout table is written in.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT *>(&place), 2);
    return place;
}

std::string Describe(const RECT &r)
{
    // Prints "left,top widthxheight", so a failed comparison shows place and size at once; At(504,
    // 24, 81, 25) prints as "504,24 81x25".
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// One keyboard INPUT for a virtual key: a press unless `up` is set. Every other field stays zero.
INPUT Key(WORD virtual_key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Types each character in turn, whatever the keyboard's layout.
void Type(const std::wstring &text)
{
    for (wchar_t c : text) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        // With KEYEVENTF_UNICODE the UTF-16 unit travels in wScan and arrives as that character,
        // with no virtual key and no layout lookup. Each character gets its own press and release.
        down.ki.wScan = c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        Send({down, up});
    }
}

void Press(WORD virtual_key)
{
    // A full tap of one key, press before release, in a single call.
    Send({Key(virtual_key, false), Key(virtual_key, true)});
}

HWND FocusOf(DWORD thread)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetGUIThreadInfo reports the focus of another process's GUI thread, which GetFocus cannot
    // see from here. Returns nullptr when the call fails.
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

bool WholeTextSelected(HWND edit)
{
    // Starting from start=1, end=0 means that if EM_GETSEL writes nothing, the check fails instead
    // of passing by accident. An empty edit with selection 0..0 counts as wholly selected, since
    // its size is 0.
    DWORD start = 1, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start == 0 && end == TextOf(edit).size();
}

// One designed control. Its id is looked up under the form. The class is compared without case.
// `kind` is checked against BS_TYPEMASK only when it is nonzero. For Static rows, only the left
// and top of `place` are compared; the width and height come from the text.
struct ControlRow {
    const char *name;
    int id;
    int parent_id; // 0: the window
    const wchar_t *class_name;
    DWORD kind; // the low style bits that tell buttons apart, else 0
    const wchar_t *text;
    // Left, top, right and bottom in the parent's client coordinates: the form's for top-level
    // rows, the group box's for rows whose parent_id names one.
    RECT place;
};

RECT At(int left, int top, int width, int height)
{
    // Takes a width and height and returns exclusive right and bottom edges; At(8, 8, 473, 57) is
    // {8, 8, 481, 65}.
    return RECT{left, top, left + width, top + height};
}

// Every control of the window with its kind, parent, text, place and size.
const std::vector<ControlRow> &Layout()
{
    // Built once on first use and returned by reference. Check boxes, thermometer edits and labels
    // are addressed as offsets from their first id, so those ids must be numbered consecutively.
    // The status bar row ends at 265 + 19 = 284, the client height expected by the window test.
    static const std::vector<ControlRow> rows = {
        {"Button1", ID_BUTTON1, 0, L"Button", BS_PUSHBUTTON, L"Open Device", At(504, 24, 81, 25)},
        {"Button2", ID_BUTTON2, 0, L"Button", BS_PUSHBUTTON, L"Close Device", At(504, 56, 81, 25)},
        {"Button3", ID_BUTTON3, 0, L"Button", BS_PUSHBUTTON, L"Read", At(504, 112, 81, 25)},
        {"Button4", ID_BUTTON4, 0, L"Button", BS_PUSHBUTTON, L"Write", At(504, 144, 81, 25)},
        {"Button5", ID_BUTTON5, 0, L"Button", BS_PUSHBUTTON, L"Exit", At(504, 224, 81, 25)},
        {"GroupBox1", ID_GROUP_BOX1, 0, L"Button", BS_GROUPBOX, L" Outputs ", At(8, 8, 473, 57)},
        {"CheckBox1", ID_CHECK_BOX1 + 0, ID_GROUP_BOX1, L"Button", BS_AUTOCHECKBOX, L"OUT1",
         At(16, 24, 57, 17)},
        {"CheckBox2", ID_CHECK_BOX1 + 1, ID_GROUP_BOX1, L"Button", BS_AUTOCHECKBOX, L"OUT2",
         At(80, 24, 57, 17)},
        {"CheckBox3", ID_CHECK_BOX1 + 2, ID_GROUP_BOX1, L"Button", BS_AUTOCHECKBOX, L"OUT3",
         At(144, 24, 57, 17)},
        {"CheckBox4", ID_CHECK_BOX1 + 3, ID_GROUP_BOX1, L"Button", BS_AUTOCHECKBOX, L"OUT4",
         At(208, 24, 57, 17)},
        {"CheckBox5", ID_CHECK_BOX1 + 4, ID_GROUP_BOX1, L"Button", BS_AUTOCHECKBOX, L"OUT5",
         At(272, 24, 57, 17)},
        {"CheckBox6", ID_CHECK_BOX1 + 5, ID_GROUP_BOX1, L"Button", BS_AUTOCHECKBOX, L"OUT6",
         At(336, 24, 57, 17)},
        {"CheckBox7", ID_CHECK_BOX1 + 6, ID_GROUP_BOX1, L"Button", BS_AUTOCHECKBOX, L"ENABLE",
         At(400, 24, 65, 17)},
        {"GroupBox2", ID_GROUP_BOX2, 0, L"Button", BS_GROUPBOX, L" Thermometers ",
         At(8, 72, 473, 57)},
        {"Label2", ID_LABEL1 + 1, ID_GROUP_BOX2, L"Static", 0, L"TH1, \u00b0C:", At(8, 24, 41, 13)},
        {"Edit2", ID_EDIT2 + 0, ID_GROUP_BOX2, L"Edit", 0, L"\u2013\u2013", At(56, 21, 49, 21)},
        {"Label3", ID_LABEL1 + 2, ID_GROUP_BOX2, L"Static", 0, L"TH2, \u00b0C:",
         At(120, 24, 41, 13)},
        {"Edit3", ID_EDIT2 + 1, ID_GROUP_BOX2, L"Edit", 0, L"\u2013\u2013", At(168, 21, 49, 21)},
        {"Label4", ID_LABEL1 + 3, ID_GROUP_BOX2, L"Static", 0, L"TH3, \u00b0C:",
         At(232, 24, 41, 13)},
        {"Edit4", ID_EDIT2 + 2, ID_GROUP_BOX2, L"Edit", 0, L"\u2013\u2013", At(280, 21, 49, 21)},
        {"Label5", ID_LABEL1 + 4, ID_GROUP_BOX2, L"Static", 0, L"TH4, \u00b0C:",
         At(344, 24, 41, 13)},
        {"Edit5", ID_EDIT2 + 3, ID_GROUP_BOX2, L"Edit", 0, L"\u2013\u2013", At(392, 21, 49, 21)},
        {"GroupBox3", ID_GROUP_BOX3, 0, L"Button", BS_GROUPBOX, L" Fan ", At(8, 136, 473, 57)},
        {"Label6", ID_LABEL1 + 5, ID_GROUP_BOX3, L"Static", 0, L"T_ON:", At(8, 24, 32, 13)},
        {"FloatEdit2", ID_FLOAT_EDIT2, ID_GROUP_BOX3, L"Edit", 0, L"50", At(56, 21, 49, 21)},
        {"Label7", ID_LABEL1 + 6, ID_GROUP_BOX3, L"Static", 0, L"T_OFF:", At(120, 24, 36, 13)},
        {"FloatEdit3", ID_FLOAT_EDIT3, ID_GROUP_BOX3, L"Edit", 0, L"45", At(168, 21, 49, 21)},
        {"Label8", ID_LABEL1 + 7, ID_GROUP_BOX3, L"Static", 0, L"State:", At(248, 24, 28, 13)},
        {"Label9", ID_LABEL1 + 8, ID_GROUP_BOX3, L"Static", 0, L"OFF", At(288, 24, 20, 13)},
        {"GroupBox4", ID_GROUP_BOX4, 0, L"Button", BS_GROUPBOX, L" Alarm ", At(8, 200, 473, 57)},
        {"Label1", ID_LABEL1 + 0, ID_GROUP_BOX4, L"Static", 0, L"T_ON:", At(8, 24, 32, 13)},
        {"FloatEdit1", ID_FLOAT_EDIT1, ID_GROUP_BOX4, L"Edit", 0, L"55", At(56, 21, 49, 21)},
        {"Label10", ID_LABEL1 + 9, ID_GROUP_BOX4, L"Static", 0, L"T_OFF:", At(120, 24, 36, 13)},
        {"FloatEdit4", ID_FLOAT_EDIT4, ID_GROUP_BOX4, L"Edit", 0, L"50", At(168, 21, 49, 21)},
        {"Label11", ID_LABEL1 + 10, ID_GROUP_BOX4, L"Static", 0, L"State:", At(248, 24, 28, 13)},
        {"Label12", ID_LABEL1 + 11, ID_GROUP_BOX4, L"Static", 0, L"OFF", At(288, 24, 20, 13)},
        {"StatusBar1", ID_STATUS_BAR1, 0, STATUSCLASSNAMEW, 0, L"", At(0, 265, 599, 19)},
    };
    return rows;
}

// The size of a label's text in the window's face: a font is the program's
// own and cannot be asked from outside.
SIZE TextExtent(HWND label)
{
    const std::wstring text = TextOf(label);
    const HDC context = GetDC(nullptr);
    // A negative height asks for a character height of 11 rather than a cell height. If the named
    // face is missing, GDI substitutes another, which is the face the labels also end up with.
    const HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
    // The font is selected into the screen DC only for the measurement. Restoring the previous
    // object before DeleteObject keeps the DC from holding a deleted font.
    const HGDIOBJ before = SelectObject(context, font);
    SIZE size{};
    // The width and height in pixels of the whole text on one line, which is what a label that
    // fits its text should measure.
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(context, before);
    DeleteObject(font);
    ReleaseDC(nullptr, context);
    return size;
}

// Outer size of the window from its screen rectangle, borders included.
SIZE SizeOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Each test gets its own log file and its own running program; form_ caches the program's main
// window for the helpers.
class WindowProbeTest : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        // With 0 as the unique number, GetTempFileNameW both picks a name and creates the empty
        // file, so BoardLog reads no lines rather than failing before the board is touched.
        GetTempFileNameW(folder, L"brd", 0, file);
        log_path_ = file;
        // Set in this process before app_ is made, so a program started afterwards with the
        // inherited environment writes to this test's file.
        SetEnvironmentVariableW(L"TQ735_BOARD_LOG", log_path_.c_str());
        app_ = std::make_unique<WindowProgram>();
        // A fatal failure in SetUp skips the test body, so no test runs against a null form_.
        ASSERT_NE(app_->form, nullptr) << "TQ735Test.exe shows no window";
        form_ = app_->form;
    }

    void TearDown() override
    {
        // The program is ended first and its log deleted afterwards, so the file is no longer
        // being written when it is removed.
        app_.reset();
        DeleteFileW(log_path_.c_str());
    }

    // Looks a control up by id under the form; also used for controls inside the group boxes.
    HWND Control(int id) const { return Find(form_, id); }

    // What the board received, one request a line, and at the program's end
    // the driver's opens and closes.
    Lines BoardLog() const
    {
        // The whole file is read afresh on every call, so the result reflects everything written
        // so far; a file that cannot be opened gives an empty list.
        Lines read;
        std::ifstream in(log_path_.c_str());
        for (std::string line; std::getline(in, line);)
            read.push_back(line);
        return read;
    }

    // Waits until the board has received `count` requests in all.
    Lines BoardLogOf(std::size_t count) const
    {
        // The result of WaitFor is ignored: on timeout the shorter log is returned and the
        // caller's EXPECT_EQ shows what did arrive.
        WaitFor([&] { return BoardLog().size() >= count; });
        return BoardLog();
    }

    void Click(int button_id) { ClickOn(Control(button_id)); }

    // The controls but the status bar at their designed places; the labels,
    // which fit their text, are left out.
    void ExpectTheRestInPlace() const
    {
        // The status bar is skipped because it follows the bottom edge when the window is resized.
        // Labels are skipped because their size follows their text, not the table.
        for (const ControlRow &row : Layout())
            if (row.id != ID_STATUS_BAR1 && ClassOf(Control(row.id)) != L"Static") {
                EXPECT_EQ(Describe(PlaceOf(Control(row.id))), Describe(row.place)) << row.name;
            }
    }

    // Clicks into a numeric edit unless it has the focus already; either way
    // its whole text is selected, and typing replaces it.
    void TypeInto(int edit_id, const std::wstring &text)
    {
        const HWND edit = Control(edit_id);
        // When the edit already has the focus no click is sent; in both cases the wait below
        // demands focus plus full selection before anything is typed.
        if (FocusOf(app_->ThreadId()) != edit)
            ClickOn(edit);
        // ASSERT_TRUE in a helper ends only this helper; the calling test goes on unless it checks
        // HasFatalFailure.
        ASSERT_TRUE(WaitFor([&] {
            return FocusOf(app_->ThreadId()) == edit && WholeTextSelected(edit);
        })) << "the click gives the edit the focus and selects its text";
        Type(text);
        // Passes only when the typed text has replaced the old text entirely, e.g. "150" and not
        // "50150".
        ASSERT_TRUE(WaitFor([&] { return TextOf(edit) == text; }));
    }

    // The error box the program shows, once it is there.
    HWND ErrorBox() const
    {
        HWND box = nullptr;
        WaitFor([&] {
            // "#32770" is the system dialog class that message boxes use. The window is matched by
            // class and the caption "TQ-735". If none becomes visible in time, the result may be
            // null or a hidden window.
            box = FindWindowW(L"#32770", L"TQ-735");
            return box && IsWindowVisible(box);
        });
        return box;
    }

    std::wstring log_path_;
    // Owns the running program; resetting it ends the program.
    std::unique_ptr<WindowProgram> app_;
    HWND form_ = nullptr;
};

TEST_F(WindowProbeTest, EveryControlHasItsKindParentTextPlaceAndSize)
{
    for (const ControlRow &row : Layout()) {
        SCOPED_TRACE(row.name);
        const HWND w = Control(row.id);
        ASSERT_NE(w, nullptr);
        // A parent_id of 0 means the form itself. Otherwise the parent is the group box with that
        // id, which must be a direct child of the form.
        EXPECT_EQ(GetParent(w), row.parent_id ? GetDlgItem(form_, row.parent_id) : form_);
        EXPECT_EQ(_wcsicmp(ClassOf(w).c_str(), row.class_name), 0) << Narrow(ClassOf(w));
        if (row.kind) {
            // BS_TYPEMASK keeps the low style bits that tell button kinds apart. BS_PUSHBUTTON is
            // 0, so push-button rows are skipped by the `if` above and only group boxes and check
            // boxes are checked here.
            EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(row.kind));
        }
        if (row.id == ID_STATUS_BAR1) {
            // The status bar's text is read through the program object rather than TextOf; at
            // start it must be empty.
            EXPECT_TRUE(app_->StatusText().empty()) << "empty at start";
        } else {
            // Comparing the std::wstring with the wide literal compares contents, not pointers.
            EXPECT_TRUE(TextOf(w) == row.text) << Narrow(TextOf(w));
        }
        EXPECT_TRUE(IsWindowVisible(w) && IsWindowEnabled(w));
        const RECT place = PlaceOf(w);
        // Static is compared with exact case here, unlike the table comparison above, so a class
        // name reported in different letter case would fall through to the full-rectangle check.
        if (ClassOf(w) == L"Static") {
            // Labels fit their text, in whatever face stands in for the
            // designed one, from their place on.
            const SIZE text = TextExtent(w);
            EXPECT_EQ(Describe(place),
                      Describe(At(row.place.left, row.place.top, text.cx, text.cy)));
        } else {
            EXPECT_EQ(Describe(place), Describe(row.place));
        }
        // Tab stops are expected on every edit and every button except group boxes. Labels, group
        // boxes and the status bar must not have one.
        const bool tab_stop = (GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP) != 0;
        const std::wstring class_name = row.class_name;
        EXPECT_EQ(tab_stop,
                  class_name == L"Edit" || (class_name == L"Button" && row.kind != BS_GROUPBOX));
    }
}

TEST_F(WindowProbeTest, WindowPlaceClientAreaTitleFrameAndColour)
{
    RECT outer{}, client{};
    GetWindowRect(form_, &outer);
    GetClientRect(form_, &client);
    EXPECT_EQ(outer.left, 487);
    EXPECT_EQ(outer.top, 295);
    // A 599 by 284 client area, which the status bar row fills to its bottom edge.
    EXPECT_EQ(Describe(client), Describe(At(0, 0, 599, 284)));
    // The frame is the system's: the outer size is the client area with it.
    RECT framed = client;
    const LONG style = GetWindowLongW(form_, GWL_STYLE);
    // bMenu is FALSE because the window has no menu bar. The outer size is then whatever frame the
    // system adds for this style, so the check does not depend on the theme's metrics.
    AdjustWindowRectEx(&framed, style, FALSE, GetWindowLongW(form_, GWL_EXSTYLE));
    EXPECT_EQ(outer.right - outer.left, framed.right - framed.left);
    EXPECT_EQ(outer.bottom - outer.top, framed.bottom - framed.top);
    // WS_OVERLAPPEDWINDOW combines caption, system menu, sizing frame and both boxes; masking and
    // comparing requires every one of them.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW)
        << "resizable, system menu, both boxes";
    EXPECT_TRUE(TextOf(form_) == L"TQ-735 Test");
    // Between the groups and the buttons: the window's own colour.
    POINT background{490, 100};
    ClientToScreen(form_, &background);
    const HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, background.x, background.y), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(nullptr, screen);

    // Wine hands out neither a control's font nor the window's icon to
    // another process: the labels, which fit their text, show the face
    // (EveryControlHasItsKindParentTextPlaceAndSize), and the icon is read
    // from the program's tables (check_program.sh).
}

TEST_F(WindowProbeTest, StatusBarStaysAlongTheBottomAndTheRestInPlace)
{
    // One size larger and one smaller than the designed window. Controls must keep their designed
    // places at both sizes, and only the bar follows the bottom edge.
    for (const SIZE size : {SIZE{800, 400}, SIZE{420, 200}}) {
        SCOPED_TRACE(size.cx);
        SetWindowPos(form_, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{};
        GetClientRect(form_, &client);
        // The bar must span the full client width and sit flush with the bottom: at a client
        // height h, its top is h - 19.
        EXPECT_EQ(Describe(PlaceOf(Control(ID_STATUS_BAR1))),
                  Describe(At(0, client.bottom - 19, client.right, 19)));
        ExpectTheRestInPlace();
    }
}

// The screen's pixels in `area` (screen coordinates), a row after another.
std::vector<uint32_t> ScreenPixels(const RECT &area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height makes a top-down DIB, so index 0 is the top-left pixel. At 32 bits per
    // pixel each pixel is one uint32_t and rows carry no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ before = SelectObject(memory, bitmap);
    // BitBlt from the screen DC copies what is actually on screen, covering windows included. If
    // the DIB or the copy fails, the vector stays all zeros.
    if (bits && BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
        // GdiFlush makes sure batched GDI work has reached the DIB's memory before it is read.
        GdiFlush();
        std::memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
    }
    // The old bitmap is selected back before the DIB is deleted, then the DCs are released in
    // reverse order of creation.
    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// What the status bar shows: its text where it starts on the left, and a
// column of its far end, before the size grip.
struct StatusBarDrawing {
    std::vector<uint32_t> text;
    std::vector<uint32_t> far_end;
    // Two drawings are equal only if both the text strip and the far-end column match pixel for
    // pixel.
    bool operator==(const StatusBarDrawing &other) const
    {
        return text == other.text && far_end == other.far_end;
    }
};

// The text strip is the bar's first 200 pixels.
constexpr int kStatusTextWidth = 200;
// The far-end column is taken 30 pixels in from the bar's right edge, keeping clear of the size
// grip.
constexpr int kGripRoom = 30;

StatusBarDrawing DrawingOf(HWND bar)
{
    RECT place{};
    GetWindowRect(bar, &place);
    const RECT text{place.left, place.top, place.left + kStatusTextWidth, place.bottom};
    // A strip one pixel wide: from place.right - 30 to place.right - 29.
    const RECT far_end{place.right - kGripRoom, place.top, place.right - kGripRoom + 1,
                       place.bottom};
    return {ScreenPixels(text), ScreenPixels(far_end)};
}

// A column of the bar past its text, as the far end must look.
std::vector<uint32_t> BlankColumnOf(HWND bar)
{
    RECT place{};
    GetWindowRect(bar, &place);
    // The reference column is 250 pixels in from the left: past the text strip, yet where the
    // bar's background shows at the connected width.
    const int x = place.left + kStatusTextWidth + 50;
    return ScreenPixels({x, place.top, x + 1, place.bottom});
}

// Bigger, smaller, maximised and restored: at each the bar lies along the
// whole bottom edge, keeps its text, and is drawn so, its text as it was
// and its far end as the rest of it.
TEST_F(WindowProbeTest, StatusBarIsDrawnAcrossTheWholeWidthAtEverySize)
{
    // Opening the device puts text in the status bar, so the drawing has something to compare
    // across sizes.
    Click(ID_BUTTON1);
    ASSERT_TRUE(WaitFor([&] { return app_->StatusText() == L"TQ-735 connected."; }));
    const HWND bar = Control(ID_STATUS_BAR1);
    // Taken once the bar has been drawn with its text and stays so.
    StatusBarDrawing designed;
    std::vector<uint32_t> blank;
    // Two samples 100 ms apart must match. The text strip must not be a single colour, and the far
    // end must look like the blank column. The wait's result is ignored and checked by the ASSERT
    // below.
    WaitFor([&] {
        const StatusBarDrawing first = DrawingOf(bar);
        Sleep(100);
        designed = DrawingOf(bar);
        blank = BlankColumnOf(bar);
        // Text counts as drawn when at least one pixel of the strip differs from its first pixel.
        const bool has_text =
            designed.text != std::vector<uint32_t>(designed.text.size(), designed.text[0]);
        return has_text && designed == first && designed.far_end == blank;
    });
    ASSERT_NE(designed.text, std::vector<uint32_t>(designed.text.size(), designed.text[0]))
        << "no text drawn in the status bar";

    using Change = std::pair<const char *, std::function<void()>>;
    // Two resizes, then maximise and restore through posted system commands. Each step changes the
    // client size from the one before, which the wait below relies on; restoring returns from
    // maximised to 420x200.
    const std::vector<Change> changes = {
        {"800x400",
         [&] { SetWindowPos(form_, nullptr, 0, 0, 800, 400, SWP_NOMOVE | SWP_NOZORDER); }},
        {"420x200",
         [&] { SetWindowPos(form_, nullptr, 0, 0, 420, 200, SWP_NOMOVE | SWP_NOZORDER); }},
        {"maximised", [&] { PostMessageW(form_, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
        {"restored", [&] { PostMessageW(form_, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        RECT before{};
        GetClientRect(form_, &before);
        change();
        const auto docked = [&] {
            RECT client{};
            GetClientRect(form_, &client);
            return Describe(At(0, client.bottom - 19, client.right, 19));
        };
        // A change that never took would leave the bar where it was checked.
        ASSERT_TRUE(WaitFor([&] {
            RECT client{};
            GetClientRect(form_, &client);
            return !EqualRect(&client, &before);
        })) << "the window's client area kept its size";
        // The window is zoomed only in the maximised step.
        EXPECT_EQ(IsZoomed(form_) != FALSE, std::string(name) == "maximised");
        // Waits for the bar to dock; the EXPECT that follows reports the place if it never did.
        WaitFor([&] { return Describe(PlaceOf(bar)) == docked(); });
        EXPECT_EQ(Describe(PlaceOf(bar)), docked());
        ExpectTheRestInPlace();
        EXPECT_TRUE(app_->StatusText() == L"TQ-735 connected.") << Narrow(app_->StatusText());
        // At every size, the text must look as first drawn and the far end like the blank column,
        // i.e. the bar is painted across its whole width.
        const StatusBarDrawing expected{designed.text, blank};
        EXPECT_TRUE(WaitFor([&] { return DrawingOf(bar) == expected; }, 3s))
            << "the status bar is not drawn across the width with its text";
    }
    EXPECT_TRUE(IsZoomed(form_) == FALSE);
}

TEST_F(WindowProbeTest, TabGoesThroughTheButtonsThenEachGroup)
{
    // 21 entries, 20 presses of Tab. The fan's two edits come before the alarm's two, and within
    // the alarm T_OFF (FloatEdit4) comes before T_ON (FloatEdit1). Focus then wraps back to
    // Button1.
    const std::vector<int> expected = {ID_BUTTON1,        ID_BUTTON2,        ID_BUTTON3,
                                       ID_BUTTON4,        ID_BUTTON5,        ID_CHECK_BOX1 + 0,
                                       ID_CHECK_BOX1 + 1, ID_CHECK_BOX1 + 2, ID_CHECK_BOX1 + 3,
                                       ID_CHECK_BOX1 + 4, ID_CHECK_BOX1 + 5, ID_CHECK_BOX1 + 6,
                                       ID_EDIT2 + 0,      ID_EDIT2 + 1,      ID_EDIT2 + 2,
                                       ID_EDIT2 + 3,      ID_FLOAT_EDIT2,    ID_FLOAT_EDIT3,
                                       ID_FLOAT_EDIT4,    ID_FLOAT_EDIT1,    ID_BUTTON1};
    ClickOn(Control(ID_BUTTON1));
    ASSERT_TRUE(WaitFor([&] { return FocusOf(app_->ThreadId()) == Control(ID_BUTTON1); }));
    std::vector<int> visited{ID_BUTTON1};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        const HWND before = FocusOf(app_->ThreadId());
        Press(VK_TAB);
        // The wait's result is ignored. If focus does not move, the same id is recorded twice and
        // the final comparison shows where the order broke.
        WaitFor([&] { return FocusOf(app_->ThreadId()) != before; }, 3s);
        // GetDlgCtrlID returns 0 for a null handle, so lost focus also shows up in the visited
        // list.
        visited.push_back(GetDlgCtrlID(FocusOf(app_->ThreadId())));
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(WindowProbeTest, OpenThenReadShowsTheBoardsValues)
{
    Click(ID_BUTTON1);
    EXPECT_TRUE(WaitFor([&] { return app_->StatusText() == L"TQ-735 connected."; }))
        << Narrow(app_->StatusText());
    // Opening sends one request, logged as "3".
    EXPECT_EQ(BoardLogOf(1), Lines({"3"})) << "the identity asked";

    Click(ID_BUTTON3);
    // The last thermometer showing 140 is the sign that Read has finished filling the controls.
    EXPECT_TRUE(WaitFor([&] { return TextOf(Control(ID_EDIT2 + 3)) == L"140"; }));
    // Read adds four requests after the opening one, five lines in all.
    EXPECT_EQ(BoardLogOf(5), Lines({"3", "12", "9", "11", "7"}))
        << "temperatures, fan, alarm, outputs";
    const std::vector<std::pair<int, std::wstring>> shown = {
        {ID_EDIT2 + 0, L"21"},   {ID_EDIT2 + 1, L"22"},   {ID_EDIT2 + 2, L"23"},
        {ID_EDIT2 + 3, L"140"},  {ID_LABEL1 + 8, L"ON"},  {ID_LABEL1 + 11, L"OFF"},
        {ID_FLOAT_EDIT2, L"40"}, {ID_FLOAT_EDIT3, L"35"}, {ID_FLOAT_EDIT1, L"60"},
        {ID_FLOAT_EDIT4, L"55"}};
    for (const auto &[id, text] : shown)
        EXPECT_TRUE(TextOf(Control(id)) == text) << id << ": " << Narrow(TextOf(Control(id)));
    // Only OUT1 (bit 0) and ENABLE (bit 6) are ticked.
    const std::vector<bool> ticked = {true, false, false, false, false, false, true}; // 0x41
    for (int bit = 0; bit < 7; ++bit)
        EXPECT_EQ(SendMessageW(Control(ID_CHECK_BOX1 + bit), BM_GETCHECK, 0, 0) == BST_CHECKED,
                  ticked[bit])
            << "OUT" << bit + 1;
    // The fan and alarm state labels are resized to fit their new text ("ON" and "OFF"), so their
    // outer size must equal the measured text.
    for (int label : {ID_LABEL1 + 8, ID_LABEL1 + 11}) {
        const SIZE text = TextExtent(Control(label)), size = SizeOf(Control(label));
        EXPECT_EQ(size.cx, text.cx) << "the state label fits its text";
        EXPECT_EQ(size.cy, text.cy);
    }
    EXPECT_TRUE(app_->StatusText() == L"TQ-735 connected.") << "Read leaves the status alone";
}

TEST_F(WindowProbeTest, WriteSendsThresholdsAndBoxesAndReadShowsThemBack)
{
    Click(ID_BUTTON1);
    // Waits for the open request so the boxes are clicked on a connected board.
    BoardLogOf(1);
    // Ticks OUT1 (bit 0) and OUT6 (bit 5).
    for (int bit : {0, 5})
        Click(ID_CHECK_BOX1 + bit);
    Click(ID_BUTTON4);
    // The fan's designed 50 and 45 and the alarm's 55 and 50 go out unchanged; the outputs value
    // is 2^0 + 2^5 = 33 from the two ticked boxes.
    EXPECT_EQ(BoardLogOf(4), Lines({"3", "8 50 45", "10 55 50", "6 33"}));
    Click(ID_BUTTON3);
    // Four more lines, those of the Read, before the controls are checked.
    BoardLogOf(8);
    EXPECT_TRUE(TextOf(Control(ID_FLOAT_EDIT2)) == L"50");
    // The written 33 has bit 5 set and bit 6 clear, so OUT6 reads back ticked and ENABLE reads
    // back unticked.
    EXPECT_EQ(SendMessageW(Control(ID_CHECK_BOX1 + 5), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Control(ID_CHECK_BOX1 + 6), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(WindowProbeTest, TypedThresholdsApplyOnEnterAndOnLeavingTheEdit)
{
    Click(ID_BUTTON1);
    BoardLogOf(1);
    // Enter applies the text at once: above 99 it is clamped and shown so.
    TypeInto(ID_FLOAT_EDIT2, L"150");
    Press(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return TextOf(Control(ID_FLOAT_EDIT2)) == L"99"; }))
        << Narrow(TextOf(Control(ID_FLOAT_EDIT2)));
    // After Enter the edit keeps the focus with its whole text selected, ready to be typed over.
    EXPECT_TRUE(WholeTextSelected(Control(ID_FLOAT_EDIT2)));
    // Leaving the edit for another one applies its text too.
    TypeInto(ID_FLOAT_EDIT3, L"7");
    // Tab from the fan's T_OFF goes on to FloatEdit4, the order the tab test checks.
    Press(VK_TAB);
    EXPECT_TRUE(WaitFor([&] {
        return FocusOf(app_->ThreadId()) == Control(ID_FLOAT_EDIT4) &&
               WholeTextSelected(Control(ID_FLOAT_EDIT4));
    })) << "Tab goes on to the alarm's T_OFF and selects its text";
    // A click on Write takes the focus first, so the text typed just before
    // is the one written; the fraction is dropped.
    const wchar_t separator = [] {
        // The user's decimal separator, so "45.9" is typed in the form the program parses; the
        // four-character buffer holds a separator of up to three characters plus the terminator.
        wchar_t text[4] = {};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 4);
        return text[0];
    }();
    TypeInto(ID_FLOAT_EDIT4, std::wstring(L"45") + separator + L"9");
    Click(ID_BUTTON4);
    // The fan carries the typed 99 and 7. The alarm keeps T_ON 55 and writes 45 from 45.9 with the
    // fraction dropped. No boxes are ticked, so the outputs value is 0.
    EXPECT_EQ(BoardLogOf(4), Lines({"3", "8 99 7", "10 55 45", "6 0"}));
    EXPECT_TRUE(TextOf(Control(ID_FLOAT_EDIT4)) == L"46")
        << "shown rounded, written truncated: " << Narrow(TextOf(Control(ID_FLOAT_EDIT4)));
}

TEST_F(WindowProbeTest, TextThatIsNoNumberShowsTheErrorBoxAndTheNumberStays)
{
    // No device is opened in this test.
    TypeInto(ID_FLOAT_EDIT1, L"4x");
    Press(VK_RETURN);
    const HWND box = ErrorBox();
    ASSERT_NE(box, nullptr) << "no error box captioned TQ-735";
    // The box is owned by the form, so it is modal to the program's window.
    EXPECT_EQ(GetWindow(box, GW_OWNER), form_);
    std::wstring message;
    // Walks the box's children and keeps the last Static with non-empty text, which is the
    // message; Statics with empty text are passed over.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"Static" && !TextOf(child).empty())
            message = TextOf(child);
    EXPECT_TRUE(message == L"'4x' is not a valid floating point value.") << Narrow(message);
    // A nonzero STM_GETICON answer means an icon is set on that control.
    EXPECT_NE(SendMessageW(GetDlgItem(box, 0x0440), STM_GETICON, 0, 0), 0) << "an icon";
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr) << "an OK button alone";
    EXPECT_TRUE(TextOf(Control(ID_FLOAT_EDIT1)) == L"55") << "the number before is shown again";

    // BM_CLICK presses OK inside the box's own thread, with no mouse needed.
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    // Leaving an edit with text that is no number: the box again, and the
    // number stays.
    TypeInto(ID_FLOAT_EDIT4, L"-");
    Click(ID_BUTTON4);
    const HWND second = ErrorBox();
    ASSERT_NE(second, nullptr);
    SendMessageW(GetDlgItem(second, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(second); }));
    // Neither the error path nor Write touched the board, since none was opened.
    EXPECT_EQ(BoardLog(), Lines()) << "no board open: nothing reaches it";
    EXPECT_TRUE(TextOf(Control(ID_FLOAT_EDIT1)) == L"55");
    // 50 is FloatEdit4's designed value, shown again after the rejected text.
    EXPECT_TRUE(TextOf(Control(ID_FLOAT_EDIT4)) == L"50");
}

TEST_F(WindowProbeTest, CloseDeviceEmptiesTheStatusAndReadThenShowsZeros)
{
    Click(ID_BUTTON1);
    ASSERT_TRUE(WaitFor([&] { return app_->StatusText() == L"TQ-735 connected."; }));
    Click(ID_BUTTON2);
    EXPECT_TRUE(WaitFor([&] { return app_->StatusText().empty(); }));
    Click(ID_BUTTON3);
    // ID_EDIT2 is the first thermometer edit, the same control as ID_EDIT2 + 0.
    EXPECT_TRUE(WaitFor([&] { return TextOf(Control(ID_EDIT2)) == L"0"; }));
    EXPECT_TRUE(TextOf(Control(ID_FLOAT_EDIT2)) == L"0");
    EXPECT_TRUE(TextOf(Control(ID_LABEL1 + 8)) == L"OFF");
    // Only the open request was logged; Close, and the Read that followed it, sent nothing.
    EXPECT_EQ(BoardLog(), Lines({"3"})) << "nothing reaches a closed board";
}

struct CloseCase {
    // Used as the test's name suffix, so it must be a valid gtest name.
    const char *name;
    // Closes the program's window through one route; it receives the form.
    void (*close_window)(HWND form);
};

// The same fixture, run once for each CloseCase.
class CloseTest : public WindowProbeTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosesTheBoardOnceAndEnds)
{
    Click(ID_BUTTON1);
    BoardLogOf(1);
    // The board is open here, so the log must show exactly one open and one close when the program
    // ends.
    GetParam().close_window(form_);
    EXPECT_TRUE(app_->EndedCleanly());
    // "unload 1 1" is the line written at the program's end: one open and one close.
    EXPECT_EQ(BoardLog(), Lines({"3", "unload 1 1"})) << "opened once, closed once";
}

INSTANTIATE_TEST_SUITE_P(
    Window, CloseTest,
    testing::Values(CloseCase{"ExitButton", [](HWND Form) { ClickOn(Find(Form, ID_BUTTON5)); }},
                    CloseCase{"CloseBox",
                              [](HWND Form) {
                                  // The title bar's close box, wherever the
                                  // frame puts it.
                                  RECT Outer{};
                                  // The caption's middle row lies one sizing frame plus half a
                                  // caption height below the window's top.
                                  GetWindowRect(Form, &Outer);
                                  const int Row = Outer.top + GetSystemMetrics(SM_CYFRAME) +
                                                  GetSystemMetrics(SM_CYCAPTION) / 2;
                                  // Scans leftward from the right edge over at most 79 pixels.
                                  // WM_NCHITTEST takes screen coordinates, the same frame as the
                                  // window rectangle.
                                  for (int X = Outer.right - 1; X > Outer.right - 80; --X)
                                      if (SendMessageW(Form, WM_NCHITTEST, 0, MAKELPARAM(X, Row)) ==
                                          HTCLOSE) {
                                          // X is the rightmost pixel that reports HTCLOSE; 4
                                          // pixels further left lies inside the box rather than on
                                          // its edge.
                                          ClickAt({X - 4, Row});
                                          return;
                                      }
                                  // A non-fatal failure: the test goes on, and its later checks
                                  // report what happened without the click.
                                  ADD_FAILURE() << "no close box on the title bar";
                              }},
                    CloseCase{"SystemMenuShortcut",
                              [](HWND Form) {
                                  (void)Form; // active since Open Device
                                  // Alt held down around an F4 tap. The input goes to the active
                                  // window, which is the form once Open Device has been clicked.
                                  Send({Key(VK_MENU, false), Key(VK_F4, false), Key(VK_F4, true),
                                        Key(VK_MENU, true)});
                              }}),
    [](const auto &Info) { return std::string(Info.param.name); });

} // namespace
