#include "main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <array>
#include <utility>

#include "str_to_float.h"

namespace {

// A numeric edit's conversion error on its way to the application object.
class ConversionErrorEvent : public QEvent {
public:
    explicit ConversionErrorEvent(QString message)
        : QEvent(Type()),
          msg(std::move(message))
    {
    }

    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    const QString msg;
};

} // namespace

TForm1::TForm1(QWidget *owner)
    : QMainWindow(owner)
{
    setupUi(this);
    // uic keeps only the size of a top-level window; its place is ours.
    move(487, 295);
    QIcon icon;
    icon.addFile(QStringLiteral(":/TQ735Test/icon32.png"));
    icon.addFile(QStringLiteral(":/TQ735Test/icon16.png"));
    setWindowIcon(icon);
    // Every control takes the window's 8-point face but the status bar, which
    // keeps the system's own.
    QFont status_font = QApplication::font(StatusBar1);
    status_font.setPointSizeF(status_font.pointSizeF()); // set, so not inherited
    StatusBar1->setFont(status_font);
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
    // The edits show a conversion error only to a handler; the operator sees
    // it in the application's error box once the edit has put its number back.
    for (TFloatEdit *edit : {FloatEdit1, FloatEdit2, FloatEdit3, FloatEdit4})
        edit->SetOnError([this](QObject *, const QString &Msg, bool &) {
            QCoreApplication::postEvent(this, new ConversionErrorEvent(Msg));
        });
}

bool TForm1::event(QEvent *event)
{
    if (event->type() == ConversionErrorEvent::Type())
        throw EConvertError(static_cast<ConversionErrorEvent *>(event)->msg.toStdString());
    return QMainWindow::event(event);
}

void TForm1::Button1Click()
{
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

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    handlers_.FormClose();
}

std::array<QCheckBox *, 7> TForm1::OutputBoxes() const
{
    return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7};
}

TFloatEdit *TForm1::ThresholdEdit(tq735::TThreshold which) const
{
    switch (which) {
    case tq735::TThreshold::kFanOn:
        return FloatEdit2;
    case tq735::TThreshold::kFanOff:
        return FloatEdit3;
    case tq735::TThreshold::kAlarmOn:
        return FloatEdit1;
    case tq735::TThreshold::kAlarmOff:
        break;
    }
    return FloatEdit4;
}

void TForm1::SetCaption(QLabel *label, const QString &caption)
{
    label->setText(caption);
    label->adjustSize();
}

void TForm1::SetStatusText(const std::string &text)
{
    StatusBar1->showMessage(QString::fromStdString(text));
}

void TForm1::SetTemperatureText(int thermometer, const std::string &text)
{
    QLineEdit *const edits[] = {Edit2, Edit3, Edit4, Edit5};
    edits[thermometer - 1]->setText(QString::fromStdString(text));
}

void TForm1::SetFanStateCaption(const std::string &caption)
{
    SetCaption(Label9, QString::fromStdString(caption));
}

void TForm1::SetAlarmStateCaption(const std::string &caption)
{
    SetCaption(Label12, QString::fromStdString(caption));
}

double TForm1::ThresholdValue(tq735::TThreshold which) const
{
    return ThresholdEdit(which)->Value();
}

void TForm1::SetThresholdValue(tq735::TThreshold which, double value)
{
    ThresholdEdit(which)->SetValue(value);
}

bool TForm1::OutputChecked(int bit) const
{
    return OutputBoxes()[bit]->isChecked();
}

void TForm1::SetOutputChecked(int bit, bool checked)
{
    OutputBoxes()[bit]->setChecked(checked);
}

void TForm1::Close()
{
    close();
}
