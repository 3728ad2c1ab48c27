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
enum Column { kTime, kTh1, kTh4 = 4, kState, kFanOn, kFanTOn, kFanTOff, kAlarmOn, kAlarmTOn, kAlarmTOff, kError };

struct Row {
    std::vector<QByteArray> Fields;
    int Line = 0;       // where the row starts
    bool Ended = false; // by a line break, not by the end of the file
};

// One CSV row from Pos on, quoted fields with doubled quotes and line breaks
// inside them allowed; Line counts the line breaks passed.
bool NextRow(const QByteArray& Text, qsizetype& Pos, int& Line, Row& R, QString& Problem)
{
    R = Row();
    R.Line = Line;
    QByteArray Field;
    bool Quoted = false, WasQuoted = false;
    while (Pos < Text.size()) {
        const char C = Text[Pos++];
        if (Quoted) {
            if (C == '"') {
                if (Pos < Text.size() && Text[Pos] == '"') {
                    Field += '"';
                    ++Pos;
                } else {
                    Quoted = false;
                }
            } else {
                if (C == '\n')
                    ++Line;
                Field += C;
            }
        } else if (C == '"' && Field.isEmpty() && !WasQuoted) {
            Quoted = WasQuoted = true;
        } else if (C == ',') {
            R.Fields.push_back(Field);
            Field.clear();
            WasQuoted = false;
        } else if (C == '\n') {
            ++Line;
            if (Field.endsWith('\r'))
                Field.chop(1);
            R.Fields.push_back(Field);
            R.Ended = true;
            return true;
        } else {
            Field += C;
        }
    }
    if (Quoted) {
        Problem = QStringLiteral("a quoted field is not closed");
        return false;
    }
    R.Fields.push_back(Field);
    return true;
}

// A value column as one byte of a reply: degrees, the state bits or a flag.
bool Byte(const QByteArray& Text, quint8& Value)
{
    bool Ok = false;
    const uint V = Text.toUInt(&Ok);
    if (!Ok || V > kMaxDegrees || Text.isEmpty() || Text[0] == '+')
        return false;
    Value = quint8(V);
    return true;
}

qint64 DaysFromCivil(qint64 Y, unsigned M, unsigned D)
{
    Y -= M <= 2;
    const qint64 Era = (Y >= 0 ? Y : Y - 399) / 400;
    const unsigned Yoe = unsigned(Y - Era * 400);
    const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return Era * 146097 + qint64(Doe) - 719468;
}

// 2026-12-17T06:29:56.123Z, as tq735::Timestamp writes it.
bool Time(const QByteArray& Text, std::chrono::system_clock::time_point& When)
{
    int Y, Mo, D, H, Mi, S, Ms;
    char Z;
    if (Text.size() != 24 ||
        std::sscanf(Text.constData(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &Y, &Mo, &D, &H, &Mi, &S, &Ms, &Z) != 8 ||
        Z != 'Z' || Mo < 1 || Mo > 12 || D < 1 || D > 31 || H > 23 || Mi > 59 || S > 60)
        return false;
    const qint64 Day = DaysFromCivil(Y, unsigned(Mo), unsigned(D));
    const qint64 Total = ((Day * 24 + H) * 60 + Mi) * 60 + S;
    When = std::chrono::system_clock::time_point(std::chrono::milliseconds(Total * 1000 + Ms));
    return true;
}

const char* const kNames[kColumns] = {"time",     "th1",      "th2",       "th3",      "th4",
                                      "state",    "fan_on",   "fan_t_on",  "fan_t_off", "alarm_on",
                                      "alarm_t_on", "alarm_t_off", "error"};

// The row as a poll, or why it is none.
QString PollOf(const Row& R, Poll& P)
{
    if (int(R.Fields.size()) != kColumns)
        return QStringLiteral("%1 fields where a recording has %2").arg(R.Fields.size()).arg(kColumns);
    if (!Time(R.Fields[kTime], P.When))
        return QStringLiteral("'%1' is no time like 2026-12-17T06:29:56.123Z")
            .arg(QString::fromUtf8(R.Fields[kTime]));
    const QByteArray& Error = R.Fields[kError];
    bool AllEmpty = true;
    for (int C = kTh1; C < kError; ++C)
        AllEmpty = AllEmpty && R.Fields[size_t(C)].isEmpty();
    if (AllEmpty && !Error.isEmpty()) {
        P.Ok = false;
        P.Error = QString::fromUtf8(Error);
        return {};
    }
    if (!Error.isEmpty())
        return QStringLiteral("a poll with values and an error");
    std::array<quint8, kColumns> V{};
    for (int C = kTh1; C < kError; ++C)
        if (!Byte(R.Fields[size_t(C)], V[size_t(C)]))
            return QStringLiteral("%1 '%2' is not a whole number from 0 to %3")
                .arg(QLatin1String(kNames[C]), QString::fromUtf8(R.Fields[size_t(C)]),
                     QString::number(kMaxDegrees));
    for (int C : {kFanOn, kAlarmOn})
        if (V[size_t(C)] > 1)
            return QStringLiteral("%1 '%2' is neither 0 nor 1").arg(QLatin1String(kNames[C])).arg(V[size_t(C)]);
    const quint8 State = V[kState];
    if ((State & 1) != V[kFanOn] || ((State >> 1) & 1) != V[kAlarmOn])
        return QStringLiteral("state %1 does not agree with fan_on %2 and alarm_on %3")
            .arg(State).arg(V[kFanOn]).arg(V[kAlarmOn]);
    P.Ok = true;
    for (int I = 0; I < 4; ++I)
        P.Reading.temperatures.th[size_t(I)] = V[size_t(kTh1 + I)];
    P.Reading.temperatures.state = State;
    P.Reading.fan = {V[kFanTOn], V[kFanTOff]};
    P.Reading.alarm = {V[kAlarmTOn], V[kAlarmTOff]};
    return {};
}

}  // namespace

Recording ParseRecording(const QByteArray& Text, const QString& Path)
{
    Recording Result;
    auto Fail = [&](int Line, const QString& What) {
        Result.Error = QStringLiteral("%1:%2: %3").arg(Path).arg(Line).arg(What);
        return Result;
    };
    if (Text.isEmpty())
        return Fail(1, QStringLiteral("the file is empty, not a recording"));
    qsizetype Pos = 0;
    int Line = 1;
    Row R;
    QString Problem;
    std::string Header = tq735::WatchCsvHeader();
    Header.pop_back();
    const qsizetype HeaderEnd = Text.indexOf('\n');
    QByteArray First = Text.left(HeaderEnd < 0 ? Text.size() : HeaderEnd);
    if (First.endsWith('\r'))
        First.chop(1);
    if (First != QByteArray::fromStdString(Header))
        return Fail(1, QStringLiteral("not a recording of tq735-monitor or 'tq735 watch --format csv': "
                                      "the first line is not '%1'")
                           .arg(QString::fromStdString(Header)));
    Pos = HeaderEnd < 0 ? Text.size() : HeaderEnd + 1;
    Line = 2;
    qint64 LastMs = std::numeric_limits<qint64>::min();
    while (Pos < Text.size()) {
        if (!NextRow(Text, Pos, Line, R, Problem))
            return Fail(R.Line, Problem + QStringLiteral(" (the file is cut short)"));
        Poll P;
        const QString Why = PollOf(R, P);
        if (!Why.isEmpty())
            return Fail(R.Line, Why + (R.Ended ? QString() : QStringLiteral(" (the file is cut short)")));
        if (!R.Ended)
            return Fail(R.Line, QStringLiteral("the last line has no end (the file is cut short)"));
        const qint64 Ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(P.When.time_since_epoch()).count();
        if (Ms < LastMs)
            return Fail(R.Line, QStringLiteral("the time goes back from the line before"));
        LastMs = Ms;
        Result.Polls.push_back(std::move(P));
    }
    return Result;
}

Recording ReadRecording(const QString& Path)
{
    std::FILE* File = std::fopen(Path.toLocal8Bit().constData(), "rbe");
    if (File == nullptr) {
        Recording R;
        R.Error = QStringLiteral("cannot read %1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(errno)));
        return R;
    }
    QByteArray Text;
    char Buffer[65536];
    size_t N;
    while ((N = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
        Text.append(Buffer, qsizetype(N));
    const int Code = std::ferror(File) ? errno : 0;
    std::fclose(File);
    if (Code != 0) {
        Recording R;
        R.Error = QStringLiteral("cannot read %1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(Code)));
        return R;
    }
    return ParseRecording(Text, Path);
}
