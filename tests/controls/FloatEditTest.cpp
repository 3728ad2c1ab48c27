/*
 * Drives a TFloatEdit inside a shown Qt form with real key presses, clicks and focus changes, and
 * checks its number, its text and the order of the events it fires. The fixture builds the form,
 * gives the box point settings, leaves the focus on a neighbouring button, and installs loggers
 * that append each event's name to Log. Helpers tab in and out, type over the selection and press
 * Enter, so each test decides when the box is entered and left. Exceptions that escape event
 * delivery are stored by TestApplication: ExpectOneCaughtError consumes exactly one, and TearDown
 * expects none to be left.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FloatEdit.h"
#include "LocaleSettings.h"
#include "QtPrinting.h"
#include "Settings.h"
#include "StrToFloat.h"
#include "TestApplication.h"

namespace {

using Events = std::vector<std::string>;
// A quiet NaN, used both as a value and as a bound, to check how the control's comparisons treat a
// number that equals nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A small form with the box and a button to move the focus to. The button has
// the focus at the start; every event that the control fires is logged by name.
class FloatEditTest : public testing::Test {
protected:
    // The loggers go in only after the form is shown and the focus is placed, so nothing fired
    // while building or showing the form reaches Log.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&Form);
        Edit = new TFloatEdit(&Form);
        Other = new QPushButton(QStringLiteral("Other"), &Form);
        layout->addWidget(Edit);
        layout->addWidget(Other);
        // The expected texts below, such as "10.00000", are written with a point, which these
        // settings supply.
        Edit->SetLocaleSettings(PointSettings());
        Other->setFocus();
        Form.show();
        // The focus checks that follow only mean something in an active window, so a timeout here
        // stops the test at once.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
        ASSERT_TRUE(Other->hasFocus());

        Edit->SetOnChanged(Logger("Changed"));
        Edit->SetOnEnterPress(Logger("EnterPress"));
        Edit->SetOnEnter(Logger("Enter"));
        Edit->SetOnExit(Logger("Exit"));
    }

    // Closing the form takes the focus from the box, which applies its text.
    void TearDown() override
    {
        // Hiding the form moves the focus out of the box, so its exit handling runs here while the
        // fixture still exists; any exception it throws into the application must show up in this
        // check.
        Form.hide();
        EXPECT_TRUE(TestApplication::Instance().TakeErrors().empty());
    }

    // The name is captured by value, so the handler outlives the argument; the sender check guards
    // every logged event.
    TNotifyEvent Logger(const std::string& name)
    {
        return [this, name](QObject* Sender) {
            EXPECT_EQ(Sender, Edit) << name;
            Log.push_back(name);
        };
    }

    // An OnError handler that logs the event and keeps the message.
    void LogErrors()
    {
        // Handled is expected to arrive false and is left false, so the control's own recovery
        // runs after the handler.
        Edit->SetOnError([this](QObject* Sender, const QString& Msg, bool& Handled) {
            EXPECT_EQ(Sender, Edit);
            EXPECT_FALSE(Handled);
            Log.push_back("Error");
            Messages.push_back(Msg);
        });
    }

    void TabIntoBox()
    {
        // The Tab goes to the button, and Qt's tab order then moves the focus to the box, which is
        // what fires Enter.
        QTest::keyClick(Other, Qt::Key_Tab);
        ASSERT_TRUE(Edit->hasFocus());
    }

    void TabOutOfBox()
    {
        QTest::keyClick(Edit, Qt::Key_Tab);
        ASSERT_TRUE(Other->hasFocus());
    }

    // Types over the selected text of the box that has the focus.
    void Type(const QString& text)
    {
        // The equality holds only because entering selected the whole text, so the typed keys
        // replace it rather than being added to it.
        QTest::keyClicks(Edit, text);
        ASSERT_EQ(Edit->text(), text);
    }

    // Focus in, type, and forget the events so far.
    void TypeIntoBox(const QString& text)
    {
        TabIntoBox();
        Type(text);
        // Drops the Enter event from tabbing in, so each test sees only what its own keys cause.
        Log.clear();
    }

    void PressEnter() { QTest::keyClick(Edit, Qt::Key_Return); }

    // The application object caught one error, of the kind E, with this message.
    template <typename E>
    void ExpectOneCaughtError(const std::string& message)
    {
        // TakeErrors empties the list, so the TearDown check does not see this error a second
        // time.
        const auto errors = TestApplication::Instance().TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        try {
            // Rethrowing lets a typed catch test the error's dynamic kind; any other kind falls
            // into the catch-all and fails the test.
            std::rethrow_exception(errors.front());
        } catch (const E& error) {
            EXPECT_EQ(error.Message(), message);
        } catch (...) {
            ADD_FAILURE() << "an error of another kind";
        }
    }

    // An empty box also passes, since both sides are then empty.
    void ExpectWholeTextSelected() { EXPECT_EQ(Edit->selectedText(), Edit->text()); }

    // The form goes first: closing it takes the focus from the box, which
    // still fires events into the log.
    Events Log;
    std::vector<QString> Messages;
    // Created as a child of Form, so Qt deletes it with the form and the fixture never does.
    TFloatEdit* Edit = nullptr;
    QPushButton* Other = nullptr;
    QWidget Form;
};

// A box that was never shown: 0 with five fixed digits reads as "0", the user's decimal separator
// and five zeros, and no handler is set.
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
    EXPECT_EQ(edit.text(), "0" + QString::fromStdString(UserFormatSettings().DecimalSeparator) + "00000");
    EXPECT_EQ(edit.LocaleSettings().DecimalSeparator, UserFormatSettings().DecimalSeparator);
    EXPECT_FALSE(edit.OnChanged() || edit.OnValidateValue() || edit.OnOutOfBounds() || edit.OnError() ||
                 edit.OnEnterPress() || edit.OnExit() || edit.OnEnter() || edit.OnKeyDown());
}

// Only properties that TFloatEdit declares itself are listed, from propertyOffset up; MinValue and
// MaxValue come before Value, so a restored range is in place before the restored value is checked
// against it.
TEST(FloatEditProperties, AreDeclaredInTheOrderOfRestoring)
{
    const TFloatEdit edit;
    const QMetaObject* meta = edit.metaObject();
    QStringList names;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    EXPECT_EQ(names, QStringList({"Format", "Digits", "Precision", "MinMaxCheck", "MinValue", "MaxValue", "Value",
                                  "ValueVisible", "OnChanged", "OnValidateValue", "OnOutOfBounds", "OnError",
                                  "OnEnterPress", "OnExit", "OnEnter"}));
}

TEST(FloatEditProperties, EventsCanBeSetAsProperties)
{
    TFloatEdit edit;
    int changed = 0;
    // setProperty returns true only when the name is a declared property and the write succeeds,
    // so the handler really is a writable property.
    ASSERT_TRUE(edit.setProperty("OnChanged", QVariant::fromValue(TNotifyEvent([&](QObject*) { ++changed; }))));
    ASSERT_TRUE(edit.setProperty("Value", 5.0));
    // Writing Value as a property fires the handler that was set as a property: one change, from 0
    // to 5.
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(edit.property("OnChanged").value<TNotifyEvent>());
    EXPECT_EQ(edit.property("Value").toDouble(), 5.0);
}

TEST_F(FloatEditTest, WritingTheSameNumberDoesNothing)
{
    // A write equal to the current number fires nothing and keeps even the text typed over it,
    // whether written as 4 or as 4.0.
    Edit->SetValue(4);
    Log.clear();
    TypeIntoBox("7");
    Edit->SetValue(4);
    Edit->SetValue(4.0);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Edit->text(), "7");

    Edit->SetValue(0);
    Log.clear();
    Edit->SetValue(-0.0);  // equal to +0
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditTest, ANumberAboveTheMaximumIsClampedWithTwoChangedEvents)
{
    // 20 is above the default maximum 10, so it is clamped to 10; two Changed events fire, one of
    // them from the clamp, as the next test shows with one Changed when no clamp happens.
    Edit->SetValue(20);
    EXPECT_EQ(Edit->Value(), 10.0);
    EXPECT_EQ(Log, Events({"Changed", "Changed"}));
    EXPECT_EQ(Edit->text(), "10.00000");
    ExpectWholeTextSelected();
}

TEST_F(FloatEditTest, OutOfBoundsHandlerReplacesTheClamp)
{
    // With an OutOfBounds handler set, the control calls it instead of clamping, so 20 stays and
    // the handler fires before the single Changed.
    Edit->SetOnOutOfBounds(Logger("OutOfBounds"));
    Edit->SetValue(20);
    EXPECT_EQ(Edit->Value(), 20.0);
    EXPECT_EQ(Log, Events({"OutOfBounds", "Changed"}));
    EXPECT_EQ(Edit->text(), "20.00000");
}

TEST_F(FloatEditTest, MinimumAboveMaximumMakesEveryNumberInvalid)
{
    Edit->SetMaxValue(3);
    Edit->SetMinValue(5);  // clamps Value 0 to 5, which is still above 3
    EXPECT_EQ(Edit->Value(), 5.0);
    for (const double x : {1.0, 3.0, 4.0, 5.0, 10.0})
        EXPECT_FALSE(Edit->IsValidValue(x)) << x;

    // The clamp rule: a number above the maximum becomes the maximum, any other becomes the
    // minimum; for example 4 is above 3 and becomes 3, while 3 and -7 are not above it and become
    // 5.
    const struct {
        double Written, Result;
    } cases[] = {{1, 5}, {4, 3}, {10, 3}, {5, 3}, {3, 5}, {-7, 5}};
    for (const auto& c : cases) {
        Log.clear();
        // The fifth case writes 3 over the current 3 and still fires both Changed events, so
        // SetValueAnyway applies even an equal number.
        Edit->SetValueAnyway(c.Written);
        EXPECT_EQ(Edit->Value(), c.Result) << c.Written;
        EXPECT_EQ(Log, Events({"Changed", "Changed"})) << c.Written;
    }
}

TEST_F(FloatEditTest, LoweringTheMaximumBelowTheValueClampsOnce)
{
    Edit->SetValue(8);
    Log.clear();
    // Lowering the maximum from 10 to 5 clamps 8 down to 5 with one Changed and rebuilds the text.
    Edit->SetMaxValue(5);
    EXPECT_EQ(Edit->Value(), 5.0);
    EXPECT_EQ(Log, Events({"Changed"}));
    EXPECT_EQ(Edit->text(), "5.00000");
}

TEST_F(FloatEditTest, SwitchingTheRangeTestOnChangesNothingUntilTheNextCheck)
{
    Edit->SetMinMaxCheck(false);
    Edit->SetValue(20);
    Log.clear();
    // Turning the range test on only stores the flag; the later CheckValue clamps 20 to 10 and
    // fires Changed.
    Edit->SetMinMaxCheck(true);
    EXPECT_EQ(Edit->Value(), 20.0);
    EXPECT_TRUE(Log.empty());
    Edit->CheckValue();
    EXPECT_EQ(Edit->Value(), 10.0);
    EXPECT_EQ(Log, Events({"Changed"}));
    EXPECT_EQ(Edit->text(), "20.00000");  // the check rebuilds no text
}

TEST_F(FloatEditTest, WithoutTheRangeTestAnyNumberIsAccepted)
{
    Edit->SetMinMaxCheck(false);
    for (const double x : {1e6, -1e6, 1e300}) {
        Edit->SetValue(x);
        EXPECT_EQ(Edit->Value(), x);
    }
}

TEST_F(FloatEditTest, ValidateHandlerDecidesWithoutTheRangeTest)
{
    Edit->SetMinMaxCheck(false);
    // Without the range test the handler decides: Valid arrives true and may be cleared; a refused
    // number is kept, and an OutOfBounds handler, once set, runs between the refusal and Changed.
    Edit->SetOnValidateValue([this](QObject* Sender, double Value, bool& Valid) {
        EXPECT_EQ(Sender, Edit);
        EXPECT_TRUE(Valid);
        Log.push_back("Validate " + std::to_string(int(Value)));
        Valid = Value <= 100;
    });
    Edit->SetValue(50);
    EXPECT_EQ(Log, Events({"Validate 50", "Changed"}));

    Log.clear();
    Edit->SetValue(150);  // refused, but there is no range to clamp to
    EXPECT_EQ(Edit->Value(), 150.0);
    EXPECT_EQ(Log, Events({"Validate 150", "Changed"}));

    Log.clear();
    Edit->SetOnOutOfBounds(Logger("OutOfBounds"));
    Edit->SetValue(200);
    EXPECT_EQ(Log, Events({"Validate 200", "OutOfBounds", "Changed"}));
}

TEST_F(FloatEditTest, TheRangeTestDoesNotAskTheValidateHandler)
{
    // Under the range test IsValidValue answers from MinValue and MaxValue alone; this handler,
    // which refuses everything, is never called.
    Edit->SetOnValidateValue([this](QObject*, double, bool& Valid) {
        Log.push_back("Validate");
        Valid = false;
    });
    EXPECT_TRUE(Edit->IsValidValue(5));
    EXPECT_FALSE(Edit->IsValidValue(11));
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditTest, NaN)
{
    // SetValue with NaN fires nothing, exactly as an equal write does.
    Edit->SetValue(kNaN);
    EXPECT_EQ(Edit->Value(), 0.0);
    EXPECT_TRUE(Log.empty());

    Edit->SetValueAnyway(kNaN);  // invalid under the range test: the minimum
    EXPECT_EQ(Edit->Value(), 0.0);
    EXPECT_EQ(Log, Events({"Changed", "Changed"}));

    Edit->SetMinMaxCheck(false);
    // With the range test off, a NaN is stored as it is.
    Edit->SetValueAnyway(kNaN);
    EXPECT_TRUE(std::isnan(Edit->Value()));
    EXPECT_EQ(Edit->text(), "NAN");
    Log.clear();
    Edit->SetValue(5);  // nothing equals NaN, and nothing differs from it
    EXPECT_TRUE(std::isnan(Edit->Value()));
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditTest, NaNBounds)
{
    Edit->SetMaxValue(kNaN);  // no upper limit
    Edit->SetValue(1e9);
    EXPECT_EQ(Edit->Value(), 1e9);
    Edit->SetMinValue(kNaN);  // nothing is valid
    EXPECT_FALSE(Edit->IsValidValue(0));
}

// The parameter is a key and its modifiers as an int, so one test covers Return with and without
// Shift and Control, and the keypad Enter.
class FloatEditEnterTest : public FloatEditTest, public testing::WithParamInterface<std::pair<Qt::Key, int>> {};

TEST_P(FloatEditEnterTest, EnterAppliesTheTypedNumberWithAnyModifiers)
{
    TypeIntoBox("7.5");
    EXPECT_EQ(Edit->Value(), 0.0);  // typing alone changes only the text
    // Every combination gives one Changed and then EnterPress, so no modifier stops the apply.
    QTest::keyClick(Edit, GetParam().first, Qt::KeyboardModifiers(GetParam().second));
    EXPECT_EQ(Edit->Value(), 7.5);
    EXPECT_EQ(Log, Events({"Changed", "EnterPress"}));
    EXPECT_EQ(Edit->text(), "7.50000");
    ExpectWholeTextSelected();
}

INSTANTIATE_TEST_SUITE_P(Keys, FloatEditEnterTest,
                         testing::Values(std::make_pair(Qt::Key_Return, int(Qt::NoModifier)),
                                         std::make_pair(Qt::Key_Return, int(Qt::ShiftModifier)),
                                         std::make_pair(Qt::Key_Return, int(Qt::ControlModifier)),
                                         std::make_pair(Qt::Key_Return, int(Qt::ShiftModifier | Qt::ControlModifier)),
                                         std::make_pair(Qt::Key_Enter, int(Qt::KeypadModifier))));

TEST_F(FloatEditTest, KeyHandlerSeesEveryKeyAndCanTakeItAway)
{
    std::vector<int> keys;
    // The handler sees each key before the box does, and setting it to 0 swallows it: the x never
    // reaches the text, and a swallowed Return neither applies "2" nor fires EnterPress.
    Edit->SetOnKeyDown([&](QObject* Sender, int& Key, Qt::KeyboardModifiers) {
        EXPECT_EQ(Sender, Edit);
        keys.push_back(Key);
        if (Key == Qt::Key_Return || Key == Qt::Key_X)
            Key = 0;
    });
    TabIntoBox();
    Log.clear();
    QTest::keyClicks(Edit, "2x");
    EXPECT_EQ(keys, std::vector<int>({Qt::Key_2, Qt::Key_X}));
    EXPECT_EQ(Edit->text(), "2");  // the x never reached the box
    PressEnter();
    EXPECT_EQ(Edit->Value(), 0.0);
    EXPECT_EQ(Edit->text(), "2");
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditTest, EnterOnUnchangedTextKeepsFullPrecision)
{
    // Text that the box built itself is not parsed, so Enter keeps every digit of 3.14159265
    // rather than the shown 3.14160; leaving the box does the same and still fires Changed before
    // Exit.
    Edit->SetValue(3.14159265);
    ASSERT_EQ(Edit->text(), "3.14160");
    TabIntoBox();
    Log.clear();
    PressEnter();
    EXPECT_EQ(Edit->Value(), 3.14159265);
    EXPECT_EQ(Log, Events({"Changed", "EnterPress"}));
    ExpectWholeTextSelected();

    Log.clear();
    TabOutOfBox();
    EXPECT_EQ(Edit->Value(), 3.14159265);
    EXPECT_EQ(Log, Events({"Changed", "Exit"}));
}

TEST_F(FloatEditTest, LeavingTheBoxAppliesTheTypedNumber)
{
    TypeIntoBox("2.25");
    // A click on the button also takes the focus away, which parses 2.25, rebuilds it with five
    // digits and fires Changed, then Exit.
    QTest::mouseClick(Other, Qt::LeftButton);
    ASSERT_TRUE(Other->hasFocus());
    EXPECT_EQ(Edit->Value(), 2.25);
    EXPECT_EQ(Edit->text(), "2.25000");
    EXPECT_EQ(Log, Events({"Changed", "Exit"}));
}

// A message box or another program may take the activation while text is
// typed; the box keeps it, and applies it only when the operator leaves it.
TEST_F(FloatEditTest, AnotherWindowTakingTheActivationLeavesTheBoxAlone)
{
    LogErrors();
    TypeIntoBox("abc");
    QWidget Box;
    Box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Box));
    EXPECT_EQ(Edit->text(), "abc");
    EXPECT_TRUE(Log.empty());

    Box.hide();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    ASSERT_TRUE(Edit->hasFocus());
    EXPECT_TRUE(Log.empty()) << "coming back is no entering";
    // The bad text is parsed only at this real Tab out, where Error comes before Changed and Exit.
    TabOutOfBox();
    EXPECT_EQ(Log, Events({"Error", "Changed", "Exit"}));
}

TEST_F(FloatEditTest, EveryExitAppliesAndSignalsAChange)
{
    // Each pass with untouched text still fires Changed between Enter and Exit, so leaving always
    // signals a change.
    for (int i = 0; i < 3; ++i) {
        TabIntoBox();
        TabOutOfBox();
    }
    EXPECT_EQ(Log, Events({"Enter", "Changed", "Exit", "Enter", "Changed", "Exit", "Enter", "Changed", "Exit"}));
}

TEST_F(FloatEditTest, GainingTheFocusByTabSelectsTheWholeText)
{
    Edit->SetValue(1.5);
    Log.clear();
    TabIntoBox();
    ExpectWholeTextSelected();
    EXPECT_EQ(Log, Events({"Enter"}));
}

TEST_F(FloatEditTest, GainingTheFocusByAClickSelectsTheWholeText)
{
    Edit->SetValue(1.5);
    Log.clear();
    // The click lands near the left edge, yet the whole text is selected, because the click is
    // what gives the box the focus.
    QTest::mouseClick(Edit, Qt::LeftButton, Qt::NoModifier, QPoint(4, Edit->height() / 2));
    ASSERT_TRUE(Edit->hasFocus());
    ExpectWholeTextSelected();
    EXPECT_EQ(Log, Events({"Enter"}));

    // A second click, with the focus already there, places the cursor as usual.
    QTest::mouseClick(Edit, Qt::LeftButton, Qt::NoModifier, QPoint(4, Edit->height() / 2));
    EXPECT_FALSE(Edit->hasSelectedText());
}

TEST_F(FloatEditTest, TextThatIsNotANumberGoesToTheErrorHandler)
{
    Edit->SetValue(2);
    LogErrors();
    TypeIntoBox("abc");
    // The quoted text goes to OnError, the number 2 stays, the text is rebuilt, and Changed and
    // EnterPress still fire.
    PressEnter();
    EXPECT_EQ(Log, Events({"Error", "Changed", "EnterPress"}));
    EXPECT_EQ(Messages, std::vector<QString>({"'abc' is not a valid floating point value"}));
    EXPECT_EQ(Edit->Value(), 2.0);
    EXPECT_EQ(Edit->text(), "2.00000");

    Log.clear();
    Type("1 .5");  // over the text that Enter selected
    TabOutOfBox();
    EXPECT_EQ(Log, Events({"Error", "Changed", "Exit"}));
    EXPECT_EQ(Edit->Value(), 2.0);
}

TEST_F(FloatEditTest, TextThatIsNotANumberWithoutHandlerIsDroppedSilently)
{
    Edit->SetValue(2);
    // Under point settings the comma text does not parse; with no OnError it fails silently, with
    // the same events minus Error.
    TypeIntoBox("1,5");
    PressEnter();
    EXPECT_EQ(Log, Events({"Changed", "EnterPress"}));
    EXPECT_EQ(Edit->Value(), 2.0);
    EXPECT_EQ(Edit->text(), "2.00000");
}

TEST_F(FloatEditTest, EmptyTextIsAConversionError)
{
    LogErrors();
    TabIntoBox();
    // Backspace deletes the whole selected default text, which leaves the box empty; the message
    // quotes the empty text as ''.
    QTest::keyClick(Edit, Qt::Key_Backspace);
    ASSERT_TRUE(Edit->text().isEmpty());
    PressEnter();
    EXPECT_EQ(Messages, std::vector<QString>({"'' is not a valid floating point value"}));
    EXPECT_EQ(Edit->Value(), 0.0);
}

TEST_F(FloatEditTest, SpacesAroundTheNumberAreAccepted)
{
    // Spaces around the number parse, unlike the inner space in "1 .5".
    TypeIntoBox("  4.5  ");
    PressEnter();
    EXPECT_EQ(Edit->Value(), 4.5);
}

// An OnError handler that assigns Value: the number survives unless the
// handler also sets Handled, which restores the number from before the parse.
class FloatEditErrorHandlerTest : public FloatEditTest, public testing::WithParamInterface<bool> {};

TEST_P(FloatEditErrorHandlerTest, AssigningValueInTheHandler)
{
    const bool handled = GetParam();
    Edit->SetValue(2);
    // Both cases fire Changed twice, once from SetValue(9) inside the handler and once more after
    // it; Handled true brings back 2, the number from before the parse, while false keeps 9.
    Edit->SetOnError([&](QObject*, const QString&, bool& Handled) {
        Log.push_back("Error");
        Edit->SetValue(9);
        Handled = handled;
    });
    TypeIntoBox("x");
    PressEnter();
    EXPECT_EQ(Edit->Value(), handled ? 2.0 : 9.0);
    EXPECT_EQ(Log, Events({"Error", "Changed", "Changed", "EnterPress"}));
}

INSTANTIATE_TEST_SUITE_P(Handled, FloatEditErrorHandlerTest, testing::Bool());

TEST_F(FloatEditTest, HiddenValue)
{
    Edit->SetValue(3);
    // A hidden value leaves the box empty, so Enter without typing parses an empty text; a typed
    // "6" is applied but not shown, and the Tab out parses the empty box again, giving the second
    // message.
    Edit->SetValueVisible(false);
    EXPECT_TRUE(Edit->text().isEmpty());
    LogErrors();
    TabIntoBox();
    PressEnter();  // the empty box is not a number
    EXPECT_EQ(Messages, std::vector<QString>({"'' is not a valid floating point value"}));
    EXPECT_EQ(Edit->Value(), 3.0);

    QTest::keyClicks(Edit, "6");
    PressEnter();
    EXPECT_EQ(Edit->Value(), 6.0);
    EXPECT_TRUE(Edit->text().isEmpty());
    TabOutOfBox();
    EXPECT_EQ(Messages.size(), 2u);
}

TEST_F(FloatEditTest, CommaLocale)
{
    // The comma settings rebuild the text at once and then give the only separator that parses, so
    // "3.5" is refused and 2.5 stays.
    Edit->SetLocaleSettings(CommaSettings());
    EXPECT_EQ(Edit->text(), "0,00000");
    LogErrors();
    TypeIntoBox("2,5");
    PressEnter();
    EXPECT_EQ(Edit->Value(), 2.5);
    EXPECT_EQ(Edit->text(), "2,50000");

    Type("3.5");
    PressEnter();
    EXPECT_EQ(Edit->Value(), 2.5);
    EXPECT_EQ(Messages, std::vector<QString>({"'3.5' is not a valid floating point value"}));
}

TEST_F(FloatEditTest, UnchangedGroupedTextIsNotParsed)
{
    // The grouped text "12,345.68" does not parse, but unchanged text is never parsed, so Enter
    // keeps 12345.678; once it is edited, the grouping comma makes the parse fail.
    Edit->SetMaxValue(1e6);
    Edit->SetFormat(ffNumber);
    Edit->SetPrec(10);
    Edit->SetDigits(2);
    Edit->SetValue(12345.678);
    ASSERT_EQ(Edit->text(), "12,345.68");
    LogErrors();
    TabIntoBox();
    PressEnter();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Edit->Value(), 12345.678);

    QTest::keyClick(Edit, Qt::Key_End);
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QTest::keyClicks(Edit, "0");
    ASSERT_EQ(Edit->text(), "12,345.60");
    PressEnter();
    EXPECT_EQ(Messages, std::vector<QString>({"'12,345.60' is not a valid floating point value"}));
    EXPECT_EQ(Edit->Value(), 12345.678);
}

TEST_F(FloatEditTest, DisplayWritersRebuildTheTextWithoutEvents)
{
    // Each display setter rebuilds the text from the stored 1.25 without any event: one digit
    // gives 1.3, and Precision 2 keeps two significant digits, so three digits show 1.300 rather
    // than 1.250.
    Edit->SetValue(1.25);
    Log.clear();
    Edit->SetDigits(1);
    EXPECT_EQ(Edit->text(), "1.3");
    Edit->SetPrec(2);
    Edit->SetDigits(3);
    EXPECT_EQ(Edit->text(), "1.300");
    Edit->SetFormat(ffExponent);
    EXPECT_EQ(Edit->text(), "1.3E+000");
    Edit->SetValueVisible(false);
    EXPECT_EQ(Edit->text(), "");
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Edit->Value(), 1.25);
}

// A number beyond the double range is no conversion error: it reaches the
// application object, and the box stays as it was.
TEST_F(FloatEditTest, OverflowOnEnterReachesTheApplication)
{
    Edit->SetValue(2);
    LogErrors();
    TypeIntoBox("1e400");
    PressEnter();
    // The EOverflow escapes the key event and is caught by TestApplication::notify; no OnError,
    // Changed or EnterPress fires, and the typed text stays.
    ExpectOneCaughtError<EOverflow>("Floating point overflow");
    EXPECT_EQ(Edit->Value(), 2.0);
    EXPECT_EQ(Edit->text(), "1e400");
    EXPECT_TRUE(Log.empty());

    // The box goes on working once the number is corrected.
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    // The Ctrl+A above selected the whole text, so "3" replaces "1e400".
    Type("3");
    PressEnter();
    EXPECT_EQ(Edit->Value(), 3.0);
    EXPECT_EQ(Log, Events({"Changed", "EnterPress"}));
}

TEST_F(FloatEditTest, OverflowOnExitReachesTheApplication)
{
    LogErrors();
    // The same on Tab out: the overflow reaches the application and no event fires, yet the focus
    // has still moved to the button.
    TypeIntoBox("-1e309");
    TabOutOfBox();
    ExpectOneCaughtError<EOverflow>("Floating point overflow");
    EXPECT_EQ(Edit->Value(), 0.0);
    EXPECT_EQ(Edit->text(), "-1e309");
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditTest, AnErrorInAUsersHandlerReachesTheApplication)
{
    // The control catches neither handler's exception; each one reaches notify and is taken there,
    // one at a time.
    Edit->SetOnEnter([](QObject*) { throw Exception("from OnEnter"); });
    Edit->SetOnEnterPress([](QObject*) { throw Exception("from OnEnterPress"); });
    TabIntoBox();
    ExpectOneCaughtError<Exception>("from OnEnter");
    PressEnter();
    ExpectOneCaughtError<Exception>("from OnEnterPress");
}

TEST_F(FloatEditTest, OverflowLeavesSetValueStr)
{
    // Called directly, outside event delivery, SetValueStr lets the EOverflow reach the caller
    // with the number and the log untouched.
    EXPECT_THROW(Edit->SetValueStr("1e999"), EOverflow);
    EXPECT_EQ(Edit->Value(), 0.0);
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditTest, AHandlerMayReplaceItselfWhileItRuns)
{
    int calls = 0;
    // The handler clears itself while it runs; the test expects one call and no handler left
    // afterwards.
    Edit->SetOnChanged([&](QObject*) {
        ++calls;
        Edit->SetOnChanged(nullptr);
    });
    Edit->SetValue(5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Edit->OnChanged());
}

}  // namespace
