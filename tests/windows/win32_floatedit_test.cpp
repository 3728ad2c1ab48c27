// The Win32 TFloatEdit in a window of the test's own: the box's text follows
// the number, Enter and leaving the box for another control apply typed
// text, the focus leaving the window applies nothing, and each event fires
// with the control as its sender. The rules themselves are tested in
// float_edit_rules_test.cpp; this is the shell around them.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "win32/float_edit.h"
#include "win32/window_proc_errors.h"

namespace {

using Events = std::vector<std::string>;

std::wstring TextOf(HWND window)
{
    wchar_t buffer[128] = {};
    // GetWindowTextW returns how many characters it copied, at most 127 plus the terminator.
    return std::wstring(buffer, GetWindowTextW(window, buffer, 128));
}

// Handles what is waiting, as the message loop would.
void Pump()
{
    MSG msg;
    // Handles messages only while some are waiting, and returns at once when the queue is empty.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

FormatSettings PointSettings()
{
    // Fixed settings, so the tests type and read numbers with a point whatever the machine's
    // locale.
    return FormatSettings{".", ",", "$", 0, 0};
}

class Win32FloatEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        // A STATIC window stands in for the form; WS_EX_CONTROLPARENT lets dialog navigation reach
        // its child controls, the box (id 1) and the button (id 2).
        form_ = CreateWindowExW(WS_EX_CONTROLPARENT, L"STATIC", L"form",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 120, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(form_, nullptr);
        edit_ = std::make_unique<TFloatEdit>(form_, 1, RECT{10, 10, 110, 31});
        other_ = CreateWindowExW(0, L"BUTTON", L"Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 120,
                                 10, 80, 25, form_, reinterpret_cast<HMENU>(2),
                                 GetModuleHandleW(nullptr), nullptr);
        edit_->SetLocaleSettings(PointSettings());
        SetForegroundWindow(form_);
        // The focus starts on the button, so a later SetFocus on the box is a real gain; Pump
        // handles these messages before the loggers are attached, so nothing from setup is logged.
        SetFocus(other_);
        Pump();
        edit_->SetOnChanged(Logger("Changed"));
        edit_->SetOnEnterPress(Logger("EnterPress"));
        edit_->SetOnEnter(Logger("Enter"));
        edit_->SetOnExit(Logger("Exit"));
        // Exceptions thrown inside window procedures are collected in errors_ for the overflow
        // test.
        tq735::SetWindowProcErrorHandler(
            [this](std::exception_ptr error) { errors_.push_back(error); });
    }

    void TearDown() override
    {
        // The handler is cleared before the control and the window are destroyed.
        tq735::SetWindowProcErrorHandler(nullptr);
        edit_.reset();
        DestroyWindow(form_);
    }

    TFloatEdit::TNotifyEvent Logger(const std::string &name)
    {
        // Each event also checks that its sender is the control under test.
        return [this, name](TFloatEdit *Sender) {
            EXPECT_EQ(Sender, edit_.get()) << name;
            log_.push_back(name);
        };
    }

    // Focus into the box, type over its text, forget the events so far.
    void TypeIntoBox(const std::wstring &text)
    {
        // Gaining the focus selects all the text, so the first character typed replaces it and the
        // box ends up holding exactly the text.
        SetFocus(edit_->Handle());
        for (wchar_t c : text)
            SendMessageW(edit_->Handle(), WM_CHAR, c, 0);
        ASSERT_EQ(TextOf(edit_->Handle()), text);
        log_.clear();
    }

    void PressEnter() { SendMessageW(edit_->Handle(), WM_KEYDOWN, VK_RETURN, 0); }

    bool WholeTextSelected() const
    {
        // Starting values that would fail the check, so an EM_GETSEL that sets nothing cannot
        // pass.
        DWORD start = 1, end = 0;
        SendMessageW(edit_->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return start == 0 && end == TextOf(edit_->Handle()).size();
    }

    HWND form_ = nullptr, other_ = nullptr;
    std::unique_ptr<TFloatEdit> edit_;
    Events log_;
    std::vector<std::exception_ptr> errors_;
};

TEST_F(Win32FloatEditTest, TheBoxIsASubclassedEditShowingTheNumber)
{
    wchar_t class_name[16] = {};
    GetClassNameW(edit_->Handle(), class_name, 16);
    EXPECT_EQ(_wcsicmp(class_name, L"Edit"), 0);
    // A new box shows 0 with five decimals; after SetDigits(0), the 150 above the maximum of 99 is
    // clamped and shown as "99".
    EXPECT_EQ(TextOf(edit_->Handle()), L"0.00000");
    EXPECT_EQ(GetDlgCtrlID(edit_->Handle()), 1);
    edit_->SetDigits(0);
    edit_->SetMaxValue(99);
    edit_->SetValue(150);
    EXPECT_EQ(edit_->Value(), 99.0) << "clamped";
    EXPECT_EQ(TextOf(edit_->Handle()), L"99");
    EXPECT_EQ(log_, Events({"Changed", "Changed"}));
    EXPECT_TRUE(WholeTextSelected());
}

TEST_F(Win32FloatEditTest, FocusGainedSelectsTheTextAndCallsOnEnter)
{
    SetFocus(edit_->Handle());
    EXPECT_TRUE(WholeTextSelected());
    EXPECT_EQ(log_, Events({"Enter"}));
}

TEST_F(Win32FloatEditTest, EnterAppliesTheTypedTextAndTheBoxWantsTheKey)
{
    TypeIntoBox(L"7.25");
    // The message WM_GETDLGCODE is asked about, passed through lParam.
    MSG enter{edit_->Handle(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(
        SendMessageW(edit_->Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) &
        DLGC_WANTMESSAGE)
        << "Enter is the box's, not the window's default button's";
    PressEnter();
    EXPECT_EQ(edit_->Value(), 7.25);
    EXPECT_EQ(TextOf(edit_->Handle()), L"7.25000");
    EXPECT_EQ(log_, Events({"Changed", "EnterPress"}));
}

TEST_F(Win32FloatEditTest, LeavingTheBoxForAnotherControlAppliesTheText)
{
    TypeIntoBox(L"3");
    SetFocus(other_);
    EXPECT_EQ(edit_->Value(), 3.0);
    EXPECT_EQ(TextOf(edit_->Handle()), L"3.00000");
    EXPECT_EQ(log_, Events({"Changed", "Exit"}));
}

TEST_F(Win32FloatEditTest, TheFocusLeavingTheWindowAppliesNothing)
{
    // Focus moves to another top-level window and then back: no Exit or Enter fires, and the typed
    // text is neither applied nor reverted.
    TypeIntoBox(L"4");
    const HWND elsewhere =
        CreateWindowExW(0, L"BUTTON", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 100,
                        60, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetFocus(elsewhere);
    SetFocus(edit_->Handle());
    EXPECT_EQ(log_, Events());
    EXPECT_EQ(TextOf(edit_->Handle()), L"4") << "still typed, not applied";
    DestroyWindow(elsewhere);
}

TEST_F(Win32FloatEditTest, TextThatIsNoNumberGoesToOnErrorAndTheNumberStays)
{
    std::vector<std::string> messages;
    // Handled arrives false; the handler leaves it so, and the box falls back to the last valid
    // number.
    edit_->SetOnError([&](TFloatEdit *Sender, const std::string &Msg, bool &Handled) {
        EXPECT_EQ(Sender, edit_.get());
        EXPECT_FALSE(Handled);
        log_.push_back("Error");
        messages.push_back(Msg);
    });
    edit_->SetValue(2);
    TypeIntoBox(L"2x");
    PressEnter();
    EXPECT_EQ(edit_->Value(), 2.0);
    EXPECT_EQ(TextOf(edit_->Handle()), L"2.00000");
    EXPECT_EQ(messages, std::vector<std::string>({"'2x' is not a valid floating point value"}));
    // The error comes first, then the text is put back, which counts as a change, then Enter's own
    // event.
    EXPECT_EQ(log_, Events({"Error", "Changed", "EnterPress"}));
}

TEST_F(Win32FloatEditTest, RangeEventsReplaceTheClampAndDecideValidity)
{
    // With an OnOutOfBounds handler, 20 is not clamped: the value stays 20 and the handler fires
    // before Changed.
    edit_->SetOnOutOfBounds(Logger("OutOfBounds"));
    edit_->SetValue(20);
    EXPECT_EQ(edit_->Value(), 20.0);
    EXPECT_EQ(log_, Events({"OutOfBounds", "Changed"}));
    log_.clear();
    edit_->SetMinMaxCheck(false);
    // With the range check off, the validator decides: 40 fails it, and OnOutOfBounds fires after
    // the validator.
    edit_->SetOnValidateValue([this](TFloatEdit *Sender, double value, bool &Valid) {
        EXPECT_EQ(Sender, edit_.get());
        log_.push_back("Validate");
        Valid = value < 30;
    });
    edit_->SetValue(40);
    EXPECT_EQ(log_, Events({"Validate", "OutOfBounds", "Changed"}));
}

TEST_F(Win32FloatEditTest, AKeyDownHandlerThatTakesEnterAwayStopsIt)
{
    // Setting Key to 0 swallows Enter, so "5" is never applied and the value stays 0.
    edit_->SetOnKeyDown([this](TFloatEdit *, int &Key, unsigned) {
        log_.push_back("KeyDown");
        if (Key == VK_RETURN)
            Key = 0;
    });
    TypeIntoBox(L"5");
    PressEnter();
    EXPECT_EQ(edit_->Value(), 0.0);
    EXPECT_EQ(log_, Events({"KeyDown"}));
}

TEST_F(Win32FloatEditTest, AnOverflowGoesToTheApplicationAndChangesNothing)
{
    // 1e999 overflows a double; the EOverflow reaches the window-proc error handler, and the text,
    // value and events stay as they were.
    TypeIntoBox(L"1e999");
    PressEnter();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(errors_.front()), EOverflow);
    EXPECT_EQ(TextOf(edit_->Handle()), L"1e999");
    EXPECT_TRUE(log_.empty()) << "no OnEnterPress";
}

} // namespace
