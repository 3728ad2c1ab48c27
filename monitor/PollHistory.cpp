#include "PollHistory.h"

#include <algorithm>

namespace {

qint64 MsSinceEpoch(std::chrono::system_clock::time_point When)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(When.time_since_epoch()).count();
}

Sample SampleOf(const Poll& P)
{
    const tq735::Reading& R = P.Reading;
    Sample S;
    S.Ms = MsSinceEpoch(P.When);
    for (int I = 0; I < 4; ++I)
        S.V[size_t(kTh1 + I)] = R.temperatures.th[size_t(I)];
    S.V[kFanOn] = R.temperatures.fan_on() ? 1 : 0;
    S.V[kAlarmOn] = R.temperatures.alarm_on() ? 1 : 0;
    S.V[kFanTOn] = R.fan.t_on;
    S.V[kFanTOff] = R.fan.t_off;
    S.V[kAlarmTOn] = R.alarm.t_on;
    S.V[kAlarmTOff] = R.alarm.t_off;
    S.V[kChannels] = P.Outputs;
    return S;
}

void Fold(Extremes& E, const Channels& V)
{
    for (size_t C = 0; C < V.size(); ++C) {
        E.Min[C] = std::min(E.Min[C], V[C]);
        E.Max[C] = std::max(E.Max[C], V[C]);
    }
}

void Fold(Extremes& E, const Extremes& Other)
{
    for (size_t C = 0; C < E.Min.size(); ++C) {
        E.Min[C] = std::min(E.Min[C], Other.Min[C]);
        E.Max[C] = std::max(E.Max[C], Other.Max[C]);
    }
}

}  // namespace

void PollHistory::Add(const Poll& P)
{
    FLatestMs = MsSinceEpoch(P.When);
    if (!P.Ok) {
        // Failures before the first answer are no gap in anything drawn.
        if (!FLost) {
            FGaps.push_back({Latest().Ms, FLatestMs, true});
        } else if (!FGaps.empty() && FGaps.back().Open) {
            FGaps.back().To = FLatestMs;
        }
        FLost = true;
        return;
    }
    const size_t Index = EndIndex();
    if (FLost) {
        if (!FGaps.empty() && FGaps.back().Open) {
            FGaps.back().To = FLatestMs;
            FGaps.back().Open = false;
        }
        FStretches.push_back({Index, Index});
        FLost = false;
    }
    const Sample S = SampleOf(P);
    if ((Index & (kChunk - 1)) == 0)
        FChunks.push_back(std::make_unique<Sample[]>(kChunk));
    FChunks.back()[Index & (kChunk - 1)] = S;
    ++FEnd;
    ++FStretches.back().End;
    if (Index % kBlock == 0)
        FBlocks.push_back({S.V, S.V});
    else
        Fold(FBlocks.back(), S.V);
    if (SampleCount() > kMaxSamples)
        DropOldest();
}

void PollHistory::Clear()
{
    *this = PollHistory();
}

void PollHistory::DropOldest()
{
    ++FFirst;
    // A chunk goes when its last sample goes; a block is needed while any of
    // its samples is, and the blocks no longer needed go a chunk at a time.
    if ((FFirst & (kChunk - 1)) == 0) {
        FChunks.erase(FChunks.begin());
        ++FFirstChunk;
        const size_t Unneeded = FFirst / kBlock - FFirstBlock;
        FBlocks.erase(FBlocks.begin(), FBlocks.begin() + std::ptrdiff_t(Unneeded));
        FFirstBlock += Unneeded;
    }
    while (!FStretches.empty() && FStretches.front().End <= FFirst)
        FStretches.pop_front();
    if (!FStretches.empty())
        FStretches.front().Begin = std::max(FStretches.front().Begin, FFirst);
    const qint64 Start = At(FFirst).Ms;
    while (!FGaps.empty() && FGaps.front().To <= Start)
        FGaps.pop_front();
}

size_t PollHistory::FirstAtOrAfter(qint64 Ms, size_t Begin, size_t End) const
{
    while (Begin < End) {
        const size_t Middle = Begin + (End - Begin) / 2;
        if (At(Middle).Ms < Ms)
            Begin = Middle + 1;
        else
            End = Middle;
    }
    return Begin;
}

Extremes PollHistory::Range(size_t Begin, size_t End) const
{
    Extremes E{At(Begin).V, At(Begin).V};
    size_t I = Begin + 1;
    // Up to the first block boundary one by one, then whole blocks, then
    // the rest one by one.
    const size_t FirstWhole = (I + kBlock - 1) / kBlock * kBlock;
    for (; I < End && I < FirstWhole; ++I)
        Fold(E, At(I).V);
    for (; I + kBlock <= End; I += kBlock)
        Fold(E, FBlocks[I / kBlock - FFirstBlock]);
    for (; I < End; ++I)
        Fold(E, At(I).V);
    return E;
}
