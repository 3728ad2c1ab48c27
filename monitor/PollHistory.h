// The polls seen so far, as the chart draws them: stretches of answered polls
// with the gaps between them where the board was lost.
#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>
#include <deque>
#include <vector>

#include "Poll.h"

struct Sample {
    qint64 Ms = 0;  // milliseconds since the epoch
    std::array<quint8, 4> Th{};
    bool FanOn = false;
    bool AlarmOn = false;
    tq735::Thresholds Fan;
    tq735::Thresholds Alarm;
    quint8 Outputs = 0;
};

// Answered polls without a failed one between them.
struct Stretch {
    std::vector<Sample> Samples;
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
    // Bounds the memory of a long run: the oldest samples go first.
    static constexpr size_t kMaxSamples = 1000000;

    void Add(const Poll& P);

    const std::deque<Stretch>& Stretches() const { return FStretches; }
    const std::deque<Gap>& Gaps() const { return FGaps; }
    size_t SampleCount() const { return FSampleCount; }
    // The time of the latest poll, answered or not; 0 before the first.
    qint64 LatestMs() const { return FLatestMs; }

private:
    void DropOldest();

    std::deque<Stretch> FStretches;
    std::deque<Gap> FGaps;
    bool FLost = true;
    size_t FSampleCount = 0;
    qint64 FLatestMs = 0;
};
