/*
 * Drives the window with mouse clicks and typing against the RecordingDevice and checks both
 * sides. Read must put the library's values into the controls, and Write must send the right calls
 * and values. Open Device and Close Device must leave the right status text, and both ways of
 * closing the window must close the board once. Each parameterized suite pairs a table of named
 * cases with one test body; the fixture resets the device before each test, so Calls holds only
 * that test's presses.
 */
#include <QCheckBox>
#include <QTest>
#include <QWindow>
#include <array>
#include <string>
#include <vector>

#include "FloatEdit.h"
#include "WindowFixture.h"

namespace {

using Call = RecordingDevice::Call;
using Functions = std::vector<std::string>;

// Index i stands for output bit i; the cases expect bit value 1 << i, so ENABLE at index 6 is 64.
std::array<QCheckBox*, 7> OutputBoxes(TForm1& Form)
{
    return {Form.CheckBox1, Form.CheckBox2, Form.CheckBox3, Form.CheckBox4,
            Form.CheckBox5, Form.CheckBox6, Form.CheckBox7};
}

// ---- Read -------------------------------------------------------------

struct BoardState {
    std::string Name;
    std::array<int32_t, 4> Temps;
    // Bit 0 turns the fan label ON and bit 1 the alarm label; higher bits are ignored, as the
    // cases with 3, 2 and 4|8|128 show.
    int32_t State;
    int32_t FanOn, FanOff, AlarmOn, AlarmOff;
    int32_t Outs;
    // What every library call returns; the cases expect the delivered values to be shown even when
    // it is false.
    bool Result;
};

struct Shown {
    // Expected edit texts, compared as strings, so a negative reading must show as -5.
    std::array<const char*, 4> Temps;
    const char* FanState;
    const char* AlarmState;
    double FanOn, FanOff, AlarmOn, AlarmOff;
    std::array<bool, 7> Boxes;  // OUT1 to OUT6, ENABLE
};

struct ReadCase {
    BoardState Board;
    Shown Window;
};

std::ostream& operator<<(std::ostream& Out, const ReadCase& Case)
{
    return Out << Case.Board.Name;
}

class ReadTest : public WindowFixture, public testing::WithParamInterface<ReadCase> {};

// The window starts with other values everywhere than those the cases read,
// and with every box ticked, so that each control must be updated.
TEST_P(ReadTest, ShowsWhatTheLibraryDelivers)
{
    const BoardState& Board = GetParam().Board;
    const Shown& Expected = GetParam().Window;
    for (QCheckBox* Box : OutputBoxes(*Form))
        Box->setChecked(true);
    for (QLineEdit* Edit : {Form->Edit2, Form->Edit3, Form->Edit4, Form->Edit5})
        Type(Edit, QStringLiteral("typed"));
    Form->StatusBar1->showMessage(QStringLiteral("before"));
    Form->Label9->setText(QStringLiteral("??"));
    Form->Label12->setText(QStringLiteral("??"));
    std::copy(Board.Temps.begin(), Board.Temps.end(), Device->Temps);
    Device->State = Board.State;
    Device->FanOn = Board.FanOn;
    Device->FanOff = Board.FanOff;
    Device->AlarmOn = Board.AlarmOn;
    Device->AlarmOff = Board.AlarmOff;
    Device->Outs = Board.Outs;
    Device->Result = Board.Result;

    Click(Form->Button3);

    EXPECT_EQ(Form->Edit2->text(), Expected.Temps[0]);
    EXPECT_EQ(Form->Edit3->text(), Expected.Temps[1]);
    EXPECT_EQ(Form->Edit4->text(), Expected.Temps[2]);
    EXPECT_EQ(Form->Edit5->text(), Expected.Temps[3]);
    EXPECT_EQ(Form->Label9->text(), Expected.FanState);
    EXPECT_EQ(Form->Label12->text(), Expected.AlarmState);
    // Each state label must be resized to its new text, ON or OFF, rather than keep the size it
    // had for the placeholder set above.
    EXPECT_EQ(Form->Label9->size(), Form->Label9->sizeHint()) << "fits its text";
    EXPECT_EQ(Form->Label12->size(), Form->Label12->sizeHint()) << "fits its text";
    EXPECT_EQ(Form->FloatEdit2->Value(), Expected.FanOn);
    EXPECT_EQ(Form->FloatEdit3->Value(), Expected.FanOff);
    EXPECT_EQ(Form->FloatEdit1->Value(), Expected.AlarmOn);
    EXPECT_EQ(Form->FloatEdit4->Value(), Expected.AlarmOff);
    // The numeric edit shows its value without decimals, so 60 shows as "60".
    EXPECT_EQ(Form->FloatEdit2->text(), QString::number(Expected.FanOn));
    const auto Boxes = OutputBoxes(*Form);
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        EXPECT_EQ(Boxes[i]->isChecked(), Expected.Boxes[i]) << Boxes[i]->text().toStdString();
    EXPECT_EQ(Form->StatusBar1->currentMessage(), "before") << "Read leaves the status alone";
}

constexpr std::array<bool, 7> kNone{};
constexpr std::array<bool, 7> kAll{true, true, true, true, true, true, true};

INSTANTIATE_TEST_SUITE_P(
    Window, ReadTest,
    testing::Values(
        ReadCase{{"NoBoardZeros", {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, false},
                 {{"0", "0", "0", "0"}, "OFF", "OFF", 0, 0, 0, 0, kNone}},
        ReadCase{{"FanAndAlarmOn", {7, 255, 30, 41}, 3, 60, 40, 70, 65, 0, true},
                 {{"7", "255", "30", "41"}, "ON", "ON", 60, 40, 70, 65, kNone}},
        ReadCase{{"AlarmOnlyOn", {1, 2, 3, 4}, 2, 1, 2, 3, 4, 0, true},
                 {{"1", "2", "3", "4"}, "OFF", "ON", 1, 2, 3, 4, kNone}},
        ReadCase{{"BitsAboveOneIgnored", {1, 2, 3, 4}, 4 | 8 | 128, 1, 2, 3, 4, 0, true},
                 {{"1", "2", "3", "4"}, "OFF", "OFF", 1, 2, 3, 4, kNone}},
        ReadCase{{"OutputsAll255", {1, 2, 3, 4}, 1, 1, 2, 3, 4, 255, true},
                 {{"1", "2", "3", "4"}, "ON", "OFF", 1, 2, 3, 4, kAll}},
        ReadCase{{"OutputsBitByBit", {1, 2, 3, 4}, 0, 1, 2, 3, 4, 64 | 32 | 1, true},
                 {{"1", "2", "3", "4"}, "OFF", "OFF", 1, 2, 3, 4,
                  {true, false, false, false, false, true, true}}},
        ReadCase{{"ThresholdsAbove99Clamped", {1, 2, 3, 4}, 0, 100, 255, 99, 200, 0, true},
                 {{"1", "2", "3", "4"}, "OFF", "OFF", 99, 99, 99, 99, kNone}},
        ReadCase{{"NegativeTemperature", {-5, 0, 0, 0}, 0, 0, 0, 0, 0, 0, true},
                 {{"-5", "0", "0", "0"}, "OFF", "OFF", 0, 0, 0, 0, kNone}}),
    [](const auto& Info) { return Info.param.Board.Name; });

// ---- Write ------------------------------------------------------------

struct WriteCase {
    std::string Name;
    // Typed into FloatEdit2, FloatEdit3, FloatEdit1, FloatEdit4; empty: left.
    std::array<const char*, 4> Typed;
    // True clicks that box once; all boxes start unticked, as StartValuesNoBoxes sending 0 shows.
    std::array<bool, 7> Ticked;
    bool Result;
    // The complete call list Write must make, in order.
    std::vector<Call> Sent;
};

std::ostream& operator<<(std::ostream& Out, const WriteCase& Case)
{
    return Out << Case.Name;
}

class WriteTest : public WindowFixture, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, SendsThresholdsThenOutputs)
{
    const WriteCase& Case = GetParam();
    const std::array<TFloatEdit*, 4> Edits{Form->FloatEdit2, Form->FloatEdit3, Form->FloatEdit1,
                                           Form->FloatEdit4};
    for (std::size_t i = 0; i < Edits.size(); ++i)
        if (*Case.Typed[i])
            Type(Edits[i], Typed(Edits[i], Case.Typed[i]));
    const auto Boxes = OutputBoxes(*Form);
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        if (Case.Ticked[i])
            Click(Boxes[i]);
    Device->Result = Case.Result;

    Click(Form->Button4);

    // The whole list is compared, so Write must make exactly these calls and no reading call.
    EXPECT_EQ(Device->Calls, Case.Sent);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WriteTest,
    testing::Values(
        WriteCase{"StartValuesNoBoxes", {"", "", "", ""}, kNone, true,
                  {{"SetFan", {50, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {0}}}},
        WriteCase{"FractionsTruncated", {"45.9", "45.5", "0.99", "98.999"}, kNone, true,
                  {{"SetFan", {45, 45}}, {"SetAlarm", {0, 98}}, {"SetOuts", {0}}}},
        WriteCase{"TypedAbove99Clamped", {"150", "", "", ""}, kNone, true,
                  {{"SetFan", {99, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {0}}}},
        WriteCase{"AllSevenBoxes", {"", "", "", ""}, kAll, true,
                  {{"SetFan", {50, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {127}}}},
        WriteCase{"EnableAlone", {"", "", "", ""}, {false, false, false, false, false, false, true},
                  true, {{"SetFan", {50, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {64}}}},
        WriteCase{"Out1AndOut6", {"", "", "", ""}, {true, false, false, false, false, true, false},
                  true, {{"SetFan", {50, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {33}}}},
        WriteCase{"NoBoardStillSendsAll", {"12", "", "", "7"}, {false, true},
                  false, {{"SetFan", {12, 45}}, {"SetAlarm", {55, 7}}, {"SetOuts", {2}}}}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Sequences of presses --------------------------------------------

using WindowTest = WindowFixture;

TEST_F(WindowTest, ReadCallsInOrderAndWritesTheClampedThresholdBack)
{
    // Read clamps 120 to 99, and Write then sends the edit's 99; the other values are the zeros
    // left by Reset.
    Device->FanOn = 120;
    Device->Outs = 128 | 4;  // bit 7 has no box
    Click(Form->Button3);
    Click(Form->Button4);
    // Read asks for temperatures, fan, alarm and outputs in that order; the 4 sent back is OUT3
    // alone.
    EXPECT_EQ(Device->Calls, (std::vector<Call>{{"GetTemp", {}},
                                                 {"GetFan", {}},
                                                 {"GetAlarm", {}},
                                                 {"GetOuts", {}},
                                                 {"SetFan", {99, 0}},
                                                 {"SetAlarm", {0, 0}},
                                                 {"SetOuts", {4}}}));
}

struct StatusCase {
    std::string Name;
    std::vector<bool> OpenResults;  // one press of Open Device each
    bool ThenClose;
    // The expected status text after all presses; empty means Close Device cleared it.
    const char* Status;
    Functions Called;
};

std::ostream& operator<<(std::ostream& Out, const StatusCase& Case)
{
    return Out << Case.Name;
}

class StatusTest : public WindowFixture, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, OpenAndCloseSetTheStatusText)
{
    // The status shows the outcome of the last Open press only, so true then false ends on the
    // error text.
    for (bool Result : GetParam().OpenResults) {
        Device->Result = Result;
        Click(Form->Button1);
    }
    if (GetParam().ThenClose)
        Click(Form->Button2);
    EXPECT_EQ(Form->StatusBar1->currentMessage(), GetParam().Status);
    EXPECT_EQ(Device->FunctionsCalled(), GetParam().Called);
    // Close Device closes the board but not the window.
    EXPECT_TRUE(Form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Window, StatusTest,
    testing::Values(
        StatusCase{"OpenFound", {true}, false, "TQ-735 connected.", {"OpenDevice"}},
        StatusCase{"OpenNotFound", {false}, false, "Error.", {"OpenDevice"}},
        StatusCase{"OpenTwiceShowsTheSecond", {true, false}, false, "Error.",
                   {"OpenDevice", "OpenDevice"}},
        StatusCase{"OpenTwiceFoundAtLast", {false, true}, false, "TQ-735 connected.",
                   {"OpenDevice", "OpenDevice"}},
        StatusCase{"CloseEmptiesTheText", {true}, true, "", {"OpenDevice", "CloseDevice"}},
        StatusCase{"CloseWithNoBoardStillCalls", {}, true, "", {"CloseDevice"}},
        StatusCase{"CloseAfterAFailedOpen", {false}, true, "", {"OpenDevice", "CloseDevice"}}),
    [](const auto& Info) { return Info.param.Name; });

struct CloseCase {
    std::string Name;
    // The cases' captureless lambdas convert to this plain function pointer.
    void (*CloseWindow)(TForm1&);
};

std::ostream& operator<<(std::ostream& Out, const CloseCase& Case)
{
    return Out << Case.Name;
}

class CloseTest : public WindowFixture, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosesTheBoardOnceAndTheWindow)
{
    Device->Result = false;  // what CloseDevice answers changes nothing
    GetParam().CloseWindow(*Form);
    // Exactly one call, whichever way the window is closed.
    EXPECT_EQ(Device->FunctionsCalled(), Functions{"CloseDevice"});
    EXPECT_FALSE(Form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Window, CloseTest,
    testing::Values(CloseCase{"ExitButton",
                              [](TForm1& Form) { WindowFixture::Click(Form.Button5); }},
                    // The window system's close request, as the title bar's close box sends it.
                    CloseCase{"CloseBox", [](TForm1& Form) { Form.windowHandle()->close(); }}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(WindowTest, TemperatureTextTypedIsNeverReadAndReplacedByTheNextRead)
{
    Type(Form->Edit2, QStringLiteral("99"));
    // Write with the edit holding 99 sends only the three settings; no temperature goes to the
    // library.
    Click(Form->Button4);
    Device->Temps[0] = 21;
    Click(Form->Button3);
    // Read overwrites the typed text with the library's 21.
    EXPECT_EQ(Form->Edit2->text(), "21");
    EXPECT_EQ(Device->FunctionsCalled(), (Functions{"SetFan", "SetAlarm", "SetOuts", "GetTemp",
                                                    "GetFan", "GetAlarm", "GetOuts"}));
}

}  // namespace
