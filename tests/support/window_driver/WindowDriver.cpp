// A Qt input plugin that works the test window as an operator would, by
// its controls' names, for the end-to-end test of the real program and for
// run.sh without a display. The program knows nothing of it:
// Qt loads it when QT_QPA_GENERIC_PLUGINS names it, and hands it the path
// of a script after the colon, "tq735windowdriver:SCRIPT".
//
// Once the window is up and active, each line of the script is one step,
// run with the event loop turning in between:
//   click NAME         a left click in the middle of the control
//   type NAME TEXT     click into the edit and type over its text
//   show NAME...       print NAME=TEXT for each: an edit's or label's text,
//                      a check box as 0 or 1, the status bar's message
//   title              print title=WINDOW TITLE and application=NAME
//   closebox           close the window as its title bar's close box does
//   await PATH         wait until the file PATH is there, then go on
// Results go to standard output, a line each. An error box that comes up is
// printed as box=TEXT and answered with OK, so that it never blocks a run.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

class WindowDriver : public QObject {
public:
    explicit WindowDriver(const QString& ScriptPath)
    {
        QFile Script(ScriptPath);
        if (Script.open(QIODevice::ReadOnly | QIODevice::Text))
            FSteps = QString::fromUtf8(Script.readAll()).split('\n', Qt::SkipEmptyParts);
        else
            Print("error=cannot read " + ScriptPath);
        connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
        FTimer.start(20);
    }

private:
    static void Print(const QString& Line)
    {
        std::fputs((Line + '\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
    }

    QWidget* Control(const QString& Name)
    {
        QWidget* Found = FForm->findChild<QWidget*>(Name);
        if (!Found)
            Print("error=no control " + Name);
        return Found;
    }

    static QString Shown(const QWidget* W)
    {
        if (auto* Edit = qobject_cast<const QLineEdit*>(W))
            return Edit->text();
        if (auto* Label = qobject_cast<const QLabel*>(W))
            return Label->text();
        if (auto* Bar = qobject_cast<const QStatusBar*>(W))
            return Bar->currentMessage();
        if (auto* Button = qobject_cast<const QAbstractButton*>(W))
            return Button->isChecked() ? "1" : "0";
        return "?";
    }

    static void Click(QWidget* W)
    {
        QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, W->rect().center());
    }

    static bool AnsweredABox()
    {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible())
            return false;
        Print("box=" + Box->text());
        Box->done(QMessageBox::Ok);
        return true;
    }

    void Step()
    {
        if (AnsweredABox())
            return;
        if (!FForm) {
            QWidget* Active = QApplication::activeWindow();
            if (!Active || Active->objectName() != "Form1")
                return;
            FForm = Active;
        }
        if (FSteps.isEmpty()) {
            FTimer.stop();
            return;
        }
        const QString Line = FSteps.takeFirst();
        const QStringList Words = Line.split(' ', Qt::SkipEmptyParts);
        const QString Command = Words.value(0);
        if (Command == "await") {
            if (!QFile::exists(Words.value(1)))
                FSteps.prepend(Line);
        } else if (Command == "click") {
            if (QWidget* W = Control(Words.value(1)))
                Click(W);
        } else if (Command == "type") {
            if (QWidget* W = Control(Words.value(1))) {
                Click(W);
                QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(W, Qt::Key_Delete);
                QTest::keyClicks(W, Words.mid(2).join(' '));
            }
        } else if (Command == "show") {
            for (const QString& Name : Words.mid(1))
                if (QWidget* W = Control(Name))
                    Print(Name + '=' + Shown(W));
        } else if (Command == "title") {
            Print("title=" + FForm->windowTitle());
            Print("application=" + QApplication::applicationName());
        } else if (Command == "closebox") {
            FTimer.stop();
            FForm->windowHandle()->close();
        } else {
            Print("error=unknown step " + Command);
        }
    }

    QStringList FSteps;
    QTimer FTimer;
    QWidget* FForm = nullptr;
};

}  // namespace

class WindowDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowdriver.json")

public:
    QObject* create(const QString&, const QString& ScriptPath) override
    {
        return new WindowDriver(ScriptPath);
    }
};

#include "WindowDriver.moc"
