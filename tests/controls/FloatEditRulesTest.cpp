// The rules of TFloatEdit on their own, against a box that logs
// what is done to it: the same tests run in the Linux build and, under wine,
// in the Windows build, where the Win32 control rests on these rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FloatEditRules.h"
#include "Settings.h"

namespace {

using Events = std::vector<std::string>;
// SetValue ignores NaN, while SetValueAnyway applies it and then clamps or keeps it, as the tests
// below show.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The key code KeyDown compares through IsEnter.
constexpr int kEnter = 13;
// A nonzero shift state; the rules still treat Enter held with it as Enter.
constexpr int kShiftEnterIgnored = 1;

// Declared ahead so Rules can take Control as its sender type, with int as its key type.
struct Control;
using Rules = TFloatEditRules<Control, int>;

// The box: its text, and a log entry for each selection and redraw.
struct Control : TFloatEditBox {
    // The edit's contents; tests assign it directly to simulate typing.
    std::string Text;
    // Must be set before any select, invalidate or repaint, because those push to it unchecked.
    Events* Log = nullptr;

    std::string BoxText() const override { return Text; }
    void SetBoxText(const std::string& NewText) override { Text = NewText; }
    void SelectAll() override { Log->push_back("select"); }
    void Invalidate() override { Log->push_back("invalidate"); }
    void Repaint() override { Log->push_back("repaint"); }
};

bool IsEnter(int Key)
{
    return Key == kEnter;
}

class FloatEditRulesTest : public testing::Test {
protected:
    FloatEditRulesTest()
    {
        Box.Log = &BoxLog;
        // UpdateText runs before any handler is attached, so the start text is written without
        // events. BoxLog is then cleared so each test begins with empty logs.
        R.UpdateText();
        R.OnChanged = Logger("Changed");
        R.OnEnterPress = Logger("EnterPress");
        R.OnEnter = Logger("Enter");
        R.OnExit = Logger("Exit");
        BoxLog.clear();
    }

    Rules::TNotifyEvent Logger(const std::string& Name)
    {
        // Each handler checks that the sender is the box given to Rules, then records its name in
        // firing order.
        return [this, Name](Control* Sender) {
            EXPECT_EQ(Sender, &Box) << Name;
            Log.push_back(Name);
        };
    }

    void LogErrors()
    {
        // Leaves Handled false, as it arrives, so the rules go on with their default after
        // logging.
        R.OnError = [this](Control* Sender, const std::string& Msg, bool& Handled) {
            EXPECT_EQ(Sender, &Box);
            EXPECT_FALSE(Handled);
            Log.push_back("Error");
            Messages.push_back(Msg);
        };
    }

    void PressEnter(int Shift = 0)
    {
        int Key = kEnter;
        R.KeyDown(Key, Shift, IsEnter);
        // The rules never consume Enter; the box still receives it.
        EXPECT_EQ(Key, kEnter) << "the key goes on to the box";
    }

    Events Log, BoxLog;
    std::vector<std::string> Messages;
    Control Box;
    // Declared after Box, so Box already exists when R is built from references to it.
    // PointSettings reads '.' as the decimal separator.
    Rules R{&Box, Box, PointSettings()};
};

TEST_F(FloatEditRulesTest, StartsAtZeroWithTheRangeZeroToTen)
{
    Rules Fresh{&Box, Box, PointSettings()};
    EXPECT_EQ(Fresh.Format(), ffFixed);
    EXPECT_EQ(Fresh.Digits(), 5);
    EXPECT_EQ(Fresh.Precision(), 5);
    EXPECT_TRUE(Fresh.MinMaxCheck());
    EXPECT_EQ(Fresh.MinValue(), 0.0);
    EXPECT_EQ(Fresh.MaxValue(), 10.0);
    EXPECT_EQ(Fresh.Value(), 0.0);
    EXPECT_TRUE(Fresh.ValueVisible());
    // A fresh Rules has no handler of any kind attached.
    EXPECT_FALSE(Fresh.OnChanged || Fresh.OnValidateValue || Fresh.OnOutOfBounds || Fresh.OnError ||
                 Fresh.OnEnterPress || Fresh.OnExit || Fresh.OnEnter || Fresh.OnKeyDown);
    Fresh.UpdateText();
    // Fixed format with five digits after the point.
    EXPECT_EQ(Box.Text, "0.00000");
}

TEST_F(FloatEditRulesTest, WritingTheSameNumberDoesNothing)
{
    R.SetValue(4);
    Log.clear();
    BoxLog.clear();
    Box.Text = "7";
    // The same number again, then NaN: no events, no redraw, and the box text stays "7" even
    // though it differs.
    R.SetValue(4.0);
    R.SetValue(kNaN);
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(BoxLog.empty());
    EXPECT_EQ(Box.Text, "7");
    R.SetValue(0);
    Log.clear();
    // -0.0 compares equal to 0.0, so it counts as no change.
    R.SetValue(-0.0);
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditRulesTest, ApplyingANumberChecksFiresRebuildsRepaintsAndSelects)
{
    R.SetValue(3.14159265);
    EXPECT_EQ(Log, Events({"Changed"}));
    // Redraw order is invalidate, repaint, then select all. Precision 5 rounds 3.14159265 to
    // 3.14160.
    EXPECT_EQ(BoxLog, Events({"invalidate", "repaint", "select"}));
    EXPECT_EQ(Box.Text, "3.14160");
}

TEST_F(FloatEditRulesTest, ANumberAboveTheMaximumIsClampedWithTwoChangedEvents)
{
    R.SetValue(20);
    EXPECT_EQ(R.Value(), 10.0);
    // Changed fires once for 20 and again when it is clamped to the maximum of 10.
    EXPECT_EQ(Log, Events({"Changed", "Changed"}));
    EXPECT_EQ(Box.Text, "10.00000");
}

TEST_F(FloatEditRulesTest, OutOfBoundsHandlerReplacesTheClamp)
{
    R.OnOutOfBounds = Logger("OutOfBounds");
    R.SetValue(20);
    EXPECT_EQ(R.Value(), 20.0);
    EXPECT_EQ(Log, Events({"OutOfBounds", "Changed"}));
    EXPECT_EQ(Box.Text, "20.00000");
}

// With the minimum 5 above the maximum 1, 0.5 becomes 5 and 7 becomes 1. Neither passes
// IsValidValue.
TEST_F(FloatEditRulesTest, MinimumAboveMaximumMakesEveryNumberInvalid)
{
    R.SetMaxValue(1);
    R.SetMinValue(5);
    Log.clear();
    R.SetValue(0.5);
    EXPECT_EQ(R.Value(), 5.0) << "not above MaxValue: MinValue";
    R.SetValue(7);
    EXPECT_EQ(R.Value(), 1.0) << "above MaxValue: MaxValue, tested no further";
    EXPECT_FALSE(R.IsValidValue(R.Value()));
}

TEST_F(FloatEditRulesTest, LoweringTheMaximumClampsOnceAndRebuildsTheText)
{
    R.SetValue(8);
    Log.clear();
    R.SetMaxValue(5);
    EXPECT_EQ(R.Value(), 5.0);
    EXPECT_EQ(Log, Events({"Changed"}));
    EXPECT_EQ(Box.Text, "5.00000");
}

TEST_F(FloatEditRulesTest, MinMaxCheckStoresOnly)
{
    // Turning the check back on does not re-clamp the stored 50.
    R.SetMinMaxCheck(false);
    R.SetValue(50);
    Log.clear();
    R.SetMinMaxCheck(true);
    EXPECT_EQ(R.Value(), 50.0);
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditRulesTest, WithoutMinMaxCheckTheValidateHandlerDecides)
{
    R.SetMinMaxCheck(false);
    R.SetValue(1e6);
    EXPECT_EQ(R.Value(), 1e6) << "no handler: every number valid";
    // The handler receives Valid already true and may only narrow it.
    R.OnValidateValue = [](Control*, double Value, bool& Valid) {
        EXPECT_TRUE(Valid);
        Valid = Value < 100;
    };
    EXPECT_TRUE(R.IsValidValue(99));
    EXPECT_FALSE(R.IsValidValue(100));
    R.SetValueAnyway(kNaN);
    EXPECT_TRUE(std::isnan(R.Value())) << "invalid, but no clamp without MinMaxCheck";
    // NaN formats as "NAN".
    EXPECT_EQ(Box.Text, "NAN");
}

TEST_F(FloatEditRulesTest, NaNAppliedAnywayIsClampedToTheMinimum)
{
    R.SetMinValue(2);
    R.SetValueAnyway(kNaN);
    EXPECT_EQ(R.Value(), 2.0);
}

TEST_F(FloatEditRulesTest, EnterAppliesTypedTextThenFiresEnterPress)
{
    // Surrounding spaces are accepted by the parse.
    Box.Text = " 7.5 ";
    PressEnter();
    EXPECT_EQ(R.Value(), 7.5);
    EXPECT_EQ(Log, Events({"Changed", "EnterPress"}));
    EXPECT_EQ(Box.Text, "7.50000");
    PressEnter(kShiftEnterIgnored);
    EXPECT_EQ(Log, Events({"Changed", "EnterPress", "Changed", "EnterPress"}));
}

TEST_F(FloatEditRulesTest, UnchangedTextIsNotParsedAndKeepsFullPrecision)
{
    R.SetValue(3.14159265);
    Log.clear();
    BoxLog.clear();
    // The text equals what was displayed, so it is not reparsed and the full-precision value
    // survives; Changed and the redraw still happen.
    PressEnter();
    EXPECT_EQ(R.Value(), 3.14159265);
    EXPECT_EQ(Log, Events({"Changed", "EnterPress"}));
    EXPECT_EQ(BoxLog, Events({"invalidate", "repaint", "select"}));
}

TEST_F(FloatEditRulesTest, AKeyDownHandlerThatTakesEnterAwayStopsTheParse)
{
    R.OnKeyDown = [this](Control* Sender, int& Key, int) {
        EXPECT_EQ(Sender, &Box);
        Log.push_back("KeyDown");
        // Zeroing Key stops the rules before any parse or EnterPress.
        Key = 0;
    };
    Box.Text = "5";
    int Key = kEnter;
    R.KeyDown(Key, 0, IsEnter);
    EXPECT_EQ(Key, 0);
    EXPECT_EQ(R.Value(), 0.0);
    EXPECT_EQ(Log, Events({"KeyDown"}));
}

TEST_F(FloatEditRulesTest, OtherKeysApplyNothing)
{
    Box.Text = "5";
    int Key = 'A';
    R.KeyDown(Key, 0, IsEnter);
    EXPECT_EQ(R.Value(), 0.0);
    EXPECT_TRUE(Log.empty());
}

TEST_F(FloatEditRulesTest, TextThatIsNoNumberGoesToOnErrorAndTheNumberStays)
{
    LogErrors();
    R.SetValue(4);
    Log.clear();
    Box.Text = "4 5";
    PressEnter();
    EXPECT_EQ(R.Value(), 4.0);
    // On bad text the value stays at 4 and the text is rebuilt from it, so Changed still fires
    // after Error.
    EXPECT_EQ(Messages, std::vector<std::string>({"'4 5' is not a valid floating point value"}));
    EXPECT_EQ(Log, Events({"Error", "Changed", "EnterPress"}));
    EXPECT_EQ(Box.Text, "4.00000");
    Box.Text = "";
    R.MyOnExit(&Box);
    EXPECT_EQ(Messages.back(), "'' is not a valid floating point value");
    EXPECT_EQ(Log.back(), "Exit");
}

TEST_F(FloatEditRulesTest, AnErrorHandlerThatAssignsAValueKeepsItUnlessHandled)
{
    // A value set inside OnError stays when Handled is left false; setting Handled true restores
    // the value from before the parse.
    R.OnError = [this](Control*, const std::string&, bool&) { R.SetValue(6); };
    Box.Text = "x";
    R.SetValueStr(Box.Text);
    EXPECT_EQ(R.Value(), 6.0);
    R.OnError = [this](Control*, const std::string&, bool& Handled) {
        R.SetValue(9);
        Handled = true;
    };
    R.SetValueStr("y");
    EXPECT_EQ(R.Value(), 6.0) << "the number from before the parse";
}

TEST_F(FloatEditRulesTest, OverflowLeavesTheOperationWithNothingChanged)
{
    LogErrors();
    Box.Text = "1e400";
    // Overflow throws EOverflow out of KeyDown with the value, text and events untouched.
    EXPECT_THROW(PressEnter(), EOverflow);
    EXPECT_EQ(R.Value(), 0.0);
    EXPECT_EQ(Box.Text, "1e400");
    EXPECT_TRUE(Log.empty()) << "no OnError, no OnEnterPress";
}

TEST_F(FloatEditRulesTest, FocusGainedSelectsThenCallsOnEnter)
{
    R.MyOnEnter(&Box);
    EXPECT_EQ(BoxLog, Events({"select"}));
    EXPECT_EQ(Log, Events({"Enter"}));
}

TEST_F(FloatEditRulesTest, FocusLostAppliesRebuildsThenCallsOnExit)
{
    Box.Text = "2.25";
    R.MyOnExit(&Box);
    EXPECT_EQ(R.Value(), 2.25);
    EXPECT_EQ(Log, Events({"Changed", "Exit"}));
    // Exit applies the text (invalidate, repaint, select), then invalidates once more before
    // OnExit.
    EXPECT_EQ(BoxLog, Events({"invalidate", "repaint", "select", "invalidate"}));
    EXPECT_EQ(Box.Text, "2.25000");
}

TEST_F(FloatEditRulesTest, HiddenValueMakesEveryUnchangedExitAnError)
{
    LogErrors();
    // With the value hidden the box stays empty, so leaving it unchanged parses "" and reports an
    // error.
    R.SetValueVisible(false);
    EXPECT_EQ(Box.Text, "");
    R.MyOnExit(&Box);
    EXPECT_EQ(Log, Events({"Error", "Changed", "Exit"}));
    Box.Text = "3";
    R.MyOnExit(&Box);
    EXPECT_EQ(R.Value(), 3.0);
    EXPECT_EQ(Box.Text, "");
}

TEST_F(FloatEditRulesTest, TheLocalesSeparatorIsTheOneRead)
{
    R.SetLocaleSettings(CommaSettings());
    EXPECT_EQ(Box.Text, "0,00000");
    LogErrors();
    R.SetValueStr("1,5");
    EXPECT_EQ(R.Value(), 1.5);
    // Under comma settings "2.5" is refused: the value stays 1.5 and a second error message is
    // recorded.
    R.SetValueStr("2.5");
    EXPECT_EQ(R.Value(), 1.5);
    EXPECT_EQ(Log.front(), "Changed");
    EXPECT_EQ(Messages.size(), 1u);
}

// The test window's settings in their stored order: MaxValue before Value.
TEST_F(FloatEditRulesTest, TheWindowsSettingsKeepTheStartValues)
{
    R.SetFormat(ffFixed);
    // Zero digits shows 55 as "55". -0.4, below the minimum of 0, is clamped to 0.
    R.SetDigits(0);
    R.SetPrec(5);
    R.SetMinMaxCheck(true);
    R.SetMaxValue(99);
    R.SetValue(55);
    R.SetValueVisible(true);
    EXPECT_EQ(R.Value(), 55.0);
    EXPECT_EQ(Box.Text, "55");
    R.SetValue(-0.4);
    EXPECT_EQ(R.Value(), 0.0);
    EXPECT_EQ(Box.Text, "0");
}

TEST_F(FloatEditRulesTest, AHandlerMayReassignItsOwnEventWhileItRuns)
{
    int Calls = 0;
    R.OnChanged = [this, &Calls](Control*) {
        ++Calls;
        // Clearing OnChanged from inside its own call takes effect, so the second SetValue calls
        // nothing.
        R.OnChanged = nullptr;
    };
    R.SetValue(1);
    R.SetValue(2);
    EXPECT_EQ(Calls, 1);
}

}  // namespace
