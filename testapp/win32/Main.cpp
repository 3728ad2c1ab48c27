/*
 * Builds the test window from a table of control rows, keeps a handle to each control, and turns
 * window messages into calls on the shared handlers. The constructor registers the class and
 * creates the window, whose WM_NCCREATE ties the handle to this object. CreateControls then fills
 * the window from kControls in tab order. Dispatch forwards clicks and closing to Handlers, docks
 * the status bar and keeps the focus across activation. Conversion errors from the numeric edits
 * are posted back and thrown from Dispatch, so they leave through WindowProc like any other error.
 */
#include "Main.h"

#include <commctrl.h>

#include <cwchar>
#include <utility>

#include "ControlIds.h"
#include "StrToFloat.h"
#include "win32/Utf8.h"
#include "win32/WindowProcErrors.h"

namespace {

const wchar_t kClassName[] = L"TForm1";

// A numeric edit's conversion error on its way to the message loop, which
// raises it in the window, as an error of the window's own.
constexpr UINT WM_CONVERSION_ERROR = WM_APP + 1;

// Where the window opens and the size of its client area, as designed at
// 96 pixels per inch.
constexpr POINT kPlace{487, 295};
constexpr SIZE kClientSize{599, 284};
// Subtracted from the client height to place the bar, e.g. 284 - 19 = 265.
constexpr int kStatusBarHeight = 19;

// Turns a left, top, width and height into a RECT of edges, e.g. Place(504, 24, 81, 25) gives left
// 504, top 24, right 585, bottom 49.
RECT Place(int Left, int Top, int Width, int Height)
{
    return RECT{Left, Top, Left + Width, Top + Height};
}

// Each control as the window's description has it: kind, caption, place and
// size in its parent. The order of creation is the tab order.
struct ControlRow {
    int Id;
    int ParentId;  // 0: the window
    // Null marks a numeric edit: CreateControls then builds a TFloatEdit and reads Text as its
    // starting number.
    const wchar_t* Class;
    DWORD Style;
    const wchar_t* Text;
    RECT Place;
};

constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
// A group box takes no tab stop; CreateControls recognises group rows by this exact style.
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
const wchar_t kDashes[] = L"\u2013\u2013";

// Groups come before their controls because CreateControls finds a parent by its id among controls
// already made. Label ids follow the description's names, not the order of the rows.
const ControlRow kControls[] = {
    {ID_Button1, 0, L"BUTTON", kButton, L"Open Device", Place(504, 24, 81, 25)},
    {ID_Button2, 0, L"BUTTON", kButton, L"Close Device", Place(504, 56, 81, 25)},
    {ID_Button3, 0, L"BUTTON", kButton, L"Read", Place(504, 112, 81, 25)},
    {ID_Button4, 0, L"BUTTON", kButton, L"Write", Place(504, 144, 81, 25)},
    {ID_Button5, 0, L"BUTTON", kButton, L"Exit", Place(504, 224, 81, 25)},
    {ID_GroupBox1, 0, L"BUTTON", kGroup, L" Outputs ", Place(8, 8, 473, 57)},
    {ID_CheckBox1 + 0, ID_GroupBox1, L"BUTTON", kCheck, L"OUT1", Place(16, 24, 57, 17)},
    {ID_CheckBox1 + 1, ID_GroupBox1, L"BUTTON", kCheck, L"OUT2", Place(80, 24, 57, 17)},
    {ID_CheckBox1 + 2, ID_GroupBox1, L"BUTTON", kCheck, L"OUT3", Place(144, 24, 57, 17)},
    {ID_CheckBox1 + 3, ID_GroupBox1, L"BUTTON", kCheck, L"OUT4", Place(208, 24, 57, 17)},
    {ID_CheckBox1 + 4, ID_GroupBox1, L"BUTTON", kCheck, L"OUT5", Place(272, 24, 57, 17)},
    {ID_CheckBox1 + 5, ID_GroupBox1, L"BUTTON", kCheck, L"OUT6", Place(336, 24, 57, 17)},
    {ID_CheckBox1 + 6, ID_GroupBox1, L"BUTTON", kCheck, L"ENABLE", Place(400, 24, 65, 17)},
    {ID_GroupBox2, 0, L"BUTTON", kGroup, L" Thermometers ", Place(8, 72, 473, 57)},
    {ID_Label1 + 1, ID_GroupBox2, L"STATIC", kLabel, L"TH1, \u00b0C:", Place(8, 24, 41, 13)},
    {ID_Edit2 + 0, ID_GroupBox2, L"EDIT", kEdit, kDashes, Place(56, 21, 49, 21)},
    {ID_Label1 + 2, ID_GroupBox2, L"STATIC", kLabel, L"TH2, \u00b0C:", Place(120, 24, 41, 13)},
    {ID_Edit2 + 1, ID_GroupBox2, L"EDIT", kEdit, kDashes, Place(168, 21, 49, 21)},
    {ID_Label1 + 3, ID_GroupBox2, L"STATIC", kLabel, L"TH3, \u00b0C:", Place(232, 24, 41, 13)},
    {ID_Edit2 + 2, ID_GroupBox2, L"EDIT", kEdit, kDashes, Place(280, 21, 49, 21)},
    {ID_Label1 + 4, ID_GroupBox2, L"STATIC", kLabel, L"TH4, \u00b0C:", Place(344, 24, 41, 13)},
    {ID_Edit2 + 3, ID_GroupBox2, L"EDIT", kEdit, kDashes, Place(392, 21, 49, 21)},
    {ID_GroupBox3, 0, L"BUTTON", kGroup, L" Fan ", Place(8, 136, 473, 57)},
    {ID_Label1 + 5, ID_GroupBox3, L"STATIC", kLabel, L"T_ON:", Place(8, 24, 32, 13)},
    {ID_FloatEdit2, ID_GroupBox3, nullptr, 0, L"50", Place(56, 21, 49, 21)},
    {ID_Label1 + 6, ID_GroupBox3, L"STATIC", kLabel, L"T_OFF:", Place(120, 24, 36, 13)},
    {ID_FloatEdit3, ID_GroupBox3, nullptr, 0, L"45", Place(168, 21, 49, 21)},
    {ID_Label1 + 7, ID_GroupBox3, L"STATIC", kLabel, L"State:", Place(248, 24, 28, 13)},
    {ID_Label1 + 8, ID_GroupBox3, L"STATIC", kLabel, L"OFF", Place(288, 24, 20, 13)},
    {ID_GroupBox4, 0, L"BUTTON", kGroup, L" Alarm ", Place(8, 200, 473, 57)},
    {ID_Label1 + 0, ID_GroupBox4, L"STATIC", kLabel, L"T_ON:", Place(8, 24, 32, 13)},
    {ID_Label1 + 9, ID_GroupBox4, L"STATIC", kLabel, L"T_OFF:", Place(120, 24, 36, 13)},
    // T_OFF comes first in this group's tab order, then T_ON.
    {ID_FloatEdit4, ID_GroupBox4, nullptr, 0, L"50", Place(168, 21, 49, 21)},
    {ID_FloatEdit1, ID_GroupBox4, nullptr, 0, L"55", Place(56, 21, 49, 21)},
    {ID_Label1 + 10, ID_GroupBox4, L"STATIC", kLabel, L"State:", Place(248, 24, 28, 13)},
    {ID_Label1 + 11, ID_GroupBox4, L"STATIC", kLabel, L"OFF", Place(288, 24, 20, 13)},
};

}  // namespace

TForm1::TForm1()
{
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    FIcon = static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(IDI_TQ735TEST), IMAGE_ICON, 32, 32, 0));
    FSmallIcon = static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(IDI_TQ735TEST), IMAGE_ICON, 16, 16, 0));
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = Instance;
    Class.hIcon = FIcon;
    Class.hIconSm = FSmallIcon;
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    Class.lpszClassName = kClassName;
    RegisterClassExW(&Class);

    // The outer size follows from the designed client area and the
    // system's frame.
    constexpr DWORD Style = WS_OVERLAPPEDWINDOW;
    constexpr DWORD ExStyle = WS_EX_CONTROLPARENT;
    RECT Outer{0, 0, kClientSize.cx, kClientSize.cy};
    // Grows the client rectangle by the frame and caption of this style, giving the outer size
    // that CreateWindowExW expects.
    AdjustWindowRectEx(&Outer, Style, FALSE, ExStyle);
    // Passing this as the creation parameter lets WindowProc store the object on WM_NCCREATE, so
    // FHandle is set by the time this call returns.
    CreateWindowExW(ExStyle, kClassName, L"TQ-735 Test", Style, kPlace.x, kPlace.y, Outer.right - Outer.left,
                    Outer.bottom - Outer.top, nullptr, nullptr, Instance, this);
    SendMessageW(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FIcon));
    SendMessageW(FHandle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(FSmallIcon));
    // Controls are children of the window, so they can only be made once FHandle exists.
    CreateControls();
}

TForm1::~TForm1()
{
    // The window may already be gone through WM_CLOSE. Otherwise it is destroyed here, before the
    // font its controls use is deleted.
    if (IsWindow(FHandle))
        DestroyWindow(FHandle);
    if (FFont)
        DeleteObject(FFont);
    DestroyIcon(FIcon);
    DestroyIcon(FSmallIcon);
}

void TForm1::CreateControls()
{
    // A negative height asks for a character height of 11 pixels rather than a cell height.
    FFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    for (const ControlRow& Row : kControls) {
        // GetDlgItem searches only the window's direct children, which is where the group boxes
        // sit.
        const HWND Parent = Row.ParentId ? GetDlgItem(FHandle, Row.ParentId) : FHandle;
        if (!Row.Class) {
            // The row's text is the edit's starting value, e.g. L"55" gives 55.0.
            const double Value = std::wcstod(Row.Text, nullptr);
            // The new edit goes to the member named by its id. Any id other than the first three
            // lands in FloatEdit4.
            auto Edit = CreateFloatEdit(Parent, Row.Id, Row.Place, Value);
            (Row.Id == ID_FloatEdit1   ? FloatEdit1
             : Row.Id == ID_FloatEdit2 ? FloatEdit2
             : Row.Id == ID_FloatEdit3 ? FloatEdit3
                                       : FloatEdit4) = std::move(Edit);
            continue;
        }
        // Group boxes are control parents so that Tab and the arrow keys reach the controls inside
        // them. Edits get a sunken border.
        const DWORD ExStyle = Row.Style == kGroup                 ? WS_EX_CONTROLPARENT
                              : std::wstring(Row.Class) == L"EDIT" ? WS_EX_CLIENTEDGE
                                                                   : 0;
        const HWND Control = Create(Row.Class, Row.Style, ExStyle, Parent, Row.Id, Row.Text, Row.Place);
        if (std::wstring(Row.Class) == L"STATIC")
            SetCaption(Control, Row.Text);
    }
    // Group boxes hold their controls as child windows, so a control's id
    // is found in its group.
    Button1 = GetDlgItem(FHandle, ID_Button1);
    Button2 = GetDlgItem(FHandle, ID_Button2);
    Button3 = GetDlgItem(FHandle, ID_Button3);
    Button4 = GetDlgItem(FHandle, ID_Button4);
    Button5 = GetDlgItem(FHandle, ID_Button5);
    GroupBox1 = GetDlgItem(FHandle, ID_GroupBox1);
    GroupBox2 = GetDlgItem(FHandle, ID_GroupBox2);
    GroupBox3 = GetDlgItem(FHandle, ID_GroupBox3);
    GroupBox4 = GetDlgItem(FHandle, ID_GroupBox4);
    for (int Bit = 0; Bit < 7; ++Bit)
        CheckBoxes[Bit] = GetDlgItem(GroupBox1, ID_CheckBox1 + Bit);
    Edit2 = GetDlgItem(GroupBox2, ID_Edit2 + 0);
    Edit3 = GetDlgItem(GroupBox2, ID_Edit2 + 1);
    Edit4 = GetDlgItem(GroupBox2, ID_Edit2 + 2);
    Edit5 = GetDlgItem(GroupBox2, ID_Edit2 + 3);
    // Each label id is looked for in the three groups that hold labels and kept from the group
    // that has it, e.g. index 8 is found only in GroupBox3, as the fan's state label.
    for (int Index = 0; Index < 12; ++Index)
        for (HWND Group : {GroupBox2, GroupBox3, GroupBox4})
            if (const HWND Label = GetDlgItem(Group, ID_Label1 + Index))
                Labels[Index] = Label;

    // The status bar keeps the system's font, in simple mode. The window
    // docks it along its bottom edge at the designed height, which the bar
    // would otherwise take from its font.
    StatusBar1 = CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                                 WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
                                 kClientSize.cy - kStatusBarHeight, kClientSize.cx, kStatusBarHeight, FHandle,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_StatusBar1)),
                                 GetModuleHandleW(nullptr), nullptr);
    SendMessageW(StatusBar1, SB_SIMPLE, TRUE, 0);
}

// Every table control is a visible child whose id travels in the menu argument, as child windows
// require, and it carries the form's font.
HWND TForm1::Create(const wchar_t* Class, DWORD Style, DWORD ExStyle, HWND Parent, int Id, const wchar_t* Text,
                    const RECT& Place)
{
    const HWND Control =
        CreateWindowExW(ExStyle, Class, Text, WS_CHILD | WS_VISIBLE | Style, Place.left, Place.top,
                        Place.right - Place.left, Place.bottom - Place.top, Parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(Control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    return Control;
}

// The settings in the order in which the window's description stores them:
// MaxValue is in force before Value is tested against it.
std::unique_ptr<TFloatEdit> TForm1::CreateFloatEdit(HWND Parent, int Id, const RECT& Place, double Value)
{
    auto Edit = std::make_unique<TFloatEdit>(Parent, Id, Place);
    // The edit gets the form's font, like the table's other controls.
    SendMessageW(Edit->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    Edit->SetFormat(ffFixed);
    Edit->SetDigits(0);
    Edit->SetPrec(5);
    Edit->SetMinMaxCheck(true);
    Edit->SetMaxValue(99);
    Edit->SetValue(Value);
    Edit->SetValueVisible(true);
    // The edits show a conversion error only to a handler; the operator sees
    // it in the application's error box once the edit has put its number back.
    Edit->SetOnError([this](TFloatEdit*, const std::string& Msg, bool&) {
        // The message is copied to the heap because it must outlive this call. Dispatch takes
        // ownership when WM_CONVERSION_ERROR arrives and frees it.
        PostMessageW(FHandle, WM_CONVERSION_ERROR, 0, reinterpret_cast<LPARAM>(new std::string(Msg)));
    });
    return Edit;
}

void TForm1::Show()
{
    ShowWindow(FHandle, SW_SHOWNORMAL);
    UpdateWindow(FHandle);
    SetFocus(Button1);
}

LRESULT CALLBACK TForm1::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    if (Message == WM_NCCREATE) {
        // lpCreateParams is the this pointer passed by the constructor. Storing it in the window's
        // user data lets later messages find the object.
        auto* Self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
        Self->FHandle = Window;
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
    }
    auto* Self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE has stored the object go to the default procedure.
    if (!Self)
        return DefWindowProcW(Window, Message, WParam, LParam);
    // An exception must not unwind out through the system code that called this procedure, so it
    // is handed to PassWindowProcError and the message returns 0.
    try {
        return Self->Dispatch(Message, WParam, LParam);
    } catch (...) {
        PassWindowProcError(std::current_exception());
        return 0;
    }
}

LRESULT TForm1::Dispatch(UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message) {
    case WM_COMMAND:
        // Buttons report clicks with BN_CLICKED in the high word and their control id in the low
        // word. Other notifications fall through to the default procedure.
        if (HIWORD(WParam) == BN_CLICKED) {
            switch (LOWORD(WParam)) {
            case ID_Button1:
                Button1Click();
                return 0;
            case ID_Button2:
                Button2Click();
                return 0;
            case ID_Button3:
                Button3Click();
                return 0;
            case ID_Button4:
                Button4Click();
                return 0;
            case ID_Button5:
                Button5Click();
                return 0;
            default:
                break;
            }
        }
        break;
    case WM_CONVERSION_ERROR: {
        // Takes back the string posted by a numeric edit's error handler. The exception copies the
        // text before unwinding frees it, and WindowProc catches the throw.
        const std::unique_ptr<std::string> Msg(reinterpret_cast<std::string*>(LParam));
        throw EConvertError(*Msg);
    }
    case WM_SIZE:
        // LParam holds the new client width and height, e.g. at the designed 599 by 284 the bar
        // goes to y 265 and is 599 wide.
        SetWindowPos(StatusBar1, nullptr, 0, HIWORD(LParam) - kStatusBarHeight, LOWORD(LParam), kStatusBarHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_ACTIVATE:
        // A plain window keeps no focus of its own across deactivation.
        if (LOWORD(WParam) == WA_INACTIVE) {
            // Only a focus inside this window is remembered. On reactivation it is restored, or
            // Button1 gets it if none was saved.
            const HWND Focused = GetFocus();
            if (Focused && IsChild(FHandle, Focused))
                FFocused = Focused;
        } else {
            SetFocus(FFocused ? FFocused : Button1);
        }
        return 0;
    case WM_CLOSE:
        // The handlers run while the controls still exist. Close and the close box both come
        // through here.
        FormClose();
        DestroyWindow(FHandle);
        return 0;
    case WM_DESTROY:
        // Ends the message loop: GetMessageW then returns 0, and TApplication::Run returns.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(FHandle, Message, WParam, LParam);
}

void TForm1::Button1Click()
{
    // Each click only forwards to the shared handlers. Dispatch calls it for the button's
    // BN_CLICKED.
    Handlers.Button1Click();
}

void TForm1::Button2Click()
{
    Handlers.Button2Click();
}

void TForm1::Button3Click()
{
    Handlers.Button3Click();
}

void TForm1::Button4Click()
{
    Handlers.Button4Click();
}

void TForm1::Button5Click()
{
    Handlers.Button5Click();
}

void TForm1::FormClose()
{
    Handlers.FormClose();
}

TFloatEdit& TForm1::ThresholdEdit(TThreshold Which) const
{
    // FloatEdit2 and FloatEdit3 hold the fan thresholds, FloatEdit1 and FloatEdit4 the alarm's.
    // AlarmOff and any value outside the enum return FloatEdit4. The edits exist only after
    // CreateControls.
    switch (Which) {
    case TThreshold::FanOn:
        return *FloatEdit2;
    case TThreshold::FanOff:
        return *FloatEdit3;
    case TThreshold::AlarmOn:
        return *FloatEdit1;
    case TThreshold::AlarmOff:
        break;
    }
    return *FloatEdit4;
}

void TForm1::SetCaption(HWND Label, const std::wstring& Caption)
{
    SetWindowTextW(Label, Caption.c_str());
    // The label's device context does not carry the font set by WM_SETFONT. The font is selected
    // in for the measurement, and the old object is put back before release.
    const HDC Context = GetDC(Label);
    const HGDIOBJ Before = SelectObject(Context, FFont);
    SIZE Size{};
    GetTextExtentPoint32W(Context, Caption.c_str(), static_cast<int>(Caption.size()), &Size);
    SelectObject(Context, Before);
    ReleaseDC(Label, Context);
    // The size becomes exactly the text extent and the label keeps its position, so a caption
    // going from OFF to ON narrows it.
    SetWindowPos(Label, nullptr, 0, 0, Size.cx, Size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The parent is repainted so that pixels left by a wider old caption are erased.
    InvalidateRect(GetParent(Label), nullptr, TRUE);
}

void TForm1::SetStatusText(const std::string& Text)
{
    // The temporary UTF-16 string lives until the end of this statement, so its buffer stays valid
    // throughout the SendMessageW call.
    SendMessageW(StatusBar1, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Utf16(Text).c_str()));
}

void TForm1::SetTemperatureText(int Thermometer, const std::string& Text)
{
    const HWND Edits[] = {Edit2, Edit3, Edit4, Edit5};
    // Thermometer runs from 1 to 4, e.g. 3 picks Edits[2], which is Edit4.
    SetWindowTextW(Edits[Thermometer - 1], Utf16(Text).c_str());
}

void TForm1::SetFanStateCaption(const std::string& Caption)
{
    // Labels[8] is the fan group's state label, which first shows OFF.
    SetCaption(Labels[8], Utf16(Caption));
}

void TForm1::SetAlarmStateCaption(const std::string& Caption)
{
    SetCaption(Labels[11], Utf16(Caption));
}

double TForm1::ThresholdValue(TThreshold Which) const
{
    return ThresholdEdit(Which).Value();
}

void TForm1::SetThresholdValue(TThreshold Which, double Value)
{
    ThresholdEdit(Which).SetValue(Value);
}

bool TForm1::OutputChecked(int Bit) const
{
    return SendMessageW(CheckBoxes[Bit], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::SetOutputChecked(int Bit, bool Checked)
{
    SendMessageW(CheckBoxes[Bit], BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TForm1::Close()
{
    // Posting lets the calling handler return before WM_CLOSE runs FormClose and destroys the
    // window.
    PostMessageW(FHandle, WM_CLOSE, 0, 0);
}
