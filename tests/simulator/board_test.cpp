/*
 * Tests the simulated board's request handling by passing Frame values to HandleRequest and
 * comparing the reply frames. A parameter table checks that each command answers under its own
 * code with the exact data bytes: a status byte first, then any values. Fixture tests then check
 * the starting thresholds and outputs, read-back of stored values, and that refused threshold
 * pairs keep the old pair. They also check that GetTemp reports the thermal model's readings and
 * state bits, and address filtering through IsForBoard. The BusyReply tests need no board and only
 * look at the reply's code and status byte.
 */
#include "board.h"

#include <gtest/gtest.h>

using namespace tq735sim;

namespace {

using Bytes = std::vector<uint8_t>;

// Serves both as the board's info text and, through InfoReply, as the expected GetInfo payload.
const std::string kInfo = "TQ-735 under test";

class BoardTest : public testing::Test {
protected:
    // Builds a request and returns the reply. The default address 0 is one IsForBoard accepts both
    // before and after an address is set.
    Frame Ask(uint8_t command, const Bytes &data = {}, uint8_t address = 0)
    {
        return HandleRequest(board_, Frame{address, command, data});
    }

    // Each test gets its own fixture and so a fresh board, so settings made in one test never
    // reach another.
    Board board_{kInfo, 25.0};
};

// One table row: name becomes the gtest case suffix through the lambda, request is the data sent,
// and reply is the exact expected reply data.
struct CommandCase {
    const char *name;
    uint8_t command;
    Bytes request;
    Bytes reply;
};

class CommandTable : public BoardTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, RepliesUnderTheRequestCodeWithTheLaidOutData)
{
    const CommandCase &c = GetParam();
    const Frame reply = Ask(c.command, c.request);
    EXPECT_EQ(reply.command, c.command);
    // Ask sends to address 0, so the reply must come back under address 0.
    EXPECT_EQ(reply.address, 0);
    EXPECT_EQ(reply.data, c.reply);
}

// The info text followed by one zero byte; the 17-character kInfo gives an 18-byte reply.
Bytes InfoReply()
{
    Bytes text(kInfo.begin(), kInfo.end());
    text.push_back(0);
    return text;
}

// 255 bytes holding 0 to 254, the most a one-byte length field can count.
Bytes AllValues()
{
    Bytes all(255);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i);
    return all;
}

// A default-built board whose outs, fan and alarm supply the expected values for the Get rows, so
// the table doesn't repeat those numbers; its info text plays no part.
const Board kFresh{"", 25.0};

// Two kinds of refusal appear here: a wrong data length or an unknown code gets
// StatusInvalidPacket, while a well-formed request with bad values gets StatusInvalidParameters.
// So address 0x80 and fan 55,60 (off above on) are refused as parameters, but an equal pair such
// as 60,60 is accepted.
INSTANTIATE_TEST_SUITE_P(
    FreshBoard, CommandTable,
    testing::Values(
        CommandCase{"EchoEmpty", CmdGetEcho, {}, {}},
        CommandCase{
            "EchoSpecialBytes", CmdGetEcho, {0xC0, 0xDB, 0x0D, 0x11}, {0xC0, 0xDB, 0x0D, 0x11}},
        CommandCase{"EchoLongest", CmdGetEcho, AllValues(), AllValues()},
        CommandCase{"Info", CmdGetInfo, {}, InfoReply()},
        CommandCase{"SetAddress", CmdSetAddress, {5}, {StatusOk}},
        CommandCase{"SetAddressTooHigh", CmdSetAddress, {0x80}, {StatusInvalidParameters}},
        CommandCase{"SetAddressNoData", CmdSetAddress, {}, {StatusInvalidPacket}},
        CommandCase{"GetAddress", CmdGetAddress, {}, {StatusOk, 0}},
        CommandCase{"SetOuts", CmdSetOuts, {0xFF}, {StatusOk}},
        CommandCase{"SetOutsNoData", CmdSetOuts, {}, {StatusInvalidPacket}},
        CommandCase{"SetOutsTwoBytes", CmdSetOuts, {1, 2}, {StatusInvalidPacket}},
        CommandCase{"GetOuts", CmdGetOuts, {}, {StatusOk, kFresh.outs}},
        CommandCase{"SetFan", CmdSetFan, {60, 55}, {StatusOk}},
        CommandCase{"SetFanEqualPair", CmdSetFan, {60, 60}, {StatusOk}},
        CommandCase{"SetFanOffAboveOn", CmdSetFan, {55, 60}, {StatusInvalidParameters}},
        CommandCase{"SetFanOneByte", CmdSetFan, {60}, {StatusInvalidPacket}},
        CommandCase{"SetFanThreeBytes", CmdSetFan, {60, 55, 1}, {StatusInvalidPacket}},
        CommandCase{"GetFan", CmdGetFan, {}, {StatusOk, kFresh.fan.t_on, kFresh.fan.t_off}},
        CommandCase{"SetAlarm", CmdSetAlarm, {70, 65}, {StatusOk}},
        CommandCase{"SetAlarmOffAboveOn", CmdSetAlarm, {65, 70}, {StatusInvalidParameters}},
        CommandCase{"SetAlarmNoData", CmdSetAlarm, {}, {StatusInvalidPacket}},
        CommandCase{"GetAlarm", CmdGetAlarm, {}, {StatusOk, kFresh.alarm.t_on, kFresh.alarm.t_off}},
        CommandCase{"GetOutsWithData", CmdGetOuts, {1}, {StatusInvalidPacket}},
        CommandCase{"GetFanWithData", CmdGetFan, {1}, {StatusInvalidPacket}},
        CommandCase{"GetTempWithData", CmdGetTemp, {1}, {StatusInvalidPacket}},
        CommandCase{"Unknown0", 0, {}, {StatusInvalidPacket}},
        CommandCase{"Unknown1", 1, {}, {StatusInvalidPacket}},
        CommandCase{"Unknown13", 13, {}, {StatusInvalidPacket}},
        CommandCase{"Unknown127", 127, {1, 2}, {StatusInvalidPacket}}),
    [](const testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

TEST_F(BoardTest, StartsWithTheFactoryThresholds)
{
    // Starting values: fan on at 50 and off at 45, alarm on at 55 and off at 50, all outputs off.
    EXPECT_EQ(Ask(CmdGetFan).data, (Bytes{StatusOk, 50, 45}));
    EXPECT_EQ(Ask(CmdGetAlarm).data, (Bytes{StatusOk, 55, 50}));
    EXPECT_EQ(Ask(CmdGetOuts).data, (Bytes{StatusOk, 0}));
}

TEST_F(BoardTest, KeepsWhatWasSetAllEightOutputBits)
{
    // 0xC5 sets bits 7, 6, 2 and 0, so both high and low output bits must survive the round trip;
    // board_.outs is checked directly too.
    ASSERT_EQ(Ask(CmdSetOuts, {0xC5}).data, Bytes{StatusOk});
    EXPECT_EQ(Ask(CmdGetOuts).data, (Bytes{StatusOk, 0xC5}));
    EXPECT_EQ(board_.outs, 0xC5);
}

// Set and get codes of the two threshold pairs.
struct PairCommands {
    const char *name;
    uint8_t set;
    uint8_t get;
};

class ThresholdPair : public BoardTest, public testing::WithParamInterface<PairCommands> {};

TEST_P(ThresholdPair, KeepsANewPair)
{
    // A pair with off far below on is still accepted and read back unchanged.
    ASSERT_EQ(Ask(GetParam().set, {70, 20}).data, Bytes{StatusOk});
    EXPECT_EQ(Ask(GetParam().get).data, (Bytes{StatusOk, 70, 20}));
}

TEST_P(ThresholdPair, RefusedPairKeepsTheOldOne)
{
    const Bytes old = Ask(GetParam().get).data;
    // 40,41 is refused as a parameter because off lies above on, and a single byte is refused as a
    // packet; the last check shows neither refusal touches the stored pair.
    EXPECT_EQ(Ask(GetParam().set, {40, 41}).data, Bytes{StatusInvalidParameters});
    EXPECT_EQ(Ask(GetParam().set, {40}).data, Bytes{StatusInvalidPacket});
    EXPECT_EQ(Ask(GetParam().get).data, old);
}

INSTANTIATE_TEST_SUITE_P(FanAndAlarm, ThresholdPair,
                         testing::Values(PairCommands{"Fan", CmdSetFan, CmdGetFan},
                                         PairCommands{"Alarm", CmdSetAlarm, CmdGetAlarm}),
                         [](const testing::TestParamInfo<PairCommands> &info) {
                             return info.param.name;
                         });

// Drives the thermal model one second at a time, with the enable and all output bits set, until
// both state bits are on. It gives up after 900 steps, which the ASSERT then reports.
TEST_F(BoardTest, TemperatureReplyCarriesTheFourReadingsAndTheStateBits)
{
    // With every output on the fan and the alarm cycle: on to a moment when
    // both are on.
    for (int second = 0; second < 900 && board_.thermal.StateBits() != (kFanOnBit | kAlarmOnBit);
         ++second)
        board_.thermal.Advance(1, {kEnableBit | kOutputBits, board_.fan, board_.alarm});
    ASSERT_EQ(board_.thermal.StateBits(), kFanOnBit | kAlarmOnBit);
    const auto readings = board_.thermal.Readings();
    // The reply is six bytes: status, the four readings in order, then the state bits.
    EXPECT_EQ(Ask(CmdGetTemp).data, (Bytes{StatusOk, readings[0], readings[1], readings[2],
                                           readings[3], board_.thermal.StateBits()}));
}

TEST_F(BoardTest, AnswersUnaddressedFramesAndItsOwnAddressOnly)
{
    EXPECT_TRUE(IsForBoard(board_, Frame{0, CmdGetOuts, {}}));
    EXPECT_FALSE(IsForBoard(board_, Frame{5, CmdGetOuts, {}}));

    // After the address is set to 5, frames for 0 and 5 are both taken, any other address is not,
    // and the reply carries the request's address 5.
    ASSERT_EQ(Ask(CmdSetAddress, {5}).data, Bytes{StatusOk});
    EXPECT_EQ(Ask(CmdGetAddress).data, (Bytes{StatusOk, 5}));
    EXPECT_TRUE(IsForBoard(board_, Frame{0, CmdGetOuts, {}}));
    EXPECT_TRUE(IsForBoard(board_, Frame{5, CmdGetOuts, {}}));
    EXPECT_FALSE(IsForBoard(board_, Frame{6, CmdGetOuts, {}}));
    EXPECT_EQ(Ask(CmdGetOuts, {}, 5).address, 5);
}

TEST(BusyReply, CarriesStatus2UnderTheRequestCode)
{
    // Covers a set code, a get code and code 40, which has no command; each gets StatusBusy under
    // its own code.
    for (uint8_t command : {uint8_t{CmdSetOuts}, uint8_t{CmdGetTemp}, uint8_t{40}}) {
        const Frame reply = BusyReply(Frame{0, command, {1}});
        EXPECT_EQ(reply.command, command);
        EXPECT_EQ(reply.data, Bytes{StatusBusy});
    }
}

TEST(BusyReply, EchoAndInfoAnswerBusyUnderCode0)
{
    // Echo and info are the exceptions: their busy reply comes under code 0, not under the
    // request's code.
    for (uint8_t command : {uint8_t{CmdGetEcho}, uint8_t{CmdGetInfo}}) {
        const Frame reply = BusyReply(Frame{0, command, {}});
        EXPECT_EQ(reply.command, 0);
        EXPECT_EQ(reply.data, Bytes{StatusBusy});
    }
}

} // namespace
