// The Win32 TFloatEdit in a window of the test's own: the box's text follows
// the number, Enter and leaving the box for another control apply typed
// text, the focus leaving the window applies nothing, and each event fires
// with the control as its sender. The rules themselves are tested in
// FloatEditRulesTest.cpp; this is the shell around them.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Exception.h"
#include "win32/FloatEdit.h"
#include "win32/WindowProcErrors.h"

namespace {

using Events = std::vector<std::string>;

std::wstring TextOf(HWND Window)
{
    wchar_t Buffer[128] = {};
    return std::wstring(Buffer, GetWindowTextW(Window, Buffer, 128));
}

// Handles what is waiting, as the message loop would.
void Pump()
{
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&Msg);
        DispatchMessageW(&Msg);
    }
}

FormatSettings PointSettings()
{
    return FormatSettings{".", ",", "$", 0, 0};
}

class Win32FloatEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        Form = CreateWindowExW(WS_EX_CONTROLPARENT, L"STATIC", L"form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                               300, 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Form, nullptr);
        Edit = std::make_unique<TFloatEdit>(Form, 1, RECT{10, 10, 110, 31});
        Other = CreateWindowExW(0, L"BUTTON", L"Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 120, 10, 80, 25, Form,
                                reinterpret_cast<HMENU>(2), GetModuleHandleW(nullptr), nullptr);
        Edit->SetLocaleSettings(PointSettings());
        SetForegroundWindow(Form);
        SetFocus(Other);
        Pump();
        Edit->SetOnChanged(Logger("Changed"));
        Edit->SetOnEnterPress(Logger("EnterPress"));
        Edit->SetOnEnter(Logger("Enter"));
        Edit->SetOnExit(Logger("Exit"));
        SetWindowProcErrorHandler([this](std::exception_ptr Error) { Errors.push_back(Error); });
    }

    void TearDown() override
    {
        SetWindowProcErrorHandler(nullptr);
        Edit.reset();
        DestroyWindow(Form);
    }

    TFloatEdit::TNotifyEvent Logger(const std::string& Name)
    {
        return [this, Name](TFloatEdit* Sender) {
            EXPECT_EQ(Sender, Edit.get()) << Name;
            Log.push_back(Name);
        };
    }

    // Focus into the box, type over its text, forget the events so far.
    void TypeIntoBox(const std::wstring& Text)
    {
        SetFocus(Edit->Handle());
        for (wchar_t C : Text)
            SendMessageW(Edit->Handle(), WM_CHAR, C, 0);
        ASSERT_EQ(TextOf(Edit->Handle()), Text);
        Log.clear();
    }

    void PressEnter() { SendMessageW(Edit->Handle(), WM_KEYDOWN, VK_RETURN, 0); }

    bool WholeTextSelected() const
    {
        DWORD Start = 1, End = 0;
        SendMessageW(Edit->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
        return Start == 0 && End == TextOf(Edit->Handle()).size();
    }

    HWND Form = nullptr, Other = nullptr;
    std::unique_ptr<TFloatEdit> Edit;
    Events Log;
    std::vector<std::exception_ptr> Errors;
};

TEST_F(Win32FloatEditTest, TheBoxIsASubclassedEditShowingTheNumber)
{
    wchar_t Class[16] = {};
    GetClassNameW(Edit->Handle(), Class, 16);
    EXPECT_EQ(_wcsicmp(Class, L"Edit"), 0);
    EXPECT_EQ(TextOf(Edit->Handle()), L"0.00000");
    EXPECT_EQ(GetDlgCtrlID(Edit->Handle()), 1);
    Edit->SetDigits(0);
    Edit->SetMaxValue(99);
    Edit->SetValue(150);
    EXPECT_EQ(Edit->Value(), 99.0) << "clamped";
    EXPECT_EQ(TextOf(Edit->Handle()), L"99");
    EXPECT_EQ(Log, Events({"Changed", "Changed"}));
    EXPECT_TRUE(WholeTextSelected());
}

TEST_F(Win32FloatEditTest, FocusGainedSelectsTheTextAndCallsOnEnter)
{
    SetFocus(Edit->Handle());
    EXPECT_TRUE(WholeTextSelected());
    EXPECT_EQ(Log, Events({"Enter"}));
}

TEST_F(Win32FloatEditTest, EnterAppliesTheTypedTextAndTheBoxWantsTheKey)
{
    TypeIntoBox(L"7.25");
    MSG Enter{Edit->Handle(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(SendMessageW(Edit->Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&Enter)) &
                DLGC_WANTMESSAGE)
        << "Enter is the box's, not the window's default button's";
    PressEnter();
    EXPECT_EQ(Edit->Value(), 7.25);
    EXPECT_EQ(TextOf(Edit->Handle()), L"7.25000");
    EXPECT_EQ(Log, Events({"Changed", "EnterPress"}));
}

TEST_F(Win32FloatEditTest, LeavingTheBoxForAnotherControlAppliesTheText)
{
    TypeIntoBox(L"3");
    SetFocus(Other);
    EXPECT_EQ(Edit->Value(), 3.0);
    EXPECT_EQ(TextOf(Edit->Handle()), L"3.00000");
    EXPECT_EQ(Log, Events({"Changed", "Exit"}));
}

TEST_F(Win32FloatEditTest, TheFocusLeavingTheWindowAppliesNothing)
{
    TypeIntoBox(L"4");
    const HWND Elsewhere = CreateWindowExW(0, L"BUTTON", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100,
                                           100, 60, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetFocus(Elsewhere);
    SetFocus(Edit->Handle());
    EXPECT_EQ(Log, Events());
    EXPECT_EQ(TextOf(Edit->Handle()), L"4") << "still typed, not applied";
    DestroyWindow(Elsewhere);
}

TEST_F(Win32FloatEditTest, TextThatIsNoNumberGoesToOnErrorAndTheNumberStays)
{
    std::vector<std::string> Messages;
    Edit->SetOnError([&](TFloatEdit* Sender, const std::string& Msg, bool& Handled) {
        EXPECT_EQ(Sender, Edit.get());
        EXPECT_FALSE(Handled);
        Log.push_back("Error");
        Messages.push_back(Msg);
    });
    Edit->SetValue(2);
    TypeIntoBox(L"2x");
    PressEnter();
    EXPECT_EQ(Edit->Value(), 2.0);
    EXPECT_EQ(TextOf(Edit->Handle()), L"2.00000");
    EXPECT_EQ(Messages, std::vector<std::string>({"'2x' is not a valid floating point value"}));
    EXPECT_EQ(Log, Events({"Error", "Changed", "EnterPress"}));
}

TEST_F(Win32FloatEditTest, RangeEventsReplaceTheClampAndDecideValidity)
{
    Edit->SetOnOutOfBounds(Logger("OutOfBounds"));
    Edit->SetValue(20);
    EXPECT_EQ(Edit->Value(), 20.0);
    EXPECT_EQ(Log, Events({"OutOfBounds", "Changed"}));
    Log.clear();
    Edit->SetMinMaxCheck(false);
    Edit->SetOnValidateValue([this](TFloatEdit* Sender, double Value, bool& Valid) {
        EXPECT_EQ(Sender, Edit.get());
        Log.push_back("Validate");
        Valid = Value < 30;
    });
    Edit->SetValue(40);
    EXPECT_EQ(Log, Events({"Validate", "OutOfBounds", "Changed"}));
}

TEST_F(Win32FloatEditTest, AKeyDownHandlerThatTakesEnterAwayStopsIt)
{
    Edit->SetOnKeyDown([this](TFloatEdit*, int& Key, unsigned) {
        Log.push_back("KeyDown");
        if (Key == VK_RETURN)
            Key = 0;
    });
    TypeIntoBox(L"5");
    PressEnter();
    EXPECT_EQ(Edit->Value(), 0.0);
    EXPECT_EQ(Log, Events({"KeyDown"}));
}

TEST_F(Win32FloatEditTest, AnOverflowGoesToTheApplicationAndChangesNothing)
{
    TypeIntoBox(L"1e999");
    PressEnter();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(Errors.front()), EOverflow);
    EXPECT_EQ(TextOf(Edit->Handle()), L"1e999");
    EXPECT_TRUE(Log.empty()) << "no OnEnterPress";
}

}  // namespace
