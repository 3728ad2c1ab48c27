// The polls seen so far, as the chart draws them: stretches of answered polls
// with the gaps between them where the board was lost.
//
// The samples lie in one sequence, numbered from the start of the run (an
// index stays the sample's while older ones are forgotten). Beside them the
// history keeps the least and greatest value of every channel over each
// block of kBlock samples, so that a chart thins any span to its pixel
// columns at a cost that does not grow with the number of samples in it.
#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "Poll.h"

// What the chart draws of a sample, one byte each. The channels are the
// thermometers, the fan's and the alarm's states (0 or 1) and their
// thresholds.
enum Channel : int {
    kTh1,
    kTh2,
    kTh3,
    kTh4,
    kFanOn,
    kAlarmOn,
    kFanTOn,
    kFanTOff,
    kAlarmTOn,
    kAlarmTOff,
    kChannels
};
// Sixteen bytes, so that a minimum or maximum over them is one vector step.
using Channels = std::array<quint8, 16>;

// One answered poll: 24 bytes.
struct Sample {
    qint64 Ms = 0;  // milliseconds since the epoch
    Channels V{};   // by Channel; byte kChannels holds the outputs

    quint8 Th(int Index) const { return V[size_t(kTh1 + Index)]; }
    bool FanOn() const { return V[kFanOn] != 0; }
    bool AlarmOn() const { return V[kAlarmOn] != 0; }
    tq735::Thresholds Fan() const { return {V[kFanTOn], V[kFanTOff]}; }
    tq735::Thresholds Alarm() const { return {V[kAlarmTOn], V[kAlarmTOff]}; }
    quint8 Outputs() const { return V[kChannels]; }
};
static_assert(sizeof(Sample) <= 100, "a sample costs at most 100 bytes");

// The least and the greatest value of every channel over some samples.
struct Extremes {
    Channels Min;
    Channels Max;
};

// Answered polls without a failed one between them: samples Begin to End - 1.
struct Stretch {
    size_t Begin = 0;
    size_t End = 0;
};

// From the last answer before a loss to the first one after it; Open while
// the board is still lost, and then To is the last failed poll.
struct Gap {
    qint64 From = 0;
    qint64 To = 0;
    bool Open = true;
};

class PollHistory {
public:
    // Bounds the memory of a long run (24 MB of samples): the oldest
    // samples go first.
    static constexpr size_t kMaxSamples = 1000000;
    static constexpr size_t kBlock = 32;

    void Add(const Poll& P);
    void Clear();

    const std::deque<Stretch>& Stretches() const { return FStretches; }
    const std::deque<Gap>& Gaps() const { return FGaps; }
    size_t SampleCount() const { return FEnd - FFirst; }
    // The index of the oldest sample kept, and one past the newest.
    size_t FirstIndex() const { return FFirst; }
    size_t EndIndex() const { return FEnd; }
    const Sample& At(size_t Index) const
    {
        return FChunks[(Index >> kChunkBits) - FFirstChunk][Index & (kChunk - 1)];
    }
    // The newest sample; there must be one.
    const Sample& Latest() const { return At(FEnd - 1); }
    // The time of the latest poll, answered or not; 0 before the first.
    qint64 LatestMs() const { return FLatestMs; }
    // The time of the oldest sample kept, or LatestMs() while there is none.
    qint64 EarliestMs() const { return FEnd == FFirst ? FLatestMs : At(FFirst).Ms; }

    // The first index in [Begin, End) whose sample is at or after Ms, or End.
    size_t FirstAtOrAfter(qint64 Ms, size_t Begin, size_t End) const;
    // The extremes of every channel over samples [Begin, End), which must
    // not be empty: whole blocks from their summaries, the rest one by one.
    Extremes Range(size_t Begin, size_t End) const;

private:
    void DropOldest();

    // The samples in chunks of kChunk: sample I is in chunk I / kChunk, the
    // first chunk kept is FFirstChunk. Indices FFirst to FEnd - 1 are kept.
    static constexpr int kChunkBits = 12;
    static constexpr size_t kChunk = size_t(1) << kChunkBits;
    std::vector<std::unique_ptr<Sample[]>> FChunks;
    size_t FFirstChunk = 0;
    size_t FFirst = 0;
    size_t FEnd = 0;
    // Block B covers indices B * kBlock to B * kBlock + kBlock - 1; the
    // first kept is FFirstBlock.
    std::vector<Extremes> FBlocks;
    size_t FFirstBlock = 0;
    std::deque<Stretch> FStretches;
    std::deque<Gap> FGaps;
    bool FLost = true;
    qint64 FLatestMs = 0;
};
