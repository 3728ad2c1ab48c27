/*
 * Drives a TFloatEdit through real key, mouse and focus events in a shown form, and checks the
 * value it holds, the text it shows and the order of the events it fires. A fixture builds the
 * form, gives the focus to a button beside the box, and hooks each notification to a logger that
 * appends its name to log_. Tests then compare log_ with an expected list. Helpers move the focus
 * in and out by Tab, type, press Enter and take the errors that reached the application object,
 * and TearDown fails if any such error is left. A few tests use a bare control to check defaults
 * and property metadata.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "float_edit.h"
#include "locale_settings.h"
#include "qt_printing.h"
#include "settings.h"
#include "str_to_float.h"
#include "test_application.h"

namespace {

using tq735test::TestApplication;

using Events = std::vector<std::string>;
// A quiet NaN, used below both as a value and as a bound; every comparison with it is false, and
// several tests depend on that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A small form with the box and a button to move the focus to. The button has
// the focus at the start; every event that the control fires is logged by name.
class FloatEditTest : public testing::Test {
protected:
    // The loggers are attached last, so nothing done while the form is built and shown reaches
    // log_.
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&form_);
        edit_ = new TFloatEdit(&form_);
        other_ = new QPushButton(QStringLiteral("Other"), &form_);
        layout->addWidget(edit_);
        layout->addWidget(other_);
        // The point settings make expected texts such as "10.00000" hold whatever the user's
        // locale is.
        edit_->SetLocaleSettings(PointSettings());
        other_->setFocus();
        form_.show();
        // ASSERT here ends the test if the form never becomes active, since the focus checks and
        // Tab helpers depend on an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
        ASSERT_TRUE(other_->hasFocus());

        edit_->SetOnChanged(Logger("Changed"));
        edit_->SetOnEnterPress(Logger("EnterPress"));
        edit_->SetOnEnter(Logger("Enter"));
        edit_->SetOnExit(Logger("Exit"));
    }

    // Closing the form takes the focus from the box, which applies its text.
    void TearDown() override
    {
        form_.hide();
        // Any error that reached the application object and was not taken by ExpectOneCaughtError
        // fails the test here. The form is hidden first, so an error from the last exit is counted
        // too.
        EXPECT_TRUE(TestApplication::Instance().TakeErrors().empty());
    }

    // Builds a handler that checks the sender is the box and records name in this fixture's log_.
    TNotifyEvent Logger(const std::string &name)
    {
        return [this, name](QObject *Sender) {
            EXPECT_EQ(Sender, edit_) << name;
            log_.push_back(name);
        };
    }

    // An OnError handler that logs the event and keeps the message.
    void LogErrors()
    {
        // This handler never sets Handled, so tests see the box's own outcome after a failed
        // parse.
        edit_->SetOnError([this](QObject *Sender, const QString &Msg, bool &Handled) {
            EXPECT_EQ(Sender, edit_);
            EXPECT_FALSE(Handled);
            log_.push_back("Error");
            messages_.push_back(Msg);
        });
    }

    void TabIntoBox()
    {
        // Tab on the button moves the focus to the next widget of the form, the box.
        QTest::keyClick(other_, Qt::Key_Tab);
        ASSERT_TRUE(edit_->hasFocus());
    }

    void TabOutOfBox()
    {
        QTest::keyClick(edit_, Qt::Key_Tab);
        ASSERT_TRUE(other_->hasFocus());
    }

    // Types over the selected text of the box that has the focus.
    void Type(const QString &text)
    {
        QTest::keyClicks(edit_, text);
        // The box selects its whole text when it gains the focus, so the typed text replaces it
        // and the text equals exactly what was typed.
        ASSERT_EQ(edit_->text(), text);
    }

    // Focus in, type, and forget the events so far.
    void TypeIntoBox(const QString &text)
    {
        TabIntoBox();
        Type(text);
        // Entering fired Enter; clearing leaves only the events of the step under test.
        log_.clear();
    }

    void PressEnter() { QTest::keyClick(edit_, Qt::Key_Return); }

    // The application object caught one error, of the kind E, with this message.
    template <typename E> void ExpectOneCaughtError(const std::string &message)
    {
        // TakeErrors empties the store, so a later call, or TearDown, does not see these errors
        // again.
        const auto errors = TestApplication::Instance().TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        try {
            // Rethrowing is the only way to get at the type held by an exception_ptr; any other
            // type lands in the catch-all and fails the test.
            std::rethrow_exception(errors.front());
        } catch (const E &error) {
            EXPECT_EQ(error.Message(), message);
        } catch (...) {
            ADD_FAILURE() << "an error of another kind";
        }
    }

    void ExpectWholeTextSelected() { EXPECT_EQ(edit_->selectedText(), edit_->text()); }

    // The form goes first: closing it takes the focus from the box, which
    // still fires events into the log.
    Events log_;
    // Messages given to the OnError handler of LogErrors, in the order they arrived.
    std::vector<QString> messages_;
    // Both pointers are children of form_ and are freed with it; they stay null until SetUp.
    TFloatEdit *edit_ = nullptr;
    QPushButton *other_ = nullptr;
    // Declared last so it is destroyed first, while log_ still exists for the events fired on
    // closing.
    QWidget form_;
};

// The defaults are fixed format with five digits and precision, a checked range of 0 to 10, and
// value 0 shown with the user's decimal separator.
TEST(FloatEditConstruction, StartsAtZeroWithTheRangeZeroToTen)
{
    const TFloatEdit edit;
    EXPECT_EQ(edit.Format(), ffFixed);
    EXPECT_EQ(edit.Digits(), 5);
    EXPECT_EQ(edit.Precision(), 5);
    EXPECT_TRUE(edit.MinMaxCheck());
    EXPECT_EQ(edit.MinValue(), 0.0);
    EXPECT_EQ(edit.MaxValue(), 10.0);
    EXPECT_EQ(edit.Value(), 0.0);
    EXPECT_TRUE(edit.ValueVisible());
    EXPECT_EQ(edit.text(),
              "0" + QString::fromStdString(tq735::UserFormatSettings().decimal_separator) +
                  "00000");
    EXPECT_EQ(edit.LocaleSettings().decimal_separator,
              tq735::UserFormatSettings().decimal_separator);
    // An unset handler converts to false, so a single false result over the OR shows that all
    // eight are unset.
    EXPECT_FALSE(edit.OnChanged() || edit.OnValidateValue() || edit.OnOutOfBounds() ||
                 edit.OnError() || edit.OnEnterPress() || edit.OnExit() || edit.OnEnter() ||
                 edit.OnKeyDown());
}

// The list starts at propertyOffset, which leaves out inherited properties. Writing them in this
// order sets the range before Value, so a restored Value such as 20 is not clamped against the
// default maximum 10.
TEST(FloatEditProperties, AreDeclaredInTheOrderOfRestoring)
{
    const TFloatEdit edit;
    const QMetaObject *meta = edit.metaObject();
    QStringList names;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    EXPECT_EQ(names,
              QStringList({"Format", "Digits", "Precision", "MinMaxCheck", "MinValue", "MaxValue",
                           "Value", "ValueVisible", "OnChanged", "OnValidateValue", "OnOutOfBounds",
                           "OnError", "OnEnterPress", "OnExit", "OnEnter"}));
}

// A handler is stored in a QVariant as a TNotifyEvent. Writing Value through the property system
// goes through the setter, which fires OnChanged once.
TEST(FloatEditProperties, EventsCanBeSetAsProperties)
{
    TFloatEdit edit;
    int changed = 0;
    ASSERT_TRUE(edit.setProperty("OnChanged",
                                 QVariant::fromValue(TNotifyEvent([&](QObject *) { ++changed; }))));
    ASSERT_TRUE(edit.setProperty("Value", 5.0));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(edit.property("OnChanged").value<TNotifyEvent>());
    EXPECT_EQ(edit.property("Value").toDouble(), 5.0);
}

// Writing a number equal to the held one fires nothing and leaves typed, unapplied text alone.
// -0.0 compares equal to 0, so it counts as the same number.
TEST_F(FloatEditTest, WritingTheSameNumberDoesNothing)
{
    edit_->SetValue(4);
    log_.clear();
    TypeIntoBox("7");
    edit_->SetValue(4);
    edit_->SetValue(4.0);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(edit_->text(), "7");

    edit_->SetValue(0);
    log_.clear();
    edit_->SetValue(-0.0); // equal to +0
    EXPECT_TRUE(log_.empty());
}

// One Changed comes from the write and one from the clamp to the maximum 10. The text is then
// rebuilt and wholly selected.
TEST_F(FloatEditTest, ANumberAboveTheMaximumIsClampedWithTwoChangedEvents)
{
    edit_->SetValue(20);
    EXPECT_EQ(edit_->Value(), 10.0);
    EXPECT_EQ(log_, Events({"Changed", "Changed"}));
    EXPECT_EQ(edit_->text(), "10.00000");
    ExpectWholeTextSelected();
}

// With an OutOfBounds handler set, the box does not clamp: 20 is kept, and the handler's event
// takes the place of the clamp's Changed.
TEST_F(FloatEditTest, OutOfBoundsHandlerReplacesTheClamp)
{
    edit_->SetOnOutOfBounds(Logger("OutOfBounds"));
    edit_->SetValue(20);
    EXPECT_EQ(edit_->Value(), 20.0);
    EXPECT_EQ(log_, Events({"OutOfBounds", "Changed"}));
    EXPECT_EQ(edit_->text(), "20.00000");
}

TEST_F(FloatEditTest, MinimumAboveMaximumMakesEveryNumberInvalid)
{
    edit_->SetMaxValue(3);
    edit_->SetMinValue(5); // clamps Value 0 to 5, which is still above 3
    EXPECT_EQ(edit_->Value(), 5.0);
    for (const double x : {1.0, 3.0, 4.0, 5.0, 10.0})
        EXPECT_FALSE(edit_->IsValidValue(x)) << x;

    // The results show that the maximum is tested first. 4 is above 3, so it becomes 3 even though
    // it is below 5. 3 is not above 3 but is below 5, so it becomes 5.
    const struct {
        double written, result;
    } cases[] = {{1, 5}, {4, 3}, {10, 3}, {5, 3}, {3, 5}, {-7, 5}};
    for (const auto &c : cases) {
        log_.clear();
        // SetValueAnyway skips the equal-number test of SetValue. The case 3, written while Value
        // is already 3, still fires two Changed.
        edit_->SetValueAnyway(c.written);
        EXPECT_EQ(edit_->Value(), c.result) << c.written;
        EXPECT_EQ(log_, Events({"Changed", "Changed"})) << c.written;
    }
}

// Lowering the bound clamps the held 8 at once, with a single Changed because no new number was
// written first.
TEST_F(FloatEditTest, LoweringTheMaximumBelowTheValueClampsOnce)
{
    edit_->SetValue(8);
    log_.clear();
    edit_->SetMaxValue(5);
    EXPECT_EQ(edit_->Value(), 5.0);
    EXPECT_EQ(log_, Events({"Changed"}));
    EXPECT_EQ(edit_->text(), "5.00000");
}

// Turning MinMaxCheck on leaves the held 20 alone. Only CheckValue clamps it to 10, with one
// Changed.
TEST_F(FloatEditTest, SwitchingTheRangeTestOnChangesNothingUntilTheNextCheck)
{
    edit_->SetMinMaxCheck(false);
    edit_->SetValue(20);
    log_.clear();
    edit_->SetMinMaxCheck(true);
    EXPECT_EQ(edit_->Value(), 20.0);
    EXPECT_TRUE(log_.empty());
    edit_->CheckValue();
    EXPECT_EQ(edit_->Value(), 10.0);
    EXPECT_EQ(log_, Events({"Changed"}));
    EXPECT_EQ(edit_->text(), "20.00000"); // the check rebuilds no text
}

// Even 1e300 is kept as written while the range test is off.
TEST_F(FloatEditTest, WithoutTheRangeTestAnyNumberIsAccepted)
{
    edit_->SetMinMaxCheck(false);
    for (const double x : {1e6, -1e6, 1e300}) {
        edit_->SetValue(x);
        EXPECT_EQ(edit_->Value(), x);
    }
}

// With the range test off, OnValidateValue alone judges a number, and Valid arrives true. A
// refused 150 is kept because there is no range to clamp into. Once OnOutOfBounds is set, a
// refusal also fires it, between the validation and Changed.
TEST_F(FloatEditTest, ValidateHandlerDecidesWithoutTheRangeTest)
{
    edit_->SetMinMaxCheck(false);
    edit_->SetOnValidateValue([this](QObject *Sender, double value, bool &Valid) {
        EXPECT_EQ(Sender, edit_);
        EXPECT_TRUE(Valid);
        log_.push_back("Validate " + std::to_string(int(value)));
        Valid = value <= 100;
    });
    edit_->SetValue(50);
    EXPECT_EQ(log_, Events({"Validate 50", "Changed"}));

    log_.clear();
    edit_->SetValue(150); // refused, but there is no range to clamp to
    EXPECT_EQ(edit_->Value(), 150.0);
    EXPECT_EQ(log_, Events({"Validate 150", "Changed"}));

    log_.clear();
    edit_->SetOnOutOfBounds(Logger("OutOfBounds"));
    edit_->SetValue(200);
    EXPECT_EQ(log_, Events({"Validate 200", "OutOfBounds", "Changed"}));
}

// With the range test on, IsValidValue uses only MinValue and MaxValue and never calls the
// validate handler, even one that refuses everything.
TEST_F(FloatEditTest, TheRangeTestDoesNotAskTheValidateHandler)
{
    edit_->SetOnValidateValue([this](QObject *, double, bool &Valid) {
        log_.push_back("Validate");
        Valid = false;
    });
    EXPECT_TRUE(edit_->IsValidValue(5));
    EXPECT_FALSE(edit_->IsValidValue(11));
    EXPECT_TRUE(log_.empty());
}

// SetValue(NaN) fires nothing and keeps 0. SetValueAnyway forces the write: with the range test
// on, NaN fails and is clamped to the minimum 0. With the test off, NaN is kept, shown as NAN, and
// then SetValue cannot replace it.
TEST_F(FloatEditTest, NaN)
{
    edit_->SetValue(kNaN);
    EXPECT_EQ(edit_->Value(), 0.0);
    EXPECT_TRUE(log_.empty());

    edit_->SetValueAnyway(kNaN); // invalid under the range test: the minimum
    EXPECT_EQ(edit_->Value(), 0.0);
    EXPECT_EQ(log_, Events({"Changed", "Changed"}));

    edit_->SetMinMaxCheck(false);
    edit_->SetValueAnyway(kNaN);
    EXPECT_TRUE(std::isnan(edit_->Value()));
    EXPECT_EQ(edit_->text(), "NAN");
    log_.clear();
    edit_->SetValue(5); // nothing equals NaN, and nothing differs from it
    EXPECT_TRUE(std::isnan(edit_->Value()));
    EXPECT_TRUE(log_.empty());
}

TEST_F(FloatEditTest, NaNBounds)
{
    // Every comparison with NaN is false, so a NaN maximum limits nothing while a NaN minimum lets
    // nothing pass.
    edit_->SetMaxValue(kNaN); // no upper limit
    edit_->SetValue(1e9);
    EXPECT_EQ(edit_->Value(), 1e9);
    edit_->SetMinValue(kNaN); // nothing is valid
    EXPECT_FALSE(edit_->IsValidValue(0));
}

// Each case pairs a key with its modifiers, stored as an int and turned back into
// KeyboardModifiers for the click.
class FloatEditEnterTest : public FloatEditTest,
                           public testing::WithParamInterface<std::pair<Qt::Key, int>> {};

// Whatever the modifiers, Return or keypad Enter parses the text and fires Changed before
// EnterPress. It then rebuilds the text from the number and selects all of it.
TEST_P(FloatEditEnterTest, EnterAppliesTheTypedNumberWithAnyModifiers)
{
    TypeIntoBox("7.5");
    EXPECT_EQ(edit_->Value(), 0.0); // typing alone changes only the text
    QTest::keyClick(edit_, GetParam().first, Qt::KeyboardModifiers(GetParam().second));
    EXPECT_EQ(edit_->Value(), 7.5);
    EXPECT_EQ(log_, Events({"Changed", "EnterPress"}));
    EXPECT_EQ(edit_->text(), "7.50000");
    ExpectWholeTextSelected();
}

INSTANTIATE_TEST_SUITE_P(Keys, FloatEditEnterTest,
                         testing::Values(std::make_pair(Qt::Key_Return, int(Qt::NoModifier)),
                                         std::make_pair(Qt::Key_Return, int(Qt::ShiftModifier)),
                                         std::make_pair(Qt::Key_Return, int(Qt::ControlModifier)),
                                         std::make_pair(Qt::Key_Return, int(Qt::ShiftModifier |
                                                                            Qt::ControlModifier)),
                                         std::make_pair(Qt::Key_Enter, int(Qt::KeypadModifier))));

// OnKeyDown sees each key before the box does, and setting Key to 0 swallows it. A swallowed
// Return applies nothing and fires no event.
TEST_F(FloatEditTest, KeyHandlerSeesEveryKeyAndCanTakeItAway)
{
    std::vector<int> keys;
    edit_->SetOnKeyDown([&](QObject *Sender, int &Key, Qt::KeyboardModifiers) {
        EXPECT_EQ(Sender, edit_);
        keys.push_back(Key);
        if (Key == Qt::Key_Return || Key == Qt::Key_X)
            Key = 0;
    });
    TabIntoBox();
    log_.clear();
    QTest::keyClicks(edit_, "2x");
    EXPECT_EQ(keys, std::vector<int>({Qt::Key_2, Qt::Key_X}));
    EXPECT_EQ(edit_->text(), "2"); // the x never reached the box
    PressEnter();
    EXPECT_EQ(edit_->Value(), 0.0);
    EXPECT_EQ(edit_->text(), "2");
    EXPECT_TRUE(log_.empty());
}

// The shown text is rounded to "3.14160", yet Enter on untouched text keeps 3.14159265, because
// unchanged text is not parsed back. Leaving still fires Changed although the number is the same.
TEST_F(FloatEditTest, EnterOnUnchangedTextKeepsFullPrecision)
{
    edit_->SetValue(3.14159265);
    ASSERT_EQ(edit_->text(), "3.14160");
    TabIntoBox();
    log_.clear();
    PressEnter();
    EXPECT_EQ(edit_->Value(), 3.14159265);
    EXPECT_EQ(log_, Events({"Changed", "EnterPress"}));
    ExpectWholeTextSelected();

    log_.clear();
    TabOutOfBox();
    EXPECT_EQ(edit_->Value(), 3.14159265);
    EXPECT_EQ(log_, Events({"Changed", "Exit"}));
}

// A mouse click on the other widget applies the typed text just as Tab does.
TEST_F(FloatEditTest, LeavingTheBoxAppliesTheTypedNumber)
{
    TypeIntoBox("2.25");
    QTest::mouseClick(other_, Qt::LeftButton);
    ASSERT_TRUE(other_->hasFocus());
    EXPECT_EQ(edit_->Value(), 2.25);
    EXPECT_EQ(edit_->text(), "2.25000");
    EXPECT_EQ(log_, Events({"Changed", "Exit"}));
}

// A message box or another program may take the activation while text is
// typed; the box keeps it, and applies it only when the operator leaves it.
TEST_F(FloatEditTest, AnotherWindowTakingTheActivationLeavesTheBoxAlone)
{
    LogErrors();
    TypeIntoBox("abc");
    QWidget box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    EXPECT_EQ(edit_->text(), "abc");
    EXPECT_TRUE(log_.empty());

    box.hide();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
    ASSERT_TRUE(edit_->hasFocus());
    EXPECT_TRUE(log_.empty()) << "coming back is no entering";
    TabOutOfBox();
    // "abc" is judged only now, as the box is left: Error, then Changed, then Exit.
    EXPECT_EQ(log_, Events({"Error", "Changed", "Exit"}));
}

// Every exit fires Changed even when the text is untouched, so three round trips give three Enter,
// Changed, Exit triples.
TEST_F(FloatEditTest, EveryExitAppliesAndSignalsAChange)
{
    for (int i = 0; i < 3; ++i) {
        TabIntoBox();
        TabOutOfBox();
    }
    EXPECT_EQ(log_, Events({"Enter", "Changed", "Exit", "Enter", "Changed", "Exit", "Enter",
                            "Changed", "Exit"}));
}

TEST_F(FloatEditTest, GainingTheFocusByTabSelectsTheWholeText)
{
    edit_->SetValue(1.5);
    log_.clear();
    TabIntoBox();
    ExpectWholeTextSelected();
    EXPECT_EQ(log_, Events({"Enter"}));
}

TEST_F(FloatEditTest, GainingTheFocusByAClickSelectsTheWholeText)
{
    edit_->SetValue(1.5);
    log_.clear();
    // The click lands inside the box, near its left edge and at half its height.
    QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier, QPoint(4, edit_->height() / 2));
    ASSERT_TRUE(edit_->hasFocus());
    ExpectWholeTextSelected();
    EXPECT_EQ(log_, Events({"Enter"}));

    // A second click, with the focus already there, places the cursor as usual.
    QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier, QPoint(4, edit_->height() / 2));
    EXPECT_FALSE(edit_->hasSelectedText());
}

// A failed parse passes the text, quoted, in the handler's message. Value stays 2, and the text is
// rebuilt from it; Changed still follows Error. "1 .5" shows that an inner space fails as well.
TEST_F(FloatEditTest, TextThatIsNotANumberGoesToTheErrorHandler)
{
    edit_->SetValue(2);
    LogErrors();
    TypeIntoBox("abc");
    PressEnter();
    EXPECT_EQ(log_, Events({"Error", "Changed", "EnterPress"}));
    EXPECT_EQ(messages_, std::vector<QString>({"'abc' is not a valid floating point value"}));
    EXPECT_EQ(edit_->Value(), 2.0);
    EXPECT_EQ(edit_->text(), "2.00000");

    log_.clear();
    Type("1 .5"); // over the text that Enter selected
    TabOutOfBox();
    EXPECT_EQ(log_, Events({"Error", "Changed", "Exit"}));
    EXPECT_EQ(edit_->Value(), 2.0);
}

// With no OnError handler the bad text is dropped, and TearDown confirms that no error reached the
// application. "1,5" fails because these settings use a point.
TEST_F(FloatEditTest, TextThatIsNotANumberWithoutHandlerIsDroppedSilently)
{
    edit_->SetValue(2);
    TypeIntoBox("1,5");
    PressEnter();
    EXPECT_EQ(log_, Events({"Changed", "EnterPress"}));
    EXPECT_EQ(edit_->Value(), 2.0);
    EXPECT_EQ(edit_->text(), "2.00000");
}

// Empty text is a failed conversion, not zero.
TEST_F(FloatEditTest, EmptyTextIsAConversionError)
{
    LogErrors();
    TabIntoBox();
    QTest::keyClick(edit_, Qt::Key_Backspace);
    ASSERT_TRUE(edit_->text().isEmpty());
    PressEnter();
    EXPECT_EQ(messages_, std::vector<QString>({"'' is not a valid floating point value"}));
    EXPECT_EQ(edit_->Value(), 0.0);
}

// Spaces around the number are accepted, unlike the inner space of "1 .5".
TEST_F(FloatEditTest, SpacesAroundTheNumberAreAccepted)
{
    TypeIntoBox("  4.5  ");
    PressEnter();
    EXPECT_EQ(edit_->Value(), 4.5);
}

// An OnError handler that assigns Value: the number survives unless the
// handler also sets Handled, which restores the number from before the parse.
class FloatEditErrorHandlerTest : public FloatEditTest, public testing::WithParamInterface<bool> {};

// The handler writes 9. In both cases four events fire in the same order, and only the final Value
// depends on Handled.
TEST_P(FloatEditErrorHandlerTest, AssigningValueInTheHandler)
{
    const bool handled = GetParam();
    edit_->SetValue(2);
    edit_->SetOnError([&](QObject *, const QString &, bool &Handled) {
        log_.push_back("Error");
        edit_->SetValue(9);
        Handled = handled;
    });
    TypeIntoBox("x");
    PressEnter();
    EXPECT_EQ(edit_->Value(), handled ? 2.0 : 9.0);
    EXPECT_EQ(log_, Events({"Error", "Changed", "Changed", "EnterPress"}));
}

INSTANTIATE_TEST_SUITE_P(Handled, FloatEditErrorHandlerTest, testing::Bool());

// With ValueVisible false the box shows no text, so Enter on it fails as empty text and Value
// stays 3. The typed "6" is applied and the text is cleared again. Leaving the empty box then
// counts as a second failed parse.
TEST_F(FloatEditTest, HiddenValue)
{
    edit_->SetValue(3);
    edit_->SetValueVisible(false);
    EXPECT_TRUE(edit_->text().isEmpty());
    LogErrors();
    TabIntoBox();
    PressEnter(); // the empty box is not a number
    EXPECT_EQ(messages_, std::vector<QString>({"'' is not a valid floating point value"}));
    EXPECT_EQ(edit_->Value(), 3.0);

    QTest::keyClicks(edit_, "6");
    PressEnter();
    EXPECT_EQ(edit_->Value(), 6.0);
    EXPECT_TRUE(edit_->text().isEmpty());
    TabOutOfBox();
    EXPECT_EQ(messages_.size(), 2u);
}

// Switching the settings rebuilds the text at once. After that a point is a parse error, so only
// the separator of the current settings is accepted.
TEST_F(FloatEditTest, CommaLocale)
{
    edit_->SetLocaleSettings(CommaSettings());
    EXPECT_EQ(edit_->text(), "0,00000");
    LogErrors();
    TypeIntoBox("2,5");
    PressEnter();
    EXPECT_EQ(edit_->Value(), 2.5);
    EXPECT_EQ(edit_->text(), "2,50000");

    Type("3.5");
    PressEnter();
    EXPECT_EQ(edit_->Value(), 2.5);
    EXPECT_EQ(messages_, std::vector<QString>({"'3.5' is not a valid floating point value"}));
}

// The shown text "12,345.68" has a group separator, yet Enter on untouched text gives no error and
// keeps 12345.678. Once the text is edited to "12,345.60", the parse fails on the grouping.
TEST_F(FloatEditTest, UnchangedGroupedTextIsNotParsed)
{
    edit_->SetMaxValue(1e6);
    edit_->SetFormat(ffNumber);
    edit_->SetPrec(10);
    edit_->SetDigits(2);
    edit_->SetValue(12345.678);
    ASSERT_EQ(edit_->text(), "12,345.68");
    LogErrors();
    TabIntoBox();
    PressEnter();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(edit_->Value(), 12345.678);

    QTest::keyClick(edit_, Qt::Key_End);
    QTest::keyClick(edit_, Qt::Key_Backspace);
    QTest::keyClicks(edit_, "0");
    ASSERT_EQ(edit_->text(), "12,345.60");
    PressEnter();
    EXPECT_EQ(messages_, std::vector<QString>({"'12,345.60' is not a valid floating point value"}));
    EXPECT_EQ(edit_->Value(), 12345.678);
}

// These setters only rebuild the text from the held number. With precision 2, 1.25 keeps two
// significant digits, 1.3, and Digits 3 pads it to "1.300".
TEST_F(FloatEditTest, DisplayWritersRebuildTheTextWithoutEvents)
{
    edit_->SetValue(1.25);
    log_.clear();
    edit_->SetDigits(1);
    EXPECT_EQ(edit_->text(), "1.3");
    edit_->SetPrec(2);
    edit_->SetDigits(3);
    EXPECT_EQ(edit_->text(), "1.300");
    edit_->SetFormat(ffExponent);
    EXPECT_EQ(edit_->text(), "1.3E+000");
    edit_->SetValueVisible(false);
    EXPECT_EQ(edit_->text(), "");
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(edit_->Value(), 1.25);
}

// A number beyond the double range is no conversion error: it reaches the
// application object, and the box stays as it was.
TEST_F(FloatEditTest, OverflowOnEnterReachesTheApplication)
{
    edit_->SetValue(2);
    LogErrors();
    TypeIntoBox("1e400");
    PressEnter();
    ExpectOneCaughtError<EOverflow>("Floating point overflow");
    EXPECT_EQ(edit_->Value(), 2.0);
    EXPECT_EQ(edit_->text(), "1e400");
    // No event fires, not even a call to the error handler.
    EXPECT_TRUE(log_.empty());

    // The box goes on working once the number is corrected.
    QTest::keyClick(edit_, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selected the failed text, so typing replaces it.
    Type("3");
    PressEnter();
    EXPECT_EQ(edit_->Value(), 3.0);
    EXPECT_EQ(log_, Events({"Changed", "EnterPress"}));
}

// The focus still leaves, but Value and text stay as they were and neither Changed nor Exit fires.
TEST_F(FloatEditTest, OverflowOnExitReachesTheApplication)
{
    LogErrors();
    TypeIntoBox("-1e309");
    TabOutOfBox();
    ExpectOneCaughtError<EOverflow>("Floating point overflow");
    EXPECT_EQ(edit_->Value(), 0.0);
    EXPECT_EQ(edit_->text(), "-1e309");
    EXPECT_TRUE(log_.empty());
}

// An exception from a user's handler goes to the application object once per call, and the box
// carries on.
TEST_F(FloatEditTest, AnErrorInAUsersHandlerReachesTheApplication)
{
    edit_->SetOnEnter([](QObject *) { throw Exception("from OnEnter"); });
    edit_->SetOnEnterPress([](QObject *) { throw Exception("from OnEnterPress"); });
    TabIntoBox();
    ExpectOneCaughtError<Exception>("from OnEnter");
    PressEnter();
    ExpectOneCaughtError<Exception>("from OnEnterPress");
}

// Called directly, SetValueStr lets the overflow out to its caller, and Value and the log stay
// untouched.
TEST_F(FloatEditTest, OverflowLeavesSetValueStr)
{
    EXPECT_THROW(edit_->SetValueStr("1e999"), EOverflow);
    EXPECT_EQ(edit_->Value(), 0.0);
    EXPECT_TRUE(log_.empty());
}

// A handler may replace itself while it runs: it runs once and is unset afterwards.
TEST_F(FloatEditTest, AHandlerMayReplaceItselfWhileItRuns)
{
    int calls = 0;
    edit_->SetOnChanged([&](QObject *) {
        ++calls;
        edit_->SetOnChanged(nullptr);
    });
    edit_->SetValue(5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(edit_->OnChanged());
}

} // namespace
