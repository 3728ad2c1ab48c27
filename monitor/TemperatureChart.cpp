#include "TemperatureChart.h"

#include <QAreaSeries>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "PollHistory.h"

namespace {

// More points than this per line only cost drawing time; a line shows every
// n-th sample beyond it.
constexpr size_t kMaxPointsPerLine = 1500;
constexpr qint64 kMinSpanMs = 30 * 1000;
// The fan's band runs along the bottom, the alarm's along the top.
constexpr double kBandShare = 0.04;

const QColor kThermometerColors[4] = {QColor(31, 119, 180), QColor(255, 127, 14),
                                      QColor(44, 160, 44), QColor(148, 103, 189)};
const QColor kFanColor(0, 150, 136);
const QColor kAlarmColor(214, 39, 40);

// The samples of a stretch inside the window, with the one before it so that
// a line enters the chart from its left edge.
std::pair<size_t, size_t> VisibleRange(const std::vector<Sample>& Samples, qint64 From)
{
    const auto First = std::lower_bound(Samples.begin(), Samples.end(), From,
                                        [](const Sample& S, qint64 Ms) { return S.Ms < Ms; });
    size_t Begin = static_cast<size_t>(First - Samples.begin());
    if (Begin > 0)
        --Begin;
    return {Begin, Samples.size()};
}

// A line that holds each sample's value until the next sample.
QList<QPointF> StepPoints(const std::vector<Sample>& Samples, std::pair<size_t, size_t> Range,
                          const std::function<double(const Sample&)>& Value)
{
    QList<QPointF> Points;
    for (size_t I = Range.first; I < Range.second; ++I) {
        const double Y = Value(Samples[I]);
        if (!Points.isEmpty() && Points.back().y() != Y)
            Points.append(QPointF(double(Samples[I].Ms), Points.back().y()));
        Points.append(QPointF(double(Samples[I].Ms), Y));
    }
    return Points;
}

QList<QPointF> LinePoints(const std::vector<Sample>& Samples, std::pair<size_t, size_t> Range,
                          int Thermometer)
{
    const size_t Stride = std::max<size_t>(1, (Range.second - Range.first) / kMaxPointsPerLine);
    QList<QPointF> Points;
    for (size_t I = Range.first; I < Range.second; I += Stride)
        Points.append(QPointF(double(Samples[I].Ms), Samples[I].Th[Thermometer]));
    if (Range.second > Range.first && (Range.second - 1 - Range.first) % Stride != 0)
        Points.append(QPointF(double(Samples[Range.second - 1].Ms),
                              Samples[Range.second - 1].Th[Thermometer]));
    return Points;
}

// Whole tens around every temperature and threshold in view.
std::pair<double, double> TemperatureRange(const PollHistory& History, qint64 From)
{
    int Low = 255, High = 0;
    for (const Stretch& S : History.Stretches()) {
        const auto Range = VisibleRange(S.Samples, From);
        for (size_t I = Range.first; I < Range.second; ++I) {
            const Sample& X = S.Samples[I];
            for (int Value : {int(X.Th[0]), int(X.Th[1]), int(X.Th[2]), int(X.Th[3]),
                              int(X.Fan.t_on), int(X.Fan.t_off), int(X.Alarm.t_on),
                              int(X.Alarm.t_off)}) {
                Low = std::min(Low, Value);
                High = std::max(High, Value);
            }
        }
    }
    if (Low > High)
        return {0, 50};
    return {std::max(0.0, std::floor((Low - 5) / 10.0) * 10), std::ceil((High + 5) / 10.0) * 10};
}

}  // namespace

TemperatureChart::TemperatureChart(QWidget* Parent)
    : QChartView(Parent), FTimeAxis(new QDateTimeAxis), FTemperatureAxis(new QValueAxis)
{
    setRenderHint(QPainter::Antialiasing);
    QChart* C = chart();
    C->setMargins(QMargins(4, 4, 4, 4));
    C->legend()->setAlignment(Qt::AlignRight);
    FTimeAxis->setFormat(QStringLiteral("hh:mm:ss"));
    FTimeAxis->setTitleText(QStringLiteral("Time"));
    FTemperatureAxis->setTitleText(QStringLiteral("°C"));
    FTemperatureAxis->setLabelFormat(QStringLiteral("%.0f"));
    FTemperatureAxis->setTickType(QValueAxis::TicksDynamic);
    FTemperatureAxis->setTickAnchor(0);
    FTemperatureAxis->setTickInterval(10);
    C->addAxis(FTimeAxis, Qt::AlignBottom);
    C->addAxis(FTemperatureAxis, Qt::AlignLeft);
}

void TemperatureChart::Show(const PollHistory& History)
{
    QChart* C = chart();
    C->removeAllSeries();

    const qint64 Latest = History.LatestMs() != 0 ? History.LatestMs()
                                                  : QDateTime::currentMSecsSinceEpoch();
    // Until the polls fill the span, the chart spans what there is.
    qint64 From = Latest - kMinSpanMs;
    if (!History.Stretches().empty())
        From = std::min(From, History.Stretches().front().Samples.front().Ms);
    if (FSpanMs > 0)
        From = std::max(From, Latest - FSpanMs);
    // Plain names, not a structured binding: the lambdas below capture them.
    const std::pair<double, double> Scale = TemperatureRange(History, From);
    const double Low = Scale.first;
    const double High = Scale.second;

    std::set<QString> InLegend;
    auto Add = [&](QAbstractSeries* Series) {
        C->addSeries(Series);
        Series->attachAxis(FTimeAxis);
        Series->attachAxis(FTemperatureAxis);
        // Each stretch draws its own lines; the legend names each kind once.
        if (!InLegend.insert(Series->name()).second)
            for (QLegendMarker* Marker : C->legend()->markers(Series))
                Marker->setVisible(false);
    };
    auto Band = [&](const QString& Name, const QList<QPointF>& Upper, const QList<QPointF>& Lower,
                    const QBrush& Brush) {
        auto* Top = new QLineSeries;
        Top->replace(Upper);
        auto* Bottom = new QLineSeries;
        Bottom->replace(Lower);
        auto* Area = new QAreaSeries(Top, Bottom);
        // The area does not own its edges; they go when it goes.
        Top->setParent(Area);
        Bottom->setParent(Area);
        Area->setName(Name);
        Area->setBrush(Brush);
        Area->setPen(Qt::NoPen);
        Add(Area);
    };
    auto Flat = [](const QList<QPointF>& Along, double Y) {
        return QList<QPointF>{QPointF(Along.front().x(), Y), QPointF(Along.back().x(), Y)};
    };
    auto Line = [&](const QString& Name, const QList<QPointF>& Points, const QPen& Pen) {
        auto* Series = new QLineSeries;
        Series->setName(Name);
        Series->replace(Points);
        Series->setPen(Pen);
        Add(Series);
    };

    // Bands first, so that the lines are drawn over them.
    for (const Stretch& S : History.Stretches()) {
        const auto Range = VisibleRange(S.Samples, From);
        if (Range.first >= Range.second)
            continue;
        const double Strip = (High - Low) * kBandShare;
        QColor Fan = kFanColor, Alarm = kAlarmColor;
        Fan.setAlpha(90);
        Alarm.setAlpha(90);
        const QList<QPointF> FanEdge = StepPoints(
            S.Samples, Range, [&](const Sample& X) { return X.FanOn ? Low + Strip : Low; });
        Band(QStringLiteral("fan on"), FanEdge, Flat(FanEdge, Low), Fan);
        const QList<QPointF> AlarmEdge = StepPoints(
            S.Samples, Range, [&](const Sample& X) { return X.AlarmOn ? High - Strip : High; });
        Band(QStringLiteral("alarm on"), Flat(AlarmEdge, High), AlarmEdge, Alarm);
    }
    for (const Gap& G : History.Gaps()) {
        if (G.To < From)
            continue;
        const double Start = double(std::max(G.From, From));
        const QList<QPointF> Top{QPointF(Start, High), QPointF(double(G.To), High)};
        Band(QStringLiteral("no answer"), Top, Flat(Top, Low),
             QBrush(QColor(120, 120, 120, 110), Qt::BDiagPattern));
    }

    for (const Stretch& S : History.Stretches()) {
        const auto Range = VisibleRange(S.Samples, From);
        if (Range.first >= Range.second)
            continue;
        using Pick = std::function<double(const Sample&)>;
        const struct {
            const char* Name;
            Pick Value;
            QColor Color;
            Qt::PenStyle Style;
        } Thresholds[] = {
            {"fan T_ON", [](const Sample& X) { return X.Fan.t_on; }, kFanColor, Qt::DashLine},
            {"fan T_OFF", [](const Sample& X) { return X.Fan.t_off; }, kFanColor, Qt::DotLine},
            {"alarm T_ON", [](const Sample& X) { return X.Alarm.t_on; }, kAlarmColor, Qt::DashLine},
            {"alarm T_OFF", [](const Sample& X) { return X.Alarm.t_off; }, kAlarmColor, Qt::DotLine},
        };
        for (const auto& T : Thresholds)
            Line(QString::fromLatin1(T.Name), StepPoints(S.Samples, Range, T.Value),
                 QPen(T.Color, 1.5, T.Style));
        for (int Th = 0; Th < 4; ++Th)
            Line(QStringLiteral("TH%1").arg(Th + 1), LinePoints(S.Samples, Range, Th),
                 QPen(kThermometerColors[Th], 2));
    }

    FTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(From), QDateTime::fromMSecsSinceEpoch(Latest));
    FTemperatureAxis->setRange(Low, High);
}
