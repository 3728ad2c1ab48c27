/*
 * Builds TFloatEdit on Windows as an EDIT child window whose messages are subclassed into
 * WindowProc. WindowProc turns key-downs and focus changes within the same top-level window into
 * calls on the rules, and re-selects the text after a focusing click. The object is also the
 * rules' TFloatEditBox, mapping text, selection and painting onto Win32 calls, with UTF-8/UTF-16
 * conversion. Errors thrown from rule or handler steps are caught and handed to
 * PassWindowProcError.
 */
#include "FloatEdit.h"

#include <commctrl.h>

#include <exception>
#include <vector>

#include "UserFormatSettings.h"
#include "Utf8.h"
#include "WindowProcErrors.h"

namespace {

// Handed to the rules' KeyDown as the toolkit's test for the Enter key.
bool IsEnterKey(int Key)
{
    return Key == VK_RETURN;
}

unsigned ShiftState()
{
    unsigned Shift = 0;
    // GetKeyState sets the high bit, which makes the SHORT negative, while the key is held down at
    // the time of the current message.
    if (GetKeyState(VK_SHIFT) < 0)
        Shift |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        Shift |= MK_CONTROL;
    return Shift;
}

// Runs a step of a key or focus handler; gives whether it finished.
template <typename Step>
bool RunPassingErrorsOn(Step&& S)
{
    // Every error is caught, since none may unwind through the system's dispatch. A false result
    // tells the caller to drop the message.
    try {
        S();
        return true;
    } catch (...) {
        PassWindowProcError(std::current_exception());
        return false;
    }
}

}  // namespace

// The rules only store this object and the box reference here. Their first UpdateText must wait
// until FHandle exists, because the box methods act on it.
TFloatEdit::TFloatEdit(HWND Parent, int Id, const RECT& Place)
    : FRules(this, *this, UserFormatSettings())
{
    FHandle = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, Place.left, Place.top,
                              Place.right - Place.left, Place.bottom - Place.top, Parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), GetModuleHandleW(nullptr),
                              nullptr);
    // The box keeps the height it is given: there is no automatic height
    // fitting to switch off.
    FRules.UpdateText();
    // The reference data carries this, which SubclassProc casts back to reach the object.
    SetWindowSubclass(FHandle, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

TFloatEdit::~TFloatEdit()
{
    // The window may already be gone with its parent, in which case there is no subclass left to
    // remove.
    if (IsWindow(FHandle))
        RemoveWindowSubclass(FHandle, SubclassProc, 0);
}

void TFloatEdit::KeyDown(int& Key, unsigned Shift)
{
    FRules.KeyDown(Key, Shift, IsEnterKey);
}

LRESULT CALLBACK TFloatEdit::SubclassProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                          DWORD_PTR Self)
{
    (void)Window;
    return reinterpret_cast<TFloatEdit*>(Self)->WindowProc(Message, WParam, LParam);
}

LRESULT TFloatEdit::WindowProc(UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message) {
    case WM_GETDLGCODE: {
        // Enter belongs to the box, not to the window's default button.
        const LRESULT Code = DefSubclassProc(FHandle, Message, WParam, LParam);
        const auto* Msg = reinterpret_cast<const MSG*>(LParam);
        // LParam may be null, or may point to the message being asked about. Only an Enter
        // key-down is claimed; other keys keep the default code.
        if (Msg && Msg->message == WM_KEYDOWN && IsEnterKey(static_cast<int>(Msg->wParam)))
            return Code | DLGC_WANTMESSAGE;
        return Code;
    }
    case WM_KEYDOWN: {
        int Key = static_cast<int>(WParam);
        // Either a failed step or a handler that set Key to 0 swallows the key. Otherwise the
        // default procedure gets the key as the handler left it.
        if (!RunPassingErrorsOn([&] { KeyDown(Key, ShiftState()); }) || Key == 0)
            return 0;  // the key goes no further
        return DefSubclassProc(FHandle, Message, static_cast<WPARAM>(Key), LParam);
    }
    case WM_CHAR:
        // Enter was already applied on WM_KEYDOWN.
        if (WParam == L'\r')
            return 0;  // a single-line box would only beep at it
        break;
    case WM_SETFOCUS: {
        const LRESULT Result = DefSubclassProc(FHandle, Message, WParam, LParam);
        // WParam names the window that lost the focus. Default handling runs first, so the box
        // holds the focus before MyOnEnter selects.
        if (InThisWindow(reinterpret_cast<HWND>(WParam)))
            RunPassingErrorsOn([this] { MyOnEnter(this); });
        return Result;
    }
    case WM_KILLFOCUS: {
        const LRESULT Result = DefSubclassProc(FHandle, Message, WParam, LParam);
        // A pending select-all from a click is dropped once the focus moves away.
        FSelectAllOnRelease = false;
        // WParam names the window that gets the focus, and may be null; then nothing is applied.
        if (InThisWindow(reinterpret_cast<HWND>(WParam)))
            RunPassingErrorsOn([this] { MyOnExit(this); });
        return Result;
    }
    case WM_LBUTTONDOWN:
        // Only a click on an unfocused box arms the select-all, and the default handling still
        // runs.
        FSelectAllOnRelease = GetFocus() != FHandle;
        break;
    case WM_LBUTTONUP: {
        const LRESULT Result = DefSubclassProc(FHandle, Message, WParam, LParam);
        DWORD Start = 0, End = 0;
        SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
        // An empty selection means the click only placed the caret. A drag that selected text
        // keeps what the user selected.
        if (FSelectAllOnRelease && Start == End)
            SelectAll();
        FSelectAllOnRelease = false;
        return Result;
    }
    default:
        break;
    }
    return DefSubclassProc(FHandle, Message, WParam, LParam);
}

bool TFloatEdit::InThisWindow(HWND Other) const
{
    // The window itself holds the focus for a moment while it is activated:
    // that is the focus coming back, not coming from another control.
    const HWND Window = GetAncestor(FHandle, GA_ROOT);
    return Other && Other != Window && GetAncestor(Other, GA_ROOT) == Window;
}

std::string TFloatEdit::BoxText() const
{
    // The extra element holds the terminator; the length GetWindowTextW returns excludes it.
    std::vector<wchar_t> Buffer(GetWindowTextLengthW(FHandle) + 1);
    const int Length = GetWindowTextW(FHandle, Buffer.data(), static_cast<int>(Buffer.size()));
    return Utf8(std::wstring(Buffer.data(), Length));
}

void TFloatEdit::SetBoxText(const std::string& Text)
{
    SetWindowTextW(FHandle, Utf16(Text).c_str());
}

void TFloatEdit::SelectAll()
{
    // A start of 0 and an end of -1 select the whole text.
    SendMessageW(FHandle, EM_SETSEL, 0, -1);
}

void TFloatEdit::Invalidate()
{
    // TRUE also erases the background when the box is redrawn.
    InvalidateRect(FHandle, nullptr, TRUE);
}

void TFloatEdit::Repaint()
{
    Invalidate();
    // UpdateWindow paints the invalidated region at once instead of waiting for a later WM_PAINT.
    UpdateWindow(FHandle);
}
