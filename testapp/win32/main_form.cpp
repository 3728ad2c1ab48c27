/*
 * Builds the test window from a table of control rows, keeps a handle to each control, and maps
 * window messages onto the shared handlers. The constructor registers the class and creates the
 * window. Its WM_NCCREATE ties the window to this object, and CreateControls then fills it from
 * kControls in tab order. Dispatch forwards clicks and closing to handlers_, docks the status bar
 * on every resize and keeps the focus across activation. Numeric edits post their conversion
 * errors back to the window, where Dispatch throws them so that they leave through WindowProc.
 */
#include "main_form.h"

#include <commctrl.h>

#include <cwchar>
#include <utility>

#include "control_ids.h"
#include "str_to_float.h"
#include "win32/utf8.h"
#include "win32/window_proc_errors.h"

namespace {

const wchar_t kClassName[] = L"TForm1";

// A numeric edit's conversion error on its way to the message loop, which
// raises it in the window, as an error of the window's own.
constexpr UINT kWmConversionError = WM_APP + 1;

// Where the window opens and the size of its client area, as designed at
// 96 pixels per inch.
constexpr POINT kPlace{487, 295};
constexpr SIZE kClientSize{599, 284};
// Subtracted from the client height to place the bar, e.g. 284 - 19 = 265.
constexpr int kStatusBarHeight = 19;

// Turns a left, top, width and height into a RECT of edges, e.g. Place(8, 72, 473, 57) gives right
// 481 and bottom 129.
RECT Place(int left, int top, int width, int height)
{
    return RECT{left, top, left + width, top + height};
}

// Each control as the window's description has it: kind, caption, place and
// size in its parent. The order of creation is the tab order.
struct ControlRow {
    int id;
    int parent_id; // 0: the window
    // Null marks a numeric edit: CreateControls then builds a TFloatEdit and reads text as its
    // starting number.
    const wchar_t *class_name;
    DWORD style;
    const wchar_t *text;
    RECT place;
};

constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
// Group rows are recognised by this exact style and take no tab stop.
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
const wchar_t kDashes[] = L"\u2013\u2013";

// Each group row comes before its controls, because a control's parent is looked up by id among
// the controls already made.
const ControlRow kControls[] = {
    {ID_BUTTON1, 0, L"BUTTON", kButton, L"Open Device", Place(504, 24, 81, 25)},
    {ID_BUTTON2, 0, L"BUTTON", kButton, L"Close Device", Place(504, 56, 81, 25)},
    {ID_BUTTON3, 0, L"BUTTON", kButton, L"Read", Place(504, 112, 81, 25)},
    {ID_BUTTON4, 0, L"BUTTON", kButton, L"Write", Place(504, 144, 81, 25)},
    {ID_BUTTON5, 0, L"BUTTON", kButton, L"Exit", Place(504, 224, 81, 25)},
    {ID_GROUP_BOX1, 0, L"BUTTON", kGroup, L" Outputs ", Place(8, 8, 473, 57)},
    {ID_CHECK_BOX1 + 0, ID_GROUP_BOX1, L"BUTTON", kCheck, L"OUT1", Place(16, 24, 57, 17)},
    {ID_CHECK_BOX1 + 1, ID_GROUP_BOX1, L"BUTTON", kCheck, L"OUT2", Place(80, 24, 57, 17)},
    {ID_CHECK_BOX1 + 2, ID_GROUP_BOX1, L"BUTTON", kCheck, L"OUT3", Place(144, 24, 57, 17)},
    {ID_CHECK_BOX1 + 3, ID_GROUP_BOX1, L"BUTTON", kCheck, L"OUT4", Place(208, 24, 57, 17)},
    {ID_CHECK_BOX1 + 4, ID_GROUP_BOX1, L"BUTTON", kCheck, L"OUT5", Place(272, 24, 57, 17)},
    {ID_CHECK_BOX1 + 5, ID_GROUP_BOX1, L"BUTTON", kCheck, L"OUT6", Place(336, 24, 57, 17)},
    {ID_CHECK_BOX1 + 6, ID_GROUP_BOX1, L"BUTTON", kCheck, L"ENABLE", Place(400, 24, 65, 17)},
    {ID_GROUP_BOX2, 0, L"BUTTON", kGroup, L" Thermometers ", Place(8, 72, 473, 57)},
    {ID_LABEL1 + 1, ID_GROUP_BOX2, L"STATIC", kLabel, L"TH1, \u00b0C:", Place(8, 24, 41, 13)},
    {ID_EDIT2 + 0, ID_GROUP_BOX2, L"EDIT", kEdit, kDashes, Place(56, 21, 49, 21)},
    {ID_LABEL1 + 2, ID_GROUP_BOX2, L"STATIC", kLabel, L"TH2, \u00b0C:", Place(120, 24, 41, 13)},
    {ID_EDIT2 + 1, ID_GROUP_BOX2, L"EDIT", kEdit, kDashes, Place(168, 21, 49, 21)},
    {ID_LABEL1 + 3, ID_GROUP_BOX2, L"STATIC", kLabel, L"TH3, \u00b0C:", Place(232, 24, 41, 13)},
    {ID_EDIT2 + 2, ID_GROUP_BOX2, L"EDIT", kEdit, kDashes, Place(280, 21, 49, 21)},
    {ID_LABEL1 + 4, ID_GROUP_BOX2, L"STATIC", kLabel, L"TH4, \u00b0C:", Place(344, 24, 41, 13)},
    {ID_EDIT2 + 3, ID_GROUP_BOX2, L"EDIT", kEdit, kDashes, Place(392, 21, 49, 21)},
    {ID_GROUP_BOX3, 0, L"BUTTON", kGroup, L" Fan ", Place(8, 136, 473, 57)},
    {ID_LABEL1 + 5, ID_GROUP_BOX3, L"STATIC", kLabel, L"T_ON:", Place(8, 24, 32, 13)},
    {ID_FLOAT_EDIT2, ID_GROUP_BOX3, nullptr, 0, L"50", Place(56, 21, 49, 21)},
    {ID_LABEL1 + 6, ID_GROUP_BOX3, L"STATIC", kLabel, L"T_OFF:", Place(120, 24, 36, 13)},
    {ID_FLOAT_EDIT3, ID_GROUP_BOX3, nullptr, 0, L"45", Place(168, 21, 49, 21)},
    {ID_LABEL1 + 7, ID_GROUP_BOX3, L"STATIC", kLabel, L"State:", Place(248, 24, 28, 13)},
    {ID_LABEL1 + 8, ID_GROUP_BOX3, L"STATIC", kLabel, L"OFF", Place(288, 24, 20, 13)},
    {ID_GROUP_BOX4, 0, L"BUTTON", kGroup, L" Alarm ", Place(8, 200, 473, 57)},
    {ID_LABEL1 + 0, ID_GROUP_BOX4, L"STATIC", kLabel, L"T_ON:", Place(8, 24, 32, 13)},
    {ID_LABEL1 + 9, ID_GROUP_BOX4, L"STATIC", kLabel, L"T_OFF:", Place(120, 24, 36, 13)},
    // T_OFF comes first in this group's tab order, then T_ON.
    {ID_FLOAT_EDIT4, ID_GROUP_BOX4, nullptr, 0, L"50", Place(168, 21, 49, 21)},
    {ID_FLOAT_EDIT1, ID_GROUP_BOX4, nullptr, 0, L"55", Place(56, 21, 49, 21)},
    {ID_LABEL1 + 10, ID_GROUP_BOX4, L"STATIC", kLabel, L"State:", Place(248, 24, 28, 13)},
    {ID_LABEL1 + 11, ID_GROUP_BOX4, L"STATIC", kLabel, L"OFF", Place(288, 24, 20, 13)},
};

} // namespace

TForm1::TForm1()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // The same icon resource at 32 and 16 pixels, for the large and small icons of both the class
    // and the window.
    icon_ = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_TQ735TEST), IMAGE_ICON, 32, 32, 0));
    small_icon_ = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_TQ735TEST), IMAGE_ICON, 16, 16, 0));
    WNDCLASSEXW class_name{};
    class_name.cbSize = sizeof class_name;
    class_name.lpfnWndProc = WindowProc;
    class_name.hInstance = instance;
    class_name.hIcon = icon_;
    class_name.hIconSm = small_icon_;
    class_name.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one stands in for a brush, so the background follows the
    // button-face colour.
    class_name.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    class_name.lpszClassName = kClassName;
    RegisterClassExW(&class_name);

    // The outer size follows from the designed client area and the
    // system's frame.
    constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
    constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
    RECT outer{0, 0, kClientSize.cx, kClientSize.cy};
    // Grows the client rectangle by the frame and caption of this style, giving the outer size
    // that CreateWindowExW takes.
    AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
    // this goes in as the creation parameter, so WindowProc sets handle_ on WM_NCCREATE before
    // this call returns.
    CreateWindowExW(kExStyle, kClassName, L"TQ-735 Test", kStyle, kPlace.x, kPlace.y,
                    outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance,
                    this);
    SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
    // Controls are children of the window and need handle_, so they come after creation.
    CreateControls();
}

TForm1::~TForm1()
{
    // The window may already have been destroyed through WM_CLOSE. Destroying it here comes before
    // deleting the font that its controls still use.
    if (IsWindow(handle_))
        DestroyWindow(handle_);
    if (font_)
        DeleteObject(font_);
    DestroyIcon(icon_);
    DestroyIcon(small_icon_);
}

void TForm1::CreateControls()
{
    // A negative height asks for a character height of 11 pixels rather than a cell height.
    font_ = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    for (const ControlRow &row : kControls) {
        // GetDlgItem looks only among the window's direct children, where the group boxes are.
        const HWND parent = row.parent_id ? GetDlgItem(handle_, row.parent_id) : handle_;
        if (!row.class_name) {
            // The row's text is the starting value, e.g. L"45" gives 45.0.
            const double value = std::wcstod(row.text, nullptr);
            // The edit is moved into the member that matches its id. Ids other than the first
            // three fall to FloatEdit4.
            auto edit = CreateFloatEdit(parent, row.id, row.place, value);
            (row.id == ID_FLOAT_EDIT1   ? FloatEdit1
             : row.id == ID_FLOAT_EDIT2 ? FloatEdit2
             : row.id == ID_FLOAT_EDIT3 ? FloatEdit3
                                        : FloatEdit4) = std::move(edit);
            continue;
        }
        // Group boxes must be control parents for Tab and the arrow keys to enter them. Edits get
        // a sunken border.
        const DWORD ex_style = row.style == kGroup                       ? WS_EX_CONTROLPARENT
                               : std::wstring(row.class_name) == L"EDIT" ? WS_EX_CLIENTEDGE
                                                                         : 0;
        const HWND control =
            Create(row.class_name, row.style, ex_style, parent, row.id, row.text, row.place);
        // Static labels are then sized to their text by SetCaption.
        if (std::wstring(row.class_name) == L"STATIC")
            SetCaption(control, row.text);
    }
    // Group boxes hold their controls as child windows, so a control's id
    // is found in its group.
    Button1 = GetDlgItem(handle_, ID_BUTTON1);
    Button2 = GetDlgItem(handle_, ID_BUTTON2);
    Button3 = GetDlgItem(handle_, ID_BUTTON3);
    Button4 = GetDlgItem(handle_, ID_BUTTON4);
    Button5 = GetDlgItem(handle_, ID_BUTTON5);
    GroupBox1 = GetDlgItem(handle_, ID_GROUP_BOX1);
    GroupBox2 = GetDlgItem(handle_, ID_GROUP_BOX2);
    GroupBox3 = GetDlgItem(handle_, ID_GROUP_BOX3);
    GroupBox4 = GetDlgItem(handle_, ID_GROUP_BOX4);
    // Bit 0 to 6 is OUT1 to OUT6 and then ENABLE, the indexing that OutputChecked and
    // SetOutputChecked use.
    for (int bit = 0; bit < 7; ++bit)
        check_boxes[bit] = GetDlgItem(GroupBox1, ID_CHECK_BOX1 + bit);
    Edit2 = GetDlgItem(GroupBox2, ID_EDIT2 + 0);
    Edit3 = GetDlgItem(GroupBox2, ID_EDIT2 + 1);
    Edit4 = GetDlgItem(GroupBox2, ID_EDIT2 + 2);
    Edit5 = GetDlgItem(GroupBox2, ID_EDIT2 + 3);
    // Each label id is looked for in the three groups that hold labels, e.g. index 0 is found only
    // in GroupBox4, as the alarm's T_ON label.
    for (int index = 0; index < 12; ++index)
        for (HWND group : {GroupBox2, GroupBox3, GroupBox4})
            if (const HWND label = GetDlgItem(group, ID_LABEL1 + index))
                labels[index] = label;

    // The status bar keeps the system's font, in simple mode. The window
    // docks it along its bottom edge at the designed height, which the bar
    // would otherwise take from its font.
    StatusBar1 =
        CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                        WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN,
                        0, kClientSize.cy - kStatusBarHeight, kClientSize.cx, kStatusBarHeight,
                        handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_STATUS_BAR1)),
                        GetModuleHandleW(nullptr), nullptr);
    // Simple mode shows the single text that SetStatusText sets through SB_SIMPLEID.
    SendMessageW(StatusBar1, SB_SIMPLE, TRUE, 0);
}

// Adds WS_CHILD and WS_VISIBLE, passes the id in the menu argument as child windows require, and
// gives the control the form's font.
HWND TForm1::Create(const wchar_t *class_name, DWORD style, DWORD ex_style, HWND parent, int id,
                    const wchar_t *text, const RECT &place)
{
    const HWND control = CreateWindowExW(
        ex_style, class_name, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
}

// The settings in the order in which the window's description stores them:
// MaxValue is in force before Value is tested against it.
std::unique_ptr<TFloatEdit> TForm1::CreateFloatEdit(HWND parent, int id, const RECT &place,
                                                    double value)
{
    auto edit = std::make_unique<TFloatEdit>(parent, id, place);
    // The edit gets the form's font, like the table's other controls.
    SendMessageW(edit->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    edit->SetFormat(ffFixed);
    edit->SetDigits(0);
    edit->SetPrec(5);
    edit->SetMinMaxCheck(true);
    edit->SetMaxValue(99);
    edit->SetValue(value);
    edit->SetValueVisible(true);
    // The edits show a conversion error only to a handler; the operator sees
    // it in the application's error box once the edit has put its number back.
    edit->SetOnError([this](TFloatEdit *, const std::string &Msg, bool &) {
        // The text is copied to the heap because it outlives this call. Dispatch takes ownership
        // of it on kWmConversionError and frees it.
        PostMessageW(handle_, kWmConversionError, 0,
                     reinterpret_cast<LPARAM>(new std::string(Msg)));
    });
    return edit;
}

void TForm1::Show()
{
    ShowWindow(handle_, SW_SHOWNORMAL);
    UpdateWindow(handle_);
    // Button1 starts with the focus, and WM_ACTIVATE falls back to it as well.
    SetFocus(Button1);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param)
{
    if (message == WM_NCCREATE) {
        // lpCreateParams carries the this pointer from the constructor. Keeping it in the user
        // data lets every later message find the object.
        auto *self =
            static_cast<TForm1 *>(reinterpret_cast<CREATESTRUCTW *>(l_param)->lpCreateParams);
        self->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<TForm1 *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE has stored the object get default handling.
    if (!self)
        return DefWindowProcW(window, message, w_param, l_param);
    // An exception must not unwind through the system code that called this procedure. It is
    // handed to PassWindowProcError, and the message returns 0.
    try {
        return self->Dispatch(message, w_param, l_param);
    } catch (...) {
        tq735::PassWindowProcError(std::current_exception());
        return 0;
    }
}

LRESULT TForm1::Dispatch(UINT message, WPARAM w_param, LPARAM l_param)
{
    switch (message) {
    case WM_COMMAND:
        // The high word is the notification and the low word the control id. Anything other than a
        // click on one of the five buttons gets default handling.
        if (HIWORD(w_param) == BN_CLICKED) {
            switch (LOWORD(w_param)) {
            case ID_BUTTON1:
                Button1Click();
                return 0;
            case ID_BUTTON2:
                Button2Click();
                return 0;
            case ID_BUTTON3:
                Button3Click();
                return 0;
            case ID_BUTTON4:
                Button4Click();
                return 0;
            case ID_BUTTON5:
                Button5Click();
                return 0;
            default:
                break;
            }
        }
        break;
    case kWmConversionError: {
        // Takes ownership of the posted string. EConvertError copies it before unwinding frees it,
        // and WindowProc catches the throw.
        const std::unique_ptr<std::string> msg(reinterpret_cast<std::string *>(l_param));
        throw EConvertError(*msg);
    }
    case WM_SIZE:
        // The low word of l_param is the new client width and the high word its height, e.g. 599
        // and 284 at the designed size.
        DockStatusBar(LOWORD(l_param), HIWORD(l_param));
        return 0;
    case WM_ACTIVATE:
        // A plain window keeps no focus of its own across deactivation.
        if (LOWORD(w_param) == WA_INACTIVE) {
            // Only a focus inside this window is kept, so that activation can restore it, or give
            // it to Button1 if nothing was kept.
            const HWND focused = GetFocus();
            if (focused && IsChild(handle_, focused))
                focused_ = focused;
        } else {
            SetFocus(focused_ ? focused_ : Button1);
        }
        return 0;
    case WM_CLOSE:
        // The handlers run while the controls still exist. Close and the close box both reach this
        // path.
        FormClose();
        DestroyWindow(handle_);
        return 0;
    case WM_DESTROY:
        // Makes GetMessageW return 0, which ends TApplication::Run.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, w_param, l_param);
}

void TForm1::Button1Click()
{
    // Each click only forwards to the shared handlers, called by Dispatch on the button's
    // BN_CLICKED.
    handlers_.Button1Click();
}

void TForm1::Button2Click()
{
    handlers_.Button2Click();
}

void TForm1::Button3Click()
{
    handlers_.Button3Click();
}

void TForm1::Button4Click()
{
    handlers_.Button4Click();
}

void TForm1::Button5Click()
{
    handlers_.Button5Click();
}

void TForm1::FormClose()
{
    handlers_.FormClose();
}

TFloatEdit &TForm1::ThresholdEdit(tq735::TThreshold which) const
{
    // FloatEdit2 and FloatEdit3 are the fan's thresholds, FloatEdit1 and FloatEdit4 the alarm's.
    // kAlarmOff and any value outside the enum give FloatEdit4. The edits exist only after
    // CreateControls.
    switch (which) {
    case tq735::TThreshold::kFanOn:
        return *FloatEdit2;
    case tq735::TThreshold::kFanOff:
        return *FloatEdit3;
    case tq735::TThreshold::kAlarmOn:
        return *FloatEdit1;
    case tq735::TThreshold::kAlarmOff:
        break;
    }
    return *FloatEdit4;
}

void TForm1::SetCaption(HWND label, const std::wstring &caption)
{
    SetWindowTextW(label, caption.c_str());
    const HDC context = GetDC(label);
    // The label's device context does not carry the font set by WM_SETFONT. The font is selected
    // in for the measurement, and the old object is restored before release.
    const HGDIOBJ before = SelectObject(context, font_);
    SIZE size{};
    GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &size);
    SelectObject(context, before);
    ReleaseDC(label, context);
    // The label takes exactly the text's extent and keeps its position, so a caption going from
    // OFF to ON shrinks it.
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Repaints the parent so that what a wider old caption left behind is erased.
    InvalidateRect(GetParent(label), nullptr, TRUE);
}

// A bar that does not size itself keeps the place of its text from its
// last parts: they are set again for the new width, one part across it,
// and the whole bar drawn anew, or a wider window shows the text cut at the
// old width and nothing past it.
void TForm1::DockStatusBar(int width, int height)
{
    // Puts the bar along the bottom edge, e.g. at height 284 its top is at 265 and it spans the
    // full width.
    SetWindowPos(StatusBar1, nullptr, 0, height - kStatusBarHeight, width, kStatusBarHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // A right edge of -1 makes the single part reach the bar's right end, whatever the width.
    int whole_width = -1;
    SendMessageW(StatusBar1, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&whole_width));
    InvalidateRect(StatusBar1, nullptr, TRUE);
}

void TForm1::SetStatusText(const std::string &text)
{
    // The temporary UTF-16 string lasts to the end of the statement, so its buffer is valid
    // throughout the send.
    SendMessageW(StatusBar1, SB_SETTEXTW, SB_SIMPLEID,
                 reinterpret_cast<LPARAM>(tq735::Utf16(text).c_str()));
}

void TForm1::SetTemperatureText(int thermometer, const std::string &text)
{
    const HWND edits[] = {Edit2, Edit3, Edit4, Edit5};
    // thermometer runs from 1 to 4, e.g. 1 picks edits[0], which is Edit2.
    SetWindowTextW(edits[thermometer - 1], tq735::Utf16(text).c_str());
}

void TForm1::SetFanStateCaption(const std::string &caption)
{
    // labels[8] is the fan group's state label, which starts as OFF.
    SetCaption(labels[8], tq735::Utf16(caption));
}

void TForm1::SetAlarmStateCaption(const std::string &caption)
{
    // labels[11] is the alarm group's state label.
    SetCaption(labels[11], tq735::Utf16(caption));
}

double TForm1::ThresholdValue(tq735::TThreshold which) const
{
    return ThresholdEdit(which).Value();
}

void TForm1::SetThresholdValue(tq735::TThreshold which, double value)
{
    ThresholdEdit(which).SetValue(value);
}

bool TForm1::OutputChecked(int bit) const
{
    // bit indexes check_boxes, with 6 being ENABLE.
    return SendMessageW(check_boxes[bit], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::SetOutputChecked(int bit, bool checked)
{
    SendMessageW(check_boxes[bit], BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TForm1::Close()
{
    // Posting lets the calling handler return before WM_CLOSE runs FormClose and destroys the
    // window.
    PostMessageW(handle_, WM_CLOSE, 0, 0);
}
