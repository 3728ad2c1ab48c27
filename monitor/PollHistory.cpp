#include "PollHistory.h"

namespace {

qint64 MsSinceEpoch(std::chrono::system_clock::time_point When)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(When.time_since_epoch()).count();
}

Sample SampleOf(const Poll& P)
{
    Sample S;
    S.Ms = MsSinceEpoch(P.When);
    S.Th = P.Reading.temperatures.th;
    S.FanOn = P.Reading.temperatures.fan_on();
    S.AlarmOn = P.Reading.temperatures.alarm_on();
    S.Fan = P.Reading.fan;
    S.Alarm = P.Reading.alarm;
    S.Outputs = P.Outputs;
    return S;
}

}  // namespace

void PollHistory::Add(const Poll& P)
{
    FLatestMs = MsSinceEpoch(P.When);
    if (!P.Ok) {
        // Failures before the first answer are no gap in anything drawn.
        if (!FLost) {
            const qint64 LastAnswer = FStretches.back().Samples.back().Ms;
            FGaps.push_back({LastAnswer, FLatestMs, true});
        } else if (!FGaps.empty() && FGaps.back().Open) {
            FGaps.back().To = FLatestMs;
        }
        FLost = true;
        return;
    }
    if (FLost) {
        if (!FGaps.empty() && FGaps.back().Open) {
            FGaps.back().To = FLatestMs;
            FGaps.back().Open = false;
        }
        FStretches.emplace_back();
        FLost = false;
    }
    FStretches.back().Samples.push_back(SampleOf(P));
    ++FSampleCount;
    if (FSampleCount > kMaxSamples)
        DropOldest();
}

void PollHistory::DropOldest()
{
    std::vector<Sample>& Oldest = FStretches.front().Samples;
    // Whole stretches but the current one go at once; within one, a tenth.
    if (FStretches.size() > 1) {
        FSampleCount -= Oldest.size();
        FStretches.pop_front();
    } else {
        const size_t Dropped = Oldest.size() / 10 + 1;
        Oldest.erase(Oldest.begin(), Oldest.begin() + static_cast<std::ptrdiff_t>(Dropped));
        FSampleCount -= Dropped;
    }
    const qint64 Start = FStretches.front().Samples.front().Ms;
    while (!FGaps.empty() && FGaps.front().To <= Start)
        FGaps.pop_front();
}
