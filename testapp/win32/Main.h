#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "Form1Handlers.h"
#include "win32/FloatEdit.h"

// The test window on Windows: the board's outputs, thermometers, fan and
// alarm, and the buttons that open, close, read and write the board, as
// Windows' own controls placed in pixels. What each handler does is
// TForm1Handlers, shared with the Qt window; this class is the Win32 shell.
class TForm1 : private TForm1Controls {
public:
    // Creates the window and every control, hidden.
    TForm1();
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return FHandle; }
    // Shows the window with the focus on Button1.
    void Show();

    void Button1Click();  // Open Device
    void Button2Click();  // Close Device
    void Button3Click();  // Read
    void Button4Click();  // Write
    void Button5Click();  // Exit

    HWND Button1 = nullptr, Button2 = nullptr, Button3 = nullptr, Button4 = nullptr, Button5 = nullptr;
    HWND GroupBox1 = nullptr, GroupBox2 = nullptr, GroupBox3 = nullptr, GroupBox4 = nullptr;
    std::array<HWND, 7> CheckBoxes{};  // CheckBox1 to CheckBox7
    HWND Edit2 = nullptr, Edit3 = nullptr, Edit4 = nullptr, Edit5 = nullptr;
    std::array<HWND, 12> Labels{};  // Label1 to Label12
    std::unique_ptr<TFloatEdit> FloatEdit1, FloatEdit2, FloatEdit3, FloatEdit4;
    HWND StatusBar1 = nullptr;

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT Dispatch(UINT Message, WPARAM WParam, LPARAM LParam);
    void CreateControls();
    HWND Create(const wchar_t* Class, DWORD Style, DWORD ExStyle, HWND Parent, int Id, const wchar_t* Text,
                const RECT& Place);
    std::unique_ptr<TFloatEdit> CreateFloatEdit(HWND Parent, int Id, const RECT& Place, double Value);
    // Runs however the window is closed: by Exit, by the close box or by the
    // window menu.
    void FormClose();
    TFloatEdit& ThresholdEdit(TThreshold Which) const;
    // Labels fit their text, as the state labels must between "ON" and "OFF".
    void SetCaption(HWND Label, const std::wstring& Caption);

    // TForm1Controls
    void SetStatusText(const std::string& Text) override;
    void SetTemperatureText(int Thermometer, const std::string& Text) override;
    void SetFanStateCaption(const std::string& Caption) override;
    void SetAlarmStateCaption(const std::string& Caption) override;
    double ThresholdValue(TThreshold Which) const override;
    void SetThresholdValue(TThreshold Which, double Value) override;
    bool OutputChecked(int Bit) const override;
    void SetOutputChecked(int Bit, bool Checked) override;
    void Close() override;

    HWND FHandle = nullptr;
    HFONT FFont = nullptr;
    HICON FIcon = nullptr, FSmallIcon = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND FFocused = nullptr;
    TForm1Handlers Handlers{*this, LinkedTQ735Library()};
};
