// The handlers of the test window on their own, against controls
// that hold plain values and a library table that records its calls: the
// same tests run in the Linux build and, under wine, in the Windows build.
#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErrorBox.h"
#include "Exception.h"
#include "Form1Handlers.h"

namespace {

// One recorded library call; equality compares the name and every argument, so whole call lists
// can be compared in EXPECT_EQ.
struct Call {
    std::string Function;
    std::vector<int32_t> Args;
    bool operator==(const Call& Other) const
    {
        return Function == Other.Function && Args == Other.Args;
    }
};

// Prints a call as Function(a, b) so that failure messages show what was called.
std::ostream& operator<<(std::ostream& Out, const Call& C)
{
    Out << C.Function << '(';
    for (std::size_t i = 0; i < C.Args.size(); ++i)
        Out << (i ? ", " : "") << C.Args[i];
    return Out << ')';
}

// What the board answers, and what the library was asked.
struct Board {
    // Every fake library function returns this.
    bool Result = true;
    int32_t Temps[4] = {};
    int32_t State = 0, FanOn = 0, FanOff = 0, AlarmOn = 0, AlarmOff = 0, Outs = 0;
    std::vector<Call> Calls;
} board;

// Appends the call, then returns board.Result, so every fake reports the same outcome; the getters
// write their out-values first, even when Result is false.
TQ735_BOOL Record(const char* Function, std::vector<int32_t> Args = {})
{
    board.Calls.push_back({Function, std::move(Args)});
    return board.Result;
}

TQ735_BOOL TQ735_CALL Open() { return Record("OpenDevice"); }
TQ735_BOOL TQ735_CALL CloseDev() { return Record("CloseDevice"); }
TQ735_BOOL TQ735_CALL GetTemp(int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* s)
{
    *a = board.Temps[0], *b = board.Temps[1], *c = board.Temps[2], *d = board.Temps[3];
    *s = board.State;
    return Record("GetTemp");
}
TQ735_BOOL TQ735_CALL GetFan(int32_t* on, int32_t* off)
{
    *on = board.FanOn, *off = board.FanOff;
    return Record("GetFan");
}
TQ735_BOOL TQ735_CALL GetAlarm(int32_t* on, int32_t* off)
{
    *on = board.AlarmOn, *off = board.AlarmOff;
    return Record("GetAlarm");
}
TQ735_BOOL TQ735_CALL GetOuts(int32_t* outs)
{
    *outs = board.Outs;
    return Record("GetOuts");
}
TQ735_BOOL TQ735_CALL SetFan(int32_t on, int32_t off) { return Record("SetFan", {on, off}); }
TQ735_BOOL TQ735_CALL SetAlarm(int32_t on, int32_t off) { return Record("SetAlarm", {on, off}); }
TQ735_BOOL TQ735_CALL SetOuts(int32_t outs) { return Record("SetOuts", {outs}); }

// Aggregate initialization, so the functions must be listed in the order of TQ735Library's
// members.
const TQ735Library kRecording{Open, CloseDev, GetTemp, GetFan, GetAlarm, GetOuts, SetFan, SetAlarm, SetOuts};

// The window's controls as plain values; a threshold clamps to 0..99 as the
// numeric edits do.
struct Controls : TForm1Controls {
    std::string Status = "before";
    std::array<std::string, 4> Temps{"--", "--", "--", "--"};
    std::string FanState = "??", AlarmState = "??";
    // The start values are distinct from the zeros and the clamped values that the tests expect,
    // so a threshold that is never set shows up.
    std::array<double, 4> Thresholds{50, 45, 55, 50};  // FanOn, FanOff, AlarmOn, AlarmOff
    std::array<bool, 7> Boxes{};
    int Closes = 0;

    void SetStatusText(const std::string& Text) override { Status = Text; }
    void SetTemperatureText(int Thermometer, const std::string& Text) override
    {
        // Thermometers are numbered from 1; at() throws on a number outside 1..4.
        Temps.at(Thermometer - 1) = Text;
    }
    void SetFanStateCaption(const std::string& Caption) override { FanState = Caption; }
    void SetAlarmStateCaption(const std::string& Caption) override { AlarmState = Caption; }
    double ThresholdValue(TThreshold Which) const override
    {
        return Thresholds[static_cast<int>(Which)];
    }
    void SetThresholdValue(TThreshold Which, double Value) override
    {
        // For example, 120 is stored as 99 and -3 as 0.
        Thresholds[static_cast<int>(Which)] = Value > 99 ? 99 : Value < 0 ? 0 : Value;
    }
    bool OutputChecked(int Bit) const override { return Boxes.at(Bit); }
    void SetOutputChecked(int Bit, bool Checked) override { Boxes.at(Bit) = Checked; }
    void Close() override { ++Closes; }
};

class Form1HandlersTest : public testing::Test {
protected:
    // The fakes are free functions that use the global board, so it is reset before each test.
    void SetUp() override { board = Board(); }

    Controls C;
    // Declared after C, so C is already built when the handlers take it.
    TForm1Handlers H{C, kRecording};
};

TEST_F(Form1HandlersTest, OpenShowsConnectedOrError)
{
    H.Button1Click();
    EXPECT_EQ(C.Status, "TQ-735 connected.");
    board.Result = false;
    H.Button1Click();
    EXPECT_EQ(C.Status, "Error.");
    EXPECT_EQ(board.Calls, (std::vector<Call>{{"OpenDevice", {}}, {"OpenDevice", {}}}));
}

TEST_F(Form1HandlersTest, CloseCallsTheLibraryAndEmptiesTheStatus)
{
    board.Result = false;
    H.Button2Click();
    EXPECT_EQ(C.Status, "");
    EXPECT_EQ(board.Calls, (std::vector<Call>{{"CloseDevice", {}}}));
}

TEST_F(Form1HandlersTest, ReadCallsInOrderAndShowsEachValue)
{
    // The test expects fan OFF and alarm ON from State 2|4|128. Outs 255 - 4 = 0b11111011 has only
    // bit 2 clear, so only the third box ends unchecked. AlarmOn 120 is clamped to 99.
    board = Board{true, {7, 255, -5, 41}, 2 | 4 | 128, 60, 40, 120, 65, 255 - 4, {}};
    H.Button3Click();
    EXPECT_EQ(board.Calls, (std::vector<Call>{{"GetTemp", {}}, {"GetFan", {}}, {"GetAlarm", {}},
                                              {"GetOuts", {}}}));
    EXPECT_EQ(C.Temps, (std::array<std::string, 4>{"7", "255", "-5", "41"}));
    EXPECT_EQ(C.FanState, "OFF");
    EXPECT_EQ(C.AlarmState, "ON");
    EXPECT_EQ(C.Thresholds, (std::array<double, 4>{60, 40, 99, 65}));
    EXPECT_EQ(C.Boxes, (std::array<bool, 7>{true, true, false, true, true, true, true}));
    // Reading leaves the status text as it was.
    EXPECT_EQ(C.Status, "before");
}

// With Result false, the fakes still hand back the zeroed Board fields, and the test expects them
// to be shown: zeros and every box cleared.
TEST_F(Form1HandlersTest, ReadWithNoBoardShowsZeros)
{
    board.Result = false;
    C.Boxes.fill(true);
    H.Button3Click();
    EXPECT_EQ(C.Temps, (std::array<std::string, 4>{"0", "0", "0", "0"}));
    EXPECT_EQ(C.FanState, "OFF");
    EXPECT_EQ(C.AlarmState, "OFF");
    EXPECT_EQ(C.Thresholds, (std::array<double, 4>{}));
    EXPECT_EQ(C.Boxes, (std::array<bool, 7>{}));
}

TEST_F(Form1HandlersTest, WriteSendsFanAlarmThenOutputsTruncated)
{
    // The thresholds are truncated toward zero: 45.9 becomes 45, 0.99 becomes 0 and 98.999 becomes
    // 98. Boxes 0 and 5 give 1 + 32 = 33.
    C.Thresholds = {45.9, 45.5, 0.99, 98.999};
    C.Boxes = {true, false, false, false, false, true, false};
    // Every call fails, yet all three are still made, in the order fan, alarm, outputs.
    board.Result = false;
    H.Button4Click();
    EXPECT_EQ(board.Calls, (std::vector<Call>{{"SetFan", {45, 45}}, {"SetAlarm", {0, 98}},
                                              {"SetOuts", {33}}}));
}

TEST_F(Form1HandlersTest, WriteBitsOfTheBoxes)
{
    // Box i sets bit i: all seven boxes give 127, and the last box alone gives 64.
    const std::vector<std::pair<std::array<bool, 7>, int32_t>> Cases = {
        {{}, 0},
        {{true, true, true, true, true, true, true}, 127},
        {{false, false, false, false, false, false, true}, 64},
    };
    for (const auto& [Boxes, Outs] : Cases) {
        board.Calls.clear();
        C.Boxes = Boxes;
        H.Button4Click();
        EXPECT_EQ(board.Calls.back(), (Call{"SetOuts", {Outs}}));
    }
}

TEST_F(Form1HandlersTest, ExitAsksTheWindowToCloseAndCloseClosesTheBoard)
{
    H.Button5Click();
    EXPECT_EQ(C.Closes, 1);
    // Exit only asks the window to close; the board is closed when the window's close sequence
    // calls FormClose.
    EXPECT_TRUE(board.Calls.empty()) << "the close sequence calls FormClose";
    H.FormClose();
    EXPECT_EQ(board.Calls, (std::vector<Call>{{"CloseDevice", {}}}));
}

TEST(ErrorBoxText, AFullStopWhenTheLastCharacterSortsAfterIt)
{
    // In ASCII, '?' sorts after '.', so "Why?" gains a full stop; ')' sorts before it, so "(1-)"
    // does not. The test expects a full stop after a last byte above 0x7F, and no change for an
    // empty text.
    EXPECT_EQ(WithFullStop("'x' is not a valid floating point value"),
              "'x' is not a valid floating point value.");
    EXPECT_EQ(WithFullStop("Done."), "Done.");
    EXPECT_EQ(WithFullStop("Why?"), "Why?.");
    EXPECT_EQ(WithFullStop("(1-)"), "(1-)");
    EXPECT_EQ(WithFullStop("50 \xC2\xB0"), "50 \xC2\xB0.");
    EXPECT_EQ(WithFullStop(""), "");
}

TEST(ErrorBoxText, ExceptionsShownOthersEmptyAbortDropped)
{
    EXPECT_EQ(ErrorBoxText(std::make_exception_ptr(Exception("Bad"))), std::string("Bad."));
    EXPECT_EQ(ErrorBoxText(std::make_exception_ptr(std::runtime_error("hidden"))), std::string());
    // EAbort yields no text at all, so no box is shown, while an error that is not an Exception
    // yields an empty text.
    EXPECT_FALSE(ErrorBoxText(std::make_exception_ptr(EAbort("quiet"))).has_value());
}

}  // namespace
