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

void Fold(Extremes &e, const Channels &v)
{
    for (size_t c = 0; c < v.size(); ++c) {
        e.min[c] = std::min(e.min[c], v[c]);
        e.max[c] = std::max(e.max[c], v[c]);
    }
}

void Fold(Extremes &e, const Extremes &other)
{
    for (size_t c = 0; c < e.min.size(); ++c) {
        e.min[c] = std::min(e.min[c], other.min[c]);
        e.max[c] = std::max(e.max[c], other.max[c]);
    }
}

} // namespace

void PollHistory::Add(const Poll &p)
{
    latest_ms_ = MsSinceEpoch(p.when);
    if (!p.ok) {
        // Failures before the first answer are no gap in anything drawn.
        if (!lost_) {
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
        stretches_.push_back({index, index});
        lost_ = false;
    }
    const Sample s = SampleOf(p);
    if ((index & (kChunk - 1)) == 0)
        chunks_.push_back(std::make_unique<Sample[]>(kChunk));
    chunks_.back()[index & (kChunk - 1)] = s;
    ++end_;
    ++stretches_.back().end;
    if (index % kBlock == 0)
        blocks_.push_back({s.v, s.v});
    else
        Fold(blocks_.back(), s.v);
    if (SampleCount() > kMaxSamples)
        DropOldest();
}

void PollHistory::Clear()
{
    *this = PollHistory();
}

void PollHistory::DropOldest()
{
    ++first_;
    // A chunk goes when its last sample goes; a block is needed while any of
    // its samples is, and the blocks no longer needed go a chunk at a time.
    if ((first_ & (kChunk - 1)) == 0) {
        chunks_.erase(chunks_.begin());
        ++first_chunk_;
        const size_t unneeded = first_ / kBlock - first_block_;
        blocks_.erase(blocks_.begin(), blocks_.begin() + std::ptrdiff_t(unneeded));
        first_block_ += unneeded;
    }
    while (!stretches_.empty() && stretches_.front().end <= first_)
        stretches_.pop_front();
    if (!stretches_.empty())
        stretches_.front().begin = std::max(stretches_.front().begin, first_);
    const qint64 start = At(first_).ms;
    while (!gaps_.empty() && gaps_.front().to <= start)
        gaps_.pop_front();
}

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

Extremes PollHistory::Range(size_t begin, size_t end) const
{
    Extremes e{At(begin).v, At(begin).v};
    size_t i = begin + 1;
    // Up to the first block boundary one by one, then whole blocks, then
    // the rest one by one.
    const size_t first_whole = (i + kBlock - 1) / kBlock * kBlock;
    for (; i < end && i < first_whole; ++i)
        Fold(e, At(i).v);
    for (; i + kBlock <= end; i += kBlock)
        Fold(e, blocks_[i / kBlock - first_block_]);
    for (; i < end; ++i)
        Fold(e, At(i).v);
    return e;
}
