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
    explicit WindowDriver(const QString &script_path)
    {
        QFile script(script_path);
        if (script.open(QIODevice::ReadOnly | QIODevice::Text))
            steps_ = QString::fromUtf8(script.readAll()).split('\n', Qt::SkipEmptyParts);
        else
            Print("error=cannot read " + script_path);
        connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
        timer_.start(20);
    }

private:
    static void Print(const QString &line)
    {
        std::fputs((line + '\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
    }

    QWidget *Control(const QString &name)
    {
        QWidget *found = form_->findChild<QWidget *>(name);
        if (!found)
            Print("error=no control " + name);
        return found;
    }

    static QString Shown(const QWidget *w)
    {
        if (auto *edit = qobject_cast<const QLineEdit *>(w))
            return edit->text();
        if (auto *label = qobject_cast<const QLabel *>(w))
            return label->text();
        if (auto *bar = qobject_cast<const QStatusBar *>(w))
            return bar->currentMessage();
        if (auto *button = qobject_cast<const QAbstractButton *>(w))
            return button->isChecked() ? "1" : "0";
        return "?";
    }

    static void Click(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }

    static bool AnsweredABox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return false;
        Print("box=" + box->text());
        box->done(QMessageBox::Ok);
        return true;
    }

    void Step()
    {
        if (AnsweredABox())
            return;
        if (!form_) {
            QWidget *active = QApplication::activeWindow();
            if (!active || active->objectName() != "Form1")
                return;
            form_ = active;
        }
        if (steps_.isEmpty()) {
            timer_.stop();
            return;
        }
        const QString line = steps_.takeFirst();
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const QString command = words.value(0);
        if (command == "await") {
            if (!QFile::exists(words.value(1)))
                steps_.prepend(line);
        } else if (command == "click") {
            if (QWidget *w = Control(words.value(1)))
                Click(w);
        } else if (command == "type") {
            if (QWidget *w = Control(words.value(1))) {
                Click(w);
                QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(w, Qt::Key_Delete);
                QTest::keyClicks(w, words.mid(2).join(' '));
            }
        } else if (command == "show") {
            for (const QString &name : words.mid(1))
                if (QWidget *w = Control(name))
                    Print(name + '=' + Shown(w));
        } else if (command == "title") {
            Print("title=" + form_->windowTitle());
            Print("application=" + QApplication::applicationName());
        } else if (command == "closebox") {
            timer_.stop();
            form_->windowHandle()->close();
        } else {
            Print("error=unknown step " + command);
        }
    }

    QStringList steps_;
    QTimer timer_;
    QWidget *form_ = nullptr;
};

} // namespace

class WindowDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowdriver.json")

public:
    QObject *create(const QString &, const QString &script_path) override
    {
        return new WindowDriver(script_path);
    }
};

#include "window_driver.moc"
