/*
 * Tests RequestReader, which takes request bytes one at a time and returns an Event for each.
 * After kRequest, Request() holds the decoded address, command and data. Frames come from
 * EncodeRequest and are fed alone, after noise, spoiled, repeated or back to back. Each spoiled
 * frame must give exactly one kCorrupt and leave the reader able to take the next good frame.
 */
#include "request_reader.h"

#include <gtest/gtest.h>

#include "wire_frames.h"

using namespace tq735sim;

namespace {

using Bytes = std::vector<uint8_t>;
using Event = RequestReader::Event;

class RequestReaderTest : public testing::Test {
protected:
    // Feeds the bytes and keeps every event but kNone.
    std::vector<Event> Feed(const Bytes &bytes)
    {
        std::vector<Event> events;
        for (uint8_t byte : bytes) {
            const Event event = reader_.Feed(byte);
            if (event != Event::kNone)
                events.push_back(event);
        }
        return events;
    }

    RequestReader reader_;
};

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(RequestReaderTest, TakesAWholeFrame)
{
    // Uses 0xC0 and 0xDB, the byte values that also open the spoiled frames below; the payload
    // must come back unchanged.
    const Bytes data = {0xC0, 0xDB, 7};
    EXPECT_EQ(Feed(EncodeRequest(CmdGetEcho, data)), std::vector<Event>{Event::kRequest});
    EXPECT_EQ(reader_.Request().address, 0);
    EXPECT_EQ(reader_.Request().command, CmdGetEcho);
    EXPECT_EQ(reader_.Request().data, data);
}

TEST_F(RequestReaderTest, KeepsTheAddress)
{
    // A nonzero address, 0x5B, must be carried through into Request().
    EXPECT_EQ(Feed(EncodeRequest(CmdGetOuts, {}, 0x5B)), std::vector<Event>{Event::kRequest});
    EXPECT_EQ(reader_.Request().address, 0x5B);
    EXPECT_EQ(reader_.Request().command, CmdGetOuts);
}

TEST_F(RequestReaderTest, SkipsNoiseBeforeTheFrame)
{
    // Leading junk bytes are skipped quietly, with no kCorrupt event, before the real frame.
    EXPECT_EQ(Feed(Join({{0x01, 0xDB, 0xFF}, EncodeRequest(CmdGetTemp, {})})),
              std::vector<Event>{Event::kRequest});
    EXPECT_EQ(reader_.Request().command, CmdGetTemp);
}

// Spoiled frames, each followed by a good one that must still come through.
struct SpoiledCase {
    const char *name;
    Bytes wire;
};

Bytes WithWrongCrc()
{
    Bytes frame = EncodeRequest(CmdSetOuts, {3});
    // Flipping the low bit of the last byte spoils the check while keeping the frame's length.
    frame.back() ^= 0x01;
    return frame;
}

Bytes CutShort()
{
    Bytes frame = EncodeRequest(CmdSetFan, {50, 45});
    // Removing the last byte means the following good frame's first byte ends this one early.
    frame.pop_back();
    return frame;
}

class SpoiledFrame : public RequestReaderTest, public testing::WithParamInterface<SpoiledCase> {};

TEST_P(SpoiledFrame, CountsAsCorruptAndTheNextFrameComesThrough)
{
    const Bytes good = EncodeRequest(CmdGetFan, {});
    EXPECT_EQ(Feed(Join({GetParam().wire, good})),
              (std::vector<Event>{Event::kCorrupt, Event::kRequest}));
    EXPECT_EQ(reader_.Request().command, CmdGetFan);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiledFrame,
    testing::Values(SpoiledCase{"WrongCrc", WithWrongCrc()},
                    SpoiledCase{"BadEscape", {0xC0, 0x03, 0xDB, 0x00}},
                    SpoiledCase{"CutShortByTheNextFend", CutShort()},
                    SpoiledCase{"CommandWithBit7AfterAddress", {0xC0, 0x81, 0x83}}),
    [](const testing::TestParamInfo<SpoiledCase> &info) { return info.param.name; });

TEST_F(RequestReaderTest, RepeatedFendIsNoFrame)
{
    // Runs of 0xC0 give no event at all, not even kCorrupt, before the real frame.
    EXPECT_EQ(Feed(Join({{0xC0, 0xC0, 0xC0}, EncodeRequest(CmdGetInfo, {})})),
              std::vector<Event>{Event::kRequest});
}

TEST_F(RequestReaderTest, TakesBackToBackFrames)
{
    // Three frames with no gap each give kRequest; Request() then holds the last one.
    EXPECT_EQ(Feed(Join({EncodeRequest(CmdSetOuts, {1}), EncodeRequest(CmdGetOuts, {}),
                         EncodeRequest(CmdGetTemp, {})})),
              std::vector<Event>(3, Event::kRequest));
    EXPECT_EQ(reader_.Request().command, CmdGetTemp);
}

} // namespace
