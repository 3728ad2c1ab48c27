#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "application.h"
#include "error_boxes.h"
#include "float_edit.h"
#include "str_to_float.h"
#include "window_fixture.h"

namespace {

using tq735test::ErrorBoxes;
using tq735test::RecordingDevice;
using tq735test::WindowFixture;

TApplication &Application()
{
    return *static_cast<TApplication *>(qApp);
}

// Runs a step in an event handler that the event loop calls, as the
// window's are; whatever the step throws leaves through the handler.
class Handler : public QObject {
public:
    explicit Handler(std::function<void()> step)
        : step_(std::move(step))
    {
    }

    void PostAndWait()
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        QTest::qWait(50);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        step_();
        return true;
    }

private:
    std::function<void()> step_;
};

template <typename Error> void ThrowFromTheLoop(Error e)
{
    Handler([e] { throw e; }).PostAndWait();
}

struct ShownCase {
    std::string name;
    std::string message;
    const char *shown;
};

std::ostream &operator<<(std::ostream &out, const ShownCase &row)
{
    return out << row.name;
}

class ShowExceptionTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShowExceptionTest, BoxWithTitleMessageIconAndOk)
{
    ErrorBoxes boxes;
    ThrowFromTheLoop(Exception(GetParam().message));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const ErrorBoxes::Box &box = boxes.Seen()[0];
    EXPECT_EQ(box.caption, "TQ-735");
    EXPECT_EQ(box.text, QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
}

// A full stop is added when the last character sorts after the full stop.
INSTANTIATE_TEST_SUITE_P(
    Application, ShowExceptionTest,
    testing::Values(
        ShownCase{"Letter", "Board lost", "Board lost."}, ShownCase{"Digit", "Code 7", "Code 7."},
        ShownCase{"QuoteSortsBefore", "'x' is not 'y'", "'x' is not 'y'"},
        ShownCase{"FullStopKept", "Done.", "Done."}, ShownCase{"BangSortsBefore", "Stop!", "Stop!"},
        ShownCase{"ParenthesisSortsBefore", "value (3)", "value (3)"},
        ShownCase{"NonAsciiLast", "25 \u00b0", "25 \u00b0."}, ShownCase{"Empty", "", ""},
        ShownCase{"MarkupShownAsText", "<b>bold</b>", "<b>bold</b>."}),
    [](const auto &Info) { return Info.param.name; });

TEST(ApplicationTest, OtherErrorsShowAnEmptyMessage)
{
    ErrorBoxes boxes;
    ThrowFromTheLoop(std::runtime_error("inner detail"));
    ThrowFromTheLoop(42);
    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen()[0].text, "");
    EXPECT_EQ(boxes.Seen()[1].text, "");
    EXPECT_EQ(boxes.Seen()[1].caption, "TQ-735");
}

TEST(ApplicationTest, AbortIsDroppedAndTheLoopGoesOn)
{
    ErrorBoxes boxes;
    bool after = false;
    Handler aborting([] { throw EAbort("quiet"); });
    Handler next([&after] { after = true; });
    QCoreApplication::postEvent(&aborting, new QEvent(QEvent::User));
    next.PostAndWait();
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_TRUE(after);
}

TEST(ApplicationTest, HandleExceptionOutsideTheLoopShowsTheSameBox)
{
    ErrorBoxes boxes;
    // As the entry point does with what leaves start-up.
    QTimer::singleShot(0, qApp, [] {
        try {
            throw EConvertError("start-up failed");
        } catch (...) {
            Application().HandleException(std::current_exception());
        }
    });
    QTest::qWait(50);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, "start-up failed.");
}

// ---- Errors of the numeric edits in the window ------------------------

struct EditErrorCase {
    std::string name;
    const char *typed;
    const char *shown; // in the box
    const char *left;  // in the edit afterwards
    double value;
};

std::ostream &operator<<(std::ostream &out, const EditErrorCase &row)
{
    return out << row.name;
}

class EditErrorTest : public WindowFixture, public testing::WithParamInterface<EditErrorCase> {};

TEST_P(EditErrorTest, ShownInTheBoxAndTheWindowGoesOn)
{
    ErrorBoxes boxes;
    Type(form_->FloatEdit2, QString::fromUtf8(GetParam().typed));
    QTest::keyClick(form_->FloatEdit2, Qt::Key_Return);
    QTest::qWait(50);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    // A window manager hands the activation back when the box closes;
    // offscreen there is none to do it.
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    EXPECT_EQ(boxes.Seen()[0].caption, "TQ-735");
    EXPECT_EQ(boxes.Seen()[0].text, QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(form_->FloatEdit2->text(), QString::fromUtf8(GetParam().left));
    EXPECT_EQ(form_->FloatEdit2->Value(), GetParam().value);

    // The window still answers: Write sends the number the edit holds.
    Type(form_->FloatEdit2, QStringLiteral("12"));
    Click(form_->Button4);
    ASSERT_FALSE(device_->calls.empty());
    EXPECT_EQ(device_->calls[0], (RecordingDevice::Call{"SetFan", {12, 45}}));
    EXPECT_EQ(boxes.Seen().size(), 1u) << "no second box on the way";
}

INSTANTIATE_TEST_SUITE_P(
    Window, EditErrorTest,
    testing::Values(
        // The number is put back before the box shows.
        EditErrorCase{"NotANumber", "abc", "'abc' is not a valid floating point value.", "50", 50},
        EditErrorCase{"Empty", "", "'' is not a valid floating point value.", "50", 50},
        // Beyond a double: the edit leaves the text and its number as they were.
        EditErrorCase{"Overflow", "1e400", "Floating point overflow.", "1e400", 50}),
    [](const auto &Info) { return Info.param.name; });

} // namespace
