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
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ControlIds.h"
#include "window_from_outside.h"

namespace {

using namespace std::chrono_literals;
using namespace tq735test;
using Lines = std::vector<std::string>;

std::wstring ClassOf(HWND Window)
{
    wchar_t Buffer[64] = {};
    return std::wstring(Buffer, GetClassNameW(Window, Buffer, 64));
}

// The place of a window in its parent's client area.
RECT PlaceOf(HWND Window)
{
    RECT Place{};
    GetWindowRect(Window, &Place);
    MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&Place), 2);
    return Place;
}

std::string Describe(const RECT& R)
{
    return std::to_string(R.left) + "," + std::to_string(R.top) + " " + std::to_string(R.right - R.left) + "x" +
           std::to_string(R.bottom - R.top);
}

INPUT Key(WORD VirtualKey, bool Up)
{
    INPUT Input{};
    Input.type = INPUT_KEYBOARD;
    Input.ki.wVk = VirtualKey;
    Input.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
    return Input;
}

// Types each character in turn, whatever the keyboard's layout.
void Type(const std::wstring& Text)
{
    for (wchar_t C : Text) {
        INPUT Down{};
        Down.type = INPUT_KEYBOARD;
        Down.ki.wScan = C;
        Down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT Up = Down;
        Up.ki.dwFlags |= KEYEVENTF_KEYUP;
        Send({Down, Up});
    }
}

void Press(WORD VirtualKey)
{
    Send({Key(VirtualKey, false), Key(VirtualKey, true)});
}

HWND FocusOf(DWORD Thread)
{
    GUITHREADINFO Info{};
    Info.cbSize = sizeof Info;
    return GetGUIThreadInfo(Thread, &Info) ? Info.hwndFocus : nullptr;
}

bool WholeTextSelected(HWND Edit)
{
    DWORD Start = 1, End = 0;
    SendMessageW(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    return Start == 0 && End == TextOf(Edit).size();
}

struct ControlRow {
    const char* Name;
    int Id;
    int ParentId;  // 0: the window
    const wchar_t* Class;
    DWORD Kind;  // the low style bits that tell buttons apart, else 0
    const wchar_t* Text;
    RECT Place;
};

RECT At(int Left, int Top, int Width, int Height)
{
    return RECT{Left, Top, Left + Width, Top + Height};
}

// Every control of the window with its kind, parent, text, place and size.
const std::vector<ControlRow>& Layout()
{
    static const std::vector<ControlRow> Rows = {
        {"Button1", ID_Button1, 0, L"Button", BS_PUSHBUTTON, L"Open Device", At(504, 24, 81, 25)},
        {"Button2", ID_Button2, 0, L"Button", BS_PUSHBUTTON, L"Close Device", At(504, 56, 81, 25)},
        {"Button3", ID_Button3, 0, L"Button", BS_PUSHBUTTON, L"Read", At(504, 112, 81, 25)},
        {"Button4", ID_Button4, 0, L"Button", BS_PUSHBUTTON, L"Write", At(504, 144, 81, 25)},
        {"Button5", ID_Button5, 0, L"Button", BS_PUSHBUTTON, L"Exit", At(504, 224, 81, 25)},
        {"GroupBox1", ID_GroupBox1, 0, L"Button", BS_GROUPBOX, L" Outputs ", At(8, 8, 473, 57)},
        {"CheckBox1", ID_CheckBox1 + 0, ID_GroupBox1, L"Button", BS_AUTOCHECKBOX, L"OUT1", At(16, 24, 57, 17)},
        {"CheckBox2", ID_CheckBox1 + 1, ID_GroupBox1, L"Button", BS_AUTOCHECKBOX, L"OUT2", At(80, 24, 57, 17)},
        {"CheckBox3", ID_CheckBox1 + 2, ID_GroupBox1, L"Button", BS_AUTOCHECKBOX, L"OUT3", At(144, 24, 57, 17)},
        {"CheckBox4", ID_CheckBox1 + 3, ID_GroupBox1, L"Button", BS_AUTOCHECKBOX, L"OUT4", At(208, 24, 57, 17)},
        {"CheckBox5", ID_CheckBox1 + 4, ID_GroupBox1, L"Button", BS_AUTOCHECKBOX, L"OUT5", At(272, 24, 57, 17)},
        {"CheckBox6", ID_CheckBox1 + 5, ID_GroupBox1, L"Button", BS_AUTOCHECKBOX, L"OUT6", At(336, 24, 57, 17)},
        {"CheckBox7", ID_CheckBox1 + 6, ID_GroupBox1, L"Button", BS_AUTOCHECKBOX, L"ENABLE", At(400, 24, 65, 17)},
        {"GroupBox2", ID_GroupBox2, 0, L"Button", BS_GROUPBOX, L" Thermometers ", At(8, 72, 473, 57)},
        {"Label2", ID_Label1 + 1, ID_GroupBox2, L"Static", 0, L"TH1, \u00b0C:", At(8, 24, 41, 13)},
        {"Edit2", ID_Edit2 + 0, ID_GroupBox2, L"Edit", 0, L"\u2013\u2013", At(56, 21, 49, 21)},
        {"Label3", ID_Label1 + 2, ID_GroupBox2, L"Static", 0, L"TH2, \u00b0C:", At(120, 24, 41, 13)},
        {"Edit3", ID_Edit2 + 1, ID_GroupBox2, L"Edit", 0, L"\u2013\u2013", At(168, 21, 49, 21)},
        {"Label4", ID_Label1 + 3, ID_GroupBox2, L"Static", 0, L"TH3, \u00b0C:", At(232, 24, 41, 13)},
        {"Edit4", ID_Edit2 + 2, ID_GroupBox2, L"Edit", 0, L"\u2013\u2013", At(280, 21, 49, 21)},
        {"Label5", ID_Label1 + 4, ID_GroupBox2, L"Static", 0, L"TH4, \u00b0C:", At(344, 24, 41, 13)},
        {"Edit5", ID_Edit2 + 3, ID_GroupBox2, L"Edit", 0, L"\u2013\u2013", At(392, 21, 49, 21)},
        {"GroupBox3", ID_GroupBox3, 0, L"Button", BS_GROUPBOX, L" Fan ", At(8, 136, 473, 57)},
        {"Label6", ID_Label1 + 5, ID_GroupBox3, L"Static", 0, L"T_ON:", At(8, 24, 32, 13)},
        {"FloatEdit2", ID_FloatEdit2, ID_GroupBox3, L"Edit", 0, L"50", At(56, 21, 49, 21)},
        {"Label7", ID_Label1 + 6, ID_GroupBox3, L"Static", 0, L"T_OFF:", At(120, 24, 36, 13)},
        {"FloatEdit3", ID_FloatEdit3, ID_GroupBox3, L"Edit", 0, L"45", At(168, 21, 49, 21)},
        {"Label8", ID_Label1 + 7, ID_GroupBox3, L"Static", 0, L"State:", At(248, 24, 28, 13)},
        {"Label9", ID_Label1 + 8, ID_GroupBox3, L"Static", 0, L"OFF", At(288, 24, 20, 13)},
        {"GroupBox4", ID_GroupBox4, 0, L"Button", BS_GROUPBOX, L" Alarm ", At(8, 200, 473, 57)},
        {"Label1", ID_Label1 + 0, ID_GroupBox4, L"Static", 0, L"T_ON:", At(8, 24, 32, 13)},
        {"FloatEdit1", ID_FloatEdit1, ID_GroupBox4, L"Edit", 0, L"55", At(56, 21, 49, 21)},
        {"Label10", ID_Label1 + 9, ID_GroupBox4, L"Static", 0, L"T_OFF:", At(120, 24, 36, 13)},
        {"FloatEdit4", ID_FloatEdit4, ID_GroupBox4, L"Edit", 0, L"50", At(168, 21, 49, 21)},
        {"Label11", ID_Label1 + 10, ID_GroupBox4, L"Static", 0, L"State:", At(248, 24, 28, 13)},
        {"Label12", ID_Label1 + 11, ID_GroupBox4, L"Static", 0, L"OFF", At(288, 24, 20, 13)},
        {"StatusBar1", ID_StatusBar1, 0, STATUSCLASSNAMEW, 0, L"", At(0, 265, 599, 19)},
    };
    return Rows;
}

// The size of a label's text in the window's face: a font is the program's
// own and cannot be asked from outside.
SIZE TextExtent(HWND Label)
{
    const std::wstring Text = TextOf(Label);
    const HDC Context = GetDC(nullptr);
    const HFONT Font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                   L"MS Sans Serif");
    const HGDIOBJ Before = SelectObject(Context, Font);
    SIZE Size{};
    GetTextExtentPoint32W(Context, Text.c_str(), static_cast<int>(Text.size()), &Size);
    SelectObject(Context, Before);
    DeleteObject(Font);
    ReleaseDC(nullptr, Context);
    return Size;
}

SIZE SizeOf(HWND Window)
{
    RECT R{};
    GetWindowRect(Window, &R);
    return SIZE{R.right - R.left, R.bottom - R.top};
}

class WindowProbeTest : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t Folder[MAX_PATH] = {}, File[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, Folder);
        GetTempFileNameW(Folder, L"brd", 0, File);
        LogPath = File;
        SetEnvironmentVariableW(L"TQ735_BOARD_LOG", LogPath.c_str());
        App = std::make_unique<WindowProgram>();
        ASSERT_NE(App->Form, nullptr) << "TQ735Test.exe shows no window";
        Form = App->Form;
    }

    void TearDown() override
    {
        App.reset();
        DeleteFileW(LogPath.c_str());
    }

    HWND Control(int Id) const { return Find(Form, Id); }

    // What the board received, one request a line, and at the program's end
    // the driver's opens and closes.
    Lines BoardLog() const
    {
        Lines Read;
        std::ifstream In(LogPath.c_str());
        for (std::string Line; std::getline(In, Line);)
            Read.push_back(Line);
        return Read;
    }

    // Waits until the board has received Count requests in all.
    Lines BoardLogOf(std::size_t Count) const
    {
        WaitFor([&] { return BoardLog().size() >= Count; });
        return BoardLog();
    }

    void Click(int ButtonId) { ClickOn(Control(ButtonId)); }

    // Clicks into a numeric edit unless it has the focus already; either way
    // its whole text is selected, and typing replaces it.
    void TypeInto(int EditId, const std::wstring& Text)
    {
        const HWND Edit = Control(EditId);
        if (FocusOf(App->ThreadId()) != Edit)
            ClickOn(Edit);
        ASSERT_TRUE(WaitFor([&] { return FocusOf(App->ThreadId()) == Edit && WholeTextSelected(Edit); }))
            << "the click gives the edit the focus and selects its text";
        Type(Text);
        ASSERT_TRUE(WaitFor([&] { return TextOf(Edit) == Text; }));
    }

    // The error box the program shows, once it is there.
    HWND ErrorBox() const
    {
        HWND Box = nullptr;
        WaitFor([&] {
            Box = FindWindowW(L"#32770", L"TQ-735");
            return Box && IsWindowVisible(Box);
        });
        return Box;
    }

    std::wstring LogPath;
    std::unique_ptr<WindowProgram> App;
    HWND Form = nullptr;
};

TEST_F(WindowProbeTest, EveryControlHasItsKindParentTextPlaceAndSize)
{
    for (const ControlRow& Row : Layout()) {
        SCOPED_TRACE(Row.Name);
        const HWND W = Control(Row.Id);
        ASSERT_NE(W, nullptr);
        EXPECT_EQ(GetParent(W), Row.ParentId ? GetDlgItem(Form, Row.ParentId) : Form);
        EXPECT_EQ(_wcsicmp(ClassOf(W).c_str(), Row.Class), 0) << Narrow(ClassOf(W));
        if (Row.Kind) {
            EXPECT_EQ(GetWindowLongW(W, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(Row.Kind));
        }
        if (Row.Id == ID_StatusBar1) {
            EXPECT_TRUE(App->StatusText().empty()) << "empty at start";
        } else {
            EXPECT_TRUE(TextOf(W) == Row.Text) << Narrow(TextOf(W));
        }
        EXPECT_TRUE(IsWindowVisible(W) && IsWindowEnabled(W));
        const RECT Place = PlaceOf(W);
        if (ClassOf(W) == L"Static") {
            // Labels fit their text, in whatever face stands in for the
            // designed one, from their place on.
            const SIZE Text = TextExtent(W);
            EXPECT_EQ(Describe(Place), Describe(At(Row.Place.left, Row.Place.top, Text.cx, Text.cy)));
        } else {
            EXPECT_EQ(Describe(Place), Describe(Row.Place));
        }
        const bool TabStop = (GetWindowLongW(W, GWL_STYLE) & WS_TABSTOP) != 0;
        const std::wstring Class = Row.Class;
        EXPECT_EQ(TabStop, Class == L"Edit" || (Class == L"Button" && Row.Kind != BS_GROUPBOX));
    }
}

TEST_F(WindowProbeTest, WindowPlaceClientAreaTitleFrameAndColour)
{
    RECT Outer{}, Client{};
    GetWindowRect(Form, &Outer);
    GetClientRect(Form, &Client);
    EXPECT_EQ(Outer.left, 487);
    EXPECT_EQ(Outer.top, 295);
    EXPECT_EQ(Describe(Client), Describe(At(0, 0, 599, 284)));
    // The frame is the system's: the outer size is the client area with it.
    RECT Framed = Client;
    const LONG Style = GetWindowLongW(Form, GWL_STYLE);
    AdjustWindowRectEx(&Framed, Style, FALSE, GetWindowLongW(Form, GWL_EXSTYLE));
    EXPECT_EQ(Outer.right - Outer.left, Framed.right - Framed.left);
    EXPECT_EQ(Outer.bottom - Outer.top, Framed.bottom - Framed.top);
    EXPECT_EQ(Style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW) << "resizable, system menu, both boxes";
    EXPECT_TRUE(TextOf(Form) == L"TQ-735 Test");
    // Between the groups and the buttons: the window's own colour.
    POINT Background{490, 100};
    ClientToScreen(Form, &Background);
    const HDC Screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(Screen, Background.x, Background.y), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(nullptr, Screen);

    // Wine hands out neither a control's font nor the window's icon to
    // another process: the labels, which fit their text, show the face
    // (EveryControlHasItsKindParentTextPlaceAndSize), and the icon is read
    // from the program's tables (check_program.sh).
}

TEST_F(WindowProbeTest, StatusBarStaysAlongTheBottomAndTheRestInPlace)
{
    for (const SIZE Size : {SIZE{800, 400}, SIZE{420, 200}}) {
        SCOPED_TRACE(Size.cx);
        SetWindowPos(Form, nullptr, 0, 0, Size.cx, Size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT Client{};
        GetClientRect(Form, &Client);
        EXPECT_EQ(Describe(PlaceOf(Control(ID_StatusBar1))), Describe(At(0, Client.bottom - 19, Client.right, 19)));
        for (const ControlRow& Row : Layout())
            if (Row.Id != ID_StatusBar1 && ClassOf(Control(Row.Id)) != L"Static") {
                EXPECT_EQ(Describe(PlaceOf(Control(Row.Id))), Describe(Row.Place)) << Row.Name;
            }
    }
}

TEST_F(WindowProbeTest, TabGoesThroughTheButtonsThenEachGroup)
{
    const std::vector<int> Expected = {
        ID_Button1,       ID_Button2,       ID_Button3,       ID_Button4,       ID_Button5,
        ID_CheckBox1 + 0, ID_CheckBox1 + 1, ID_CheckBox1 + 2, ID_CheckBox1 + 3, ID_CheckBox1 + 4,
        ID_CheckBox1 + 5, ID_CheckBox1 + 6, ID_Edit2 + 0,     ID_Edit2 + 1,     ID_Edit2 + 2,
        ID_Edit2 + 3,     ID_FloatEdit2,    ID_FloatEdit3,    ID_FloatEdit4,    ID_FloatEdit1,
        ID_Button1};
    ClickOn(Control(ID_Button1));
    ASSERT_TRUE(WaitFor([&] { return FocusOf(App->ThreadId()) == Control(ID_Button1); }));
    std::vector<int> Visited{ID_Button1};
    for (std::size_t i = 1; i < Expected.size(); ++i) {
        const HWND Before = FocusOf(App->ThreadId());
        Press(VK_TAB);
        WaitFor([&] { return FocusOf(App->ThreadId()) != Before; }, 3s);
        Visited.push_back(GetDlgCtrlID(FocusOf(App->ThreadId())));
    }
    EXPECT_EQ(Visited, Expected);
}

TEST_F(WindowProbeTest, OpenThenReadShowsTheBoardsValues)
{
    Click(ID_Button1);
    EXPECT_TRUE(WaitFor([&] { return App->StatusText() == L"TQ-735 connected."; }))
        << Narrow(App->StatusText());
    EXPECT_EQ(BoardLogOf(1), Lines({"3"})) << "the identity asked";

    Click(ID_Button3);
    EXPECT_TRUE(WaitFor([&] { return TextOf(Control(ID_Edit2 + 3)) == L"140"; }));
    EXPECT_EQ(BoardLogOf(5), Lines({"3", "12", "9", "11", "7"})) << "temperatures, fan, alarm, outputs";
    const std::vector<std::pair<int, std::wstring>> Shown = {
        {ID_Edit2 + 0, L"21"},     {ID_Edit2 + 1, L"22"},      {ID_Edit2 + 2, L"23"},
        {ID_Edit2 + 3, L"140"},    {ID_Label1 + 8, L"ON"},     {ID_Label1 + 11, L"OFF"},
        {ID_FloatEdit2, L"40"},    {ID_FloatEdit3, L"35"},     {ID_FloatEdit1, L"60"},
        {ID_FloatEdit4, L"55"}};
    for (const auto& [Id, Text] : Shown)
        EXPECT_TRUE(TextOf(Control(Id)) == Text) << Id << ": " << Narrow(TextOf(Control(Id)));
    const std::vector<bool> Ticked = {true, false, false, false, false, false, true};  // 0x41
    for (int Bit = 0; Bit < 7; ++Bit)
        EXPECT_EQ(SendMessageW(Control(ID_CheckBox1 + Bit), BM_GETCHECK, 0, 0) == BST_CHECKED, Ticked[Bit])
            << "OUT" << Bit + 1;
    for (int Label : {ID_Label1 + 8, ID_Label1 + 11}) {
        const SIZE Text = TextExtent(Control(Label)), Size = SizeOf(Control(Label));
        EXPECT_EQ(Size.cx, Text.cx) << "the state label fits its text";
        EXPECT_EQ(Size.cy, Text.cy);
    }
    EXPECT_TRUE(App->StatusText() == L"TQ-735 connected.") << "Read leaves the status alone";
}

TEST_F(WindowProbeTest, WriteSendsThresholdsAndBoxesAndReadShowsThemBack)
{
    Click(ID_Button1);
    BoardLogOf(1);
    for (int Bit : {0, 5})
        Click(ID_CheckBox1 + Bit);
    Click(ID_Button4);
    EXPECT_EQ(BoardLogOf(4), Lines({"3", "8 50 45", "10 55 50", "6 33"}));
    Click(ID_Button3);
    BoardLogOf(8);
    EXPECT_TRUE(TextOf(Control(ID_FloatEdit2)) == L"50");
    EXPECT_EQ(SendMessageW(Control(ID_CheckBox1 + 5), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Control(ID_CheckBox1 + 6), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(WindowProbeTest, TypedThresholdsApplyOnEnterAndOnLeavingTheEdit)
{
    Click(ID_Button1);
    BoardLogOf(1);
    // Enter applies the text at once: above 99 it is clamped and shown so.
    TypeInto(ID_FloatEdit2, L"150");
    Press(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return TextOf(Control(ID_FloatEdit2)) == L"99"; }))
        << Narrow(TextOf(Control(ID_FloatEdit2)));
    EXPECT_TRUE(WholeTextSelected(Control(ID_FloatEdit2)));
    // Leaving the edit for another one applies its text too.
    TypeInto(ID_FloatEdit3, L"7");
    Press(VK_TAB);
    EXPECT_TRUE(WaitFor([&] {
        return FocusOf(App->ThreadId()) == Control(ID_FloatEdit4) && WholeTextSelected(Control(ID_FloatEdit4));
    })) << "Tab goes on to the alarm's T_OFF and selects its text";
    // A click on Write takes the focus first, so the text typed just before
    // is the one written; the fraction is dropped.
    const wchar_t Separator = [] {
        wchar_t Text[4] = {};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, Text, 4);
        return Text[0];
    }();
    TypeInto(ID_FloatEdit4, std::wstring(L"45") + Separator + L"9");
    Click(ID_Button4);
    EXPECT_EQ(BoardLogOf(4), Lines({"3", "8 99 7", "10 55 45", "6 0"}));
    EXPECT_TRUE(TextOf(Control(ID_FloatEdit4)) == L"46") << "shown rounded, written truncated: "
                                                         << Narrow(TextOf(Control(ID_FloatEdit4)));
}

TEST_F(WindowProbeTest, TextThatIsNoNumberShowsTheErrorBoxAndTheNumberStays)
{
    TypeInto(ID_FloatEdit1, L"4x");
    Press(VK_RETURN);
    const HWND Box = ErrorBox();
    ASSERT_NE(Box, nullptr) << "no error box captioned TQ-735";
    EXPECT_EQ(GetWindow(Box, GW_OWNER), Form);
    std::wstring Message;
    for (HWND Child = GetWindow(Box, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
        if (ClassOf(Child) == L"Static" && !TextOf(Child).empty())
            Message = TextOf(Child);
    EXPECT_TRUE(Message == L"'4x' is not a valid floating point value.") << Narrow(Message);
    EXPECT_NE(SendMessageW(GetDlgItem(Box, 0x0440), STM_GETICON, 0, 0), 0) << "an icon";
    EXPECT_NE(GetDlgItem(Box, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(Box, IDCANCEL), nullptr) << "an OK button alone";
    EXPECT_TRUE(TextOf(Control(ID_FloatEdit1)) == L"55") << "the number before is shown again";

    SendMessageW(GetDlgItem(Box, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(Box); }));
    // Leaving an edit with text that is no number: the box again, and the
    // number stays.
    TypeInto(ID_FloatEdit4, L"-");
    Click(ID_Button4);
    const HWND Second = ErrorBox();
    ASSERT_NE(Second, nullptr);
    SendMessageW(GetDlgItem(Second, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(Second); }));
    EXPECT_EQ(BoardLog(), Lines()) << "no board open: nothing reaches it";
    EXPECT_TRUE(TextOf(Control(ID_FloatEdit1)) == L"55");
    EXPECT_TRUE(TextOf(Control(ID_FloatEdit4)) == L"50");
}

TEST_F(WindowProbeTest, CloseDeviceEmptiesTheStatusAndReadThenShowsZeros)
{
    Click(ID_Button1);
    ASSERT_TRUE(WaitFor([&] { return App->StatusText() == L"TQ-735 connected."; }));
    Click(ID_Button2);
    EXPECT_TRUE(WaitFor([&] { return App->StatusText().empty(); }));
    Click(ID_Button3);
    EXPECT_TRUE(WaitFor([&] { return TextOf(Control(ID_Edit2)) == L"0"; }));
    EXPECT_TRUE(TextOf(Control(ID_FloatEdit2)) == L"0");
    EXPECT_TRUE(TextOf(Control(ID_Label1 + 8)) == L"OFF");
    EXPECT_EQ(BoardLog(), Lines({"3"})) << "nothing reaches a closed board";
}

struct CloseCase {
    const char* Name;
    void (*CloseWindow)(HWND Form);
};

class CloseTest : public WindowProbeTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosesTheBoardOnceAndEnds)
{
    Click(ID_Button1);
    BoardLogOf(1);
    GetParam().CloseWindow(Form);
    EXPECT_TRUE(App->EndedCleanly());
    EXPECT_EQ(BoardLog(), Lines({"3", "unload 1 1"})) << "opened once, closed once";
}

INSTANTIATE_TEST_SUITE_P(
    Window, CloseTest,
    testing::Values(CloseCase{"ExitButton", [](HWND Form) { ClickOn(Find(Form, ID_Button5)); }},
                    CloseCase{"CloseBox",
                              [](HWND Form) {
                                  // The title bar's close box, wherever the
                                  // frame puts it.
                                  RECT Outer{};
                                  GetWindowRect(Form, &Outer);
                                  const int Row = Outer.top + GetSystemMetrics(SM_CYFRAME) +
                                                  GetSystemMetrics(SM_CYCAPTION) / 2;
                                  for (int X = Outer.right - 1; X > Outer.right - 80; --X)
                                      if (SendMessageW(Form, WM_NCHITTEST, 0, MAKELPARAM(X, Row)) == HTCLOSE) {
                                          ClickAt({X - 4, Row});
                                          return;
                                      }
                                  ADD_FAILURE() << "no close box on the title bar";
                              }},
                    CloseCase{"SystemMenuShortcut",
                              [](HWND Form) {
                                  (void)Form;  // active since Open Device
                                  Send({Key(VK_MENU, false), Key(VK_F4, false), Key(VK_F4, true),
                                        Key(VK_MENU, true)});
                              }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
