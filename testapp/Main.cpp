#include "Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <array>
#include <utility>

#include "StrToFloat.h"

namespace {

// A numeric edit's conversion error on its way to the application object.
class ConversionErrorEvent : public QEvent {
public:
    explicit ConversionErrorEvent(QString Message) : QEvent(Type()), Msg(std::move(Message)) {}

    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    const QString Msg;
};

}  // namespace

TForm1::TForm1(QWidget* Owner) : QMainWindow(Owner)
{
    setupUi(this);
    // uic keeps only the size of a top-level window; its place is ours.
    move(487, 295);
    QIcon Icon;
    Icon.addFile(QStringLiteral(":/TQ735Test/icon32.png"));
    Icon.addFile(QStringLiteral(":/TQ735Test/icon16.png"));
    setWindowIcon(Icon);
    // Every control takes the window's 8-point face but the status bar, which
    // keeps the system's own.
    QFont StatusFont = QApplication::font(StatusBar1);
    StatusFont.setPointSizeF(StatusFont.pointSizeF());  // set, so not inherited
    StatusBar1->setFont(StatusFont);
    for (QLabel* Label : findChildren<QLabel*>())
        Label->adjustSize();
    // The edits show a conversion error only to a handler; the operator sees
    // it in the application's error box once the edit has put its number back.
    for (TFloatEdit* Edit : {FloatEdit1, FloatEdit2, FloatEdit3, FloatEdit4})
        Edit->SetOnError([this](QObject*, const QString& Msg, bool&) {
            QCoreApplication::postEvent(this, new ConversionErrorEvent(Msg));
        });
}

bool TForm1::event(QEvent* event)
{
    if (event->type() == ConversionErrorEvent::Type())
        throw EConvertError(static_cast<ConversionErrorEvent*>(event)->Msg.toStdString());
    return QMainWindow::event(event);
}

void TForm1::Button1Click()
{
    Handlers.Button1Click();
}

void TForm1::Button2Click()
{
    Handlers.Button2Click();
}

void TForm1::Button3Click()
{
    Handlers.Button3Click();
}

void TForm1::Button4Click()
{
    Handlers.Button4Click();
}

void TForm1::Button5Click()
{
    Handlers.Button5Click();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    Handlers.FormClose();
}

std::array<QCheckBox*, 7> TForm1::OutputBoxes() const
{
    return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7};
}

TFloatEdit* TForm1::ThresholdEdit(TThreshold Which) const
{
    switch (Which) {
    case TThreshold::FanOn:
        return FloatEdit2;
    case TThreshold::FanOff:
        return FloatEdit3;
    case TThreshold::AlarmOn:
        return FloatEdit1;
    case TThreshold::AlarmOff:
        break;
    }
    return FloatEdit4;
}

void TForm1::SetCaption(QLabel* Label, const QString& Caption)
{
    Label->setText(Caption);
    Label->adjustSize();
}

void TForm1::SetStatusText(const std::string& Text)
{
    StatusBar1->showMessage(QString::fromStdString(Text));
}

void TForm1::SetTemperatureText(int Thermometer, const std::string& Text)
{
    QLineEdit* const Edits[] = {Edit2, Edit3, Edit4, Edit5};
    Edits[Thermometer - 1]->setText(QString::fromStdString(Text));
}

void TForm1::SetFanStateCaption(const std::string& Caption)
{
    SetCaption(Label9, QString::fromStdString(Caption));
}

void TForm1::SetAlarmStateCaption(const std::string& Caption)
{
    SetCaption(Label12, QString::fromStdString(Caption));
}

double TForm1::ThresholdValue(TThreshold Which) const
{
    return ThresholdEdit(Which)->Value();
}

void TForm1::SetThresholdValue(TThreshold Which, double Value)
{
    ThresholdEdit(Which)->SetValue(Value);
}

bool TForm1::OutputChecked(int Bit) const
{
    return OutputBoxes()[Bit]->isChecked();
}

void TForm1::SetOutputChecked(int Bit, bool Checked)
{
    OutputBoxes()[Bit]->setChecked(Checked);
}

void TForm1::Close()
{
    close();
}
