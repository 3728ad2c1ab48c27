/*
 * Implements TFloatEdit on Windows: it creates an EDIT child, subclasses it with this object's
 * address as reference data, and sends keys, focus changes and clicks to the rules object, which
 * reads and writes the box back through the TFloatEditBox overrides at the end. Each handler step
 * runs under RunPassingErrorsOn, so an exception reaches the window procedure error handler
 * instead of the system's dispatch. The subclass holds the object's pointer, so the object has to
 * keep its address while the window exists.
 */
#include "win32/float_edit.h"

#include <commctrl.h>

#include <exception>
#include <vector>

#include "user_format_settings.h"
#include "win32/utf8.h"
#include "win32/window_proc_errors.h"

namespace {

bool IsEnterKey(int Key)
{
    return Key == VK_RETURN;
}

unsigned ShiftState()
{
    unsigned shift = 0;
    // GetKeyState is negative while the key is down as of the message being handled, not as of
    // now.
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= MK_CONTROL;
    return shift;
}

// Runs a step of a key or focus handler; gives whether it finished.
template <typename Step> bool RunPassingErrorsOn(Step &&s)
{
    try {
        s();
        return true;
    } catch (...) {
        // A step that throws counts as unfinished, so the caller drops the key.
        tq735::PassWindowProcError(std::current_exception());
        return false;
    }
}

} // namespace

TFloatEdit::TFloatEdit(HWND parent, int id, const RECT &place)
    : TFloatEditProperties(rules_),
      TFloatEditEvents(rules_),
      rules_(this, *this, tq735::UserFormatSettings())
{
    handle_ = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
        place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // The box keeps the height it is given: there is no automatic height
    // fitting to switch off.
    rules_.UpdateText();
    // The subclass comes last, so the first text is set through the plain EDIT and no rules
    // handler runs during construction.
    SetWindowSubclass(handle_, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

TFloatEdit::~TFloatEdit()
{
    // The window may already be gone with its parent; then there is no subclass left to remove.
    if (IsWindow(handle_))
        RemoveWindowSubclass(handle_, SubclassProc, 0);
}

void TFloatEdit::KeyDown(int &Key, unsigned Shift)
{
    rules_.KeyDown(Key, Shift, IsEnterKey);
}

LRESULT CALLBACK TFloatEdit::SubclassProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param,
                                          UINT_PTR, DWORD_PTR self)
{
    (void)window;
    return reinterpret_cast<TFloatEdit *>(self)->WindowProc(message, w_param, l_param);
}

LRESULT TFloatEdit::WindowProc(UINT message, WPARAM w_param, LPARAM l_param)
{
    switch (message) {
    // The dialog manager asks with the pending MSG in lParam, which may be null; DLGC_WANTMESSAGE
    // keeps Enter from pressing the default button.
    case WM_GETDLGCODE: {
        // Enter belongs to the box, not to the window's default button.
        const LRESULT code = DefSubclassProc(handle_, message, w_param, l_param);
        const auto *msg = reinterpret_cast<const MSG *>(l_param);
        if (msg && msg->message == WM_KEYDOWN && IsEnterKey(static_cast<int>(msg->wParam)))
            return code | DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN: {
        int key = static_cast<int>(w_param);
        // The rules may change the key or set it to 0 to swallow it; a changed key is what the
        // EDIT then sees.
        if (!RunPassingErrorsOn([&] { KeyDown(key, ShiftState()); }) || key == 0)
            return 0; // the key goes no further
        return DefSubclassProc(handle_, message, static_cast<WPARAM>(key), l_param);
    }
    case WM_CHAR:
        if (w_param == L'\r')
            return 0; // a single-line box would only beep at it
        break;
    case WM_SETFOCUS: {
        // Default handling runs first so the EDIT has its caret before the rules react; wParam is
        // the window that lost the focus.
        const LRESULT result = DefSubclassProc(handle_, message, w_param, l_param);
        if (InThisWindow(reinterpret_cast<HWND>(w_param)))
            RunPassingErrorsOn([this] { MyOnEnter(this); });
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = DefSubclassProc(handle_, message, w_param, l_param);
        // A press whose release never comes here must not select all on a later, unrelated
        // release.
        select_all_on_release_ = false;
        // For WM_KILLFOCUS wParam is the window that gains the focus, or null.
        if (InThisWindow(reinterpret_cast<HWND>(w_param)))
            RunPassingErrorsOn([this] { MyOnExit(this); });
        return result;
    }
    case WM_LBUTTONDOWN:
        // Only a click that brings the focus arms the select-all; a click in a box that already
        // has it keeps the caret.
        select_all_on_release_ = GetFocus() != handle_;
        break;
    case WM_LBUTTONUP: {
        const LRESULT result = DefSubclassProc(handle_, message, w_param, l_param);
        DWORD start = 0, end = 0;
        SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        // A plain click leaves start equal to end, e.g. both 3, and selects all; a drag that made
        // a selection keeps it.
        if (select_all_on_release_ && start == end)
            SelectAll();
        select_all_on_release_ = false;
        return result;
    }
    default:
        break;
    }
    return DefSubclassProc(handle_, message, w_param, l_param);
}

bool TFloatEdit::InThisWindow(HWND other) const
{
    // The window itself holds the focus for a moment while it is activated:
    // that is the focus coming back, not coming from another control.
    const HWND window = GetAncestor(handle_, GA_ROOT);
    return other && other != window && GetAncestor(other, GA_ROOT) == window;
}

std::string TFloatEdit::BoxText() const
{
    // One more for the NUL GetWindowTextW writes; the length it returns excludes it.
    std::vector<wchar_t> buffer(GetWindowTextLengthW(handle_) + 1);
    const int length = GetWindowTextW(handle_, buffer.data(), static_cast<int>(buffer.size()));
    return tq735::Utf8(std::wstring(buffer.data(), length));
}

void TFloatEdit::SetBoxText(const std::string &text)
{
    SetWindowTextW(handle_, tq735::Utf16(text).c_str());
}

void TFloatEdit::SelectAll()
{
    // Start 0 and end -1 select the whole text.
    SendMessageW(handle_, EM_SETSEL, 0, -1);
}

void TFloatEdit::Invalidate()
{
    InvalidateRect(handle_, nullptr, TRUE);
}

void TFloatEdit::Repaint()
{
    Invalidate();
    // UpdateWindow paints the invalidated area at once rather than when the queue next gets to
    // WM_PAINT.
    UpdateWindow(handle_);
}
