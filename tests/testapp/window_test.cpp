/*
 * Drives the main window through its buttons against the recording device and checks what it shows
 * and what it sends. ReadTest presses Button3 with preset board values and compares the edits,
 * labels, float edits and seven output boxes. WriteTest types thresholds, ticks boxes, presses
 * Button4 and compares the exact calls sent. Further tests check the call order of a read followed
 * by a write, and the status text after Button1 and Button2. Others check that Button5 or the
 * window's close request calls CloseDevice once and hides the window, and that typed temperature
 * text is replaced by the next read.
 */
#include <QCheckBox>
#include <QTest>
#include <QWindow>
#include <array>
#include <string>
#include <vector>

#include "float_edit.h"
#include "window_fixture.h"

namespace {

using tq735test::RecordingDevice;
using tq735test::WindowFixture;

using Call = RecordingDevice::Call;
using Functions = std::vector<std::string>;

// Index i is bit i of the outputs value: OUT1 is bit 0 and ENABLE bit 6, so 64 | 32 | 1 ticks
// indexes 6, 5 and 0.
std::array<QCheckBox *, 7> OutputBoxes(TForm1 &form)
{
    return {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4,
            form.CheckBox5, form.CheckBox6, form.CheckBox7};
}

// ---- Read -------------------------------------------------------------

struct BoardState {
    // Doubles as the test case's name through the printer and the name generator.
    std::string name;
    std::array<int32_t, 4> temps;
    int32_t state;
    int32_t fan_on, fan_off, alarm_on, alarm_off;
    int32_t outs;
    bool result;
};

struct Shown {
    // The temperature edit texts expected, in the order Edit2 to Edit5.
    std::array<const char *, 4> temps;
    // Label9 text, the fan state.
    const char *fan_state;
    // Label12 text, the alarm state.
    const char *alarm_state;
    // Expected values of FloatEdit2, FloatEdit3, FloatEdit1 and FloatEdit4, in that order.
    double fan_on, fan_off, alarm_on, alarm_off;
    std::array<bool, 7> boxes; // OUT1 to OUT6, ENABLE
};

struct ReadCase {
    BoardState board;
    Shown window;
};

// Lets gtest name a failing case by its board name instead of printing its bytes.
std::ostream &operator<<(std::ostream &out, const ReadCase &row)
{
    return out << row.board.name;
}

class ReadTest : public WindowFixture, public testing::WithParamInterface<ReadCase> {};

// The window starts with other values everywhere than those the cases read,
// and with every box ticked, so that each control must be updated.
TEST_P(ReadTest, ShowsWhatTheLibraryDelivers)
{
    const BoardState &board = GetParam().board;
    const Shown &expected = GetParam().window;
    // Every control is first filled with something no case expects, so a control the read leaves
    // untouched fails its check.
    for (QCheckBox *box : OutputBoxes(*form_))
        box->setChecked(true);
    for (QLineEdit *edit : {form_->Edit2, form_->Edit3, form_->Edit4, form_->Edit5})
        Type(edit, QStringLiteral("typed"));
    form_->StatusBar1->showMessage(QStringLiteral("before"));
    form_->Label9->setText(QStringLiteral("??"));
    form_->Label12->setText(QStringLiteral("??"));
    // The board values are set after the typing, and result applies to all four reads, so false
    // makes every Get fail while still delivering these values.
    std::copy(board.temps.begin(), board.temps.end(), device_->temps);
    device_->state = board.state;
    device_->fan_on = board.fan_on;
    device_->fan_off = board.fan_off;
    device_->alarm_on = board.alarm_on;
    device_->alarm_off = board.alarm_off;
    device_->outs = board.outs;
    device_->result = board.result;

    // Button3 is Read.
    Click(form_->Button3);

    EXPECT_EQ(form_->Edit2->text(), expected.temps[0]);
    EXPECT_EQ(form_->Edit3->text(), expected.temps[1]);
    EXPECT_EQ(form_->Edit4->text(), expected.temps[2]);
    EXPECT_EQ(form_->Edit5->text(), expected.temps[3]);
    EXPECT_EQ(form_->Label9->text(), expected.fan_state);
    EXPECT_EQ(form_->Label12->text(), expected.alarm_state);
    EXPECT_EQ(form_->Label9->size(), form_->Label9->sizeHint()) << "fits its text";
    EXPECT_EQ(form_->Label12->size(), form_->Label12->sizeHint()) << "fits its text";
    EXPECT_EQ(form_->FloatEdit2->Value(), expected.fan_on);
    EXPECT_EQ(form_->FloatEdit3->Value(), expected.fan_off);
    EXPECT_EQ(form_->FloatEdit1->Value(), expected.alarm_on);
    EXPECT_EQ(form_->FloatEdit4->Value(), expected.alarm_off);
    // For whole values the edit shows the number without a decimal part, e.g. 60.0 shows as "60".
    EXPECT_EQ(form_->FloatEdit2->text(), QString::number(expected.fan_on));
    const auto boxes = OutputBoxes(*form_);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->isChecked(), expected.boxes[i]) << boxes[i]->text().toStdString();
    EXPECT_EQ(form_->StatusBar1->currentMessage(), "before") << "Read leaves the status alone";
}

// kNone leaves every box unticked; kAll ticks all seven.
constexpr std::array<bool, 7> kNone{};
constexpr std::array<bool, 7> kAll{true, true, true, true, true, true, true};

// State bit 0 is the fan and bit 1 the alarm: 3 shows both ON, 2 only the alarm, and 4|8|128
// neither. Outs 255 ticks all seven boxes, since bit 7 has no box. Thresholds of 100, 255 and 200
// all show as 99. A failing read of zeros still shows zeros.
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
                 {{"1", "2", "3", "4"},
                  "OFF",
                  "OFF",
                  1,
                  2,
                  3,
                  4,
                  {true, false, false, false, false, true, true}}},
        ReadCase{{"ThresholdsAbove99Clamped", {1, 2, 3, 4}, 0, 100, 255, 99, 200, 0, true},
                 {{"1", "2", "3", "4"}, "OFF", "OFF", 99, 99, 99, 99, kNone}},
        ReadCase{{"NegativeTemperature", {-5, 0, 0, 0}, 0, 0, 0, 0, 0, 0, true},
                 {{"-5", "0", "0", "0"}, "OFF", "OFF", 0, 0, 0, 0, kNone}}),
    [](const auto &Info) { return Info.param.board.name; });

// ---- Write ------------------------------------------------------------

struct WriteCase {
    // Also the test case's name.
    std::string name;
    // Typed into FloatEdit2, FloatEdit3, FloatEdit1, FloatEdit4; empty: left.
    std::array<const char *, 4> typed;
    // Boxes clicked once each from their unticked start.
    std::array<bool, 7> ticked;
    // What every Set call answers.
    bool result;
    // The exact calls expected, in order, with their arguments.
    std::vector<Call> sent;
};

std::ostream &operator<<(std::ostream &out, const WriteCase &row)
{
    return out << row.name;
}

class WriteTest : public WindowFixture, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, SendsThresholdsThenOutputs)
{
    const WriteCase &row = GetParam();
    const std::array<TFloatEdit *, 4> edits{form_->FloatEdit2, form_->FloatEdit3, form_->FloatEdit1,
                                            form_->FloatEdit4};
    // Edits are filled in the order of the sent values: fan on, fan off, alarm on, alarm off.
    // Typed swaps '.' for the edit's decimal separator, so "45.9" is typed the way the edit's
    // locale writes it.
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (*row.typed[i])
            Type(edits[i], Typed(edits[i], row.typed[i]));
    const auto boxes = OutputBoxes(*form_);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (row.ticked[i])
            Click(boxes[i]);
    // Set last; NoBoardStillSendsAll shows that a failing answer stops none of the three calls.
    device_->result = row.result;

    // Button4 is Write.
    Click(form_->Button4);

    EXPECT_EQ(device_->calls, row.sent);
}

// Start values are 50 and 45 for the fan and 55 and 50 for the alarm. Fractions are cut, not
// rounded (45.9 gives 45, 98.999 gives 98), and 150 is sent as 99. The boxes sum their bits: OUT1
// and OUT6 give 1 + 32 = 33. {false, true} ticks only OUT2, giving 2, because the rest of the
// array is false.
INSTANTIATE_TEST_SUITE_P(
    Window, WriteTest,
    testing::Values(WriteCase{"StartValuesNoBoxes",
                              {"", "", "", ""},
                              kNone,
                              true,
                              {{"SetFan", {50, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {0}}}},
                    WriteCase{"FractionsTruncated",
                              {"45.9", "45.5", "0.99", "98.999"},
                              kNone,
                              true,
                              {{"SetFan", {45, 45}}, {"SetAlarm", {0, 98}}, {"SetOuts", {0}}}},
                    WriteCase{"TypedAbove99Clamped",
                              {"150", "", "", ""},
                              kNone,
                              true,
                              {{"SetFan", {99, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {0}}}},
                    WriteCase{"AllSevenBoxes",
                              {"", "", "", ""},
                              kAll,
                              true,
                              {{"SetFan", {50, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {127}}}},
                    WriteCase{"EnableAlone",
                              {"", "", "", ""},
                              {false, false, false, false, false, false, true},
                              true,
                              {{"SetFan", {50, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {64}}}},
                    WriteCase{"Out1AndOut6",
                              {"", "", "", ""},
                              {true, false, false, false, false, true, false},
                              true,
                              {{"SetFan", {50, 45}}, {"SetAlarm", {55, 50}}, {"SetOuts", {33}}}},
                    WriteCase{"NoBoardStillSendsAll",
                              {"12", "", "", "7"},
                              {false, true},
                              false,
                              {{"SetFan", {12, 45}}, {"SetAlarm", {55, 7}}, {"SetOuts", {2}}}}),
    [](const auto &Info) { return Info.param.name; });

// ---- Sequences of presses --------------------------------------------

using WindowTest = WindowFixture;

// The read replaces the start values with the board's: 120 is clamped to 99 and written back, and
// the other thresholds are 0 from the reset device. Of 128|4 only bit 2 has a box, so SetOuts gets
// 4.
TEST_F(WindowTest, ReadCallsInOrderAndWritesTheClampedThresholdBack)
{
    device_->fan_on = 120;
    device_->outs = 128 | 4; // bit 7 has no box
    Click(form_->Button3);
    Click(form_->Button4);
    EXPECT_EQ(device_->calls, (std::vector<Call>{{"GetTemp", {}},
                                                 {"GetFan", {}},
                                                 {"GetAlarm", {}},
                                                 {"GetOuts", {}},
                                                 {"SetFan", {99, 0}},
                                                 {"SetAlarm", {0, 0}},
                                                 {"SetOuts", {4}}}));
}

struct StatusCase {
    // Also the test case's name.
    std::string name;
    std::vector<bool> open_results; // one press of Open Device each
    // Whether Button2 is pressed after the opens.
    bool then_close;
    // Expected status bar text at the end.
    const char *status;
    // Expected calls, by name only.
    Functions called;
};

std::ostream &operator<<(std::ostream &out, const StatusCase &row)
{
    return out << row.name;
}

class StatusTest : public WindowFixture, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, OpenAndCloseSetTheStatusText)
{
    // Each press sees its own result, and only the last press decides the text.
    for (bool result : GetParam().open_results) {
        device_->result = result;
        Click(form_->Button1);
    }
    if (GetParam().then_close)
        Click(form_->Button2);
    EXPECT_EQ(form_->StatusBar1->currentMessage(), GetParam().status);
    EXPECT_EQ(device_->FunctionsCalled(), GetParam().called);
    // Close Device must leave the window open, unlike the Exit button.
    EXPECT_TRUE(form_->isVisible());
}

// Close empties the text after a found board and after a failed open, and still calls CloseDevice
// when no open came before.
INSTANTIATE_TEST_SUITE_P(
    Window, StatusTest,
    testing::Values(
        StatusCase{"OpenFound", {true}, false, "TQ-735 connected.", {"OpenDevice"}},
        StatusCase{"OpenNotFound", {false}, false, "Error.", {"OpenDevice"}},
        StatusCase{"OpenTwiceShowsTheSecond",
                   {true, false},
                   false,
                   "Error.",
                   {"OpenDevice", "OpenDevice"}},
        StatusCase{"OpenTwiceFoundAtLast",
                   {false, true},
                   false,
                   "TQ-735 connected.",
                   {"OpenDevice", "OpenDevice"}},
        StatusCase{"CloseEmptiesTheText", {true}, true, "", {"OpenDevice", "CloseDevice"}},
        StatusCase{"CloseWithNoBoardStillCalls", {}, true, "", {"CloseDevice"}},
        StatusCase{"CloseAfterAFailedOpen", {false}, true, "", {"OpenDevice", "CloseDevice"}}),
    [](const auto &Info) { return Info.param.name; });

struct CloseCase {
    std::string name;
    // How the window is closed in this case.
    void (*close_window)(TForm1 &);
};

std::ostream &operator<<(std::ostream &out, const CloseCase &row)
{
    return out << row.name;
}

class CloseTest : public WindowFixture, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosesTheBoardOnceAndTheWindow)
{
    device_->result = false; // what CloseDevice answers changes nothing
    GetParam().close_window(*form_);
    // Exactly one CloseDevice, whichever way the window is closed.
    EXPECT_EQ(device_->FunctionsCalled(), Functions{"CloseDevice"});
    EXPECT_FALSE(form_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Window, CloseTest,
    testing::Values(CloseCase{"ExitButton",
                              [](TForm1 &Form) { WindowFixture::Click(Form.Button5); }},
                    // The window system's close request, as the title bar's close box sends it.
                    CloseCase{"CloseBox", [](TForm1 &Form) { Form.windowHandle()->close(); }}),
    [](const auto &Info) { return Info.param.name; });

// Temperature edits are display only: Write sends no temperature, and Read overwrites the typed 99
// with the board's 21.
TEST_F(WindowTest, TemperatureTextTypedIsNeverReadAndReplacedByTheNextRead)
{
    Type(form_->Edit2, QStringLiteral("99"));
    Click(form_->Button4);
    device_->temps[0] = 21;
    Click(form_->Button3);
    EXPECT_EQ(form_->Edit2->text(), "21");
    EXPECT_EQ(device_->FunctionsCalled(), (Functions{"SetFan", "SetAlarm", "SetOuts", "GetTemp",
                                                     "GetFan", "GetAlarm", "GetOuts"}));
}

} // namespace
