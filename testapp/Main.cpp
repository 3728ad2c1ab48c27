#include "Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <array>
#include <cstdint>
#include <utility>

#include "StrToFloat.h"
#include "tq735usb.h"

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

QString OnOff(bool On)
{
    return On ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// A threshold as the board takes it: whole degrees, the fraction dropped.
int32_t WholeDegrees(double Threshold)
{
    return static_cast<int32_t>(Threshold);
}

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
    SetSimpleText(TQ735_OpenDevice() ? QStringLiteral("TQ-735 connected.")
                                     : QStringLiteral("Error."));
}

void TForm1::Button2Click()
{
    TQ735_CloseDevice();
    SetSimpleText(QString());
}

void TForm1::Button3Click()
{
    int32_t T1 = 0, T2 = 0, T3 = 0, T4 = 0, State = 0;
    TQ735_GetTemp(&T1, &T2, &T3, &T4, &State);
    Edit2->setText(QString::number(T1));
    Edit3->setText(QString::number(T2));
    Edit4->setText(QString::number(T3));
    Edit5->setText(QString::number(T4));
    SetCaption(Label9, OnOff(State & 1));
    SetCaption(Label12, OnOff(State & 2));

    int32_t On = 0, Off = 0;
    TQ735_GetFan(&On, &Off);
    FloatEdit2->SetValue(On);
    FloatEdit3->SetValue(Off);

    TQ735_GetAlarm(&On, &Off);
    FloatEdit1->SetValue(On);
    FloatEdit4->SetValue(Off);

    int32_t Outs = 0;
    TQ735_GetOuts(&Outs);
    const auto Boxes = OutputBoxes();
    for (std::size_t Bit = 0; Bit < Boxes.size(); ++Bit)
        Boxes[Bit]->setChecked(Outs & (1 << Bit));
}

void TForm1::Button4Click()
{
    TQ735_SetFan(WholeDegrees(FloatEdit2->Value()), WholeDegrees(FloatEdit3->Value()));
    TQ735_SetAlarm(WholeDegrees(FloatEdit1->Value()), WholeDegrees(FloatEdit4->Value()));

    int32_t Outs = 0;
    const auto Boxes = OutputBoxes();
    for (std::size_t Bit = 0; Bit < Boxes.size(); ++Bit)
        if (Boxes[Bit]->isChecked())
            Outs |= 1 << Bit;
    TQ735_SetOuts(Outs);
}

void TForm1::Button5Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    TQ735_CloseDevice();
}

std::array<QCheckBox*, 7> TForm1::OutputBoxes() const
{
    return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7};
}

void TForm1::SetCaption(QLabel* Label, const QString& Caption)
{
    Label->setText(Caption);
    Label->adjustSize();
}

void TForm1::SetSimpleText(const QString& Text)
{
    StatusBar1->showMessage(Text);
}
