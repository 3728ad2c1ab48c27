// Stretches and gaps as the chart draws them.
#include <gtest/gtest.h>

#include <algorithm>

#include "PollHistory.h"

namespace {

Poll At(qint64 Ms, bool Ok)
{
    Poll P;
    P.When = std::chrono::system_clock::time_point(std::chrono::milliseconds(Ms));
    P.Ok = Ok;
    P.Reading.temperatures.th = {quint8(Ms % 200), 0, 0, 0};
    return P;
}

struct HistoryCase {
    const char* Name;
    const char* Polls;  // one letter a poll: a answered, f failed, 1 s apart
    size_t Stretches;
    std::vector<Gap> Gaps;
};

class HistoryCases : public testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryCases, MakesStretchesAndGaps)
{
    PollHistory History;
    qint64 Ms = 1000;
    for (const char* C = GetParam().Polls; *C != '\0'; ++C, Ms += 1000)
        History.Add(At(Ms, *C == 'a'));

    EXPECT_EQ(History.Stretches().size(), GetParam().Stretches);
    ASSERT_EQ(History.Gaps().size(), GetParam().Gaps.size());
    for (size_t I = 0; I < History.Gaps().size(); ++I) {
        EXPECT_EQ(History.Gaps()[I].From, GetParam().Gaps[I].From) << "gap " << I;
        EXPECT_EQ(History.Gaps()[I].To, GetParam().Gaps[I].To) << "gap " << I;
        EXPECT_EQ(History.Gaps()[I].Open, GetParam().Gaps[I].Open) << "gap " << I;
    }
    EXPECT_EQ(History.LatestMs(), Ms - 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, HistoryCases,
    testing::Values(
        HistoryCase{"answered", "aaa", 1, {}},
        // Nothing was drawn before the first answer, so nothing is cut.
        HistoryCase{"failed_before_the_first_answer", "ffaa", 1, {}},
        HistoryCase{"one_outage", "aaffaa", 2, {{2000, 5000, false}}},
        HistoryCase{"still_lost", "aafff", 1, {{2000, 5000, true}}},
        HistoryCase{"two_outages", "afafa", 3, {{1000, 3000, false}, {3000, 5000, false}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PollHistory, ForgetsTheOldestSamplesBeyondItsBound)
{
    PollHistory History;
    History.Add(At(0, true));
    History.Add(At(1, false));
    for (qint64 Ms = 2; Ms < qint64(PollHistory::kMaxSamples) + 10; ++Ms)
        History.Add(At(Ms, true));

    EXPECT_LE(History.SampleCount(), PollHistory::kMaxSamples);
    EXPECT_GT(History.SampleCount(), PollHistory::kMaxSamples * 8 / 10);
    // The first stretch went whole, and with it the gap after it.
    ASSERT_EQ(History.Stretches().size(), 1u);
    EXPECT_TRUE(History.Gaps().empty());
    EXPECT_EQ(History.Latest().Ms, qint64(PollHistory::kMaxSamples) + 9);
}

}  // namespace

namespace {

Poll Reading(qint64 Ms, quint8 Th1)
{
    Poll P = At(Ms, true);
    P.Reading.temperatures.th = {Th1, quint8(Th1 + 1), 0, 0};
    P.Reading.fan = {50, 45};
    return P;
}

TEST(PollHistory, RangesAgreeWithTheSamplesOneByOne)
{
    PollHistory History;
    for (qint64 I = 0; I < 1000; ++I)
        History.Add(Reading(I * 100, quint8((I * 37) % 101)));
    for (const auto& [Begin, End] : {std::pair<size_t, size_t>{0, 1000}, {1, 2}, {3, 31}, {31, 97},
                                     {64, 128}, {500, 999}, {17, 18}}) {
        const Extremes E = History.Range(Begin, End);
        quint8 Min = 255, Max = 0;
        for (size_t I = Begin; I < End; ++I) {
            Min = std::min(Min, History.At(I).Th(0));
            Max = std::max(Max, History.At(I).Th(0));
        }
        EXPECT_EQ(E.Min[kTh1], Min) << Begin << ".." << End;
        EXPECT_EQ(E.Max[kTh1], Max) << Begin << ".." << End;
        EXPECT_EQ(E.Max[kTh2], Max + 1) << Begin << ".." << End;
        EXPECT_EQ(E.Min[kFanTOn], 50);
    }
}

TEST(PollHistory, FindsSamplesByTime)
{
    PollHistory History;
    for (qint64 I = 0; I < 100; ++I)
        History.Add(Reading(I * 100, 20));
    EXPECT_EQ(History.FirstAtOrAfter(0, 0, 100), 0u);
    EXPECT_EQ(History.FirstAtOrAfter(150, 0, 100), 2u);
    EXPECT_EQ(History.FirstAtOrAfter(200, 0, 100), 2u);
    EXPECT_EQ(History.FirstAtOrAfter(10000, 0, 100), 100u);
}

TEST(PollHistory, IndicesStayTheSamplesWhileTheOldestGo)
{
    PollHistory History;
    for (qint64 Ms = 0; Ms < qint64(PollHistory::kMaxSamples) + 100; ++Ms)
        History.Add(Reading(Ms, quint8(Ms % 200)));
    EXPECT_EQ(History.FirstIndex(), 100u);
    EXPECT_EQ(History.EndIndex(), PollHistory::kMaxSamples + 100);
    EXPECT_EQ(History.At(150).Ms, 150);
    EXPECT_EQ(History.EarliestMs(), 100);
    const Extremes E = History.Range(100, 300);
    EXPECT_EQ(E.Min[kTh1], 0);
    EXPECT_EQ(E.Max[kTh1], 199);
    ASSERT_EQ(History.Stretches().size(), 1u);
    EXPECT_EQ(History.Stretches()[0].Begin, 100u);
}

}  // namespace
