// The polls seen so far, as the chart draws them: stretches of answered polls
// with the gaps between them where the board was lost.
//
// The samples lie in one sequence, numbered from the start of the run (an
// index stays the sample's while older ones are forgotten). Beside them the
// history keeps a pyramid of summaries: level 0 sums up every kBlock samples,
// each level above it two buckets of the one below, made when both are whole. A chart reads
// whichever level has about one bucket per pixel column, so a redraw costs the same however many
// samples are in view.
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
    qint64 ms = 0; // milliseconds since the epoch
    Channels v{};  // by Channel; byte kChannels holds the outputs

    quint8 Th(int index) const { return v[size_t(kTh1 + index)]; }
    bool FanOn() const { return v[kFanOn] != 0; }
    bool AlarmOn() const { return v[kAlarmOn] != 0; }
    tq735::Thresholds Fan() const { return {v[kFanTOn], v[kFanTOff]}; }
    tq735::Thresholds Alarm() const { return {v[kAlarmTOn], v[kAlarmTOff]}; }
    quint8 Outputs() const { return v[kChannels]; }
};
static_assert(sizeof(Sample) <= 100, "a sample costs at most 100 bytes");

// Some samples summed up: the least and the greatest value of every channel
// and the thermometers' sums, for their mean.
struct Summary {
    Channels min;
    Channels max;
    std::array<quint32, 4> th_sum{};
    quint32 count = 0;

    double ThMean(int th) const { return double(th_sum[size_t(th)]) / count; }
};

// Answered polls without a failed one between them: samples begin to end - 1.
struct Stretch {
    size_t begin = 0;
    size_t end = 0;
};

// From the last answer before a loss to the first one after it; open while
// the board is still lost, and then `to` is the last failed poll.
struct Gap {
    qint64 from = 0;
    qint64 to = 0;
    bool open = true;
};

class PollHistory {
public:
    // Bounds the memory of a long run (24 MB of samples): the oldest
    // samples go first.
    static constexpr size_t kMaxSamples = 1000000;
    // The thermometers' sums of a bucket hold up to this many samples.
    static constexpr size_t kMostSamples = size_t(1) << 24;
    static constexpr size_t kBlock = 16;

    explicit PollHistory(size_t max_samples = kMaxSamples);

    void Add(const Poll &p);
    void Clear();

    const std::deque<Stretch> &Stretches() const { return stretches_; }
    const std::deque<Gap> &Gaps() const { return gaps_; }
    size_t SampleCount() const { return end_ - first_; }
    // The index of the oldest sample kept, and one past the newest.
    size_t FirstIndex() const { return first_; }
    size_t EndIndex() const { return end_; }
    const Sample &At(size_t index) const
    {
        return chunks_[(index >> kChunkBits) - first_chunk_][index & (kChunk - 1)];
    }
    // The newest sample; there must be one.
    const Sample &Latest() const { return At(end_ - 1); }
    // The time of the latest poll, answered or not; 0 before the first.
    qint64 LatestMs() const { return latest_ms_; }
    // The time of the oldest sample kept, or LatestMs() while there is none.
    qint64 EarliestMs() const { return end_ == first_ ? latest_ms_ : At(first_).ms; }

    // The first index in [begin, end) whose sample is at or after `ms`, or end.
    size_t FirstAtOrAfter(qint64 ms, size_t begin, size_t end) const;
    // Samples [begin, end), which must not be empty, summed up: from the
    // largest buckets that fit, the ragged ends one by one. A range that is
    // one bucket of the pyramid reads that bucket alone.
    Summary Range(size_t begin, size_t end) const;

private:
    void DropOldest();
    void AddToPyramid(size_t index, const Sample &s);

    size_t max_samples_;
    // The samples in chunks of kChunk: sample I is in chunk I / kChunk, the
    // first chunk kept is first_chunk_. Indices first_ to end_ - 1 are kept.
    static constexpr int kChunkBits = 12;
    static constexpr size_t kChunk = size_t(1) << kChunkBits;
    std::vector<std::unique_ptr<Sample[]>> chunks_;
    size_t first_chunk_ = 0;
    size_t first_ = 0;
    size_t end_ = 0;
    // Level L's bucket B covers indices from B * (kBlock << L) on, for
    // kBlock << L of them; the first kept at each level is first_bucket_[L].
    struct Level {
        std::deque<Summary> buckets;
        size_t first_bucket = 0;
    };
    std::vector<Level> levels_;
    std::deque<Stretch> stretches_;
    std::deque<Gap> gaps_;
    bool lost_ = true;
    qint64 latest_ms_ = 0;
};
