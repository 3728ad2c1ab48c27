/*
 * Reads a recording CSV in pieces and hands each poll on as soon as its line is complete. A Reader
 * is fed either 1 MiB reads of the file or the whole text in one piece. It keeps the unfinished
 * line in pending_ from one Feed to the next and finds each line's end, where a line break inside
 * quotes does not end it. The first line must match the header, or nothing is read. Every other
 * line goes through Row::Split and PollOf, and a line that is no poll is skipped and counted.
 * Finish must follow the last Feed to deal with a final line that has no line break.
 */
#include "Recording.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "formatting.h"

namespace {

// The columns of tq735::WatchCsvHeader().
constexpr int kColumns = 13;
// Column numbers follow the header's order and index both Row::fields and kNames; th2 and th3 are
// the unnamed 2 and 3 between kTh1 and kTh4.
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

// A line longer than this is no poll: the reader's buffer stays bounded
// whatever the file holds.
constexpr size_t kMaxRowBytes = 64 * 1024;
// Each fread takes this much, so pending_ holds at most one piece plus the unfinished line left
// before it.
constexpr size_t kReadBytes = 1 << 20;

using Field = std::string_view;

// A value column as one byte of a reply: degrees, the state bits or a flag.
bool Byte(Field text, quint8 &value)
{
    // Allowing at most three digits keeps v under 1000, so it cannot overflow before the range
    // test. An empty field or "1234" fails, and "007" gives 7.
    if (text.empty() || text.size() > 3)
        return false;
    unsigned v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v > kMaxDegrees)
        return false;
    value = quint8(v);
    return true;
}

// Digits at `at`, `n` of them, as a number; false if any is no digit.
bool Digits(Field text, size_t at, size_t n, int &value)
{
    // The caller must keep at + n within text. Time does so by testing the length first, because
    // || stops at the first test that fails.
    value = 0;
    for (size_t i = at; i < at + n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Returns the number of days from 1970-01-01 to a Gregorian date. For 1970-01-01, y becomes 1969,
// era 4, yoe 369, doy 306 and doe 135080, so 4 * 146097 + 135080 - 719468 = 0.
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so that 29 February is the last day of its year and doy does
    // not depend on leap years.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// 2026-12-17T06:29:56.123Z, as tq735::Timestamp writes it.
bool Time(Field text, std::chrono::system_clock::time_point &when)
{
    // A second of 60 passes these checks and counts as second 0 of the next minute.
    int y, mo, d, h, mi, s, ms;
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z' ||
        !Digits(text, 0, 4, y) || !Digits(text, 5, 2, mo) || !Digits(text, 8, 2, d) ||
        !Digits(text, 11, 2, h) || !Digits(text, 14, 2, mi) || !Digits(text, 17, 2, s) ||
        !Digits(text, 20, 3, ms) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
        s > 60)
        return false;
    const qint64 day = DaysFromCivil(y, unsigned(mo), unsigned(d));
    const qint64 total = ((day * 24 + h) * 60 + mi) * 60 + s;
    when = std::chrono::system_clock::time_point(std::chrono::milliseconds(total * 1000 + ms));
    return true;
}

QString Text(Field f)
{
    return QString::fromUtf8(f.data(), qsizetype(f.size()));
}

const char *const kNames[kColumns] = {
    "time",     "th1",       "th2",      "th3",        "th4",         "state", "fan_on",
    "fan_t_on", "fan_t_off", "alarm_on", "alarm_t_on", "alarm_t_off", "error"};

// One line of the file split into its fields: quoted fields with doubled
// quotes and line breaks inside them allowed.
struct Row {
    // Each field points either into the text given to Split or into unquoted. It is valid only
    // until the next Split and only while that text lives.
    std::array<Field, kColumns> fields;
    size_t count = 0; // fields in the row, also beyond kColumns
    std::array<std::string, kColumns> unquoted;

    void Split(Field text)
    {
        count = 0;
        size_t i = 0;
        for (;;) {
            Field f;
            if (i < text.size() && text[i] == '"') {
                // Fields past the last column share the last buffer. Only their number matters,
                // because PollOf rejects such a row.
                std::string &out = unquoted[std::min(count, size_t(kColumns) - 1)];
                out.clear();
                ++i;
                // Characters after the closing quote are kept up to the next comma: "ab"c gives
                // abc, and "a""b" gives a"b.
                for (bool quoted = true; i < text.size() && (quoted || text[i] != ',');) {
                    const char c = text[i++];
                    if (quoted && c == '"') {
                        if (i < text.size() && text[i] == '"')
                            out += text[i++];
                        else
                            quoted = false;
                    } else {
                        out += c;
                    }
                }
                f = out;
            } else {
                const size_t comma = text.find(',', i);
                const size_t end = comma == Field::npos ? text.size() : comma;
                f = text.substr(i, end - i);
                i = end;
            }
            if (count < kColumns)
                fields[count] = f;
            ++count;
            // An empty line yields one empty field, and a trailing comma yields a final empty
            // field.
            if (i >= text.size())
                return;
            ++i; // the comma
        }
    }
};

// The row as a poll, or why it is none.
QString PollOf(const Row &r, Poll &p)
{
    if (r.count != kColumns)
        return QStringLiteral("%1 fields where a recording has %2").arg(r.count).arg(kColumns);
    if (!Time(r.fields[kTime], p.when))
        return QStringLiteral("'%1' is no time like 2026-12-17T06:29:56.123Z")
            .arg(Text(r.fields[kTime]));
    const Field error = r.fields[kError];
    bool all_empty = true;
    // The value columns are th1 through alarm_t_off.
    for (int c = kTh1; c < kError; ++c)
        all_empty = all_empty && r.fields[size_t(c)].empty();
    // A row with only a time and an error is a poll the board did not answer.
    if (all_empty && !error.empty()) {
        p.ok = false;
        p.error = Text(error);
        return {};
    }
    if (!error.empty())
        return QStringLiteral("a poll with values and an error");
    // v is indexed by Column, so v[kTime] stays 0 and unused.
    std::array<quint8, kColumns> v{};
    for (int c = kTh1; c < kError; ++c)
        if (!Byte(r.fields[size_t(c)], v[size_t(c)]))
            return QStringLiteral("%1 '%2' is not a whole number from 0 to %3")
                .arg(QLatin1String(kNames[c]), Text(r.fields[size_t(c)]),
                     QString::number(kMaxDegrees));
    for (int c : {kFanOn, kAlarmOn})
        if (v[size_t(c)] > 1)
            return QStringLiteral("%1 '%2' is neither 0 nor 1")
                .arg(QLatin1String(kNames[c]))
                .arg(v[size_t(c)]);
    const quint8 state = v[kState];
    // Bit 0 of state must equal fan_on and bit 1 alarm_on; for example, state 3 needs both to be
    // 1. The higher bits are not compared.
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

// Takes the file piece by piece and hands on each poll once its line is
// whole.
class Reader {
public:
    Reader(const QString &path, std::function<void(const Poll &)> on_poll)
        : path_(path),
          on_poll_(std::move(on_poll))
    {
    }

    void Feed(const char *data, size_t size)
    {
        if (done_)
            return;
        pending_.append(data, size);
        size_t pos = 0;
        while (!done_) {
            bool too_long = false;
            const size_t end = RowEnd(pos, too_long);
            if (end == Field::npos)
                break;
            if (too_long)
                SkipLongLine();
            else
                Take(Field(pending_).substr(pos, end - pos), true);
            // The next line starts past the line break.
            pos = end + 1;
        }
        // No line break in sight: the line goes as it comes.
        if (!done_ && pending_.size() - pos > kMaxRowBytes) {
            SkipLongLine();
            --line_;
            skipping_ = true;
            pos = pending_.size();
        }
        pending_.erase(0, pos);
    }

    // The end of the file: what is left is a last line without its end.
    RecordingRead Finish()
    {
        // Nothing was ever fed, so the file is empty.
        if (!done_ && !header_seen_ && pending_.empty() && line_ == 1)
            Fail(1, QStringLiteral("the file is empty, not a recording"));
        if (!done_ && !pending_.empty()) {
            // An unterminated header is still checked. An unterminated poll line is reported and
            // never handed on.
            if (!header_seen_)
                Take(pending_, false);
            else if (OpenQuote(pending_))
                Skip(line_, QStringLiteral("a quoted field is not closed (the file is cut short)"));
            else
                Take(pending_, false);
        }
        pending_.clear();
        return read_;
    }

private:
    // Where the line from `pos` on ends: at its line break outside quotes,
    // or npos while it is not whole. A line that runs on too long ends at
    // its first line break, quoted or not.
    size_t RowEnd(size_t pos, bool &too_long) const
    {
        const size_t line_break = pending_.find('\n', pos);
        if (line_break == std::string::npos)
            return line_break;
        too_long = line_break - pos > kMaxRowBytes;
        // Without a quote in it, the line ends at the first line break.
        if (too_long || std::memchr(pending_.data() + pos, '"', line_break - pos) == nullptr)
            return line_break;
        // A quote opens a field only at the field's start, as in Split, and a doubled quote keeps
        // the field open. A line break inside quotes does not end the row, so the scan can pass
        // the first break.
        bool quoted = false, field_start = true;
        for (size_t i = pos; i < pending_.size(); ++i) {
            // A quoted row that runs on too long ends at its first break, and the rest is read as
            // new lines.
            if (i - pos > kMaxRowBytes) {
                too_long = true;
                return line_break;
            }
            const char c = pending_[i];
            if (quoted) {
                if (c == '"')
                    quoted =
                        i + 1 < pending_.size() && pending_[i + 1] == '"' ? (++i, true) : false;
            } else if (c == '"' && field_start) {
                quoted = true;
            } else if (c == '\n') {
                return i;
            }
            field_start = !quoted && c == ',';
        }
        // The row is not complete yet, so Feed waits for the next piece.
        return std::string::npos;
    }

    // Uses the same quote rules as RowEnd to tell whether the last unfinished line ends inside a
    // quoted field.
    static bool OpenQuote(Field text)
    {
        bool quoted = false, field_start = true;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '"')
                    quoted = i + 1 < text.size() && text[i + 1] == '"' ? (++i, true) : false;
            } else if (c == '"' && field_start) {
                quoted = true;
            }
            field_start = !quoted && c == ',';
        }
        return quoted;
    }

    // A line too long to be a poll, up to its line break; its rest when
    // it began in an earlier piece of the file.
    void SkipLongLine()
    {
        // When skipping_ is set, the line was already reported when its start was dropped.
        if (!skipping_)
            Skip(line_, QStringLiteral("a line longer than %1 bytes").arg(kMaxRowBytes));
        skipping_ = false;
        ++line_;
    }

    void Take(Field text, bool ended)
    {
        // Messages name the line on which the row begins.
        const int line = line_;
        // Line breaks inside quotes are counted, so later line numbers match the file's lines.
        for (const char c : text)
            line_ += c == '\n';
        line_ += ended;
        if (skipping_) {
            skipping_ = false;
            return;
        }
        // This accepts lines ended by CR LF.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (!header_seen_) {
            header_seen_ = true;
            std::string header = tq735::WatchCsvHeader();
            // The first line is compared with the header text without its last character.
            header.pop_back();
            if (text != header)
                Fail(1, QStringLiteral("not a recording of tq735-monitor or 'tq735 watch --format "
                                       "csv': the first line is not '%1'")
                            .arg(QString::fromStdString(header)));
            return;
        }
        const QString cut = ended ? QString() : QStringLiteral(" (the file is cut short)");
        row_.Split(text);
        Poll p;
        const QString why = PollOf(row_, p);
        if (!why.isEmpty())
            return Skip(line, why + cut);
        if (!ended)
            return Skip(line, QStringLiteral("the last line has no end (the file is cut short)"));
        const qint64 ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(p.when.time_since_epoch())
                .count();
        // Equal times pass. Unanswered polls pass too and set the bar for the lines after them.
        if (ms < last_ms_)
            return Skip(line, QStringLiteral("the time goes back from the line before"));
        last_ms_ = ms;
        ++read_.poll_count;
        on_poll_(p);
    }

    void Skip(int line, const QString &why)
    {
        // Every skipped line is counted, but only the first reason is kept.
        if (read_.skipped++ == 0)
            read_.error = QStringLiteral("%1:%2: %3").arg(path_).arg(line).arg(why);
    }

    // The whole file is no recording: nothing of it is read.
    void Fail(int line, const QString &why)
    {
        // This replaces any reason kept by Skip and makes Feed and Finish ignore everything after
        // it.
        read_.error = QStringLiteral("%1:%2: %3").arg(path_).arg(line).arg(why);
        done_ = true;
    }

    QString path_;
    std::function<void(const Poll &)> on_poll_;
    RecordingRead read_;
    std::string pending_;
    Row row_;
    int line_ = 1;
    bool header_seen_ = false;
    bool skipping_ = false;
    bool done_ = false;
    // Starting at the lowest value lets the first poll always pass the time check.
    qint64 last_ms_ = std::numeric_limits<qint64>::min();
};

} // namespace

RecordingRead ReadRecording(const QString &path, const std::function<void(const Poll &)> &on_poll)
{
    std::FILE *file = std::fopen(path.toLocal8Bit().constData(), "rbe");
    if (file == nullptr) {
        RecordingRead r;
        r.error = QStringLiteral("cannot read %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return r;
    }
    Reader reader(path, on_poll);
    std::vector<char> buffer(kReadBytes);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        reader.Feed(buffer.data(), n);
    // errno is read before fclose, which may change it. ferror tells a failed read from the end of
    // the file, since either one ends the loop.
    const int code = std::ferror(file) ? errno : 0;
    std::fclose(file);
    // Polls already handed to on_poll stay handed on, but the result reports only the read error.
    if (code != 0) {
        RecordingRead r;
        r.error = QStringLiteral("cannot read %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return r;
    }
    return reader.Finish();
}

Recording ReadRecording(const QString &path)
{
    Recording r;
    // Only the counts and error are assigned, which keeps the polls the lambda pushed.
    static_cast<RecordingRead &>(r) =
        ReadRecording(path, [&](const Poll &p) { r.polls.push_back(p); });
    return r;
}

Recording ParseRecording(const QByteArray &text, const QString &path)
{
    Recording r;
    Reader reader(path, [&](const Poll &p) { r.polls.push_back(p); });
    // The whole text is fed as one piece, so line handling is the same as for a file.
    reader.Feed(text.constData(), size_t(text.size()));
    static_cast<RecordingRead &>(r) = reader.Finish();
    return r;
}
