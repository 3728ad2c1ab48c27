#include "TimeTicks.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// Steps that land on moments a clock reader expects.
constexpr qint64 kSteps[] = {kSecond,      2 * kSecond,  5 * kSecond, 10 * kSecond, 15 * kSecond,
                             30 * kSecond, kMinute,      2 * kMinute, 5 * kMinute,  10 * kMinute,
                             15 * kMinute, 30 * kMinute, kHour,       2 * kHour,    3 * kHour,
                             6 * kHour,    12 * kHour,   kDay,        2 * kDay,     7 * kDay};

// Rounds down towards minus infinity, as a clock does.
qint64 FloorTo(qint64 value, qint64 step)
{
    const qint64 q = value / step;
    return (value % step != 0 && value < 0 ? q - 1 : q) * step;
}

} // namespace

TimeTicks NiceTimeTicks(qint64 from_ms, qint64 to_ms, int most, qint64 utc_offset_ms)
{
    TimeTicks ticks;
    most = std::max(1, most);
    const qint64 span = std::max<qint64>(0, to_ms - from_ms);
    ticks.step_ms = kSteps[std::size(kSteps) - 1];
    for (const qint64 step : kSteps)
        if (span / step < most) {
            ticks.step_ms = step;
            break;
        }
    const qint64 first =
        FloorTo(from_ms + utc_offset_ms + ticks.step_ms - 1, ticks.step_ms) - utc_offset_ms;
    for (qint64 t = first; t <= to_ms && int(ticks.at_ms.size()) < most; t += ticks.step_ms)
        ticks.at_ms.push_back(t);
    // Labels stay unique along the axis: times of day while the span stays
    // within a day, with the date beyond.
    if (ticks.step_ms < kMinute)
        ticks.format = QStringLiteral("HH:mm:ss");
    else if (span < kDay)
        ticks.format = QStringLiteral("HH:mm");
    else
        ticks.format = QStringLiteral("MM-dd HH:mm");
    return ticks;
}
