#ifndef TQ735_TESTAPP_WIN32_MAIN_FORM_H
#define TQ735_TESTAPP_WIN32_MAIN_FORM_H

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "form1_handlers.h"
#include "win32/float_edit.h"

// The test window on Windows: the board's outputs, thermometers, fan and
// alarm, and the buttons that open, close, read and write the board, as
// Windows' own controls placed in pixels. What each handler does is
// TForm1Handlers, shared with the Qt window; this class is the Win32 shell.
class TForm1 : private tq735::TForm1Controls {
public:
    // Creates the window and every control, hidden.
    TForm1();
    ~TForm1();
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    HWND Handle() const { return handle_; }
    // Shows the window with the focus on Button1.
    void Show();

    void Button1Click(); // Open Device
    void Button2Click(); // Close Device
    void Button3Click(); // Read
    void Button4Click(); // Write
    void Button5Click(); // Exit

    HWND Button1 = nullptr, Button2 = nullptr, Button3 = nullptr, Button4 = nullptr,
         Button5 = nullptr;
    HWND GroupBox1 = nullptr, GroupBox2 = nullptr, GroupBox3 = nullptr, GroupBox4 = nullptr;
    std::array<HWND, 7> check_boxes{}; // CheckBox1 to CheckBox7
    HWND Edit2 = nullptr, Edit3 = nullptr, Edit4 = nullptr, Edit5 = nullptr;
    std::array<HWND, 12> labels{}; // Label1 to Label12
    std::unique_ptr<TFloatEdit> FloatEdit1, FloatEdit2, FloatEdit3, FloatEdit4;
    HWND StatusBar1 = nullptr;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param);
    LRESULT Dispatch(UINT message, WPARAM w_param, LPARAM l_param);
    // Along the bottom edge of a client area of this size, across its width.
    void DockStatusBar(int width, int height);
    void CreateControls();
    HWND Create(const wchar_t *class_name, DWORD style, DWORD ex_style, HWND parent, int id,
                const wchar_t *text, const RECT &place);
    std::unique_ptr<TFloatEdit> CreateFloatEdit(HWND parent, int id, const RECT &place,
                                                double value);
    // Runs however the window is closed: by Exit, by the close box or by the
    // window menu.
    void FormClose();
    TFloatEdit &ThresholdEdit(tq735::TThreshold which) const;
    // Labels fit their text, as the state labels must between "ON" and "OFF".
    void SetCaption(HWND label, const std::wstring &caption);

    // TForm1Controls
    void SetStatusText(const std::string &text) override;
    void SetTemperatureText(int thermometer, const std::string &text) override;
    void SetFanStateCaption(const std::string &caption) override;
    void SetAlarmStateCaption(const std::string &caption) override;
    double ThresholdValue(tq735::TThreshold which) const override;
    void SetThresholdValue(tq735::TThreshold which, double value) override;
    bool OutputChecked(int bit) const override;
    void SetOutputChecked(int bit, bool checked) override;
    void Close() override;

    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    HICON icon_ = nullptr, small_icon_ = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND focused_ = nullptr;
    tq735::TForm1Handlers handlers_{*this, tq735::LinkedTQ735Library()};
};

#endif
