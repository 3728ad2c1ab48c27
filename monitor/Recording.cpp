#include "Recording.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "formatting.h"

namespace {

// The columns of tq735::WatchCsvHeader().
constexpr int kColumns = 13;
enum Column {
    kTime,
    kTh1,
    kTh4 = 4,
    kState,
    kFanOn,
    kFanTOn,
    kFanTOff,
    kAlarmOn,
    kAlarmTOn,
    kAlarmTOff,
    kError
};

struct Row {
    std::vector<QByteArray> fields;
    int line = 0;       // where the row starts
    bool ended = false; // by a line break, not by the end of the file
};

// One CSV row from Pos on, quoted fields with doubled quotes and line breaks
// inside them allowed; Line counts the line breaks passed.
bool NextRow(const QByteArray &text, qsizetype &pos, int &line, Row &r, QString &problem)
{
    r = Row();
    r.line = line;
    QByteArray field;
    bool quoted = false, was_quoted = false;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (quoted) {
            if (c == '"') {
                if (pos < text.size() && text[pos] == '"') {
                    field += '"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
        } else if (c == '"' && field.isEmpty() && !was_quoted) {
            quoted = was_quoted = true;
        } else if (c == ',') {
            r.fields.push_back(field);
            field.clear();
            was_quoted = false;
        } else if (c == '\n') {
            ++line;
            if (field.endsWith('\r'))
                field.chop(1);
            r.fields.push_back(field);
            r.ended = true;
            return true;
        } else {
            field += c;
        }
    }
    if (quoted) {
        problem = QStringLiteral("a quoted field is not closed");
        return false;
    }
    r.fields.push_back(field);
    return true;
}

// A value column as one byte of a reply: degrees, the state bits or a flag.
bool Byte(const QByteArray &text, quint8 &value)
{
    bool ok = false;
    const uint v = text.toUInt(&ok);
    if (!ok || v > kMaxDegrees || text.isEmpty() || text[0] == '+')
        return false;
    value = quint8(v);
    return true;
}

qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// 2026-12-17T06:29:56.123Z, as tq735::Timestamp writes it.
bool Time(const QByteArray &text, std::chrono::system_clock::time_point &when)
{
    int y, mo, d, h, mi, s, ms;
    char z;
    if (text.size() != 24 ||
        std::sscanf(text.constData(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &s,
                    &ms, &z) != 8 ||
        z != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return false;
    const qint64 day = DaysFromCivil(y, unsigned(mo), unsigned(d));
    const qint64 total = ((day * 24 + h) * 60 + mi) * 60 + s;
    when = std::chrono::system_clock::time_point(std::chrono::milliseconds(total * 1000 + ms));
    return true;
}

const char *const kNames[kColumns] = {
    "time",     "th1",       "th2",      "th3",        "th4",         "state", "fan_on",
    "fan_t_on", "fan_t_off", "alarm_on", "alarm_t_on", "alarm_t_off", "error"};

// The row as a poll, or why it is none.
QString PollOf(const Row &r, Poll &p)
{
    if (int(r.fields.size()) != kColumns)
        return QStringLiteral("%1 fields where a recording has %2")
            .arg(r.fields.size())
            .arg(kColumns);
    if (!Time(r.fields[kTime], p.when))
        return QStringLiteral("'%1' is no time like 2026-12-17T06:29:56.123Z")
            .arg(QString::fromUtf8(r.fields[kTime]));
    const QByteArray &error = r.fields[kError];
    bool all_empty = true;
    for (int c = kTh1; c < kError; ++c)
        all_empty = all_empty && r.fields[size_t(c)].isEmpty();
    if (all_empty && !error.isEmpty()) {
        p.ok = false;
        p.error = QString::fromUtf8(error);
        return {};
    }
    if (!error.isEmpty())
        return QStringLiteral("a poll with values and an error");
    std::array<quint8, kColumns> v{};
    for (int c = kTh1; c < kError; ++c)
        if (!Byte(r.fields[size_t(c)], v[size_t(c)]))
            return QStringLiteral("%1 '%2' is not a whole number from 0 to %3")
                .arg(QLatin1String(kNames[c]), QString::fromUtf8(r.fields[size_t(c)]),
                     QString::number(kMaxDegrees));
    for (int c : {kFanOn, kAlarmOn})
        if (v[size_t(c)] > 1)
            return QStringLiteral("%1 '%2' is neither 0 nor 1")
                .arg(QLatin1String(kNames[c]))
                .arg(v[size_t(c)]);
    const quint8 state = v[kState];
    if ((state & 1) != v[kFanOn] || ((state >> 1) & 1) != v[kAlarmOn])
        return QStringLiteral("state %1 does not agree with fan_on %2 and alarm_on %3")
            .arg(state)
            .arg(v[kFanOn])
            .arg(v[kAlarmOn]);
    p.ok = true;
    for (int i = 0; i < 4; ++i)
        p.reading.temperatures.th[size_t(i)] = v[size_t(kTh1 + i)];
    p.reading.temperatures.state = state;
    p.reading.fan = {v[kFanTOn], v[kFanTOff]};
    p.reading.alarm = {v[kAlarmTOn], v[kAlarmTOff]};
    return {};
}

} // namespace

Recording ParseRecording(const QByteArray &text, const QString &path)
{
    Recording result;
    auto fail = [&](int line, const QString &what) {
        result.error = QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(what);
        return result;
    };
    if (text.isEmpty())
        return fail(1, QStringLiteral("the file is empty, not a recording"));
    qsizetype pos = 0;
    int line = 1;
    Row r;
    QString problem;
    std::string header = tq735::WatchCsvHeader();
    header.pop_back();
    const qsizetype header_end = text.indexOf('\n');
    QByteArray first = text.left(header_end < 0 ? text.size() : header_end);
    if (first.endsWith('\r'))
        first.chop(1);
    if (first != QByteArray::fromStdString(header))
        return fail(
            1, QStringLiteral("not a recording of tq735-monitor or 'tq735 watch --format csv': "
                              "the first line is not '%1'")
                   .arg(QString::fromStdString(header)));
    pos = header_end < 0 ? text.size() : header_end + 1;
    line = 2;
    qint64 last_ms = std::numeric_limits<qint64>::min();
    while (pos < text.size()) {
        if (!NextRow(text, pos, line, r, problem))
            return fail(r.line, problem + QStringLiteral(" (the file is cut short)"));
        Poll p;
        const QString why = PollOf(r, p);
        if (!why.isEmpty())
            return fail(r.line,
                        why + (r.ended ? QString() : QStringLiteral(" (the file is cut short)")));
        if (!r.ended)
            return fail(r.line, QStringLiteral("the last line has no end (the file is cut short)"));
        const qint64 ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(p.when.time_since_epoch())
                .count();
        if (ms < last_ms)
            return fail(r.line, QStringLiteral("the time goes back from the line before"));
        last_ms = ms;
        result.polls.push_back(std::move(p));
    }
    return result;
}

Recording ReadRecording(const QString &path)
{
    std::FILE *file = std::fopen(path.toLocal8Bit().constData(), "rbe");
    if (file == nullptr) {
        Recording r;
        r.error = QStringLiteral("cannot read %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return r;
    }
    QByteArray text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, qsizetype(n));
    const int code = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (code != 0) {
        Recording r;
        r.error = QStringLiteral("cannot read %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return r;
    }
    return ParseRecording(text, path);
}
