#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "Application.h"
#include "ErrorBoxes.h"
#include "FloatEdit.h"
#include "StrToFloat.h"
#include "WindowFixture.h"

namespace {

TApplication& Application()
{
    return *static_cast<TApplication*>(qApp);
}

// Runs a step in an event handler that the event loop calls, as the
// window's are; whatever the step throws leaves through the handler.
class Handler : public QObject {
public:
    explicit Handler(std::function<void()> Step) : FStep(std::move(Step)) {}

    void PostAndWait()
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        QTest::qWait(50);
    }

protected:
    bool event(QEvent* E) override
    {
        if (E->type() != QEvent::User)
            return QObject::event(E);
        FStep();
        return true;
    }

private:
    std::function<void()> FStep;
};

template <typename Error>
void ThrowFromTheLoop(Error E)
{
    Handler([E] { throw E; }).PostAndWait();
}

struct ShownCase {
    std::string Name;
    std::string Message;
    const char* Shown;
};

std::ostream& operator<<(std::ostream& Out, const ShownCase& Case)
{
    return Out << Case.Name;
}

class ShowExceptionTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShowExceptionTest, BoxWithTitleMessageIconAndOk)
{
    ErrorBoxes Boxes;
    ThrowFromTheLoop(Exception(GetParam().Message));
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    const ErrorBoxes::Box& Box = Boxes.Seen()[0];
    EXPECT_EQ(Box.Caption, "TQ-735");
    EXPECT_EQ(Box.Text, QString::fromUtf8(GetParam().Shown));
    EXPECT_EQ(Box.Format, Qt::PlainText);
    EXPECT_EQ(Box.Icon, QMessageBox::Critical);
    EXPECT_EQ(Box.Buttons, QMessageBox::Ok);
}

// A full stop is added when the last character sorts after the full stop.
INSTANTIATE_TEST_SUITE_P(
    Application, ShowExceptionTest,
    testing::Values(ShownCase{"Letter", "Board lost", "Board lost."},
                    ShownCase{"Digit", "Code 7", "Code 7."},
                    ShownCase{"QuoteSortsBefore", "'x' is not 'y'", "'x' is not 'y'"},
                    ShownCase{"FullStopKept", "Done.", "Done."},
                    ShownCase{"BangSortsBefore", "Stop!", "Stop!"},
                    ShownCase{"ParenthesisSortsBefore", "value (3)", "value (3)"},
                    ShownCase{"NonAsciiLast", "25 \u00b0", "25 \u00b0."},
                    ShownCase{"Empty", "", ""},
                    ShownCase{"MarkupShownAsText", "<b>bold</b>", "<b>bold</b>."}),
    [](const auto& Info) { return Info.param.Name; });

TEST(ApplicationTest, OtherErrorsShowAnEmptyMessage)
{
    ErrorBoxes Boxes;
    ThrowFromTheLoop(std::runtime_error("inner detail"));
    ThrowFromTheLoop(42);
    ASSERT_EQ(Boxes.Seen().size(), 2u);
    EXPECT_EQ(Boxes.Seen()[0].Text, "");
    EXPECT_EQ(Boxes.Seen()[1].Text, "");
    EXPECT_EQ(Boxes.Seen()[1].Caption, "TQ-735");
}

TEST(ApplicationTest, AbortIsDroppedAndTheLoopGoesOn)
{
    ErrorBoxes Boxes;
    bool After = false;
    Handler Aborting([] { throw EAbort("quiet"); });
    Handler Next([&After] { After = true; });
    QCoreApplication::postEvent(&Aborting, new QEvent(QEvent::User));
    Next.PostAndWait();
    EXPECT_TRUE(Boxes.Seen().empty());
    EXPECT_TRUE(After);
}

TEST(ApplicationTest, HandleExceptionOutsideTheLoopShowsTheSameBox)
{
    ErrorBoxes Boxes;
    // As the entry point does with what leaves start-up.
    QTimer::singleShot(0, qApp, [] {
        try {
            throw EConvertError("start-up failed");
        } catch (...) {
            Application().HandleException(std::current_exception());
        }
    });
    QTest::qWait(50);
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    EXPECT_EQ(Boxes.Seen()[0].Text, "start-up failed.");
}

// ---- Errors of the numeric edits in the window ------------------------

struct EditErrorCase {
    std::string Name;
    const char* Typed;
    const char* Shown;   // in the box
    const char* Left;    // in the edit afterwards
    double Value;
};

std::ostream& operator<<(std::ostream& Out, const EditErrorCase& Case)
{
    return Out << Case.Name;
}

class EditErrorTest : public WindowFixture, public testing::WithParamInterface<EditErrorCase> {};

TEST_P(EditErrorTest, ShownInTheBoxAndTheWindowGoesOn)
{
    ErrorBoxes Boxes;
    Type(Form->FloatEdit2, QString::fromUtf8(GetParam().Typed));
    QTest::keyClick(Form->FloatEdit2, Qt::Key_Return);
    QTest::qWait(50);
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    // A window manager hands the activation back when the box closes;
    // offscreen there is none to do it.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    EXPECT_EQ(Boxes.Seen()[0].Caption, "TQ-735");
    EXPECT_EQ(Boxes.Seen()[0].Text, QString::fromUtf8(GetParam().Shown));
    EXPECT_EQ(Form->FloatEdit2->text(), QString::fromUtf8(GetParam().Left));
    EXPECT_EQ(Form->FloatEdit2->Value(), GetParam().Value);

    // The window still answers: Write sends the number the edit holds.
    Type(Form->FloatEdit2, QStringLiteral("12"));
    Click(Form->Button4);
    ASSERT_FALSE(Device->Calls.empty());
    EXPECT_EQ(Device->Calls[0], (RecordingDevice::Call{"SetFan", {12, 45}}));
    EXPECT_EQ(Boxes.Seen().size(), 1u) << "no second box on the way";
}

INSTANTIATE_TEST_SUITE_P(
    Window, EditErrorTest,
    testing::Values(
        // The number is put back before the box shows.
        EditErrorCase{"NotANumber", "abc", "'abc' is not a valid floating point value.", "50", 50},
        EditErrorCase{"Empty", "", "'' is not a valid floating point value.", "50", 50},
        // Beyond a double: the edit leaves the text and its number as they were.
        EditErrorCase{"Overflow", "1e400", "Floating point overflow.", "1e400", 50}),
    [](const auto& Info) { return Info.param.Name; });

}  // namespace
