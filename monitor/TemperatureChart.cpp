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
    const char *name;
    Channel of;
    QColor color;
    Qt::PenStyle style;
};
const ThresholdLook kThresholds[4] = {
    {"fan T_ON", kFanTOn, kFanColor, Qt::DashLine},
    {"fan T_OFF", kFanTOff, kFanColor, Qt::DotLine},
    {"alarm T_ON", kAlarmTOn, kAlarmColor, Qt::DashDotLine},
    {"alarm T_OFF", kAlarmTOff, kAlarmColor, Qt::DashDotDotLine},
};

// A line's next point; a third point at the same height moves the second.
void LineTo(QList<QPointF> &points, double x, double y)
{
    const qsizetype n = points.size();
    if (n >= 2 && points[n - 1].y() == y && points[n - 2].y() == y)
        points[n - 1].setX(x);
    else
        points.append(QPointF(x, y));
}

// A line that holds each value until the next: points only where it changes.
void StepTo(QList<QPointF> &points, double x, double y)
{
    if (points.isEmpty()) {
        points.append(QPointF(x, y));
        return;
    }
    const double was = points.back().y();
    if (was == y)
        return;
    if (points.back().x() != x)
        points.append(QPointF(x, was));
    points.append(QPointF(x, y));
}

// Holds a step line's last value up to X.
void StepEnd(QList<QPointF> &points, double x)
{
    if (!points.isEmpty() && points.back().x() < x)
        points.append(QPointF(x, points.back().y()));
}

} // namespace

// Everything drawn inside the plot area, from what the last Show left: for
// each stretch in view its eight lines (TH1 to TH4, then the thresholds), and
// the times the fan and the alarm were on and the board did not answer.
class TemperatureChart::Plot : public QGraphicsItem {
public:
    explicit Plot(QChart *chart)
        : QGraphicsItem(chart),
          chart_(chart)
    {
        // Over the grid, under the legend.
        setZValue(20);
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { Moved(); });
    }

    struct Stretch {
        std::array<QList<QPointF>, 8> lines;
    };
    using Spans = std::vector<std::pair<double, double>>;
    std::vector<Stretch> stretches;
    int in_use = 0;
    Spans fan_on, alarm_on, no_answer;
    double from_x = 0, to_x = 1, low = 0, high = 1;

    QRectF boundingRect() const override { return chart_->plotArea(); }
    void Moved()
    {
        prepareGeometryChange();
        update();
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF area = chart_->plotArea();
        if (area.isEmpty() || to_x <= from_x || high <= low)
            return;
        const double sx = area.width() / (to_x - from_x), sy = area.height() / (high - low);
        auto x = [&](double ms) { return area.left() + (ms - from_x) * sx; };
        auto y = [&](double c) { return area.bottom() - (c - low) * sy; };
        painter->save();
        painter->setClipRect(area);
        painter->setRenderHint(QPainter::Antialiasing, false);
        const double strip = std::max(4.0, area.height() * kBandShare);
        auto fill = [&](const Spans &where, double top, double height, const QBrush &brush) {
            for (const auto &[from, to] : where)
                painter->fillRect(QRectF(x(from), top, std::max(1.0, x(to) - x(from)), height),
                                  brush);
        };
        fill(no_answer, area.top(), area.height(), NoAnswerBrush());
        fill(fan_on, area.bottom() - strip, strip, BandColor(kFanColor));
        fill(alarm_on, area.top(), strip, BandColor(kAlarmColor));

        painter->setRenderHint(QPainter::Antialiasing, true);
        // The thresholds first, the thermometers over them.
        for (int kind : {4, 5, 6, 7, 0, 1, 2, 3}) {
            for (int s = 0; s < in_use; ++s) {
                const QList<QPointF> &points = stretches[size_t(s)].lines[size_t(kind)];
                if (points.size() < 2)
                    continue;
                // A line with more points than its columns fills them up and
                // down: smoothing its edges shows nothing but costs a lot.
                const bool dense = points.size() > (x(points.back().x()) - x(points.front().x()));
                painter->setRenderHint(QPainter::Antialiasing, !dense);
                QPen pen = PenOf(kind);
                // One pixel wide, it is drawn the fast way; a column after
                // column it looks as wide.
                if (dense) {
                    pen.setWidth(0);
                    pen.setCosmetic(true);
                }
                painter->setPen(pen);
                // Segment by segment: one polyline of a zigzag that runs up
                // and down every column makes an outline that is slow to fill.
                segments_.resize(points.size() - 1);
                QPointF was(x(points[0].x()), y(points[0].y()));
                for (qsizetype k = 1; k < points.size(); ++k) {
                    const QPointF now(x(points[k].x()), y(points[k].y()));
                    segments_[k - 1] = QLineF(was, now);
                    was = now;
                }
                painter->drawLines(segments_.constData(), int(segments_.size()));
            }
        }
        painter->restore();
    }

    static QPen PenOf(int kind)
    {
        if (kind < 4)
            return QPen(kThermometerColors[kind], 2);
        const ThresholdLook &t = kThresholds[kind - 4];
        QPen pen(t.color, 1.5, t.style);
        return pen;
    }
    static QColor BandColor(QColor c)
    {
        c.setAlpha(90);
        return c;
    }
    // Plain grey: a hatch of the plot's full height costs more to paint
    // than all the lines.
    static QBrush NoAnswerBrush() { return QBrush(QColor(120, 120, 120, 70)); }

private:
    QChart *chart_;
    QList<QLineF> segments_;
};

TemperatureChart::TemperatureChart(QWidget *parent)
    : QChartView(parent),
      time_axis_(new QDateTimeAxis),
      temperature_axis_(new QValueAxis),
      threshold_axis_(new QCategoryAxis)
{
    setRenderHint(QPainter::Antialiasing);
    QChart *c = chart();
    c->setMargins(QMargins(4, 4, 4, 4));
    c->legend()->setAlignment(Qt::AlignBottom);
    time_axis_->setFormat(QStringLiteral("hh:mm:ss"));
    time_axis_->setTitleText(QStringLiteral("Time"));
    temperature_axis_->setTitleText(QStringLiteral("°C"));
    temperature_axis_->setLabelFormat(QStringLiteral("%.0f"));
    temperature_axis_->setTickType(QValueAxis::TicksDynamic);
    temperature_axis_->setTickAnchor(0);
    temperature_axis_->setTickInterval(10);
    threshold_axis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    threshold_axis_->setGridLineVisible(false);
    threshold_axis_->setLineVisible(false);
    c->addAxis(time_axis_, Qt::AlignBottom);
    c->addAxis(temperature_axis_, Qt::AlignLeft);
    c->addAxis(threshold_axis_, Qt::AlignRight);

    // Series without points, for the legend alone.
    auto name = [&](QAbstractSeries *series, const QString &text) {
        series->setName(text);
        c->addSeries(series);
        series->attachAxis(time_axis_);
        series->attachAxis(temperature_axis_);
    };
    auto band = [&](const QString &text, const QBrush &brush) {
        auto *edge = new QLineSeries;
        auto *area = new QAreaSeries(edge);
        edge->setParent(area);
        area->setBrush(brush);
        area->setPen(Qt::NoPen);
        name(area, text);
    };
    band(QStringLiteral("fan on"), Plot::BandColor(kFanColor));
    band(QStringLiteral("alarm on"), Plot::BandColor(kAlarmColor));
    band(QStringLiteral("no answer"), Plot::NoAnswerBrush());
    for (int kind = 0; kind < 8; ++kind) {
        auto *line = new QLineSeries;
        line->setPen(Plot::PenOf(kind));
        name(line, kind < 4 ? QStringLiteral("TH%1").arg(kind + 1)
                            : QString::fromLatin1(kThresholds[kind - 4].name));
    }
    plot_ = new Plot(c);
}

void TemperatureChart::Show(const PollHistory &history)
{
    const qint64 latest =
        history.LatestMs() != 0 ? history.LatestMs() : QDateTime::currentMSecsSinceEpoch();
    const qint64 to = end_ms_ > 0 ? end_ms_ : latest;
    // Until the polls fill the span, the chart spans what there is.
    qint64 from = std::min(to - kMinSpanMs, history.EarliestMs() != 0 ? history.EarliestMs() : to);
    if (span_ms_ > 0)
        from = std::max(from, to - span_ms_);
    shown_from_ = from;
    shown_to_ = to;

    // The samples in view, stretch by stretch, with the one before the span
    // and the one after it, so that a line enters and leaves at the edges.
    struct InView {
        size_t begin, end;
    };
    std::vector<InView> visible;
    for (const Stretch &s : history.Stretches()) {
        if (s.end <= s.begin || history.At(s.end - 1).ms < from || history.At(s.begin).ms > to)
            continue;
        size_t begin = history.FirstAtOrAfter(from, s.begin, s.end);
        if (begin > s.begin)
            --begin;
        size_t end = history.FirstAtOrAfter(to + 1, begin, s.end);
        if (end < s.end)
            ++end;
        visible.push_back({begin, end});
    }

    // Whole tens around every temperature and threshold in view.
    int low_value = 255, high_value = 0;
    for (const InView &v : visible) {
        const Extremes e = history.Range(v.begin, v.end);
        for (int c : {kTh1, kTh2, kTh3, kTh4, kFanTOn, kFanTOff, kAlarmTOn, kAlarmTOff}) {
            low_value = std::min(low_value, int(e.min[size_t(c)]));
            high_value = std::max(high_value, int(e.max[size_t(c)]));
        }
    }
    double low = 0, high = 50;
    if (low_value <= high_value) {
        low = std::max(0.0, std::floor((low_value - 5) / 10.0) * 10);
        high = std::ceil((high_value + 5) / 10.0) * 10;
    }

    int columns = int(chart()->plotArea().width());
    if (columns < 50)
        columns = std::max(50, width() - 100);
    const double ms_per_column = std::max(1.0, double(to - from) / columns);

    // Times when a switch was on; those closer than a column run together.
    struct OnOff {
        Plot::Spans &spans;
        double since = -1;
        double column;
        void At(double x, bool on)
        {
            if (on && since < 0)
                since = x;
            else if (!on && since >= 0)
                End(x);
        }
        void End(double x)
        {
            if (since < 0)
                return;
            if (!spans.empty() && since - spans.back().second < column)
                spans.back().second = x;
            else
                spans.emplace_back(since, x);
            since = -1;
        }
    };
    plot_->fan_on.clear();
    plot_->alarm_on.clear();
    OnOff fan{plot_->fan_on, -1, ms_per_column}, alarm{plot_->alarm_on, -1, ms_per_column};

    const int used = std::min<int>(int(visible.size()), kMaxStretchLines);
    if (int(plot_->stretches.size()) < used)
        plot_->stretches.resize(size_t(used));
    for (int k = 0; k < used; ++k) {
        std::array<QList<QPointF>, 8> &p = plot_->stretches[size_t(k)].lines;
        for (QList<QPointF> &points : p)
            points.clear();
        // The stretches beyond the last lines share them.
        const size_t last = k + 1 == used ? visible.size() : size_t(k) + 1;
        for (size_t v = size_t(k); v < last; ++v) {
            const InView &shown = visible[v];
            for (size_t i = shown.begin; i < shown.end;) {
                const Sample &f = history.At(i);
                size_t next = i + 1;
                if (f.ms >= from) {
                    const double column = std::floor(double(f.ms - from) / ms_per_column);
                    const qint64 column_end =
                        from + qint64(std::ceil((column + 1) * ms_per_column));
                    next = history.FirstAtOrAfter(column_end, i + 1, shown.end);
                }
                if (next - i <= 2) {
                    for (; i < next; ++i) {
                        const Sample &s = history.At(i);
                        const double x = double(s.ms);
                        for (int th = 0; th < 4; ++th)
                            LineTo(p[size_t(th)], x, s.Th(th));
                        for (int t = 0; t < 4; ++t)
                            StepTo(p[size_t(4 + t)], x, s.v[kThresholds[t].of]);
                        fan.At(x, s.FanOn());
                        alarm.At(x, s.AlarmOn());
                    }
                    continue;
                }
                // The least and the greatest value of the column, in the
                // order that the column runs.
                const Sample &l = history.At(next - 1);
                const Extremes e = history.Range(i, next);
                const double x0 = double(f.ms), x3 = double(l.ms);
                const double x1 = x0 + (x3 - x0) / 3, x2 = x0 + (x3 - x0) * 2 / 3;
                for (int th = 0; th < 4; ++th) {
                    const size_t c = size_t(kTh1 + th);
                    const bool rising = l.v[c] >= f.v[c];
                    LineTo(p[size_t(th)], x1, rising ? e.min[c] : e.max[c]);
                    if (e.min[c] != e.max[c])
                        LineTo(p[size_t(th)], x2, rising ? e.max[c] : e.min[c]);
                }
                for (int t = 0; t < 4; ++t) {
                    QList<QPointF> &points = p[size_t(4 + t)];
                    const size_t c = size_t(kThresholds[t].of);
                    StepTo(points, x0, f.v[c]);
                    if (e.min[c] != e.max[c]) {
                        StepTo(points, x1, e.max[c]);
                        StepTo(points, x2, e.min[c]);
                    }
                    StepTo(points, x3, l.v[c]);
                }
                // A switch that was on anywhere in the column shows there.
                fan.At(x0, e.max[kFanOn] != 0);
                fan.At(x3, l.FanOn());
                alarm.At(x0, e.max[kAlarmOn] != 0);
                alarm.At(x3, l.AlarmOn());
                i = next;
            }
            const double end_x = double(history.At(shown.end - 1).ms);
            for (int t = 0; t < 4; ++t)
                StepEnd(p[size_t(4 + t)], end_x);
            fan.End(end_x);
            alarm.End(end_x);
        }
    }
    plot_->in_use = used;

    // The outages in view; those closer than a column run together.
    plot_->no_answer.clear();
    OnOff lost{plot_->no_answer, -1, ms_per_column};
    for (const Gap &g : history.Gaps()) {
        if (g.to < from || g.from > to)
            continue;
        lost.At(double(std::max(g.from, from)), true);
        lost.End(double(std::min(g.to, to)));
    }

    time_axis_->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    temperature_axis_->setRange(low, high);
    plot_->from_x = double(from);
    plot_->to_x = double(to);
    plot_->low = low;
    plot_->high = high;
    plot_->Moved();
    std::array<int, 4> values{-1, -1, -1, -1};
    if (!visible.empty()) {
        const Sample &last = history.At(visible.back().end - 1);
        for (int t = 0; t < 4; ++t)
            values[size_t(t)] = last.v[kThresholds[t].of];
    }
    ShowThresholdLabels(values, low, high);
}

void TemperatureChart::ShowThresholdLabels(const std::array<int, 4> &values, double low,
                                           double high)
{
    threshold_axis_->setRange(low, high);
    if (values == labelled_)
        return;
    labelled_ = values;
    for (const QString &label : threshold_axis_->categoriesLabels())
        threshold_axis_->remove(label);
    // Thresholds at the same temperature share one label.
    std::map<int, QString> by_value;
    for (int t = 0; t < 4; ++t) {
        if (values[size_t(t)] < 0)
            continue;
        QString &label = by_value[values[size_t(t)]];
        label += (label.isEmpty() ? QString() : QStringLiteral(", ")) +
                 QLatin1String(kThresholds[t].name);
    }
    threshold_axis_->setStartValue(low);
    for (const auto &[value, label] : by_value)
        threshold_axis_->append(label, value);
}

QStringList TemperatureChart::ThresholdLabels() const
{
    return threshold_axis_->categoriesLabels();
}

int TemperatureChart::PointCount() const
{
    int count = 0;
    for (int s = 0; s < plot_->in_use; ++s)
        for (const QList<QPointF> &points : plot_->stretches[size_t(s)].lines)
            count += int(points.size());
    return count + 2 * int(plot_->fan_on.size() + plot_->alarm_on.size() + plot_->no_answer.size());
}

int TemperatureChart::LinesInUse() const
{
    return plot_->in_use;
}

QList<QPointF> TemperatureChart::ThermometerPoints(int line, int th) const
{
    if (line < 0 || line >= plot_->in_use || th < 0 || th > 3)
        return {};
    return plot_->stretches[size_t(line)].lines[size_t(th)];
}

std::vector<std::pair<double, double>> TemperatureChart::Band(bool alarm) const
{
    return alarm ? plot_->alarm_on : plot_->fan_on;
}

void TemperatureChart::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return QChartView::wheelEvent(event);
    if (event->modifiers() & Qt::ControlModifier)
        emit ZoomRequested(steps);
    else
        emit ScrollRequested(steps);
    event->accept();
}
