#ifndef TQ735_TESTAPP_MAIN_FORM_H
#define TQ735_TESTAPP_MAIN_FORM_H

#include <QMainWindow>
#include <array>

#include "form1_handlers.h"
#include "ui_main_form.h"

class QCloseEvent;
class QLabel;

// The test window: the board's outputs, thermometers, fan and alarm, and the
// buttons that open, close, read and write the board. The controls and the
// bindings of the buttons come from the stored description, main_form.ui.
//
// The window keeps nothing of the board's state between presses: each
// handler calls the device library and shows or sends what it needs. What
// each handler does is TForm1Handlers (rules/form1_handlers.h), shared with the
// Win32 window; this class is the Qt shell over it.
class TForm1 : public QMainWindow, public Ui::TForm1, private tq735::TForm1Controls {
    Q_OBJECT

public:
    explicit TForm1(QWidget *owner = nullptr);

public slots:
    void Button1Click(); // Open Device
    void Button2Click(); // Close Device
    void Button3Click(); // Read
    void Button4Click(); // Write
    void Button5Click(); // Exit

protected:
    // Runs however the window is closed: by Exit, by the close box or by the
    // window menu.
    void closeEvent(QCloseEvent *event) override;
    // Raises a numeric edit's conversion error, posted to the window, so that
    // it reaches the application object from the event loop.
    bool event(QEvent *event) override;

private:
    void FormClose();
    // OUT1 to OUT6, then ENABLE: the boxes of bits 0 to 6 of the outputs value.
    std::array<QCheckBox *, 7> OutputBoxes() const;
    TFloatEdit *ThresholdEdit(tq735::TThreshold which) const;
    // Labels fit their text, as the state labels must between "ON" and "OFF".
    static void SetCaption(QLabel *label, const QString &caption);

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

    tq735::TForm1Handlers handlers_{*this, tq735::LinkedTQ735Library()};
};

#endif
