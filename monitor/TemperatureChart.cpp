#include "TemperatureChart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsItem>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>

#include "PollHistory.h"

namespace {

constexpr qint64 kMinSpanMs = 30 * 1000;
// The fan's band runs along the bottom, the alarm's along the top.
constexpr double kBandShare = 0.04;
// Stretches in view beyond this many share the last one's lines, so that a
// board lost every other poll for a day costs no more than this.
constexpr int kMaxStretchLines = 1000;

const QColor kThermometerColors[4] = {QColor(31, 119, 180), QColor(255, 127, 14),
                                      QColor(44, 160, 44), QColor(148, 103, 189)};
const QColor kFanColor(0, 150, 136);
const QColor kAlarmColor(214, 39, 40);

// The four thresholds, in the order of their channels.
struct ThresholdLook {
    const char* Name;
    Channel Of;
    QColor Color;
    Qt::PenStyle Style;
};
const ThresholdLook kThresholds[4] = {
    {"fan T_ON", kFanTOn, kFanColor, Qt::DashLine},
    {"fan T_OFF", kFanTOff, kFanColor, Qt::DotLine},
    {"alarm T_ON", kAlarmTOn, kAlarmColor, Qt::DashDotLine},
    {"alarm T_OFF", kAlarmTOff, kAlarmColor, Qt::DashDotDotLine},
};

// A line's next point; a third point at the same height moves the second.
void LineTo(QList<QPointF>& Points, double X, double Y)
{
    const qsizetype N = Points.size();
    if (N >= 2 && Points[N - 1].y() == Y && Points[N - 2].y() == Y)
        Points[N - 1].setX(X);
    else
        Points.append(QPointF(X, Y));
}

// A line that holds each value until the next: points only where it changes.
void StepTo(QList<QPointF>& Points, double X, double Y)
{
    if (Points.isEmpty()) {
        Points.append(QPointF(X, Y));
        return;
    }
    const double Was = Points.back().y();
    if (Was == Y)
        return;
    if (Points.back().x() != X)
        Points.append(QPointF(X, Was));
    Points.append(QPointF(X, Y));
}

// Holds a step line's last value up to X.
void StepEnd(QList<QPointF>& Points, double X)
{
    if (!Points.isEmpty() && Points.back().x() < X)
        Points.append(QPointF(X, Points.back().y()));
}

}  // namespace

// Everything drawn inside the plot area, from what the last Show left: for
// each stretch in view its eight lines (TH1 to TH4, then the thresholds), and
// the times the fan and the alarm were on and the board did not answer.
class TemperatureChart::Plot : public QGraphicsItem {
public:
    explicit Plot(QChart* Chart) : QGraphicsItem(Chart), FChart(Chart)
    {
        // Over the grid, under the legend.
        setZValue(20);
        QObject::connect(Chart, &QChart::plotAreaChanged, Chart, [this] { Moved(); });
    }

    struct Stretch {
        std::array<QList<QPointF>, 8> Lines;
    };
    using Spans = std::vector<std::pair<double, double>>;
    std::vector<Stretch> Stretches;
    int InUse = 0;
    Spans FanOn, AlarmOn, NoAnswer;
    double FromX = 0, ToX = 1, Low = 0, High = 1;

    QRectF boundingRect() const override { return FChart->plotArea(); }
    void Moved()
    {
        prepareGeometryChange();
        update();
    }

    void paint(QPainter* Painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF Area = FChart->plotArea();
        if (Area.isEmpty() || ToX <= FromX || High <= Low)
            return;
        const double Sx = Area.width() / (ToX - FromX), Sy = Area.height() / (High - Low);
        auto X = [&](double Ms) { return Area.left() + (Ms - FromX) * Sx; };
        auto Y = [&](double C) { return Area.bottom() - (C - Low) * Sy; };
        Painter->save();
        Painter->setClipRect(Area);
        Painter->setRenderHint(QPainter::Antialiasing, false);
        const double Strip = std::max(4.0, Area.height() * kBandShare);
        auto Fill = [&](const Spans& Where, double Top, double Height, const QBrush& Brush) {
            for (const auto& [From, To] : Where)
                Painter->fillRect(QRectF(X(From), Top, std::max(1.0, X(To) - X(From)), Height), Brush);
        };
        Fill(NoAnswer, Area.top(), Area.height(), NoAnswerBrush());
        Fill(FanOn, Area.bottom() - Strip, Strip, BandColor(kFanColor));
        Fill(AlarmOn, Area.top(), Strip, BandColor(kAlarmColor));

        Painter->setRenderHint(QPainter::Antialiasing, true);
        // The thresholds first, the thermometers over them.
        for (int Kind : {4, 5, 6, 7, 0, 1, 2, 3}) {
            for (int S = 0; S < InUse; ++S) {
                const QList<QPointF>& Points = Stretches[size_t(S)].Lines[size_t(Kind)];
                if (Points.size() < 2)
                    continue;
                // A line with more points than its columns fills them up and
                // down: smoothing its edges shows nothing but costs a lot.
                const bool Dense = Points.size() > (X(Points.back().x()) - X(Points.front().x()));
                Painter->setRenderHint(QPainter::Antialiasing, !Dense);
                QPen Pen = PenOf(Kind);
                // One pixel wide, it is drawn the fast way; a column after
                // column it looks as wide.
                if (Dense) {
                    Pen.setWidth(0);
                    Pen.setCosmetic(true);
                }
                Painter->setPen(Pen);
                // Segment by segment: one polyline of a zigzag that runs up
                // and down every column makes an outline that is slow to fill.
                FSegments.resize(Points.size() - 1);
                QPointF Was(X(Points[0].x()), Y(Points[0].y()));
                for (qsizetype K = 1; K < Points.size(); ++K) {
                    const QPointF Now(X(Points[K].x()), Y(Points[K].y()));
                    FSegments[K - 1] = QLineF(Was, Now);
                    Was = Now;
                }
                Painter->drawLines(FSegments.constData(), int(FSegments.size()));
            }
        }
        Painter->restore();
    }

    static QPen PenOf(int Kind)
    {
        if (Kind < 4)
            return QPen(kThermometerColors[Kind], 2);
        const ThresholdLook& T = kThresholds[Kind - 4];
        QPen Pen(T.Color, 1.5, T.Style);
        return Pen;
    }
    static QColor BandColor(QColor C)
    {
        C.setAlpha(90);
        return C;
    }
    // Plain grey: a hatch of the plot's full height costs more to paint
    // than all the lines.
    static QBrush NoAnswerBrush() { return QBrush(QColor(120, 120, 120, 70)); }

private:
    QChart* FChart;
    QList<QLineF> FSegments;
};

TemperatureChart::TemperatureChart(QWidget* Parent)
    : QChartView(Parent),
      FTimeAxis(new QDateTimeAxis),
      FTemperatureAxis(new QValueAxis),
      FThresholdAxis(new QCategoryAxis)
{
    setRenderHint(QPainter::Antialiasing);
    QChart* C = chart();
    C->setMargins(QMargins(4, 4, 4, 4));
    C->legend()->setAlignment(Qt::AlignBottom);
    FTimeAxis->setFormat(QStringLiteral("hh:mm:ss"));
    FTimeAxis->setTitleText(QStringLiteral("Time"));
    FTemperatureAxis->setTitleText(QStringLiteral("°C"));
    FTemperatureAxis->setLabelFormat(QStringLiteral("%.0f"));
    FTemperatureAxis->setTickType(QValueAxis::TicksDynamic);
    FTemperatureAxis->setTickAnchor(0);
    FTemperatureAxis->setTickInterval(10);
    FThresholdAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    FThresholdAxis->setGridLineVisible(false);
    FThresholdAxis->setLineVisible(false);
    C->addAxis(FTimeAxis, Qt::AlignBottom);
    C->addAxis(FTemperatureAxis, Qt::AlignLeft);
    C->addAxis(FThresholdAxis, Qt::AlignRight);

    // Series without points, for the legend alone.
    auto Name = [&](QAbstractSeries* Series, const QString& Text) {
        Series->setName(Text);
        C->addSeries(Series);
        Series->attachAxis(FTimeAxis);
        Series->attachAxis(FTemperatureAxis);
    };
    auto Band = [&](const QString& Text, const QBrush& Brush) {
        auto* Edge = new QLineSeries;
        auto* Area = new QAreaSeries(Edge);
        Edge->setParent(Area);
        Area->setBrush(Brush);
        Area->setPen(Qt::NoPen);
        Name(Area, Text);
    };
    Band(QStringLiteral("fan on"), Plot::BandColor(kFanColor));
    Band(QStringLiteral("alarm on"), Plot::BandColor(kAlarmColor));
    Band(QStringLiteral("no answer"), Plot::NoAnswerBrush());
    for (int Kind = 0; Kind < 8; ++Kind) {
        auto* Line = new QLineSeries;
        Line->setPen(Plot::PenOf(Kind));
        Name(Line, Kind < 4 ? QStringLiteral("TH%1").arg(Kind + 1) : QString::fromLatin1(kThresholds[Kind - 4].Name));
    }
    FPlot = new Plot(C);
}

void TemperatureChart::Show(const PollHistory& History)
{
    const qint64 Latest = History.LatestMs() != 0 ? History.LatestMs()
                                                  : QDateTime::currentMSecsSinceEpoch();
    const qint64 To = FEndMs > 0 ? FEndMs : Latest;
    // Until the polls fill the span, the chart spans what there is.
    qint64 From = std::min(To - kMinSpanMs, History.EarliestMs() != 0 ? History.EarliestMs() : To);
    if (FSpanMs > 0)
        From = std::max(From, To - FSpanMs);
    FShownFrom = From;
    FShownTo = To;

    // The samples in view, stretch by stretch, with the one before the span
    // and the one after it, so that a line enters and leaves at the edges.
    struct InView {
        size_t Begin, End;
    };
    std::vector<InView> Visible;
    for (const Stretch& S : History.Stretches()) {
        if (S.End <= S.Begin || History.At(S.End - 1).Ms < From || History.At(S.Begin).Ms > To)
            continue;
        size_t Begin = History.FirstAtOrAfter(From, S.Begin, S.End);
        if (Begin > S.Begin)
            --Begin;
        size_t End = History.FirstAtOrAfter(To + 1, Begin, S.End);
        if (End < S.End)
            ++End;
        Visible.push_back({Begin, End});
    }

    // Whole tens around every temperature and threshold in view.
    int LowValue = 255, HighValue = 0;
    for (const InView& V : Visible) {
        const Extremes E = History.Range(V.Begin, V.End);
        for (int C : {kTh1, kTh2, kTh3, kTh4, kFanTOn, kFanTOff, kAlarmTOn, kAlarmTOff}) {
            LowValue = std::min(LowValue, int(E.Min[size_t(C)]));
            HighValue = std::max(HighValue, int(E.Max[size_t(C)]));
        }
    }
    double Low = 0, High = 50;
    if (LowValue <= HighValue) {
        Low = std::max(0.0, std::floor((LowValue - 5) / 10.0) * 10);
        High = std::ceil((HighValue + 5) / 10.0) * 10;
    }

    int Columns = int(chart()->plotArea().width());
    if (Columns < 50)
        Columns = std::max(50, width() - 100);
    const double MsPerColumn = std::max(1.0, double(To - From) / Columns);

    // Times when a switch was on; those closer than a column run together.
    struct OnOff {
        Plot::Spans& Spans;
        double Since = -1;
        double Column;
        void At(double X, bool On)
        {
            if (On && Since < 0)
                Since = X;
            else if (!On && Since >= 0)
                End(X);
        }
        void End(double X)
        {
            if (Since < 0)
                return;
            if (!Spans.empty() && Since - Spans.back().second < Column)
                Spans.back().second = X;
            else
                Spans.emplace_back(Since, X);
            Since = -1;
        }
    };
    FPlot->FanOn.clear();
    FPlot->AlarmOn.clear();
    OnOff Fan{FPlot->FanOn, -1, MsPerColumn}, Alarm{FPlot->AlarmOn, -1, MsPerColumn};

    const int Used = std::min<int>(int(Visible.size()), kMaxStretchLines);
    if (int(FPlot->Stretches.size()) < Used)
        FPlot->Stretches.resize(size_t(Used));
    for (int K = 0; K < Used; ++K) {
        std::array<QList<QPointF>, 8>& P = FPlot->Stretches[size_t(K)].Lines;
        for (QList<QPointF>& Points : P)
            Points.clear();
        // The stretches beyond the last lines share them.
        const size_t Last = K + 1 == Used ? Visible.size() : size_t(K) + 1;
        for (size_t V = size_t(K); V < Last; ++V) {
            const auto [Begin, End] = Visible[V];
            for (size_t I = Begin; I < End;) {
                const Sample& F = History.At(I);
                size_t Next = I + 1;
                if (F.Ms >= From) {
                    const double Column = std::floor(double(F.Ms - From) / MsPerColumn);
                    const qint64 ColumnEnd = From + qint64(std::ceil((Column + 1) * MsPerColumn));
                    Next = History.FirstAtOrAfter(ColumnEnd, I + 1, End);
                }
                if (Next - I <= 2) {
                    for (; I < Next; ++I) {
                        const Sample& S = History.At(I);
                        const double X = double(S.Ms);
                        for (int Th = 0; Th < 4; ++Th)
                            LineTo(P[size_t(Th)], X, S.Th(Th));
                        for (int T = 0; T < 4; ++T)
                            StepTo(P[size_t(4 + T)], X, S.V[kThresholds[T].Of]);
                        Fan.At(X, S.FanOn());
                        Alarm.At(X, S.AlarmOn());
                    }
                    continue;
                }
                // The least and the greatest value of the column, in the
                // order that the column runs.
                const Sample& L = History.At(Next - 1);
                const Extremes E = History.Range(I, Next);
                const double X0 = double(F.Ms), X3 = double(L.Ms);
                const double X1 = X0 + (X3 - X0) / 3, X2 = X0 + (X3 - X0) * 2 / 3;
                for (int Th = 0; Th < 4; ++Th) {
                    const size_t C = size_t(kTh1 + Th);
                    const bool Rising = L.V[C] >= F.V[C];
                    LineTo(P[size_t(Th)], X1, Rising ? E.Min[C] : E.Max[C]);
                    if (E.Min[C] != E.Max[C])
                        LineTo(P[size_t(Th)], X2, Rising ? E.Max[C] : E.Min[C]);
                }
                for (int T = 0; T < 4; ++T) {
                    QList<QPointF>& Points = P[size_t(4 + T)];
                    const size_t C = size_t(kThresholds[T].Of);
                    StepTo(Points, X0, F.V[C]);
                    if (E.Min[C] != E.Max[C]) {
                        StepTo(Points, X1, E.Max[C]);
                        StepTo(Points, X2, E.Min[C]);
                    }
                    StepTo(Points, X3, L.V[C]);
                }
                // A switch that was on anywhere in the column shows there.
                Fan.At(X0, E.Max[kFanOn] != 0);
                Fan.At(X3, L.FanOn());
                Alarm.At(X0, E.Max[kAlarmOn] != 0);
                Alarm.At(X3, L.AlarmOn());
                I = Next;
            }
            const double EndX = double(History.At(End - 1).Ms);
            for (int T = 0; T < 4; ++T)
                StepEnd(P[size_t(4 + T)], EndX);
            Fan.End(EndX);
            Alarm.End(EndX);
        }
    }
    FPlot->InUse = Used;

    // The outages in view; those closer than a column run together.
    FPlot->NoAnswer.clear();
    OnOff Lost{FPlot->NoAnswer, -1, MsPerColumn};
    for (const Gap& G : History.Gaps()) {
        if (G.To < From || G.From > To)
            continue;
        Lost.At(double(std::max(G.From, From)), true);
        Lost.End(double(std::min(G.To, To)));
    }

    FTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(From), QDateTime::fromMSecsSinceEpoch(To));
    FTemperatureAxis->setRange(Low, High);
    FPlot->FromX = double(From);
    FPlot->ToX = double(To);
    FPlot->Low = Low;
    FPlot->High = High;
    FPlot->Moved();
    std::array<int, 4> Values{-1, -1, -1, -1};
    if (!Visible.empty()) {
        const Sample& Last = History.At(Visible.back().End - 1);
        for (int T = 0; T < 4; ++T)
            Values[size_t(T)] = Last.V[kThresholds[T].Of];
    }
    ShowThresholdLabels(Values, Low, High);
}

void TemperatureChart::ShowThresholdLabels(const std::array<int, 4>& Values, double Low, double High)
{
    FThresholdAxis->setRange(Low, High);
    if (Values == FLabelled)
        return;
    FLabelled = Values;
    for (const QString& Label : FThresholdAxis->categoriesLabels())
        FThresholdAxis->remove(Label);
    // Thresholds at the same temperature share one label.
    std::map<int, QString> ByValue;
    for (int T = 0; T < 4; ++T) {
        if (Values[size_t(T)] < 0)
            continue;
        QString& Label = ByValue[Values[size_t(T)]];
        Label += (Label.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(kThresholds[T].Name);
    }
    FThresholdAxis->setStartValue(Low);
    for (const auto& [Value, Label] : ByValue)
        FThresholdAxis->append(Label, Value);
}

QStringList TemperatureChart::ThresholdLabels() const
{
    return FThresholdAxis->categoriesLabels();
}

int TemperatureChart::PointCount() const
{
    int Count = 0;
    for (int S = 0; S < FPlot->InUse; ++S)
        for (const QList<QPointF>& Points : FPlot->Stretches[size_t(S)].Lines)
            Count += int(Points.size());
    return Count + 2 * int(FPlot->FanOn.size() + FPlot->AlarmOn.size() + FPlot->NoAnswer.size());
}

int TemperatureChart::LinesInUse() const
{
    return FPlot->InUse;
}

QList<QPointF> TemperatureChart::ThermometerPoints(int Line, int Th) const
{
    if (Line < 0 || Line >= FPlot->InUse || Th < 0 || Th > 3)
        return {};
    return FPlot->Stretches[size_t(Line)].Lines[size_t(Th)];
}

std::vector<std::pair<double, double>> TemperatureChart::Band(bool Alarm) const
{
    return Alarm ? FPlot->AlarmOn : FPlot->FanOn;
}

void TemperatureChart::wheelEvent(QWheelEvent* Event)
{
    const int Steps = Event->angleDelta().y() / 120;
    if (Steps == 0)
        return QChartView::wheelEvent(Event);
    if (Event->modifiers() & Qt::ControlModifier)
        emit ZoomRequested(Steps);
    else
        emit ScrollRequested(Steps);
    Event->accept();
}
