/*
 * Tests FaultInjector. Shape turns a reply Frame into a Transmission, which is head bytes, a
 * pause, then tail bytes, spoiled by the given faults. Roll decides for each reply which faults
 * strike. Shape results are checked by joining head and tail and decoding them with DecodeFrames,
 * then looking at the step, the skipped count and the data. The Roll tests cover rates, seed
 * repeatability, independence between kinds, clean first replies, the fault limit and the end of
 * the faulty stretch.
 */
#include "faults.h"

#include <gtest/gtest.h>

#include "wire_frames.h"

using namespace tq735sim;

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the kind a rate of 1 and sets stall_ms to 300; StallNeedsItsLength shows a stall never
// strikes without a length.
FaultSettings Always(Fault kind)
{
    FaultSettings settings;
    settings.rates[kind] = 1.0;
    settings.stall_ms = 300;
    return settings;
}

// A fault set holding only the given kind, passed straight to Shape so these tests don't depend on
// Roll.
Faults Only(Fault kind)
{
    Faults faults;
    faults[kind] = true;
    return faults;
}

// Head then tail, which is every byte the host receives across the pause.
Bytes Whole(const Transmission &transmission)
{
    Bytes all = transmission.head;
    all.insert(all.end(), transmission.tail.begin(), transmission.tail.end());
    return all;
}

// Recomputes the reply CRC from kWakeCrcStart over the frame marker, command, length byte and
// data; the address is not fed in, and every frame passed here has address 0.
uint8_t CrcOf(const Frame &frame)
{
    uint8_t crc = kWakeCrcStart;
    WakeCrc8(kWakeFend, &crc);
    WakeCrc8(frame.command, &crc);
    WakeCrc8(static_cast<uint8_t>(frame.data.size()), &crc);
    for (uint8_t byte : frame.data)
        WakeCrc8(byte, &crc);
    return crc;
}

// An echo reply whose CRC comes out as the given byte, found by trying
// one-byte payloads.
Frame EchoWithCrc(uint8_t crc)
{
    // Tries two-byte payloads in order and returns the first match, failing the test if none of
    // the 65536 gives the CRC.
    for (int value = 0; value < 256; ++value) {
        for (int second = 0; second < 256; ++second) {
            Frame frame{0, CmdGetEcho, {static_cast<uint8_t>(value), static_cast<uint8_t>(second)}};
            if (CrcOf(frame) == crc)
                return frame;
        }
    }
    ADD_FAILURE() << "no echo reply with CRC " << int(crc);
    return {};
}

// Status 0, four readings and state 0: six data bytes laid out like a GetTemp reply.
const Frame kTempReply{0, CmdGetTemp, {0, 25, 26, 24, 27, 0}};

TEST(FaultShape, WithoutFaultsTheReplyGoesOutWhole)
{
    FaultInjector injector{FaultSettings{}};
    const Transmission out = injector.Shape(kTempReply, Faults{});
    // With no faults the head is exactly the encoded frame, with nothing held back and no pause.
    EXPECT_EQ(out.head, EncodeFrame(kTempReply));
    EXPECT_TRUE(out.tail.empty());
    EXPECT_EQ(out.pause_ms, 0u);
}

TEST(FaultShape, SilentSendsNothing)
{
    FaultInjector injector{Always(kSilent)};
    EXPECT_TRUE(Whole(injector.Shape(kTempReply, Only(kSilent))).empty());
}

class BadCrc : public testing::TestWithParam<Frame> {};

TEST_P(BadCrc, FrameEndsWhereItShouldButFailsItsCrc)
{
    // The frame must still decode as exactly one frame with intact data, so only the CRC byte may
    // differ.
    FaultInjector injector{Always(kBadCrc)};
    const auto frames = DecodeFrames(Whole(injector.Shape(GetParam(), Only(kBadCrc))));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].step, kWakeFrameBad);
    EXPECT_EQ(frames[0].data, GetParam().data);
}

// CRCs that go out stuffed, one whose flip would be FEND, and a plain one.
INSTANTIATE_TEST_SUITE_P(Crcs, BadCrc,
                         testing::Values(EchoWithCrc(kWakeFend), EchoWithCrc(kWakeFesc),
                                         EchoWithCrc(0xC1), EchoWithCrc(0xDA), kTempReply));

TEST(FaultShape, DropByteLeavesTheFrameUnfinished)
{
    // Includes a reply whose CRC is the frame marker, so dropping a byte from a stuffed pair is
    // covered too.
    FaultInjector injector{Always(kDropByte)};
    for (const Frame &reply : {kTempReply, EchoWithCrc(kWakeFend)}) {
        const auto frames = DecodeFrames(Whole(injector.Shape(reply, Only(kDropByte))));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].step, kWakeNeedMore);
    }
}

TEST(FaultShape, NoiseBeforeTheFrameStaysWithinTheHostsHunt)
{
    // Repeated 50 times because noise length varies per reply; skipped must be at least 1 and
    // below kWakeMaxHunt.
    FaultInjector injector{Always(kNoise)};
    for (int reply = 0; reply < 50; ++reply) {
        const auto frames = DecodeFrames(Whole(injector.Shape(kTempReply, Only(kNoise))));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].step, kWakeFrameDone);
        EXPECT_GE(frames[0].skipped, 1u);
        EXPECT_LT(frames[0].skipped, kWakeMaxHunt);
    }
}

TEST(FaultShape, NoiseOfAFixedLength)
{
    // noise_bytes fixes the length exactly; lengths around 512 and beyond still leave the frame
    // whole after them.
    for (unsigned length : {1u, 511u, 512u, 600u}) {
        FaultSettings settings = Always(kNoise);
        settings.noise_bytes = length;
        FaultInjector injector{settings};
        const auto frames = DecodeFrames(Whole(injector.Shape(kTempReply, Only(kNoise))));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].skipped, length);
        EXPECT_EQ(frames[0].step, kWakeFrameDone);
    }
}

TEST(FaultShape, StallSplitsTheFrameInHalves)
{
    FaultInjector injector{Always(kStall)};
    const Transmission out = injector.Shape(kTempReply, Only(kStall));
    const Bytes frame = EncodeFrame(kTempReply);
    EXPECT_EQ(out.pause_ms, 300u);
    // The head is half the encoded length rounded down, the pause is stall_ms, and the bytes
    // joined are unchanged.
    EXPECT_EQ(out.head.size(), frame.size() / 2);
    EXPECT_EQ(Whole(out), frame);
}

TEST(FaultShape, OversizePadsTo255DataBytes)
{
    FaultInjector injector{Always(kOversize)};
    const auto frames = DecodeFrames(Whole(injector.Shape(kTempReply, Only(kOversize))));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].step, kWakeFrameDone);
    ASSERT_EQ(frames[0].data.size(), 255u);
    // The reply's own data leads the padded 255 bytes.
    EXPECT_TRUE(std::equal(kTempReply.data.begin(), kTempReply.data.end(), frames[0].data.begin()));
}

// Back to back in one write: the host's purge before its next request then
// finds the copy queued, whatever the scheduler does between two writes.
TEST(FaultShape, ExtraFrameFollowsTheReplyInTheSameWrite)
{
    FaultInjector injector{Always(kExtraFrame)};
    const Transmission out = injector.Shape(kTempReply, Only(kExtraFrame));
    // An empty tail means no pause can fall between the reply and its copy.
    EXPECT_TRUE(out.tail.empty());
    const auto frames = DecodeFrames(out.head);
    ASSERT_EQ(frames.size(), 2u);
    for (const WireFrame &frame : frames) {
        EXPECT_EQ(frame.step, kWakeFrameDone);
        EXPECT_EQ(frame.command, kTempReply.command);
        EXPECT_EQ(frame.data, kTempReply.data);
    }
}

// Builds a new injector on each call, so every call starts from the settings' seed; records
// whether the kind struck on each roll.
std::vector<bool> Strikes(FaultSettings settings, Fault kind, int rolls)
{
    FaultInjector injector{settings};
    std::vector<bool> strikes;
    for (int i = 0; i < rolls; ++i)
        strikes.push_back(injector.Roll()[kind]);
    return strikes;
}

TEST(FaultRoll, RatesZeroAndOneNeverAndAlways)
{
    FaultInjector injector{Always(kBusy)};
    for (int i = 0; i < 1000; ++i) {
        const Faults faults = injector.Roll();
        // Rate 1 strikes busy on every roll, and every other kind keeps its default rate of 0;
        // Counts tallies strikes per kind.
        EXPECT_EQ(faults, Only(kBusy));
    }
    EXPECT_EQ(injector.Counts()[kBusy], 1000u);
    EXPECT_EQ(injector.Counts()[kSilent], 0u);
}

TEST(FaultRoll, HalfRateStrikesAboutHalfTheTime)
{
    FaultSettings settings;
    settings.rates[kBadCrc] = 0.5;
    const auto strikes = Strikes(settings, kBadCrc, 1000);
    const auto hits = std::count(strikes.begin(), strikes.end(), true);
    // Bounds of 400 to 600 hits out of 1000; the seed makes the run repeatable.
    EXPECT_GT(hits, 400);
    EXPECT_LT(hits, 600);
}

TEST(FaultRoll, SameSeedRepeatsAndOtherKindsDoNotShiftIt)
{
    FaultSettings settings;
    settings.rates[kSilent] = 0.3;
    const auto first = Strikes(settings, kSilent, 200);
    EXPECT_EQ(Strikes(settings, kSilent, 200), first);

    FaultSettings more = settings;
    more.rates[kNoise] = 0.7;
    more.rates[kExtraFrame] = 1.0;
    // Adding rates for other kinds leaves kSilent's strikes unchanged, so each kind's draws don't
    // depend on the others.
    EXPECT_EQ(Strikes(more, kSilent, 200), first);

    FaultSettings reseeded = settings;
    reseeded.seed = settings.seed + 1;
    EXPECT_NE(Strikes(reseeded, kSilent, 200), first);
}

TEST(FaultRoll, FirstRepliesGoOutClean)
{
    FaultSettings settings = Always(kSilent);
    settings.clean_replies = 3;
    // clean_replies 3 keeps the first three rolls clean even at rate 1.
    EXPECT_EQ(Strikes(settings, kSilent, 5), (std::vector<bool>{false, false, false, true, true}));
}

TEST(FaultRoll, FaultLimitCountsStruckRepliesAfterTheCleanOnes)
{
    FaultSettings settings = Always(kSilent);
    settings.clean_replies = 1;
    settings.fault_limit = 2;
    // One clean roll, then the limit of 2 strikes, then none; a limit of 0 means no strikes at
    // all.
    EXPECT_EQ(Strikes(settings, kSilent, 5), (std::vector<bool>{false, true, true, false, false}));

    settings.fault_limit = 0;
    EXPECT_EQ(Strikes(settings, kSilent, 3), std::vector<bool>(3, false));
}

TEST(FaultRoll, RepliesAfterTheFaultyStretchGoOutClean)
{
    FaultSettings settings = Always(kSilent);
    settings.clean_replies = 1;
    settings.faults_until = 3;
    // faults_until 3 stops striking after the third reply, counting the clean one: rolls 2 and 3
    // strike, and 4 and 5 do not.
    EXPECT_EQ(Strikes(settings, kSilent, 5), (std::vector<bool>{false, true, true, false, false}));
}

// The strikes with all but the first `count` of them taken away.
std::vector<bool> FirstStrikes(std::vector<bool> strikes, size_t count)
{
    for (size_t i = 0; i < strikes.size(); ++i) {
        // Keeps the first count true entries; for example {T,F,T,T} with count 2 becomes
        // {T,F,T,F}.
        if (strikes[i] && count > 0)
            --count;
        else
            strikes[i] = false;
    }
    return strikes;
}

TEST(FaultRoll, FaultLimitKeepsTheStrikesBeforeIt)
{
    FaultSettings settings;
    settings.rates[kBadCrc] = 0.5;
    const auto unlimited = Strikes(settings, kBadCrc, 200);

    settings.fault_limit = 3;
    // The limited run must match the unlimited one up to its third strike, so the limit cuts
    // strikes off without changing the draws.
    EXPECT_EQ(Strikes(settings, kBadCrc, 200), FirstStrikes(unlimited, 3));
}

TEST(FaultRoll, StallNeedsItsLength)
{
    FaultSettings settings = Always(kStall);
    settings.stall_ms = 0;
    // With stall_ms 0 a stall never strikes, even at rate 1.
    EXPECT_EQ(Strikes(settings, kStall, 3), std::vector<bool>(3, false));
}

} // namespace
