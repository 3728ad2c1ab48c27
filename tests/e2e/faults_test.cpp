// Faulty replies as the library reports them. The board answers the open
// cleanly and then strikes exactly one reply, so what follows the fault
// shows whether the session recovers.
#include "board_session.h"
#include "command_table.h"

namespace e2e {
namespace {

// The thresholds a fresh simulated board holds.
const std::pair<int32_t, int32_t> kFan{50, 45};
const std::pair<int32_t, int32_t> kAlarm{55, 50};

// Only the first reply after the open's identity query is struck.
std::vector<std::string> OneFaultAfterTheOpen(std::vector<std::string> fault)
{
    fault.insert(fault.end(), {"--faults-after", "1", "--fault-limit", "1"});
    return fault;
}

struct FaultCase {
    const char *name;
    const char *kind; // as the simulator counts it
    std::vector<std::string> options;
    const char *error; // empty: the struck command still succeeds
};

class FaultyReply : public BoardTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyReply, IsReportedAndTheSessionGoesOn)
{
    const FaultCase &fault = GetParam();
    OpenBoard(OneFaultAfterTheOpen(fault.options));

    std::pair<int32_t, int32_t> fan{-1, -1};
    bool ok = false;
    const milliseconds took = TimeOf([&] { ok = TQ735_GetFan(&fan.first, &fan.second); });
    EXPECT_EQ(ok, *fault.error == '\0');
    EXPECT_EQ(LastError(), fault.error);
    EXPECT_LT(took, milliseconds(1000)) << "a byte time-out is 200 ms";
    if (ok) {
        EXPECT_EQ(fan, kFan);
    }

    // Whatever the fault left on the line, each later command gets its own reply.
    std::pair<int32_t, int32_t> alarm{-1, -1};
    EXPECT_TRUE(TQ735_GetAlarm(&alarm.first, &alarm.second)) << LastError();
    int32_t outs = -1;
    EXPECT_TRUE(TQ735_GetOuts(&outs)) << LastError();
    EXPECT_EQ(alarm, kAlarm);
    EXPECT_EQ(outs, 0);

    ASSERT_EQ(board_->Stop(), 0);
    const auto stats = board_->Stats();
    EXPECT_EQ(stats["faults"][fault.kind], 1);
    EXPECT_EQ(stats["corrupt"], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultyReply,
    testing::Values(
        FaultCase{"silent", "silent", {"--silent", "1"}, kNoResponse},
        FaultCase{"bad_crc", "bad-crc", {"--bad-crc", "1"}, kNoResponse},
        FaultCase{"drop_byte", "drop-byte", {"--drop-byte", "1"}, kNoResponse},
        // The rest of the reply comes after the 200 ms time-out, and within
        // the next command's first 200 ms, whose receive skips it as line
        // noise. 300 ms leaves 100 ms of slack on either side.
        FaultCase{"stall_300ms", "stall", {"--stall", "300"}, kNoResponse},
        // 255 data bytes do not fit the library's 200-byte reply buffer.
        FaultCase{"oversize", "oversize", {"--oversize", "1"}, kNoResponse},
        FaultCase{"busy", "busy", {"--busy", "1"}, "Get fan error: device busy."},
        // The hunt for the frame start gives up after 512 bytes, so the FEND
        // of a reply behind 511 bytes of noise is still found.
        FaultCase{"noise_511_bytes", "noise", {"--noise", "1", "--noise-bytes", "511"}, ""},
        FaultCase{
            "noise_600_bytes", "noise", {"--noise", "1", "--noise-bytes", "600"}, kNoResponse},
        FaultCase{"extra_frame", "extra-frame", {"--extra-frame", "1"}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A busy board carries nothing out; every command names itself in the text,
// but the information reply carries no status, so the busy answer to it is
// the board-wide one without an operation.
struct BusyCase {
    const char *name;
    const char *command; // in the command table, with values a fresh board does not hold
    const char *error;
};

class BusyBoard : public BoardTest, public testing::WithParamInterface<BusyCase> {};

TEST_P(BusyBoard, RefusesTheCommandAndChangesNothing)
{
    OpenBoard(OneFaultAfterTheOpen({"--busy", "1"}));
    tq735test::CommandOutput written;
    EXPECT_FALSE(tq735test::FindCommand(GetParam().command).call(written));
    EXPECT_EQ(LastError(), GetParam().error);

    int32_t outs = -1;
    std::pair<int32_t, int32_t> fan{-1, -1}, alarm{-1, -1};
    EXPECT_TRUE(TQ735_GetOuts(&outs)) << LastError();
    EXPECT_TRUE(TQ735_GetFan(&fan.first, &fan.second)) << LastError();
    EXPECT_TRUE(TQ735_GetAlarm(&alarm.first, &alarm.second)) << LastError();
    EXPECT_EQ(outs, 0);
    EXPECT_EQ(fan, kFan);
    EXPECT_EQ(alarm, kAlarm);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BusyBoard,
    testing::Values(BusyCase{"get_info", "GetInfo", "device busy."},
                    BusyCase{"set_outs", "SetOuts", "Set outs error: device busy."},
                    BusyCase{"get_outs", "GetOuts", "Get outs error: device busy."},
                    BusyCase{"set_fan", "SetFan", "Set fan error: device busy."},
                    BusyCase{"get_fan", "GetFan", "Get fan error: device busy."},
                    BusyCase{"set_alarm", "SetAlarm", "Set alarm error: device busy."},
                    BusyCase{"get_alarm", "GetAlarm", "Get alarm error: device busy."},
                    BusyCase{"get_temp", "GetTemp", "Get temp. error: device busy."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
