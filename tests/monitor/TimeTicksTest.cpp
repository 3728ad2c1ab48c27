// The time axis's ticks: whole seconds, minutes and hours of the local
// clock, no more of them than fit.
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "TimeTicks.h"

namespace {

constexpr qint64 kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;
// 2026-12-17 00:00:00 UTC.
constexpr qint64 kMidnight = 1797465600000LL;

struct TickCase {
    const char *name;
    qint64 from, to;
    int most;
    qint64 utc_offset;
    qint64 step;
    std::vector<qint64> at; // after kMidnight
    const char *format;
};

class TimeTickCases : public testing::TestWithParam<TickCase> {};

TEST_P(TimeTickCases, FallOnWholeMomentsOfTheClock)
{
    const TickCase &c = GetParam();
    const TimeTicks ticks =
        NiceTimeTicks(kMidnight + c.from, kMidnight + c.to, c.most, c.utc_offset);
    EXPECT_EQ(ticks.step_ms, c.step);
    std::vector<qint64> at;
    for (const qint64 t : ticks.at_ms)
        at.push_back(t - kMidnight);
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(ticks.format.toStdString(), c.format);
}

INSTANTIATE_TEST_SUITE_P(
    TimeTicks, TimeTickCases,
    testing::Values(
        // Ten minutes from 14:28:47.3: every two minutes, on the minute.
        TickCase{"ten_minutes",
                 14 * kHour + 28 * kMinute + 47300,
                 14 * kHour + 38 * kMinute + 47300,
                 8,
                 0,
                 2 * kMinute,
                 {14 * kHour + 30 * kMinute, 14 * kHour + 32 * kMinute, 14 * kHour + 34 * kMinute,
                  14 * kHour + 36 * kMinute, 14 * kHour + 38 * kMinute},
                 "HH:mm"},
        // A minute: every ten seconds, on whole seconds.
        TickCase{"a_minute",
                 5 * kHour + 59 * kSecond + 500,
                 5 * kHour + kMinute + 59 * kSecond + 500,
                 8,
                 0,
                 10 * kSecond,
                 {5 * kHour + kMinute, 5 * kHour + kMinute + 10 * kSecond,
                  5 * kHour + kMinute + 20 * kSecond, 5 * kHour + kMinute + 30 * kSecond,
                  5 * kHour + kMinute + 40 * kSecond, 5 * kHour + kMinute + 50 * kSecond},
                 "HH:mm:ss"},
        // A day from 05:59:59.9 to 05:59:58.9: every three hours, from 06:00.
        TickCase{"a_day",
                 6 * kHour - 100,
                 30 * kHour - 1100,
                 8,
                 0,
                 3 * kHour,
                 {6 * kHour, 9 * kHour, 12 * kHour, 15 * kHour, 18 * kHour, 21 * kHour, 24 * kHour,
                  27 * kHour},
                 "HH:mm"},
        // Hours of a clock 5:30 ahead of UTC fall on the half hours of UTC.
        TickCase{"an_offset_clock",
                 0,
                 4 * kHour,
                 8,
                 5 * kHour + 30 * kMinute,
                 kHour,
                 {30 * kMinute, kHour + 30 * kMinute, 2 * kHour + 30 * kMinute,
                  3 * kHour + 30 * kMinute},
                 "HH:mm"},
        // Three days: the date goes into the labels, so that none repeats.
        TickCase{"three_days",
                 0,
                 72 * kHour,
                 4,
                 0,
                 24 * kHour,
                 {0, 24 * kHour, 48 * kHour, 72 * kHour},
                 "MM-dd HH:mm"}),
    [](const auto &Info) { return std::string(Info.param.name); });

} // namespace
