/*
 * Keeps answered polls as samples indexed from first_ to end_, in chunks of kChunk, and drops the
 * oldest beyond max_samples_. A pyramid of summaries (per-channel min and max, sums, count) sits
 * alongside: level-0 buckets cover kBlock samples and each level above twice as many, so Range
 * folds few buckets. Failed polls store no sample but open or extend time gaps, and each return
 * after one starts a new stretch of indexes.
 */
#include "PollHistory.h"

#include <algorithm>

namespace {

qint64 MsSinceEpoch(std::chrono::system_clock::time_point when)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

Sample SampleOf(const Poll &p)
{
    const tq735::Reading &r = p.reading;
    Sample s;
    s.ms = MsSinceEpoch(p.when);
    for (int i = 0; i < 4; ++i)
        s.v[size_t(kTh1 + i)] = r.temperatures.th[size_t(i)];
    s.v[kFanOn] = r.temperatures.FanOn() ? 1 : 0;
    s.v[kAlarmOn] = r.temperatures.AlarmOn() ? 1 : 0;
    s.v[kFanTOn] = r.fan.t_on;
    s.v[kFanTOff] = r.fan.t_off;
    s.v[kAlarmTOn] = r.alarm.t_on;
    s.v[kAlarmTOff] = r.alarm.t_off;
    s.v[kChannels] = p.outputs;
    return s;
}

Summary Empty()
{
    Summary e;
    // 255 and 0 start the fold, so for values from 0 to 255 the first sample sets both; a summary
    // with no samples keeps min above max.
    e.min.fill(255);
    e.max.fill(0);
    return e;
}

void Fold(Summary &e, const Sample &s)
{
    for (size_t c = 0; c < s.v.size(); ++c) {
        e.min[c] = std::min(e.min[c], s.v[c]);
        e.max[c] = std::max(e.max[c], s.v[c]);
    }
    for (size_t th = 0; th < e.th_sum.size(); ++th)
        e.th_sum[th] += s.v[th];
    ++e.count;
}

void Fold(Summary &e, const Summary &other)
{
    for (size_t c = 0; c < e.min.size(); ++c) {
        e.min[c] = std::min(e.min[c], other.min[c]);
        e.max[c] = std::max(e.max[c], other.max[c]);
    }
    for (size_t th = 0; th < e.th_sum.size(); ++th)
        e.th_sum[th] += other.th_sum[th];
    e.count += other.count;
}

} // namespace

// max_samples_ is kept between one chunk and kMostSamples. At 8 blocks, the loop adds levels for
// 1, 2, 4 and 8 blocks.
PollHistory::PollHistory(size_t max_samples)
    : max_samples_(std::clamp<size_t>(max_samples, kChunk, kMostSamples))
{
    // The top level's buckets hold no more than the history keeps.
    for (size_t size = kBlock; size <= max_samples_; size *= 2)
        levels_.emplace_back();
}

void PollHistory::Add(const Poll &p)
{
    latest_ms_ = MsSinceEpoch(p.when);
    if (!p.ok) {
        // Failures before the first answer are no gap in anything drawn.
        if (!lost_) {
            // The first failure after an answer opens a gap from the last sample's time to now;
            // later failures only move its end.
            gaps_.push_back({Latest().ms, latest_ms_, true});
        } else if (!gaps_.empty() && gaps_.back().open) {
            gaps_.back().to = latest_ms_;
        }
        lost_ = true;
        return;
    }
    const size_t index = EndIndex();
    if (lost_) {
        if (!gaps_.empty() && gaps_.back().open) {
            gaps_.back().to = latest_ms_;
            gaps_.back().open = false;
        }
        // Starts a stretch at this index, which grows as each sample is added below.
        stretches_.push_back({index, index});
        lost_ = false;
    }
    const Sample s = SampleOf(p);
    // The index is masked with kChunk - 1, so a new chunk is allocated each time the index reaches
    // a chunk boundary.
    if ((index & (kChunk - 1)) == 0)
        chunks_.push_back(std::make_unique<Sample[]>(kChunk));
    chunks_.back()[index & (kChunk - 1)] = s;
    ++end_;
    ++stretches_.back().end;
    AddToPyramid(index, s);
    if (SampleCount() > max_samples_)
        DropOldest();
}

void PollHistory::AddToPyramid(size_t index, const Sample &s)
{
    Level &base = levels_.front();
    if (index % kBlock == 0)
        base.buckets.push_back(Empty());
    Fold(base.buckets.back(), s);
    // A bucket that is now whole goes into the one above it, and so on up:
    // a bucket is read only once whole, so the levels above need no more.
    size_t size = kBlock;
    // For index 2·kBlock−1, the level-0 bucket is whole and is the second of its pair, so it is
    // folded into level 1's last bucket. That bucket is whole too and, as the first of its pair,
    // is copied as a new level-2 bucket.
    for (size_t l = 0; (index + 1) % size == 0 && l + 1 < levels_.size(); ++l, size *= 2) {
        const Summary &whole = levels_[l].buckets.back();
        std::deque<Summary> &above = levels_[l + 1].buckets;
        if ((index + 1 - size) % (2 * size) == 0)
            above.push_back(whole);
        else
            Fold(above.back(), whole);
    }
}

void PollHistory::Clear()
{
    *this = PollHistory(max_samples_);
}

void PollHistory::DropOldest()
{
    ++first_;
    // A chunk goes when its last sample goes; a bucket is needed while any
    // of its samples is, and those no longer needed go a chunk at a time.
    if ((first_ & (kChunk - 1)) == 0) {
        chunks_.erase(chunks_.begin());
        ++first_chunk_;
        size_t size = kBlock;
        for (Level &level : levels_) {
            // Bucket k of a level spans [k·size, (k+1)·size), so every bucket below first_/size
            // ends by first_ and is popped.
            for (; level.first_bucket < first_ / size; ++level.first_bucket)
                level.buckets.pop_front();
            size *= 2;
        }
    }
    while (!stretches_.empty() && stretches_.front().end <= first_)
        stretches_.pop_front();
    if (!stretches_.empty())
        stretches_.front().begin = std::max(stretches_.front().begin, first_);
    // Gaps that end by the oldest kept sample's time are dropped.
    const qint64 start = At(first_).ms;
    while (!gaps_.empty() && gaps_.front().to <= start)
        gaps_.pop_front();
}

// A lower-bound search: the first index in [begin, end) whose time is not before ms, or end. It
// relies on times not decreasing.
size_t PollHistory::FirstAtOrAfter(qint64 ms, size_t begin, size_t end) const
{
    while (begin < end) {
        const size_t middle = begin + (end - begin) / 2;
        if (At(middle).ms < ms)
            begin = middle + 1;
        else
            end = middle;
    }
    return begin;
}

Summary PollHistory::Range(size_t begin, size_t end) const
{
    Summary e = Empty();
    for (size_t i = begin; i < end;) {
        // The largest bucket that starts at i and ends by end, if any.
        int level = -1;
        size_t size = kBlock;
        // Single samples are folded until i is aligned; from there each step takes the largest
        // aligned bucket that ends by end. A begin of kBlock+3 folds single samples up to 2·kBlock
        // and then whole buckets.
        if (i % kBlock == 0 && i + kBlock <= end) {
            level = 0;
            while (size_t(level) + 1 < levels_.size() && i % (2 * size) == 0 &&
                   i + 2 * size <= end) {
                ++level;
                size *= 2;
            }
        }
        if (level < 0) {
            Fold(e, At(i));
            ++i;
        } else {
            const Level &l = levels_[size_t(level)];
            Fold(e, l.buckets[i / size - l.first_bucket]);
            i += size;
        }
    }
    return e;
}
