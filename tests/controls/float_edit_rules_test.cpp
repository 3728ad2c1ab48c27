// The rules of TFloatEdit on their own, against a box that logs
// what is done to it: the same tests run in the Linux build and, under wine,
// in the Windows build, where the Win32 control rests on these rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "float_edit_rules.h"
#include "settings.h"

namespace {

using Events = std::vector<std::string>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kEnter = 13;
// Any non-zero Shift; the rules apply Enter the same way with it.
constexpr int kShiftEnterIgnored = 1;

struct Control;
using Rules = TFloatEditRules<Control, int>;

// The box: its text, and a log entry for each selection and redraw.
struct Control : TFloatEditBox {
    std::string text;
    // Must point at a log before anything selects or redraws; the fixture sets it to box_log_.
    Events *log = nullptr;

    std::string BoxText() const override { return text; }
    void SetBoxText(const std::string &new_text) override { text = new_text; }
    void SelectAll() override { log->push_back("select"); }
    void Invalidate() override { log->push_back("invalidate"); }
    void Repaint() override { log->push_back("repaint"); }
};

// Passed to KeyDown to say which key codes count as Enter, so the rules need no platform key
// constants.
bool IsEnter(int Key)
{
    return Key == kEnter;
}

class FloatEditRulesTest : public testing::Test {
protected:
    // The first text is written before the loggers are installed, and box_log_ is then cleared, so
    // each test starts with "0.00000" in the box and empty logs.
    FloatEditRulesTest()
    {
        box_.log = &box_log_;
        r_.UpdateText();
        r_.OnChanged = Logger("Changed");
        r_.OnEnterPress = Logger("EnterPress");
        r_.OnEnter = Logger("Enter");
        r_.OnExit = Logger("Exit");
        box_log_.clear();
    }

    Rules::TNotifyEvent Logger(const std::string &name)
    {
        return [this, name](Control *Sender) {
            EXPECT_EQ(Sender, &box_) << name;
            log_.push_back(name);
        };
    }

    void LogErrors()
    {
        r_.OnError = [this](Control *Sender, const std::string &Msg, bool &Handled) {
            EXPECT_EQ(Sender, &box_);
            EXPECT_FALSE(Handled);
            log_.push_back("Error");
            messages_.push_back(Msg);
        };
    }

    // With no key handler taking it, the key is left unchanged, so the box still gets its own
    // Enter.
    void PressEnter(int Shift = 0)
    {
        int key = kEnter;
        r_.KeyDown(key, Shift, IsEnter);
        EXPECT_EQ(key, kEnter) << "the key goes on to the box";
    }

    Events log_, box_log_;
    std::vector<std::string> messages_;
    Control box_;
    // Declared after box_ and the logs, so they already exist when it is built; box_ serves both
    // as the sender and as the box it drives.
    Rules r_{&box_, box_, PointSettings()};
};

TEST_F(FloatEditRulesTest, StartsAtZeroWithTheRangeZeroToTen)
{
    // Holds the same defaults as the Qt control; UpdateText then formats 0 with five fixed digits.
    Rules fresh{&box_, box_, PointSettings()};
    EXPECT_EQ(fresh.Format(), ffFixed);
    EXPECT_EQ(fresh.Digits(), 5);
    EXPECT_EQ(fresh.Precision(), 5);
    EXPECT_TRUE(fresh.MinMaxCheck());
    EXPECT_EQ(fresh.MinValue(), 0.0);
    EXPECT_EQ(fresh.MaxValue(), 10.0);
    EXPECT_EQ(fresh.Value(), 0.0);
    EXPECT_TRUE(fresh.ValueVisible());
    EXPECT_FALSE(fresh.OnChanged || fresh.OnValidateValue || fresh.OnOutOfBounds || fresh.OnError ||
                 fresh.OnEnterPress || fresh.OnExit || fresh.OnEnter || fresh.OnKeyDown);
    fresh.UpdateText();
    EXPECT_EQ(box_.text, "0.00000");
}

TEST_F(FloatEditRulesTest, WritingTheSameNumberDoesNothing)
{
    r_.SetValue(4);
    log_.clear();
    box_log_.clear();
    box_.text = "7";
    // Equal writes, and NaN too, neither fire events nor touch the box, so the typed "7" survives.
    r_.SetValue(4.0);
    r_.SetValue(kNaN);
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(box_log_.empty());
    EXPECT_EQ(box_.text, "7");
    r_.SetValue(0);
    log_.clear();
    r_.SetValue(-0.0);
    EXPECT_TRUE(log_.empty());
}

TEST_F(FloatEditRulesTest, ApplyingANumberChecksFiresRebuildsRepaintsAndSelects)
{
    // The box sees invalidate, repaint and select, in that order, and the text is rounded to five
    // digits.
    r_.SetValue(3.14159265);
    EXPECT_EQ(log_, Events({"Changed"}));
    EXPECT_EQ(box_log_, Events({"invalidate", "repaint", "select"}));
    EXPECT_EQ(box_.text, "3.14160");
}

TEST_F(FloatEditRulesTest, ANumberAboveTheMaximumIsClampedWithTwoChangedEvents)
{
    r_.SetValue(20);
    EXPECT_EQ(r_.Value(), 10.0);
    EXPECT_EQ(log_, Events({"Changed", "Changed"}));
    EXPECT_EQ(box_.text, "10.00000");
}

TEST_F(FloatEditRulesTest, OutOfBoundsHandlerReplacesTheClamp)
{
    r_.OnOutOfBounds = Logger("OutOfBounds");
    r_.SetValue(20);
    EXPECT_EQ(r_.Value(), 20.0);
    EXPECT_EQ(log_, Events({"OutOfBounds", "Changed"}));
    EXPECT_EQ(box_.text, "20.00000");
}

TEST_F(FloatEditRulesTest, MinimumAboveMaximumMakesEveryNumberInvalid)
{
    // With the minimum above the maximum, each result is one end of the range, and it still fails
    // IsValidValue, since no number can pass.
    r_.SetMaxValue(1);
    r_.SetMinValue(5);
    log_.clear();
    r_.SetValue(0.5);
    EXPECT_EQ(r_.Value(), 5.0) << "not above MaxValue: MinValue";
    r_.SetValue(7);
    EXPECT_EQ(r_.Value(), 1.0) << "above MaxValue: MaxValue, tested no further";
    EXPECT_FALSE(r_.IsValidValue(r_.Value()));
}

TEST_F(FloatEditRulesTest, LoweringTheMaximumClampsOnceAndRebuildsTheText)
{
    r_.SetValue(8);
    log_.clear();
    r_.SetMaxValue(5);
    EXPECT_EQ(r_.Value(), 5.0);
    EXPECT_EQ(log_, Events({"Changed"}));
    EXPECT_EQ(box_.text, "5.00000");
}

TEST_F(FloatEditRulesTest, MinMaxCheckStoresOnly)
{
    // Only the flag is stored: 50 stays and nothing fires.
    r_.SetMinMaxCheck(false);
    r_.SetValue(50);
    log_.clear();
    r_.SetMinMaxCheck(true);
    EXPECT_EQ(r_.Value(), 50.0);
    EXPECT_TRUE(log_.empty());
}

TEST_F(FloatEditRulesTest, WithoutMinMaxCheckTheValidateHandlerDecides)
{
    r_.SetMinMaxCheck(false);
    r_.SetValue(1e6);
    EXPECT_EQ(r_.Value(), 1e6) << "no handler: every number valid";
    r_.OnValidateValue = [](Control *, double value, bool &Valid) {
        EXPECT_TRUE(Valid);
        Valid = value < 100;
    };
    EXPECT_TRUE(r_.IsValidValue(99));
    EXPECT_FALSE(r_.IsValidValue(100));
    r_.SetValueAnyway(kNaN);
    EXPECT_TRUE(std::isnan(r_.Value())) << "invalid, but no clamp without MinMaxCheck";
    EXPECT_EQ(box_.text, "NAN");
}

TEST_F(FloatEditRulesTest, NaNAppliedAnywayIsClampedToTheMinimum)
{
    // With the range test on, NaN fails it and is not above the maximum, so SetValueAnyway clamps
    // it to the minimum 2.
    r_.SetMinValue(2);
    r_.SetValueAnyway(kNaN);
    EXPECT_EQ(r_.Value(), 2.0);
}

TEST_F(FloatEditRulesTest, EnterAppliesTypedTextThenFiresEnterPress)
{
    box_.text = " 7.5 ";
    PressEnter();
    EXPECT_EQ(r_.Value(), 7.5);
    EXPECT_EQ(log_, Events({"Changed", "EnterPress"}));
    EXPECT_EQ(box_.text, "7.50000");
    // The second press, with Shift set, applies the unchanged rebuilt text and fires both events
    // again.
    PressEnter(kShiftEnterIgnored);
    EXPECT_EQ(log_, Events({"Changed", "EnterPress", "Changed", "EnterPress"}));
}

TEST_F(FloatEditRulesTest, UnchangedTextIsNotParsedAndKeepsFullPrecision)
{
    // Text the rules wrote themselves is not parsed, so Enter keeps every digit and still fires
    // both events and redraws.
    r_.SetValue(3.14159265);
    log_.clear();
    box_log_.clear();
    PressEnter();
    EXPECT_EQ(r_.Value(), 3.14159265);
    EXPECT_EQ(log_, Events({"Changed", "EnterPress"}));
    EXPECT_EQ(box_log_, Events({"invalidate", "repaint", "select"}));
}

TEST_F(FloatEditRulesTest, AKeyDownHandlerThatTakesEnterAwayStopsTheParse)
{
    // Setting Key to 0 stops the rules from treating it as Enter: "5" is not applied and only
    // KeyDown is logged.
    r_.OnKeyDown = [this](Control *Sender, int &Key, int) {
        EXPECT_EQ(Sender, &box_);
        log_.push_back("KeyDown");
        Key = 0;
    };
    box_.text = "5";
    int key = kEnter;
    r_.KeyDown(key, 0, IsEnter);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(r_.Value(), 0.0);
    EXPECT_EQ(log_, Events({"KeyDown"}));
}

TEST_F(FloatEditRulesTest, OtherKeysApplyNothing)
{
    box_.text = "5";
    int key = 'A';
    r_.KeyDown(key, 0, IsEnter);
    EXPECT_EQ(r_.Value(), 0.0);
    EXPECT_TRUE(log_.empty());
}

TEST_F(FloatEditRulesTest, TextThatIsNoNumberGoesToOnErrorAndTheNumberStays)
{
    LogErrors();
    r_.SetValue(4);
    log_.clear();
    // A bad text keeps 4, reports the quoted text and rebuilds "4.00000"; an empty text on exit
    // fails the same way before Exit fires.
    box_.text = "4 5";
    PressEnter();
    EXPECT_EQ(r_.Value(), 4.0);
    EXPECT_EQ(messages_, std::vector<std::string>({"'4 5' is not a valid floating point value"}));
    EXPECT_EQ(log_, Events({"Error", "Changed", "EnterPress"}));
    EXPECT_EQ(box_.text, "4.00000");
    box_.text = "";
    r_.MyOnExit(&box_);
    EXPECT_EQ(messages_.back(), "'' is not a valid floating point value");
    EXPECT_EQ(log_.back(), "Exit");
}

TEST_F(FloatEditRulesTest, AnErrorHandlerThatAssignsAValueKeepsItUnlessHandled)
{
    // With Handled left false, the 6 set inside the handler stays; with Handled true the rules
    // restore the number held before the parse, which is 6, not 9.
    r_.OnError = [this](Control *, const std::string &, bool &) { r_.SetValue(6); };
    box_.text = "x";
    r_.SetValueStr(box_.text);
    EXPECT_EQ(r_.Value(), 6.0);
    r_.OnError = [this](Control *, const std::string &, bool &Handled) {
        r_.SetValue(9);
        Handled = true;
    };
    r_.SetValueStr("y");
    EXPECT_EQ(r_.Value(), 6.0) << "the number from before the parse";
}

TEST_F(FloatEditRulesTest, OverflowLeavesTheOperationWithNothingChanged)
{
    LogErrors();
    box_.text = "1e400";
    // EOverflow leaves KeyDown with nothing changed: no OnError and no EnterPress.
    EXPECT_THROW(PressEnter(), EOverflow);
    EXPECT_EQ(r_.Value(), 0.0);
    EXPECT_EQ(box_.text, "1e400");
    EXPECT_TRUE(log_.empty()) << "no OnError, no OnEnterPress";
}

TEST_F(FloatEditRulesTest, FocusGainedSelectsThenCallsOnEnter)
{
    // Gaining the focus selects the text before OnEnter runs.
    r_.MyOnEnter(&box_);
    EXPECT_EQ(box_log_, Events({"select"}));
    EXPECT_EQ(log_, Events({"Enter"}));
}

TEST_F(FloatEditRulesTest, FocusLostAppliesRebuildsThenCallsOnExit)
{
    box_.text = "2.25";
    // The apply of 2.25 invalidates, repaints and selects, and one more invalidate follows it.
    r_.MyOnExit(&box_);
    EXPECT_EQ(r_.Value(), 2.25);
    EXPECT_EQ(log_, Events({"Changed", "Exit"}));
    EXPECT_EQ(box_log_, Events({"invalidate", "repaint", "select", "invalidate"}));
    EXPECT_EQ(box_.text, "2.25000");
}

TEST_F(FloatEditRulesTest, HiddenValueMakesEveryUnchangedExitAnError)
{
    LogErrors();
    // A hidden value leaves the box empty, so an exit without typing is an error; a typed 3 is
    // applied and the text returns to empty.
    r_.SetValueVisible(false);
    EXPECT_EQ(box_.text, "");
    r_.MyOnExit(&box_);
    EXPECT_EQ(log_, Events({"Error", "Changed", "Exit"}));
    box_.text = "3";
    r_.MyOnExit(&box_);
    EXPECT_EQ(r_.Value(), 3.0);
    EXPECT_EQ(box_.text, "");
}

TEST_F(FloatEditRulesTest, TheLocalesSeparatorIsTheOneRead)
{
    // The text is rebuilt with a comma at once; "2.5" then fails, keeping 1.5 and giving a single
    // message.
    r_.SetLocaleSettings(CommaSettings());
    EXPECT_EQ(box_.text, "0,00000");
    LogErrors();
    r_.SetValueStr("1,5");
    EXPECT_EQ(r_.Value(), 1.5);
    r_.SetValueStr("2.5");
    EXPECT_EQ(r_.Value(), 1.5);
    EXPECT_EQ(log_.front(), "Changed");
    EXPECT_EQ(messages_.size(), 1u);
}

// The test window's settings in their stored order: MaxValue before Value.
TEST_F(FloatEditRulesTest, TheWindowsSettingsKeepTheStartValues)
{
    r_.SetFormat(ffFixed);
    r_.SetDigits(0);
    r_.SetPrec(5);
    r_.SetMinMaxCheck(true);
    r_.SetMaxValue(99);
    r_.SetValue(55);
    r_.SetValueVisible(true);
    EXPECT_EQ(r_.Value(), 55.0);
    EXPECT_EQ(box_.text, "55");
    // With Digits 0, -0.4 is below the minimum 0, so it is clamped to 0 and shown as "0"; 55
    // stayed because MaxValue was set first.
    r_.SetValue(-0.4);
    EXPECT_EQ(r_.Value(), 0.0);
    EXPECT_EQ(box_.text, "0");
}

TEST_F(FloatEditRulesTest, AHandlerMayReassignItsOwnEventWhileItRuns)
{
    int calls = 0;
    // The handler clears OnChanged during its own call, so the second SetValue fires nothing and
    // calls stays 1.
    r_.OnChanged = [this, &calls](Control *) {
        ++calls;
        r_.OnChanged = nullptr;
    };
    r_.SetValue(1);
    r_.SetValue(2);
    EXPECT_EQ(calls, 1);
}

} // namespace
