#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "command_table.h"
#include "link_fixture.h"

namespace {

using namespace std::chrono_literals;

const std::string kNotReady = "IO error: device not ready.";
const std::string kNoResponse = "IO error: device not responding.";
// When a reply comes in after its request was written on a paced line,
// whole or from its first byte: by then a request and the longest reply
// (14 bytes, 3.6 ms at 38400 baud) can have been on the wire.
constexpr uint64_t kPacedReplyDelayMs = 4;

// A board that identifies itself and then answers each command with the
// reply data that `replies` holds for its code; silent for other codes.
ScriptedConverter &AddBoardReplying(const std::map<uint8_t, Bytes> *replies)
{
    return AddBoard([replies](uint8_t command, const Bytes &) {
        const auto reply = replies->find(command);
        if (reply != replies->end())
            return Frame(command, reply->second);
        return command == 3 ? Frame(3, InfoData("TQ-735 test board")) : Bytes{};
    });
}

class DeviceTest : public LinkTest {
protected:
    // Opens a board whose answers the test may change afterwards.
    void OpenBoard(std::map<uint8_t, Bytes> answers = {})
    {
        replies_ = std::move(answers);
        AddBoardReplying(&replies_);
        ASSERT_TRUE(TQ735_OpenDevice());
        Driver().calls.clear();
        Pause();
    }

    // Opens a board on a line that brings each byte in its time, as far as
    // a millisecond clock shows it: the identity's reply starts after the
    // request is on the wire and comes a byte a millisecond.
    void OpenPacedBoard(std::map<uint8_t, Bytes> answers = {})
    {
        replies_ = std::move(answers);
        auto &converter = AddBoardReplying(&replies_);
        converter.reply_delay_ms = kPacedReplyDelayMs;
        converter.reply_spacing_ms = 1;
        ASSERT_TRUE(TQ735_OpenDevice());
        converter.reply_delay_ms = 0;
        converter.reply_spacing_ms = 0;
        Driver().calls.clear();
        Pause();
    }

    // A moment passes, as between two clicks: the line has long been quiet.
    static void Pause() { Driver().now_ms += 50; }

    // Sets every output to a marker so that the test sees each one written.
    struct Outputs {
        int32_t v[5] = {77, 77, 77, 77, 77};
    };

    std::map<uint8_t, Bytes> replies_;
};

// One exported command function, called with fixed arguments.
struct CommandCase {
    const char *name;
    std::function<bool(int32_t *out)> call;
    uint8_t code;
    std::string operation;
    Bytes request;
    Bytes reply;
    std::vector<int32_t> delivered;
};

void PrintTo(const CommandCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

// A command of the command table, answered with this reply, which delivers
// these values. What the function leaves unwritten stays as the test set it.
CommandCase TableCommand(const char *name, Bytes reply, std::vector<int32_t> delivered)
{
    const tq735test::BoardCommand &command = tq735test::FindCommand(name);
    const auto call = [&command](int32_t *out) {
        tq735test::CommandOutput written;
        std::copy(out, out + 5, written.values);
        const bool ok = command.call(written);
        std::copy(written.values, written.values + 5, out);
        return ok;
    };
    return {command.name,        call,
            command.code,        tq735test::OperationText(command.code),
            command.request,     std::move(reply),
            std::move(delivered)};
}

std::vector<CommandCase> CommandCases()
{
    return {
        TableCommand("SetOuts", {0}, {}),
        {"SetOutsKeepsTheLowByte",
         [](int32_t *) { return TQ735_SetOuts(261); },
         6,
         "Set outs error: ",
         {5},
         {0},
         {}},
        TableCommand("GetOuts", {0, 0xFF}, {255}),
        TableCommand("SetFan", {0}, {}),
        {"SetFanDropsHighBits",
         [](int32_t *) { return TQ735_SetFan(0x1C0, -1); },
         8,
         "Set fan error: ",
         {0xC0, 0xFF},
         {0},
         {}},
        TableCommand("GetFan", {0, 50, 45}, {50, 45}),
        TableCommand("SetAlarm", {0}, {}),
        TableCommand("GetAlarm", {0, 55, 50}, {55, 50}),
        TableCommand("GetTemp", {0, 21, 22, 200, 255, 0x83}, {21, 22, 200, 255, 0x83}),
    };
}

class DeviceCommand : public DeviceTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DeviceCommand, SendsItsRequestAndDeliversTheReply)
{
    const auto &c = GetParam();
    OpenBoard({{c.code, c.reply}});
    Outputs out;
    EXPECT_TRUE(c.call(out.v));
    EXPECT_EQ(LastError(), "");
    const auto writes = Driver().Writes(0);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], Frame(c.code, c.request));
    EXPECT_EQ(std::vector<int32_t>(out.v, out.v + c.delivered.size()), c.delivered);
}

TEST_P(DeviceCommand, WithNoBoardOpenSendsNothingAndReportsNotReady)
{
    const auto &c = GetParam();
    Driver().AddConverter();
    Outputs out;
    EXPECT_FALSE(c.call(out.v));
    EXPECT_EQ(LastError(), kNotReady);
    EXPECT_TRUE(Driver().calls.empty());
    for (size_t i = 0; i < c.delivered.size(); ++i)
        EXPECT_EQ(out.v[i], 0) << "output " << i;
}

TEST_P(DeviceCommand, SilentBoardIsATransportFailureAndTheBoardStaysOpen)
{
    const auto &c = GetParam();
    OpenBoard();
    Outputs out;
    EXPECT_FALSE(c.call(out.v));
    EXPECT_EQ(LastError(), kNoResponse);
    Driver().converters[0].on_write = [&](ScriptedConverter &self, const Bytes &) {
        const Bytes reply = Frame(c.code, c.reply);
        self.rx.insert(self.rx.end(), reply.begin(), reply.end());
    };
    EXPECT_TRUE(c.call(out.v));
    EXPECT_EQ(LastError(), "");
}

TEST_P(DeviceCommand, ShortReplyFailsAndDeliversWhatCame)
{
    const auto &c = GetParam();
    const Bytes cut(c.reply.begin(), c.reply.end() - 1);
    OpenBoard({{c.code, cut}});
    Outputs out;
    EXPECT_FALSE(c.call(out.v));
    EXPECT_EQ(LastError(), std::string(c.operation) + "invalid packet.");
    std::vector<int32_t> delivered = c.delivered;
    if (!delivered.empty())
        delivered.back() = 0;
    EXPECT_EQ(std::vector<int32_t>(out.v, out.v + delivered.size()), delivered);
}

TEST_P(DeviceCommand, LongerReplySucceeds)
{
    const auto &c = GetParam();
    Bytes longer = c.reply;
    longer.push_back(0x99);
    OpenBoard({{c.code, longer}});
    Outputs out;
    EXPECT_TRUE(c.call(out.v));
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(std::vector<int32_t>(out.v, out.v + c.delivered.size()), c.delivered);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, DeviceCommand, ::testing::ValuesIn(CommandCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceTest, InfoHandsOutTheBoardsText)
{
    OpenBoard();
    const char *text = nullptr;
    EXPECT_TRUE(TQ735_GetInfo(&text));
    EXPECT_STREQ(text, "TQ-735 test board");
    EXPECT_EQ(Driver().Writes(0).at(0), (Bytes{0xC0, 0x03, 0x00, 0xEB}));
}

TEST_F(DeviceTest, InfoWithNoBoardOpenIsEmpty)
{
    const char *text = nullptr;
    EXPECT_FALSE(TQ735_GetInfo(&text));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(LastError(), kNotReady);
}

TEST_F(DeviceTest, InfoThatFillsTheWholeBufferStillEnds)
{
    OpenBoard();
    replies_[3] = Bytes(200, 'A');
    const char *text = nullptr;
    EXPECT_TRUE(TQ735_GetInfo(&text));
    EXPECT_EQ(std::string(text), std::string(200, 'A'));
}

TEST_F(DeviceTest, ReplyLongerThanTheBufferIsATransportFailure)
{
    OpenBoard({{9, {0, 50, 45}}});
    replies_[3] = Bytes(255, 'A');
    const char *text = nullptr;
    EXPECT_FALSE(TQ735_GetInfo(&text));
    EXPECT_EQ(LastError(), kNoResponse);
    EXPECT_EQ(std::string(text).size(), 200u);
    int32_t on = 0, off = 0;
    EXPECT_TRUE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(on, 50);
}

struct ReplyCase {
    const char *name;
    Bytes reply; // whole frame that answers a GetFan request
    bool ok;
    std::string text;
};

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

class DeviceReply : public DeviceTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(DeviceReply, TurnsCodeAndStatusIntoTheLastErrorText)
{
    const auto &c = GetParam();
    OpenBoard();
    Driver().converters[0].on_write = [&](ScriptedConverter &self, const Bytes &) {
        self.rx.insert(self.rx.end(), c.reply.begin(), c.reply.end());
    };
    int32_t on = 0, off = 0;
    EXPECT_EQ(TQ735_GetFan(&on, &off), c.ok);
    EXPECT_EQ(LastError(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DeviceReply,
    ::testing::Values(
        ReplyCase{"ok", Frame(9, {0, 1, 2}), true, ""},
        ReplyCase{"invalid_packet", Frame(9, {1}), false, "Get fan error: invalid packet."},
        ReplyCase{"busy", Frame(9, {2}), false, "Get fan error: device busy."},
        ReplyCase{"not_ready", Frame(9, {3}), false, "Get fan error: device not ready."},
        ReplyCase{"invalid_parameters", Frame(9, {4}), false, "Get fan error: invalid parameters."},
        ReplyCase{"no_response", Frame(9, {5}), false, "Get fan error: device not responding."},
        ReplyCase{"status_6", Frame(9, {6}), false, "Get fan error: unknown."},
        ReplyCase{"status_200", Frame(9, {200}), false, "Get fan error: unknown."},
        ReplyCase{"code_1", Frame(1, {2}), false, "IO error: device busy."},
        ReplyCase{"code_0", Frame(0, {2}), false, "device busy."},
        ReplyCase{"code_0_unknown", Frame(0, {9}), false, "unknown."},
        ReplyCase{"code_40", Frame(40, {1}), false, "System error: invalid packet."},
        ReplyCase{"code_127", Frame(127, {250}), false, "System error: unknown."},
        ReplyCase{"code_0_with_the_values", Frame(0, {0, 1, 2}), true, ""},
        ReplyCase{"empty_reply_is_short", Frame(9, {}), false, "Get fan error: invalid packet."},
        ReplyCase{"code_0_short", Frame(0, {0}), false, "invalid packet."},
        ReplyCase{"code_40_short", Frame(40, {0, 1}), false, "System error: invalid packet."},
        ReplyCase{"bad_crc", {0xC0, 0x09, 0x01, 0x00, 0x00}, false, kNoResponse}),
    [](const auto &info) { return std::string(info.param.name); });

// A frame under another command's code answers another request: it came
// late, or twice, and is passed over.
class ReplyToAnotherCommand : public DeviceTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    // After the purge, ahead of the board's own reply, the stale frame arrives.
    void AnswerGetFanWith(const Bytes &bytes)
    {
        OpenBoard();
        Driver().converters[0].on_write = [bytes](ScriptedConverter &self, const Bytes &) {
            self.rx.insert(self.rx.end(), bytes.begin(), bytes.end());
        };
    }

    Bytes Stale() const { return Frame(GetParam(), {0, 1, 2, 0}); }
};

TEST_P(ReplyToAnotherCommand, IsPassedOverForTheRequestsOwn)
{
    Bytes bytes = Stale();
    const Bytes own = Frame(9, {0, 50, 45});
    bytes.insert(bytes.end(), own.begin(), own.end());
    AnswerGetFanWith(bytes);
    int32_t on = 0, off = 0;
    EXPECT_TRUE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(on, 50);
    EXPECT_EQ(off, 45);
}

TEST_P(ReplyToAnotherCommand, AloneIsNoAnswerAndItsValuesAreNotDelivered)
{
    AnswerGetFanWith(Stale());
    int32_t on = -1, off = -1;
    EXPECT_FALSE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(LastError(), kNoResponse);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(off, 0);
}

// Every command code but GetFan's own.
INSTANTIATE_TEST_SUITE_P(Codes, ReplyToAnotherCommand,
                         ::testing::Values(2, 3, 4, 5, 6, 7, 8, 10, 11, 12),
                         [](const auto &info) { return "code_" + std::to_string(info.param); });

TEST_F(DeviceTest, RefusedReplyStillDeliversWhatWasDecoded)
{
    OpenBoard();
    Driver().converters[0].on_write = [](ScriptedConverter &self, const Bytes &) {
        Bytes reply = Frame(9, {0, 60, 40});
        reply.back() ^= 0x01;
        self.rx.insert(self.rx.end(), reply.begin(), reply.end());
    };
    int32_t on = 0, off = 0;
    EXPECT_FALSE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(LastError(), kNoResponse);
    EXPECT_EQ(on, 60);
    EXPECT_EQ(off, 40);
}

TEST_F(DeviceTest, ShortWriteIsATransportFailure)
{
    OpenBoard({{6, {0}}});
    Driver().converters[0].short_write = 2;
    EXPECT_FALSE(TQ735_SetOuts(1));
    EXPECT_EQ(LastError(), kNoResponse);
    EXPECT_TRUE(Driver().CallsNamed("FT_Read").empty());
}

TEST_F(DeviceTest, StrayFrameDoesNotAnswerTheNextRequest)
{
    OpenBoard({{9, {0, 50, 45}}});
    const Bytes stray = Frame(9, {0, 1, 2});
    Driver().converters[0].rx.assign(stray.begin(), stray.end());
    int32_t on = 0, off = 0;
    EXPECT_TRUE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(on, 50);
    const auto calls = Driver().calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], (DriverCall{"FT_Purge", 0, {1}, {}}));
    EXPECT_EQ(calls[1].name, "FT_Write");
}

TEST_F(DeviceTest, FailedPurgeIsATransportFailure)
{
    OpenBoard({{9, {0, 50, 45}}});
    Driver().converters[0].failing["FT_Purge"] = FT_IO_ERROR;
    int32_t on = 0, off = 0;
    EXPECT_FALSE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(LastError(), kNoResponse);
    EXPECT_TRUE(Driver().Writes(0).empty());
}

// What is still on its way after a failed GetFan: a reply of the same code
// with values the board no longer holds.
struct LateReplyCase {
    const char *name;
    std::function<void(ScriptedConverter &)> answer_first;
};

void PrintTo(const LateReplyCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

const Bytes kStaleFan = Frame(9, {0, 1, 2});

std::vector<LateReplyCase> LateReplyCases()
{
    return {
        // The board sends its reply twice, one byte a millisecond; the
        // first copy fails its CRC.
        {"copy_of_a_bad_reply",
         [](ScriptedConverter &self) {
             Bytes bad = kStaleFan;
             bad.back() ^= 0x01;
             Arrive(self, 0, bad, 1);
             Arrive(self, bad.size(), kStaleFan, 1);
         }},
        // The reply's FEND, then a pause just past the byte time-out, then
        // the rest with a copy behind it.
        {"stall_past_the_byte_timeout",
         [](ScriptedConverter &self) {
             Arrive(self, 0, Bytes(kStaleFan.begin(), kStaleFan.begin() + 1));
             Bytes rest(kStaleFan.begin() + 1, kStaleFan.end());
             rest.insert(rest.end(), kStaleFan.begin(), kStaleFan.end());
             Arrive(self, 201, rest);
         }},
    };
}

class LateReply : public DeviceTest, public ::testing::WithParamInterface<LateReplyCase> {};

TEST_P(LateReply, IsDrainedBeforeTheNextRequest)
{
    OpenBoard({{9, {0, 50, 45}}});
    auto &converter = Driver().converters[0];
    // The board takes a moment to answer, so what was on its way comes first.
    converter.reply_delay_ms = 10;
    auto answer = converter.on_write;
    converter.on_write = [&](ScriptedConverter &self, const Bytes &) {
        GetParam().answer_first(self);
    };
    int32_t on = -1, off = -1;
    EXPECT_FALSE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(LastError(), kNoResponse);

    converter.on_write = answer;
    EXPECT_TRUE(TQ735_GetFan(&on, &off)) << LastError();
    EXPECT_EQ(on, 50);
    EXPECT_EQ(off, 45);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LateReply, ::testing::ValuesIn(LateReplyCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The board answers the next request of the same command with a refusal,
// after_ms later, so that an earlier answer taken for it shows as a success.
// How long from now until the bytes still on their way are in: a board
// sends one reply after another, never two at once.
uint64_t LineBusyFor(const ScriptedConverter &converter)
{
    const uint64_t now = ScriptedD2xx::Get().now_ms;
    return converter.incoming.empty() ? 0 : converter.incoming.back().first + 1 - now;
}

void RefuseNext(ScriptedConverter &converter, const CommandCase &c, uint64_t after_ms = 1)
{
    converter.on_write = [code = c.code, after_ms](ScriptedConverter &self, const Bytes &) {
        Arrive(self, std::max(after_ms, LineBusyFor(self)), Frame(code, {4}));
    };
}

std::string Refusal(const CommandCase &c)
{
    return std::string(c.operation) + "invalid parameters.";
}

// Each request of the command is answered with its reply in this way.
void AnswerEachRequest(ScriptedConverter &converter, const CommandCase &c,
                       void (*answer)(ScriptedConverter &, const Bytes &))
{
    converter.on_write = [&c, answer](ScriptedConverter &self, const Bytes &) {
        answer(self, Frame(c.code, c.reply));
    };
}

// The board refuses the next request once the line is busy no more: the
// command fails with the refusal, whatever came before it on the line.
void ExpectTheNextRefused(ScriptedConverter &converter, const CommandCase &c, uint64_t after_ms)
{
    RefuseNext(converter, c, after_ms);
    int32_t out[5] = {77, 77, 77, 77, 77};
    EXPECT_FALSE(c.call(out));
    const char *text = nullptr;
    TQ735_GetLastError(&text);
    EXPECT_STREQ(text, Refusal(c).c_str());
}

TEST_P(DeviceCommand, LateReplyToATimedOutRequestNeverAnswersTheNext)
{
    const auto &c = GetParam();
    OpenBoard();
    auto &converter = Driver().converters[0];
    // The first reply starts only after its byte time-out has run out.
    converter.on_write = [&](ScriptedConverter &self, const Bytes &) {
        Arrive(self, 300, Frame(c.code, c.reply));
    };
    Outputs out;
    EXPECT_FALSE(c.call(out.v));
    EXPECT_EQ(LastError(), kNoResponse);

    // A board that takes its time answering, well within the byte time-out.
    ExpectTheNextRefused(converter, c, 150);
}

// A reply a byte a millisecond, and a copy right behind it: within a byte
// time at 38400 baud, the same millisecond as the reply's last byte.
void ReplyWithCopyAtOnce(ScriptedConverter &converter, const Bytes &reply)
{
    const uint64_t after = std::max(kPacedReplyDelayMs, LineBusyFor(converter));
    Arrive(converter, after, reply, 1);
    Arrive(converter, after + reply.size() - 1, reply, 1);
}

// The same with the copy a millisecond late, some four byte times.
void ReplyWithLateCopy(ScriptedConverter &converter, const Bytes &reply)
{
    Bytes twice = reply;
    twice.insert(twice.end(), reply.begin(), reply.end());
    Arrive(converter, std::max(kPacedReplyDelayMs, LineBusyFor(converter)), twice, 1);
}

TEST_P(DeviceCommand, CopyOfAReplyNeverAnswersTheNext)
{
    const auto &c = GetParam();
    OpenPacedBoard();
    auto &converter = Driver().converters[0];
    AnswerEachRequest(converter, c, ReplyWithCopyAtOnce);
    Outputs out;
    ASSERT_TRUE(c.call(out.v)) << LastError();

    ExpectTheNextRefused(converter, c, kPacedReplyDelayMs);
}

// A host slow to start (under a checker) finds the identity's bytes all
// waiting and takes a paced line for one without pace; the next identity
// query shows the line's pace, and a copy is told by its time from then
// on: here one that begins a millisecond after its reply, while a request
// of six bytes is still going out.
TEST_F(DeviceTest, PaceThatTheOpenMissedIsLearntFromTheNextIdentityQuery)
{
    CommandCase c;
    for (const CommandCase &each : CommandCases())
        if (std::string(each.name) == "SetFan")
            c = each;
    ASSERT_EQ(c.request.size(), 2u) << "a request of six bytes on the wire";
    OpenBoard();
    auto &converter = Driver().converters[0];
    converter.on_write = [](ScriptedConverter &self, const Bytes &) {
        Arrive(self, kPacedReplyDelayMs, Frame(3, InfoData("TQ-735 test board")), 1);
    };
    const char *info = nullptr;
    ASSERT_TRUE(TQ735_GetInfo(&info)) << LastError();
    AnswerEachRequest(converter, c, ReplyWithLateCopy);
    Outputs out;
    ASSERT_TRUE(c.call(out.v)) << LastError();
    ExpectTheNextRefused(converter, c, kPacedReplyDelayMs);
}

// A host slow to read after its request (under a checker, a heavy load)
// finds a copy that came in as the request went out already whole: sooner
// than a paced line brings a frame begun after the request, so it is no
// answer however late the host looks at it.
TEST_F(DeviceTest, CopyThatASlowHostFindsWholeNeverAnswers)
{
    const CommandCase c = CommandCases().back();
    ASSERT_STREQ(c.name, "GetTemp") << "the longest reply, whose copy takes longest on the line";
    OpenPacedBoard();
    auto &converter = Driver().converters[0];
    converter.on_write = [&](ScriptedConverter &self, const Bytes &) {
        Arrive(self, 0, Frame(c.code, c.reply));
        Arrive(self, 3, Frame(c.code, {4}));
        Driver().now_ms += 2;
    };
    Outputs out;
    EXPECT_FALSE(c.call(out.v));
    EXPECT_EQ(LastError(), Refusal(c));
}

// Once the line has shown a copy, the same command waits for a quiet line,
// and a copy that comes later than at once is dropped too.
TEST_P(DeviceCommand, LateCopyNeverAnswersTheNextOnceTheLineHasShownACopy)
{
    const auto &c = GetParam();
    OpenPacedBoard();
    auto &converter = Driver().converters[0];
    AnswerEachRequest(converter, c, ReplyWithCopyAtOnce);
    Outputs out;
    ASSERT_TRUE(c.call(out.v)) << LastError();
    ASSERT_TRUE(c.call(out.v)) << LastError();

    AnswerEachRequest(converter, c, ReplyWithLateCopy);
    ASSERT_TRUE(c.call(out.v)) << LastError();
    ExpectTheNextRefused(converter, c, kPacedReplyDelayMs);
}

// A board that answered the open at the pace of the line but then answers
// sooner than its request can be on the wire: the frame is passed over as
// a copy, and with nothing behind it the command fails once; the line is
// taken as one without pace from then on, and the next command gets its
// answer.
TEST_P(DeviceCommand, AnswerTooSoonForAPacedLineFailsOnceThenCounts)
{
    const auto &c = GetParam();
    OpenPacedBoard({{c.code, c.reply}});
    Outputs out;
    EXPECT_FALSE(c.call(out.v));
    EXPECT_EQ(LastError(), kNoResponse);
    Pause();
    EXPECT_TRUE(c.call(out.v)) << LastError();
    EXPECT_EQ(std::vector<int32_t>(out.v, out.v + c.delivered.size()), c.delivered);
}

// On a clean paced line the same command goes out again at once: no wait
// for quiet, nothing but the purge before the request.
TEST_P(DeviceCommand, SameCommandAgainOnACleanLineGoesOutAtOnce)
{
    const auto &c = GetParam();
    OpenPacedBoard({{c.code, c.reply}});
    auto &converter = Driver().converters[0];
    converter.reply_delay_ms = kPacedReplyDelayMs;
    Outputs out;
    ASSERT_TRUE(c.call(out.v)) << LastError();
    const uint64_t replied_at = Driver().now_ms;
    Driver().calls.clear();
    ASSERT_TRUE(c.call(out.v)) << LastError();
    const auto writes = Driver().CallsNamed("FT_Write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Driver().calls[0].name, "FT_Purge");
    EXPECT_EQ(Driver().calls[1].name, "FT_Write");
    EXPECT_EQ(Driver().now_ms, replied_at + kPacedReplyDelayMs)
        << "the reply's own delay and nothing more";
}

TEST_F(DeviceTest, CopyOfAnErrorReplyNeverAnswersTheNextCommandWhateverItsCode)
{
    OpenPacedBoard();
    auto &converter = Driver().converters[0];
    // Code 0 answers any request: its copy would pass for the next one's.
    converter.on_write = [](ScriptedConverter &self, const Bytes &) {
        ReplyWithCopyAtOnce(self, Frame(0, {2}));
    };
    int32_t on = -1, off = -1;
    EXPECT_FALSE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(LastError(), "device busy.");
    converter.on_write = [](ScriptedConverter &self, const Bytes &) {
        Arrive(self, std::max(kPacedReplyDelayMs, LineBusyFor(self)), Frame(6, {4}));
    };
    EXPECT_FALSE(TQ735_SetOuts(1));
    EXPECT_EQ(LastError(), "Set outs error: invalid parameters.");
}

// A line that gives back every request, as a two-wire RS-485 adapter does,
// in front of the board.
void EchoEachRequest(ScriptedConverter &converter)
{
    converter.on_write = [board = converter.on_write](ScriptedConverter &self,
                                                      const Bytes &request) {
        Arrive(self, 0, request);
        board(self, request);
    };
}

TEST_P(DeviceCommand, ThroughAnEchoingLineTakesTheBoardsOwnReply)
{
    const auto &c = GetParam();
    replies_ = {{c.code, c.reply}};
    EchoEachRequest(AddBoardReplying(&replies_));
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    Pause();
    Outputs out;
    EXPECT_TRUE(c.call(out.v)) << LastError();
    EXPECT_EQ(std::vector<int32_t>(out.v, out.v + c.delivered.size()), c.delivered);

    // The echo is never the answer: a refusal after it is the board's word.
    replies_[c.code] = {4};
    Pause();
    EXPECT_FALSE(c.call(out.v));
    EXPECT_EQ(LastError(), Refusal(c));
}

// Ahead of the echo, a frame that repeats the last reply is a copy of it
// that came in as the request went out, however late the host reads it;
// with nothing behind it, the echo was lost and the frame is the answer.
TEST_P(DeviceCommand, ThroughAnEchoingLineACopyAheadOfTheEchoNeverAnswers)
{
    const auto &c = GetParam();
    replies_ = {{c.code, c.reply}};
    auto &converter = AddBoardReplying(&replies_);
    EchoEachRequest(converter);
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    Pause();
    Outputs out;
    ASSERT_TRUE(c.call(out.v)) << LastError();

    converter.on_write = [&](ScriptedConverter &self, const Bytes &request) {
        Arrive(self, 0, Frame(c.code, c.reply));
        Arrive(self, 1, request);
        Arrive(self, 2, Frame(c.code, {4}));
    };
    Pause();
    EXPECT_FALSE(c.call(out.v));
    EXPECT_EQ(LastError(), Refusal(c));

    converter.on_write = [&](ScriptedConverter &self, const Bytes &) {
        Arrive(self, 1, Frame(c.code, c.reply));
    };
    ASSERT_TRUE(c.call(out.v)) << LastError();
    Pause();
    EXPECT_TRUE(c.call(out.v)) << LastError();
    EXPECT_EQ(std::vector<int32_t>(out.v, out.v + c.delivered.size()), c.delivered);
}

TEST_F(DeviceTest, EchoOfSetOutsZeroIsNotTheBoardsDone)
{
    // The board's "done" to SetOuts(0) is the request itself, byte for byte.
    ASSERT_EQ(Frame(6, {0}), Frame(6, {0}));
    replies_ = {{6, {0}}};
    auto &converter = AddBoardReplying(&replies_);
    EchoEachRequest(converter);
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    Pause();
    EXPECT_TRUE(TQ735_SetOuts(0)) << LastError();
    converter.on_write = [](ScriptedConverter &self, const Bytes &request) {
        Arrive(self, 0, request); // the echo, and the board stays silent
    };
    Pause();
    EXPECT_FALSE(TQ735_SetOuts(0));
    EXPECT_EQ(LastError(), kNoResponse);
}

TEST_F(DeviceTest, OnALineThatDoesNotEchoADoneEqualToTheRequestIsTaken)
{
    OpenBoard({{6, {0}}});
    EXPECT_TRUE(TQ735_SetOuts(0)) << LastError();
    EXPECT_EQ(Driver().Writes(0).size(), 1u);
}

TEST_F(DeviceTest, DeviceAnsweringTheIdentityWithTheRequestItselfIsNoEcho)
{
    // An empty information frame reads the same as the identity request; no
    // second frame follows it, so it is the device's own answer.
    AddBoard([](uint8_t command, const Bytes &) { return Frame(command, {}); });
    AddBoardWithInfo("TQ-735 second");
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    EXPECT_EQ(Driver().converters[0].is_open, false);
    Pause();
    EXPECT_TRUE(TQ735_SetOuts(0)) << LastError();
    EXPECT_EQ(Driver().Writes(1).size(), 2u);
}

TEST_F(DeviceTest, GoodExchangeLeavesNothingToDrain)
{
    OpenBoard({{9, {0, 50, 45}}});
    int32_t on = -1, off = -1;
    ASSERT_TRUE(TQ735_GetFan(&on, &off));
    Driver().calls.clear();
    Pause();
    ASSERT_TRUE(TQ735_GetFan(&on, &off));
    ASSERT_FALSE(Driver().calls.empty());
    EXPECT_EQ(Driver().calls[0].name, "FT_Purge");
    EXPECT_TRUE(Driver().CallsNamed("FT_SetTimeouts").empty())
        << "the read time-out is already the reply's";
}

TEST_F(DeviceTest, DrainOfABabblingLineEndsWithinTheByteTimeout)
{
    OpenBoard({{9, {0, 50, 45}}});
    auto &converter = Driver().converters[0];
    const auto answer = converter.on_write;
    converter.on_write = [](ScriptedConverter &self, const Bytes &) {
        Arrive(self, 1, Bytes(1000, 0x55), 1);
    };
    int32_t on = -1, off = -1;
    EXPECT_FALSE(TQ735_GetFan(&on, &off));

    const uint64_t start = Driver().now_ms;
    uint64_t written_at = 0;
    converter.on_write = [&](ScriptedConverter &self, const Bytes &request) {
        written_at = Driver().now_ms;
        answer(self, request);
    };
    EXPECT_TRUE(TQ735_GetFan(&on, &off)) << LastError();
    EXPECT_EQ(on, 50);
    EXPECT_LE(written_at - start, 200u);
    EXPECT_GE(written_at - start, 195u) << "the line never went quiet";
}

// A converter that keeps sending, slower than the byte time-out but never
// a reply to the request.
struct TrickleCase {
    const char *name;
    std::function<void(ScriptedConverter &)> send;
};

void PrintTo(const TrickleCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

std::vector<TrickleCase> TrickleCases()
{
    return {
        {"a_byte_every_150ms",
         [](ScriptedConverter &self) { Arrive(self, 150, Bytes(100, 0x55), 150); }},
        {"frames_of_another_command_every_100ms",
         [](ScriptedConverter &self) {
             for (uint64_t at = 100; at < 5000; at += 100)
                 Arrive(self, at, Frame(7, {0, 0x41}));
         }},
    };
}

class Trickle : public DeviceTest, public ::testing::WithParamInterface<TrickleCase> {};

TEST_P(Trickle, EndsTheReceiveOneSecondAfterTheRequest)
{
    OpenBoard();
    uint64_t written_at = 0;
    Driver().converters[0].on_write = [&](ScriptedConverter &self, const Bytes &) {
        written_at = Driver().now_ms;
        GetParam().send(self);
    };
    int32_t on = -1, off = -1;
    EXPECT_FALSE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(LastError(), kNoResponse);
    EXPECT_LE(Driver().now_ms - written_at, 1000u);
    EXPECT_GE(Driver().now_ms - written_at, 900u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Trickle, ::testing::ValuesIn(TrickleCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceTest, SlowReplyWithinTheLimitIsTaken)
{
    OpenBoard();
    Driver().converters[0].on_write = [](ScriptedConverter &self, const Bytes &) {
        // Each byte just within the byte time-out, the last at 950 ms.
        Arrive(self, 190, Frame(6, {0}), 190);
    };
    EXPECT_TRUE(TQ735_SetOuts(1)) << LastError();
    for (const auto &call : Driver().CallsNamed("FT_SetTimeouts"))
        EXPECT_EQ(call.args, (std::vector<uint64_t>{200, 200}));
}

// A reply that stops for just longer than the byte time-out: after its
// FEND, before its CRC, and within a read that asked for several bytes and
// came back short.
struct StallCase {
    const char *name;
    size_t before_gap; // bytes of the reply that come at once
    uint64_t gap_ms;
};

void PrintTo(const StallCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

class Stall : public DeviceTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(Stall, PastTheByteTimeoutFailsTheCommand)
{
    OpenBoard();
    const auto before_gap = static_cast<std::ptrdiff_t>(GetParam().before_gap);
    const uint64_t gap_ms = GetParam().gap_ms;
    Driver().converters[0].on_write = [=](ScriptedConverter &self, const Bytes &) {
        const Bytes reply = Frame(6, {0});
        const auto gap_at = reply.begin() + before_gap;
        Arrive(self, 1, Bytes(reply.begin(), gap_at));
        Arrive(self, 1 + gap_ms, Bytes(gap_at, reply.end()));
    };
    EXPECT_FALSE(TQ735_SetOuts(1));
    EXPECT_EQ(LastError(), kNoResponse);

    // The stall is no part of the next reply.
    Driver().converters[0].on_write = [](ScriptedConverter &self, const Bytes &) {
        Arrive(self, 1, Frame(6, {0}));
    };
    EXPECT_TRUE(TQ735_SetOuts(1)) << LastError();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Stall,
                         ::testing::Values(StallCase{"after_the_fend", 1, 201},
                                           StallCase{"before_the_crc", 4, 201},
                                           StallCase{"within_a_read_of_several", 3, 201}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceTest, FailedDrainIsATransportFailure)
{
    OpenBoard({{9, {0, 50, 45}}});
    auto &converter = Driver().converters[0];
    int32_t on = 0, off = 0;
    converter.failing["FT_Write"] = FT_IO_ERROR;
    EXPECT_FALSE(TQ735_GetFan(&on, &off));
    converter.failing.clear();
    converter.failing["FT_Read"] = FT_IO_ERROR;
    Driver().calls.clear();
    EXPECT_FALSE(TQ735_GetFan(&on, &off));
    EXPECT_EQ(LastError(), kNoResponse);
    EXPECT_TRUE(Driver().Writes(0).empty());
}

TEST_F(DeviceTest, OutputsWithoutAnAddressAreSkipped)
{
    OpenBoard({{9, {0, 50, 45}}});
    int32_t off = 0;
    EXPECT_TRUE(TQ735_GetFan(nullptr, &off));
    EXPECT_EQ(off, 45);
}

// Discovery.

TEST_F(DeviceTest, OpenWithNoConverterLeavesTheTextAlone)
{
    TQ735_SetOuts(1);
    EXPECT_FALSE(TQ735_OpenDevice());
    EXPECT_EQ(LastError(), kNotReady);
}

TEST_F(DeviceTest, OpenFailsWhenTheConvertersCannotBeCounted)
{
    AddBoardWithInfo("TQ-735");
    Driver().list_status = FT_IO_ERROR;
    TQ735_SetOuts(1);
    EXPECT_FALSE(TQ735_OpenDevice());
    EXPECT_EQ(LastError(), kNotReady);
    EXPECT_EQ(Driver().CallsNamed("FT_Open").size(), 0u);
}

TEST_F(DeviceTest, OpenRunsTheSetupThenAsksForTheIdentity)
{
    AddBoardWithInfo("TQ-735");
    EXPECT_TRUE(TQ735_OpenDevice());
    std::vector<std::string> names;
    for (const auto &call : Driver().calls)
        names.push_back(call.name);
    std::vector<std::string> expected{"FT_ListDevices",
                                      "FT_Open",
                                      "FT_SetLatencyTimer",
                                      "FT_SetBaudRate",
                                      "FT_SetDataCharacteristics",
                                      "FT_SetTimeouts",
                                      "FT_Purge",
                                      "FT_Purge",
                                      "FT_Write"};
    // The read time-out is already the reply's. The reply comes in four
    // reads: its FEND and the byte behind it alone, so that the time each
    // came in is known, then the bytes every frame has after them (the
    // count among them), and the rest.
    expected.resize(expected.size() + 4, "FT_Read");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(LastError(), "");
}

struct IdentityCase {
    std::string info;
    bool matches;
};

void PrintTo(const IdentityCase &c, std::ostream *os)
{
    *os << '"' << c.info << '"';
}

class DeviceIdentity : public DeviceTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(DeviceIdentity, OnlyTheBoardsPrefixMatches)
{
    auto &converter = AddBoardWithInfo(GetParam().info);
    EXPECT_EQ(TQ735_OpenDevice(), GetParam().matches);
    EXPECT_EQ(converter.is_open, GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Texts, DeviceIdentity,
                         ::testing::Values(IdentityCase{"TQ-735", true},
                                           IdentityCase{"TQ-735 rev. B, fw 2.1", true},
                                           IdentityCase{"TQ-73", false},
                                           IdentityCase{"tq-735", false},
                                           IdentityCase{"TQ-736", false}, IdentityCase{"", false}));

TEST_F(DeviceTest, SecondConverterIsFoundAfterAForeignFirst)
{
    auto &foreign = AddBoardWithInfo("FT232R demo");
    replies_ = {{7, {0, 0x40}}};
    auto &board = AddBoardReplying(&replies_);
    EXPECT_TRUE(TQ735_OpenDevice());
    EXPECT_FALSE(foreign.is_open);
    EXPECT_TRUE(board.is_open);
    const auto closes = Driver().CallsNamed("FT_Close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].device, 0);

    Driver().calls.clear();
    int32_t outs = 0;
    EXPECT_TRUE(TQ735_GetOuts(&outs));
    EXPECT_EQ(outs, 0x40);
    EXPECT_TRUE(Driver().Writes(0).empty());
    EXPECT_EQ(Driver().Writes(1).size(), 1u);
}

TEST_F(DeviceTest, DrippingForeignConverterDelaysTheOpenByOneSecond)
{
    auto &foreign = Driver().AddConverter();
    foreign.on_write = [](ScriptedConverter &self, const Bytes &) {
        Arrive(self, 150, Bytes(1000, 0x55), 150);
    };
    auto &board = AddBoardWithInfo("TQ-735");
    const uint64_t start = Driver().now_ms;
    EXPECT_TRUE(TQ735_OpenDevice());
    EXPECT_TRUE(board.is_open);
    EXPECT_FALSE(foreign.is_open);
    EXPECT_LE(Driver().now_ms - start, 1000u);
}

TEST_F(DeviceTest, ConvertersThatFailToOpenOrSetUpAreSkipped)
{
    Driver().AddConverter().open_status = FT_DEVICE_NOT_OPENED;
    auto &no_setup = Driver().AddConverter();
    no_setup.failing["FT_SetBaudRate"] = FT_IO_ERROR;
    auto &silent = Driver().AddConverter();
    auto &board = AddBoardWithInfo("TQ-735");
    EXPECT_TRUE(TQ735_OpenDevice());
    EXPECT_TRUE(board.is_open);
    EXPECT_FALSE(no_setup.is_open);
    EXPECT_FALSE(silent.is_open);
    std::vector<int> closed;
    for (const auto &call : Driver().CallsNamed("FT_Close"))
        closed.push_back(call.device);
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
}

TEST_F(DeviceTest, FailedDiscoveryKeepsTheLastIdentityText)
{
    AddBoard([](uint8_t, const Bytes &) { return Frame(3, {1}); });
    AddBoard([](uint8_t, const Bytes &) { return Bytes{}; });
    EXPECT_FALSE(TQ735_OpenDevice());
    EXPECT_EQ(LastError(), kNoResponse);
}

TEST_F(DeviceTest, OpenWhileOpenFindsTheBoardAgain)
{
    AddBoardWithInfo("Other device");
    replies_ = {{6, {0}}};
    auto &board = AddBoardReplying(&replies_);
    ASSERT_TRUE(TQ735_OpenDevice());
    EXPECT_TRUE(TQ735_OpenDevice());
    EXPECT_TRUE(board.is_open);
    EXPECT_TRUE(TQ735_SetOuts(3));
}

TEST_F(DeviceTest, CloseTwiceClosesOnce)
{
    AddBoardWithInfo("TQ-735");
    ASSERT_TRUE(TQ735_OpenDevice());
    EXPECT_TRUE(TQ735_CloseDevice());
    EXPECT_FALSE(TQ735_CloseDevice());
    EXPECT_EQ(Driver().CallsNamed("FT_Close").size(), 1u);
    EXPECT_FALSE(TQ735_SetOuts(1));
    EXPECT_EQ(LastError(), kNotReady);
}

TEST_F(DeviceTest, CloseWaitsForACommandInAnotherThread)
{
    OpenBoard();
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    std::atomic<bool> closed{false};
    bool closed_while_inside = true;
    Driver().converters[0].on_write = [&](ScriptedConverter &self, const Bytes &) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            inside = true;
        }
        changed.notify_all();
        std::this_thread::sleep_for(100ms);
        closed_while_inside = closed;
        const Bytes reply = Frame(6, {0});
        self.rx.insert(self.rx.end(), reply.begin(), reply.end());
    };
    bool command_ok = false;
    std::thread command([&] { command_ok = TQ735_SetOuts(1); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return inside; });
    }
    EXPECT_TRUE(TQ735_CloseDevice());
    closed = true;
    command.join();
    EXPECT_TRUE(command_ok);
    EXPECT_FALSE(closed_while_inside);
}

} // namespace
