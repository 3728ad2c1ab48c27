#ifndef TQ735_CONTROLS_WIN32_FLOAT_EDIT_H
#define TQ735_CONTROLS_WIN32_FLOAT_EDIT_H

#include <windows.h>

#include <string>

#include "float_edit_events.h"
#include "float_edit_properties.h"
#include "float_edit_rules.h"

// TFloatEdit on Windows: a subclassed EDIT whose text the rules of
// float_edit_rules.h make from Value. Typed text becomes the number on Enter or
// when the focus moves to another control of the same window; the focus
// leaving the window (to a message box, another program) changes nothing.
//
// An error thrown by the rules or a handler while the box handles a key or a
// focus change cannot travel through the system's message dispatch; it goes
// to the window procedure error handler (window_proc_errors.h), and the key
// goes no further.
class TFloatEdit;
// OnKeyDown's Key is the virtual-key code; Shift holds MK_SHIFT and MK_CONTROL.
using TFloatEditWin32Rules = TFloatEditRules<TFloatEdit, unsigned>;

class TFloatEdit : private TFloatEditBox,
                   public TFloatEditProperties<TFloatEditWin32Rules>,
                   public TFloatEditEvents<TFloatEditWin32Rules> {
public:
    using Rules = TFloatEditWin32Rules;
    using TErrorEvent = Rules::TErrorEvent;

    // The EDIT, a child of `parent` with the control id `id` at `place` (pixels in
    // the parent's client area): ffFixed with 5 digits and precision 5, range 0
    // to 10 checked, Value 0 shown, the user's locale; no events assigned.
    TFloatEdit(HWND parent, int id, const RECT &place);
    ~TFloatEdit();
    TFloatEdit(const TFloatEdit &) = delete;
    TFloatEdit &operator=(const TFloatEdit &) = delete;

    HWND Handle() const { return handle_; }

    // The properties and the methods that take no text are
    // TFloatEditProperties'.

    // The other events are TFloatEditEvents'.
    TErrorEvent OnError() const { return rules_.OnError; }
    void SetOnError(TErrorEvent handler) { rules_.OnError = std::move(handler); }

    void SetValueStr(const std::string &s) { rules_.SetValueStr(s); }

protected:
    void KeyDown(int &Key, unsigned Shift);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param,
                                         UINT_PTR id, DWORD_PTR self);
    LRESULT WindowProc(UINT message, WPARAM w_param, LPARAM l_param);
    // Whether `other` is another control of the box's top-level window.
    bool InThisWindow(HWND other) const;

    // TFloatEditBox
    std::string BoxText() const override;
    void SetBoxText(const std::string &text) override;
    void SelectAll() override;
    void Invalidate() override;
    void Repaint() override;

    HWND handle_ = nullptr;
    Rules rules_;
    // A click that brings the focus places the caret and drops the
    // selection; the release selects the whole text again.
    bool select_all_on_release_ = false;
};

#endif
