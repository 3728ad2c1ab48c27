// The handlers of the test window on their own, against controls
// that hold plain values and a library table that records its calls: the
// same tests run in the Linux build and, under wine, in the Windows build.
#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "error_box.h"
#include "exception.h"
#include "form1_handlers.h"

namespace {

using tq735::TForm1Controls;
using tq735::TForm1Handlers;
using tq735::TQ735Library;
using tq735::TThreshold;

// One library call as the fakes record it; getters record no arguments, since they answer through
// pointers. operator== compares both the name and the argument list, so an expected call list
// matches only in the same order with the same values.
struct Call {
    std::string function;
    std::vector<int32_t> args;
    bool operator==(const Call &other) const
    {
        return function == other.function && args == other.args;
    }
};

// gtest prints recorded call lists with this when an expectation fails, as "SetFan(45, 45)" or
// "GetTemp()".
std::ostream &operator<<(std::ostream &out, const Call &c)
{
    out << c.function << '(';
    for (std::size_t i = 0; i < c.args.size(); ++i)
        out << (i ? ", " : "") << c.args[i];
    return out << ')';
}

// What the board answers, and what the library was asked.
struct ScriptedBoard {
    // Every fake returns this, so a single flag makes all of the library's calls report failure
    // together.
    bool result = true;
    int32_t temps[4] = {};
    int32_t state = 0, fan_on = 0, fan_off = 0, alarm_on = 0, alarm_off = 0, outs = 0;
    std::vector<Call> calls;
} Board;

// Each fake passes through here, so calls keeps the exact order in which the handlers made them.
TQ735_BOOL Record(const char *function, std::vector<int32_t> args = {})
{
    Board.calls.push_back({function, std::move(args)});
    return Board.result;
}

TQ735_BOOL TQ735_CALL Open()
{
    return Record("OpenDevice");
}
TQ735_BOOL TQ735_CALL CloseDev()
{
    return Record("CloseDevice");
}
// The getters fill their outputs from Board before recording, even when result is false, so with a
// default Board a failed read still delivers zeros.
TQ735_BOOL TQ735_CALL GetTemp(int32_t *a, int32_t *b, int32_t *c, int32_t *d, int32_t *s)
{
    *a = Board.temps[0], *b = Board.temps[1], *c = Board.temps[2], *d = Board.temps[3];
    *s = Board.state;
    return Record("GetTemp");
}
TQ735_BOOL TQ735_CALL GetFan(int32_t *on, int32_t *off)
{
    *on = Board.fan_on, *off = Board.fan_off;
    return Record("GetFan");
}
TQ735_BOOL TQ735_CALL GetAlarm(int32_t *on, int32_t *off)
{
    *on = Board.alarm_on, *off = Board.alarm_off;
    return Record("GetAlarm");
}
TQ735_BOOL TQ735_CALL GetOuts(int32_t *outs)
{
    *outs = Board.outs;
    return Record("GetOuts");
}
TQ735_BOOL TQ735_CALL SetFan(int32_t on, int32_t off)
{
    return Record("SetFan", {on, off});
}
TQ735_BOOL TQ735_CALL SetAlarm(int32_t on, int32_t off)
{
    return Record("SetAlarm", {on, off});
}
TQ735_BOOL TQ735_CALL SetOuts(int32_t outs)
{
    return Record("SetOuts", {outs});
}

// Aggregate-initialised by position, so each fake must sit in the slot of the function it stands
// for.
const TQ735Library kRecording{Open,    CloseDev, GetTemp,  GetFan, GetAlarm,
                              GetOuts, SetFan,   SetAlarm, SetOuts};

// The window's controls as plain values; a threshold clamps to 0..99 as the
// numeric edits do.
struct Controls : TForm1Controls {
    std::string status = "before";
    std::array<std::string, 4> temps{"--", "--", "--", "--"};
    std::string fan_state = "??", alarm_state = "??";
    // Indexed by the TThreshold value cast to int, in the order the trailing comment gives.
    std::array<double, 4> thresholds{50, 45, 55, 50}; // FanOn, FanOff, AlarmOn, AlarmOff
    std::array<bool, 7> boxes{};
    int closes = 0;

    void SetStatusText(const std::string &text) override { status = text; }
    void SetTemperatureText(int thermometer, const std::string &text) override
    {
        // Thermometers are numbered 1 to 4; at() throws on any other number, which fails the test
        // instead of writing out of range.
        temps.at(thermometer - 1) = text;
    }
    void SetFanStateCaption(const std::string &caption) override { fan_state = caption; }
    void SetAlarmStateCaption(const std::string &caption) override { alarm_state = caption; }
    double ThresholdValue(TThreshold which) const override
    {
        return thresholds[static_cast<int>(which)];
    }
    void SetThresholdValue(TThreshold which, double value) override
    {
        // Clamps as the numeric edits do: the board's alarm-on of 120 in the Read test ends up as
        // 99.
        thresholds[static_cast<int>(which)] = value > 99 ? 99 : value < 0 ? 0 : value;
    }
    bool OutputChecked(int bit) const override { return boxes.at(bit); }
    void SetOutputChecked(int bit, bool checked) override { boxes.at(bit) = checked; }
    // Counts the requests rather than closing anything, so Exit can be checked without the close
    // sequence.
    void Close() override { ++closes; }
};

class Form1HandlersTest : public testing::Test {
protected:
    // Board is a single global that outlives each test, so it is reset here; c_ and h_ are rebuilt
    // with every fixture.
    void SetUp() override { Board = ScriptedBoard(); }

    Controls c_;
    // Declared after c_, so c_ is already constructed when h_ takes it.
    TForm1Handlers h_{c_, kRecording};
};

TEST_F(Form1HandlersTest, OpenShowsConnectedOrError)
{
    h_.Button1Click();
    EXPECT_EQ(c_.status, "TQ-735 connected.");
    Board.result = false;
    h_.Button1Click();
    EXPECT_EQ(c_.status, "Error.");
    EXPECT_EQ(Board.calls, (std::vector<Call>{{"OpenDevice", {}}, {"OpenDevice", {}}}));
}

TEST_F(Form1HandlersTest, CloseCallsTheLibraryAndEmptiesTheStatus)
{
    Board.result = false;
    h_.Button2Click();
    EXPECT_EQ(c_.status, "");
    EXPECT_EQ(Board.calls, (std::vector<Call>{{"CloseDevice", {}}}));
}

TEST_F(Form1HandlersTest, ReadCallsInOrderAndShowsEachValue)
{
    // Fields in order: result, temps, state 134, fan 60/40, alarm 120/65, outs 251. 251 is
    // 11111011 in binary, so only box 3 (bit 2) ends up clear; bit 7 has no box.
    Board = ScriptedBoard{true, {7, 255, -5, 41}, 2 | 4 | 128, 60, 40, 120, 65, 255 - 4, {}};
    h_.Button3Click();
    EXPECT_EQ(
        Board.calls,
        (std::vector<Call>{{"GetTemp", {}}, {"GetFan", {}}, {"GetAlarm", {}}, {"GetOuts", {}}}));
    EXPECT_EQ(c_.temps, (std::array<std::string, 4>{"7", "255", "-5", "41"}));
    EXPECT_EQ(c_.fan_state, "OFF");
    EXPECT_EQ(c_.alarm_state, "ON");
    EXPECT_EQ(c_.thresholds, (std::array<double, 4>{60, 40, 99, 65}));
    EXPECT_EQ(c_.boxes, (std::array<bool, 7>{true, true, false, true, true, true, true}));
    // Read leaves the status text alone.
    EXPECT_EQ(c_.status, "before");
}

TEST_F(Form1HandlersTest, ReadWithNoBoardShowsZeros)
{
    Board.result = false;
    c_.boxes.fill(true);
    h_.Button3Click();
    EXPECT_EQ(c_.temps, (std::array<std::string, 4>{"0", "0", "0", "0"}));
    EXPECT_EQ(c_.fan_state, "OFF");
    EXPECT_EQ(c_.alarm_state, "OFF");
    EXPECT_EQ(c_.thresholds, (std::array<double, 4>{}));
    EXPECT_EQ(c_.boxes, (std::array<bool, 7>{}));
}

TEST_F(Form1HandlersTest, WriteSendsFanAlarmThenOutputsTruncated)
{
    // Values are cut toward zero, not rounded: 45.9 becomes 45, 0.99 becomes 0, 98.999 becomes 98.
    // Boxes 1 and 6 give 1 + 32 = 33. With result false, all three calls are still made.
    c_.thresholds = {45.9, 45.5, 0.99, 98.999};
    c_.boxes = {true, false, false, false, false, true, false};
    Board.result = false;
    h_.Button4Click();
    EXPECT_EQ(Board.calls,
              (std::vector<Call>{{"SetFan", {45, 45}}, {"SetAlarm", {0, 98}}, {"SetOuts", {33}}}));
}

TEST_F(Form1HandlersTest, WriteBitsOfTheBoxes)
{
    const std::vector<std::pair<std::array<bool, 7>, int32_t>> cases = {
        {{}, 0},
        {{true, true, true, true, true, true, true}, 127},
        {{false, false, false, false, false, false, true}, 64},
    };
    for (const auto &[boxes, outs] : cases) {
        Board.calls.clear();
        c_.boxes = boxes;
        h_.Button4Click();
        // Only the last call, SetOuts, is checked here; the fan and alarm writes come before it.
        EXPECT_EQ(Board.calls.back(), (Call{"SetOuts", {outs}}));
    }
}

TEST_F(Form1HandlersTest, ExitAsksTheWindowToCloseAndCloseClosesTheBoard)
{
    h_.Button5Click();
    EXPECT_EQ(c_.closes, 1);
    // Exit only asks the window to close; the board is closed by FormClose, which comes later in
    // the close sequence.
    EXPECT_TRUE(Board.calls.empty()) << "the close sequence calls FormClose";
    h_.FormClose();
    EXPECT_EQ(Board.calls, (std::vector<Call>{{"CloseDevice", {}}}));
}

// The last byte is compared against '.': '?' sorts after it and gets a full stop, while ')' and
// '.' do not. The UTF-8 degree sign ends in byte 0xB0 and gets one. An empty text stays empty.
TEST(ErrorBoxText, AFullStopWhenTheLastCharacterSortsAfterIt)
{
    EXPECT_EQ(tq735::WithFullStop("'x' is not a valid floating point value"),
              "'x' is not a valid floating point value.");
    EXPECT_EQ(tq735::WithFullStop("Done."), "Done.");
    EXPECT_EQ(tq735::WithFullStop("Why?"), "Why?.");
    EXPECT_EQ(tq735::WithFullStop("(1-)"), "(1-)");
    EXPECT_EQ(tq735::WithFullStop("50 \xC2\xB0"), "50 \xC2\xB0.");
    EXPECT_EQ(tq735::WithFullStop(""), "");
}

// An Exception's message is shown with a full stop, any other exception gives an empty text, and
// an EAbort gives no box at all.
TEST(ErrorBoxText, ExceptionsShownOthersEmptyAbortDropped)
{
    EXPECT_EQ(tq735::ErrorBoxText(std::make_exception_ptr(Exception("Bad"))), std::string("Bad."));
    EXPECT_EQ(tq735::ErrorBoxText(std::make_exception_ptr(std::runtime_error("hidden"))),
              std::string());
    EXPECT_FALSE(tq735::ErrorBoxText(std::make_exception_ptr(EAbort("quiet"))).has_value());
}

} // namespace
