// Stretches and gaps as the chart draws them.
#include <gtest/gtest.h>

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
    EXPECT_EQ(History.Stretches().back().Samples.back().Ms, qint64(PollHistory::kMaxSamples) + 9);
}

}  // namespace
