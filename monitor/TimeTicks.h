// Where the time axis puts its ticks: on whole seconds, minutes or hours of
// the local clock, at a step that gives no more ticks than fit.
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

struct TimeTicks {
    qint64 step_ms = 0;
    std::vector<qint64> at_ms; // milliseconds since the epoch, ascending
    // The QDateTime format the labels are written in.
    QString format;
};

// The ticks from `from_ms` to `to_ms`, at most `most` of them (at least
// one); `utc_offset_ms` is the local clock's lead on UTC.
TimeTicks NiceTimeTicks(qint64 from_ms, qint64 to_ms, int most, qint64 utc_offset_ms);
