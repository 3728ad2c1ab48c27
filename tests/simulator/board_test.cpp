#include "board.h"

#include <gtest/gtest.h>

using namespace tq735sim;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kInfo = "TQ-735 under test";

class BoardTest : public testing::Test {
protected:
    Frame Ask(uint8_t command, const Bytes &data = {}, uint8_t address = 0)
    {
        return HandleRequest(board_, Frame{address, command, data});
    }

    Board board_{kInfo, 25.0};
};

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
    EXPECT_EQ(reply.address, 0);
    EXPECT_EQ(reply.data, c.reply);
}

Bytes InfoReply()
{
    Bytes text(kInfo.begin(), kInfo.end());
    text.push_back(0);
    return text;
}

Bytes AllValues()
{
    Bytes all(255);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i);
    return all;
}

const Board kFresh{"", 25.0};

INSTANTIATE_TEST_SUITE_P(
    FreshBoard, CommandTable,
    testing::Values(
        CommandCase{"EchoEmpty", kCmdEcho, {}, {}},
        CommandCase{"EchoSpecialBytes", kCmdEcho, {0xC0, 0xDB, 0x0D, 0x11}, {0xC0, 0xDB, 0x0D, 0x11}},
        CommandCase{"EchoLongest", kCmdEcho, AllValues(), AllValues()},
        CommandCase{"Info", kCmdGetInfo, {}, InfoReply()},
        CommandCase{"SetAddress", kCmdSetAddress, {5}, {kStatusOk}},
        CommandCase{"SetAddressTooHigh", kCmdSetAddress, {0x80}, {kStatusInvalidParameters}},
        CommandCase{"SetAddressNoData", kCmdSetAddress, {}, {kStatusInvalidPacket}},
        CommandCase{"GetAddress", kCmdGetAddress, {}, {kStatusOk, 0}},
        CommandCase{"SetOuts", kCmdSetOuts, {0xFF}, {kStatusOk}},
        CommandCase{"SetOutsNoData", kCmdSetOuts, {}, {kStatusInvalidPacket}},
        CommandCase{"SetOutsTwoBytes", kCmdSetOuts, {1, 2}, {kStatusInvalidPacket}},
        CommandCase{"GetOuts", kCmdGetOuts, {}, {kStatusOk, kFresh.outs}},
        CommandCase{"SetFan", kCmdSetFan, {60, 55}, {kStatusOk}},
        CommandCase{"SetFanEqualPair", kCmdSetFan, {60, 60}, {kStatusOk}},
        CommandCase{"SetFanOffAboveOn", kCmdSetFan, {55, 60}, {kStatusInvalidParameters}},
        CommandCase{"SetFanOneByte", kCmdSetFan, {60}, {kStatusInvalidPacket}},
        CommandCase{"SetFanThreeBytes", kCmdSetFan, {60, 55, 1}, {kStatusInvalidPacket}},
        CommandCase{"GetFan", kCmdGetFan, {}, {kStatusOk, kFresh.fan.on, kFresh.fan.off}},
        CommandCase{"SetAlarm", kCmdSetAlarm, {70, 65}, {kStatusOk}},
        CommandCase{"SetAlarmOffAboveOn", kCmdSetAlarm, {65, 70}, {kStatusInvalidParameters}},
        CommandCase{"SetAlarmNoData", kCmdSetAlarm, {}, {kStatusInvalidPacket}},
        CommandCase{"GetAlarm", kCmdGetAlarm, {}, {kStatusOk, kFresh.alarm.on, kFresh.alarm.off}},
        CommandCase{"GetOutsWithData", kCmdGetOuts, {1}, {kStatusInvalidPacket}},
        CommandCase{"GetFanWithData", kCmdGetFan, {1}, {kStatusInvalidPacket}},
        CommandCase{"GetTempWithData", kCmdGetTemp, {1}, {kStatusInvalidPacket}},
        CommandCase{"Unknown0", 0, {}, {kStatusInvalidPacket}},
        CommandCase{"Unknown1", 1, {}, {kStatusInvalidPacket}},
        CommandCase{"Unknown13", 13, {}, {kStatusInvalidPacket}},
        CommandCase{"Unknown127", 127, {1, 2}, {kStatusInvalidPacket}}),
    [](const testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

TEST_F(BoardTest, StartsWithTheFactoryThresholds)
{
    EXPECT_EQ(Ask(kCmdGetFan).data, (Bytes{kStatusOk, 50, 45}));
    EXPECT_EQ(Ask(kCmdGetAlarm).data, (Bytes{kStatusOk, 55, 50}));
    EXPECT_EQ(Ask(kCmdGetOuts).data, (Bytes{kStatusOk, 0}));
}

TEST_F(BoardTest, KeepsWhatWasSetAllEightOutputBits)
{
    ASSERT_EQ(Ask(kCmdSetOuts, {0xC5}).data, Bytes{kStatusOk});
    EXPECT_EQ(Ask(kCmdGetOuts).data, (Bytes{kStatusOk, 0xC5}));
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
    ASSERT_EQ(Ask(GetParam().set, {70, 20}).data, Bytes{kStatusOk});
    EXPECT_EQ(Ask(GetParam().get).data, (Bytes{kStatusOk, 70, 20}));
}

TEST_P(ThresholdPair, RefusedPairKeepsTheOldOne)
{
    const Bytes old = Ask(GetParam().get).data;
    EXPECT_EQ(Ask(GetParam().set, {40, 41}).data, Bytes{kStatusInvalidParameters});
    EXPECT_EQ(Ask(GetParam().set, {40}).data, Bytes{kStatusInvalidPacket});
    EXPECT_EQ(Ask(GetParam().get).data, old);
}

INSTANTIATE_TEST_SUITE_P(FanAndAlarm, ThresholdPair,
                         testing::Values(PairCommands{"Fan", kCmdSetFan, kCmdGetFan},
                                         PairCommands{"Alarm", kCmdSetAlarm, kCmdGetAlarm}),
                         [](const testing::TestParamInfo<PairCommands> &info) {
                             return info.param.name;
                         });

TEST_F(BoardTest, TemperatureReplyCarriesTheFourReadingsAndTheStateBits)
{
    board_.thermal.Advance(900, {kEnableBit | kOutputBits, board_.fan, board_.alarm});
    ASSERT_NE(board_.thermal.StateBits(), 0);
    const auto readings = board_.thermal.Readings();
    EXPECT_EQ(Ask(kCmdGetTemp).data, (Bytes{kStatusOk, readings[0], readings[1], readings[2],
                                            readings[3], board_.thermal.StateBits()}));
}

TEST_F(BoardTest, AnswersUnaddressedFramesAndItsOwnAddressOnly)
{
    EXPECT_TRUE(IsForBoard(board_, Frame{0, kCmdGetOuts, {}}));
    EXPECT_FALSE(IsForBoard(board_, Frame{5, kCmdGetOuts, {}}));

    ASSERT_EQ(Ask(kCmdSetAddress, {5}).data, Bytes{kStatusOk});
    EXPECT_EQ(Ask(kCmdGetAddress).data, (Bytes{kStatusOk, 5}));
    EXPECT_TRUE(IsForBoard(board_, Frame{0, kCmdGetOuts, {}}));
    EXPECT_TRUE(IsForBoard(board_, Frame{5, kCmdGetOuts, {}}));
    EXPECT_FALSE(IsForBoard(board_, Frame{6, kCmdGetOuts, {}}));
    EXPECT_EQ(Ask(kCmdGetOuts, {}, 5).address, 5);
}

TEST(BusyReply, CarriesStatus2UnderTheRequestCode)
{
    for (uint8_t command : {uint8_t{kCmdSetOuts}, uint8_t{kCmdGetTemp}, uint8_t{40}}) {
        const Frame reply = BusyReply(Frame{0, command, {1}});
        EXPECT_EQ(reply.command, command);
        EXPECT_EQ(reply.data, Bytes{kStatusBusy});
    }
}

TEST(BusyReply, EchoAndInfoAnswerBusyUnderCode0)
{
    for (uint8_t command : {uint8_t{kCmdEcho}, uint8_t{kCmdGetInfo}}) {
        const Frame reply = BusyReply(Frame{0, command, {}});
        EXPECT_EQ(reply.command, 0);
        EXPECT_EQ(reply.data, Bytes{kStatusBusy});
    }
}

} // namespace
