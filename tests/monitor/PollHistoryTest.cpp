// Stretches and gaps as the chart draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PollHistory.h"

namespace {

// The time is ms itself and the first th value is ms modulo 200, which keeps it within quint8.
Poll At(qint64 ms, bool ok)
{
    Poll p;
    p.when = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    p.ok = ok;
    p.reading.temperatures.th = {quint8(ms % 200), 0, 0, 0};
    return p;
}

struct HistoryCase {
    const char *name;
    // Each letter adds one poll, at 1000, 2000, 3000 ms and so on.
    const char *polls; // one letter a poll: a answered, f failed, 1 s apart
    size_t stretches;
    std::vector<Gap> gaps;
};

class HistoryCases : public testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryCases, MakesStretchesAndGaps)
{
    PollHistory history;
    qint64 ms = 1000;
    // The loop leaves ms one step past the last poll, which is why LatestMs is checked against ms
    // - 1000.
    for (const char *c = GetParam().polls; *c != '\0'; ++c, ms += 1000)
        history.Add(At(ms, *c == 'a'));

    EXPECT_EQ(history.Stretches().size(), GetParam().stretches);
    ASSERT_EQ(history.Gaps().size(), GetParam().gaps.size());
    for (size_t i = 0; i < history.Gaps().size(); ++i) {
        EXPECT_EQ(history.Gaps()[i].from, GetParam().gaps[i].from) << "gap " << i;
        EXPECT_EQ(history.Gaps()[i].to, GetParam().gaps[i].to) << "gap " << i;
        EXPECT_EQ(history.Gaps()[i].open, GetParam().gaps[i].open) << "gap " << i;
    }
    EXPECT_EQ(history.LatestMs(), ms - 1000);
}

// A gap runs from the last answered poll to the next one, e.g. in aaffaa from 2000 to 5000 ms;
// with no answer after it, as in aafff, it ends at the latest poll and stays open. Failures before
// any answer make no gap, and each run of answers is one stretch.
INSTANTIATE_TEST_SUITE_P(
    Polls, HistoryCases,
    testing::Values(HistoryCase{"answered", "aaa", 1, {}},
                    // Nothing was drawn before the first answer, so nothing is cut.
                    HistoryCase{"failed_before_the_first_answer", "ffaa", 1, {}},
                    HistoryCase{"one_outage", "aaffaa", 2, {{2000, 5000, false}}},
                    HistoryCase{"still_lost", "aafff", 1, {{2000, 5000, true}}},
                    HistoryCase{
                        "two_outages", "afafa", 3, {{1000, 3000, false}, {3000, 5000, false}}}),
    [](const auto &Info) { return std::string(Info.param.name); });

// The single failure at 1 ms splits the first sample off into a stretch of its own; after more
// than kMaxSamples adds, that stretch must be gone, and its gap with it.
TEST(PollHistory, ForgetsTheOldestSamplesBeyondItsBound)
{
    PollHistory history;
    history.Add(At(0, true));
    history.Add(At(1, false));
    for (qint64 ms = 2; ms < qint64(PollHistory::kMaxSamples) + 10; ++ms)
        history.Add(At(ms, true));

    // The count must stay within the bound and above 80 percent of it.
    EXPECT_LE(history.SampleCount(), PollHistory::kMaxSamples);
    EXPECT_GT(history.SampleCount(), PollHistory::kMaxSamples * 8 / 10);
    // The first stretch went whole, and with it the gap after it.
    ASSERT_EQ(history.Stretches().size(), 1u);
    EXPECT_TRUE(history.Gaps().empty());
    // The newest sample keeps the ms it was added with, kMaxSamples + 9.
    EXPECT_EQ(history.Latest().ms, qint64(PollHistory::kMaxSamples) + 9);
}

} // namespace

namespace {

// The second th value is always the first plus one, so a range's maximum for kTh2 must be exactly
// one above that for kTh1; the fan values are fixed.
Poll Reading(qint64 ms, quint8 th1)
{
    Poll p = At(ms, true);
    p.reading.temperatures.th = {th1, quint8(th1 + 1), 0, 0};
    p.reading.fan = {50, 45};
    return p;
}

TEST(PollHistory, RangesAgreeWithTheSamplesOneByOne)
{
    PollHistory history;
    for (qint64 i = 0; i < 1000; ++i)
        history.Add(Reading(i * 100, quint8((i * 37) % 101)));
    // Ranges are half-open, begin to end, and include single samples such as 1..2 and 17..18 as
    // well as the whole history.
    for (const auto &[begin, end] : {std::pair<size_t, size_t>{0, 1000},
                                     {1, 2},
                                     {3, 31},
                                     {31, 97},
                                     {64, 128},
                                     {500, 999},
                                     {17, 18}}) {
        const Summary e = history.Range(begin, end);
        quint8 min = 255, max = 0;
        for (size_t i = begin; i < end; ++i) {
            min = std::min(min, history.At(i).Th(0));
            max = std::max(max, history.At(i).Th(0));
        }
        EXPECT_EQ(e.min[kTh1], min) << begin << ".." << end;
        EXPECT_EQ(e.max[kTh1], max) << begin << ".." << end;
        EXPECT_EQ(e.max[kTh2], max + 1) << begin << ".." << end;
        // Every sample from Reading has the fan's t_on value 50, so its minimum over any range is
        // 50.
        EXPECT_EQ(e.min[kFanTOn], 50);
    }
}

TEST(PollHistory, FindsSamplesByTime)
{
    PollHistory history;
    for (qint64 i = 0; i < 100; ++i)
        history.Add(Reading(i * 100, 20));
    // The result is the first index in the given bounds whose time is at or after the asked ms:
    // 150 lands on index 2 (time 200), and a time past the last sample gives the end, 100.
    EXPECT_EQ(history.FirstAtOrAfter(0, 0, 100), 0u);
    EXPECT_EQ(history.FirstAtOrAfter(150, 0, 100), 2u);
    EXPECT_EQ(history.FirstAtOrAfter(200, 0, 100), 2u);
    EXPECT_EQ(history.FirstAtOrAfter(10000, 0, 100), 100u);
}

TEST(PollHistory, IndicesStayTheSamplesWhileTheOldestGo)
{
    PollHistory history;
    // Indices count every sample ever added, so after the oldest 100 go the first index is 100 and
    // At(150) is still the sample added at 150 ms.
    for (qint64 ms = 0; ms < qint64(PollHistory::kMaxSamples) + 100; ++ms)
        history.Add(Reading(ms, quint8(ms % 200)));
    EXPECT_EQ(history.FirstIndex(), 100u);
    EXPECT_EQ(history.EndIndex(), PollHistory::kMaxSamples + 100);
    EXPECT_EQ(history.At(150).ms, 150);
    EXPECT_EQ(history.EarliestMs(), 100);
    // Over indices 100 to 299 the first value is ms % 200, which covers every value from 0 to 199.
    const Summary e = history.Range(100, 300);
    EXPECT_EQ(e.min[kTh1], 0);
    EXPECT_EQ(e.max[kTh1], 199);
    ASSERT_EQ(history.Stretches().size(), 1u);
    // The only stretch begins at the first index still kept, 100, not at 0.
    EXPECT_EQ(history.Stretches()[0].begin, 100u);
}

} // namespace

namespace {

// Every channel changes on its own: each thermometer at random, the
// switches and thresholds now and then.
Poll RandomPoll(qint64 ms, std::mt19937 &random)
{
    Poll p;
    p.when = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    p.ok = true;
    for (quint8 &th : p.reading.temperatures.th)
        th = quint8(random() % 256);
    p.reading.temperatures.state = quint8(random() % 4);
    p.reading.fan = {quint8(40 + random() % 3), 30};
    p.reading.alarm = {60, quint8(50 - random() % 2)};
    p.outputs = quint8(random() % 128);
    return p;
}

TEST(PollHistory, ThePyramidAgreesWithAScanOfTheSamplesForRandomSpans)
{
    // Small enough that the oldest samples have gone, and buckets with them.
    PollHistory history(20000);
    // The fixed seed makes the random spans and values the same on every run, so a failure
    // repeats.
    std::mt19937 random(735);
    for (qint64 i = 0; i < 50000; ++i)
        history.Add(RandomPoll(i * 100, random));
    // Indices are never reused, so the first index plus the count equals the 50000 samples added.
    ASSERT_EQ(history.FirstIndex(), 50000u - history.SampleCount());
    for (int k = 0; k < 2000; ++k) {
        // Short spans, long ones, and whole buckets of every level.
        const size_t first = history.FirstIndex(), count = history.SampleCount();
        size_t begin, end;
        if (k % 3 == 2) {
            // Spans are kBlock shifted left by 0 to 9; begin is moved up to at least the first
            // multiple of the size at or after the first index, and end is cut at EndIndex.
            const size_t size = PollHistory::kBlock << (random() % 10);
            begin = first + (random() % (count / size)) * size; // count > 2 * size
            begin = std::max(begin, (first + size - 1) / size * size);
            end = std::min(begin + size, history.EndIndex());
        } else {
            begin = first + random() % count;
            const size_t most = k % 3 == 0 ? 100 : count;
            // End is at least begin + 1 and never past EndIndex, so a span holds at least one
            // sample; every third span is at most 100 long.
            end = begin + 1 + random() % std::min(most, history.EndIndex() - begin);
        }
        // The clamp to EndIndex can leave an empty span, which has nothing to compare.
        if (begin >= end)
            continue;
        const Summary s = history.Range(begin, end);
        Channels min, max;
        min.fill(255);
        max.fill(0);
        // Sums are kept as quint32: at most 20000 samples of at most 255 each fits easily.
        std::array<quint32, 4> sum{};
        // The reference is a plain scan of every sample in the span, compared against the summary
        // for each channel's minimum and maximum, the four th sums and the count.
        for (size_t i = begin; i < end; ++i) {
            const Sample &sample = history.At(i);
            for (size_t c = 0; c < min.size(); ++c) {
                min[c] = std::min(min[c], sample.v[c]);
                max[c] = std::max(max[c], sample.v[c]);
            }
            for (int th = 0; th < 4; ++th)
                sum[size_t(th)] += sample.Th(th);
        }
        ASSERT_EQ(s.min, min) << begin << ".." << end;
        ASSERT_EQ(s.max, max) << begin << ".." << end;
        ASSERT_EQ(s.th_sum, sum) << begin << ".." << end;
        ASSERT_EQ(s.count, end - begin) << begin << ".." << end;
    }
}

} // namespace
