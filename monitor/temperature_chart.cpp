#include "temperature_chart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QDateTime>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "sample_history.h"
#include "time_ticks.h"

namespace tq735 {

namespace {

constexpr qint64 kMinSpanMs = 30 * 1000;
// The fan's band runs along the bottom, the alarm's along the top.
constexpr double kBandShare = 0.04;
// Stretches in view beyond this many share the last one's lines, so that a
// board lost every other poll for a day costs no more than this.
constexpr int kMaxStretchLines = 1000;
// Where a point stands for many samples, it stands for this many pixel
// columns or more.
constexpr int kColumnsPerPoint = 6;
// The time axis labels a tick every this many pixels at most.
constexpr int kPixelsPerTimeTick = 90;
// How strongly a thermometer's band is coloured; its line is opaque.
constexpr int kThermometerBandAlpha = 32;
// How much stronger the shade is for each band more over a pixel.
constexpr int kOverlapAlphaStep = 8;
// Thresholds at the same temperature are drawn side by side, the fan's a
// pixel above it and the alarm's a pixel below, so that neither covers the
// other.
constexpr double kThresholdNudgePx = 1.0;
// Over the chart's background, under its grid.
constexpr double kBandsZ = 1.5;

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
    {"fan T_ON", Channel::kFanTOn, kFanColor, Qt::DashLine},
    {"fan T_OFF", Channel::kFanTOff, kFanColor, Qt::DotLine},
    {"alarm T_ON", Channel::kAlarmTOn, kAlarmColor, Qt::DashDotLine},
    {"alarm T_OFF", Channel::kAlarmTOff, kAlarmColor, Qt::DashDotDotLine},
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

// Holds a step line's last value up to `x`.
void StepEnd(QList<QPointF> &points, double x)
{
    if (!points.isEmpty() && points.back().x() < x)
        points.append(QPointF(x, points.back().y()));
}

} // namespace

// Everything drawn inside the plot area, from what the last Show left: for
// each stretch in view its lines (TH1 to TH4, their bands, the thresholds),
// and the times the fan and the alarm were on and the board did not answer.
// The shading of the bands and spans is an item of its own under the grid,
// the lines are over it.
class TemperatureChart::Plot : public QGraphicsItem {
public:
    explicit Plot(QChart *chart)
        : QGraphicsItem(chart),
          chart_(chart),
          bands_(new Bands(chart, this))
    {
        // Over the grid, under the legend.
        setZValue(20);
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { Moved(); });
    }

    struct Line {
        // By thermometer: the line, and the band's upper and lower edges.
        std::array<QList<QPointF>, 4> th, high, low;
        // By ThresholdLook.
        std::array<QList<QPointF>, 4> thresholds;
    };
    using Spans = std::vector<std::pair<double, double>>;
    std::vector<Line> lines;
    int in_use = 0;
    size_t per_point = 1;
    Spans fan_on, alarm_on, no_answer;
    double from_x = 0, to_x = 1, low = 0, high = 1;

    // Plot coordinates to the scene's.
    struct Scale {
        QRectF area;
        double from_x, low, sx, sy;
        double X(double ms) const { return area.left() + (ms - from_x) * sx; }
        double Y(double c) const { return area.bottom() - (c - low) * sy; }
    };
    // None while there is nothing to draw.
    std::optional<Scale> ScaleNow() const
    {
        const QRectF area = chart_->plotArea();
        if (area.isEmpty() || to_x <= from_x || high <= low)
            return std::nullopt;
        return Scale{area, from_x, low, area.width() / (to_x - from_x),
                     area.height() / (high - low)};
    }

    // One of the thermometers' point lists of a line in use, or none.
    using PerThermometer = std::array<QList<QPointF>, 4> Line::*;
    QList<QPointF> Of(PerThermometer which, int line, int th) const
    {
        if (line < 0 || line >= in_use || th < 0 || th > 3)
            return {};
        return (lines[size_t(line)].*which)[size_t(th)];
    }

    QRectF boundingRect() const override { return chart_->plotArea(); }
    void Moved()
    {
        prepareGeometryChange();
        update();
        bands_->Moved();
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const std::optional<Scale> scale = ScaleNow();
        if (!scale)
            return;
        const Scale &to = *scale;
        auto on_screen = [&](const QList<QPointF> &points, double nudge) {
            polygon_.resize(points.size());
            for (qsizetype k = 0; k < points.size(); ++k)
                polygon_[k] = QPointF(to.X(points[k].x()), to.Y(points[k].y()) + nudge);
            return polygon_;
        };
        painter->save();
        painter->setClipRect(to.area);
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The thermometers' lines over every band, then the thresholds,
        // which no band or line may bury; each channel one path, a subpath
        // a stretch.
        for (int kind : {0, 1, 2, 3, 4, 5, 6, 7}) {
            const double nudge = kind < 4 ? 0 : (kind < 6 ? -kThresholdNudgePx : kThresholdNudgePx);
            QPainterPath path;
            for (int s = 0; s < in_use; ++s) {
                const Line &line = lines[size_t(s)];
                const QList<QPointF> &points =
                    kind < 4 ? line.th[size_t(kind)] : line.thresholds[size_t(kind - 4)];
                if (points.size() >= 2)
                    path.addPolygon(on_screen(points, nudge));
            }
            if (kind >= 4) {
                painter->strokePath(path, PenOf(kind));
                continue;
            }
            // About two pixels wide as two smooth pixel-wide strokes, the
            // second a pixel's diagonal below and right of the first, which
            // widens a line whichever way it runs: the engine draws
            // pixel-wide lines the fast way, and strokes a wider pen as an
            // outline to fill, which costs some fifteen times as much.
            QPen pen = PenOf(kind);
            pen.setWidth(1);
            for (const QPointF at : {QPointF(0, 0), QPointF(0.7, 0.7)}) {
                painter->translate(at);
                painter->strokePath(path, pen);
                painter->translate(-at);
            }
        }
        painter->restore();
    }

    // Each thermometer's band from its least to its greatest value, where a
    // point stands for many samples, and over them the fan's, the alarm's
    // and the outages' spans. All opaque, laid on the plot's own colour: an
    // opaque fill is a plain copy of its colour, where a transparent one
    // blends every pixel.
    void PaintShading(QPainter *painter)
    {
        const std::optional<Scale> scale = ScaleNow();
        if (!scale)
            return;
        const Scale &to = *scale;
        painter->save();
        painter->setClipRect(to.area);
        painter->setRenderHint(QPainter::Antialiasing, false);
        const QColor under = PlotColor();
        if (per_point > 1)
            PaintThermometerBands(painter, to, under);
        const double strip = std::max(4.0, to.area.height() * kBandShare);
        // Every span at least a pixel column wide, all in one call.
        auto fill = [&](const Spans &where, double top, double height, const QColor &color) {
            const int first_row = qRound(top), end_row = qRound(top + height);
            for (const auto &[from, end] : where) {
                const int left = int(std::floor(to.X(from)));
                AddRows(rects_, left, std::max(left + 1, qRound(to.X(end))), first_row, end_row);
            }
            FillRects(painter, rects_, Over(color, under));
        };
        fill(no_answer, to.area.top(), to.area.height(), NoAnswerColor());
        fill(fan_on, to.area.bottom() - strip, strip, BandColor(kFanColor));
        fill(alarm_on, to.area.top(), strip, BandColor(kAlarmColor));
        painter->restore();
    }

    void PaintThermometerBands(QPainter *painter, const Scale &to, const QColor &under)
    {
        const size_t columns = size_t(to.area.width()) + 1;
        for (int th = 0; th < 4; ++th) {
            // The least and the greatest value of the points in each pixel
            // column, so that points that share a column shade it once.
            high_y_.assign(columns, -1);
            low_y_.assign(columns, -1);
            for (int s = 0; s < in_use; ++s) {
                const Line &line = lines[size_t(s)];
                const QList<QPointF> &highs = line.high[size_t(th)];
                const QList<QPointF> &lows = line.low[size_t(th)];
                // Each bucket's band spans its first sample to its last.
                for (qsizetype k = 0; k + 1 < highs.size(); k += 2) {
                    const double top = to.Y(highs[k].y()), bottom = to.Y(lows[k].y());
                    const double first = std::floor(to.X(highs[k].x()) - to.area.left());
                    const double last = std::floor(to.X(highs[k + 1].x()) - to.area.left());
                    for (double column = std::max(0.0, first);
                         column <= last && column < double(columns); ++column) {
                        const size_t c = size_t(column);
                        high_y_[c] = high_y_[c] < 0 ? top : std::min(high_y_[c], top);
                        low_y_[c] = std::max(low_y_[c], bottom);
                    }
                }
            }
            std::vector<Rows> &rows = band_rows_[size_t(th)];
            rows.resize(columns);
            for (size_t c = 0; c < columns; ++c)
                rows[c] = high_y_[c] < 0
                              ? Rows{}
                              : Rows{int(std::floor(high_y_[c])), int(std::ceil(low_y_[c])) + 1};
        }
        AddBands(qRound(to.area.left()), columns);
        for (unsigned bands = 1; bands < kBandSets; ++bands)
            FillRects(painter, by_bands_[bands], Over(BandsColor(bands), under));
    }

    // The thermometers' lines two pixels wide, so that they stand out of
    // the bands and from one another; the thresholds a pixel wide, which
    // the paint engine strokes, dashed or not, the fast way.
    static QPen PenOf(int kind)
    {
        if (kind < 4)
            return QPen(kThermometerColors[kind], 2);
        const ThresholdLook &t = kThresholds[kind - 4];
        return QPen(t.color, 1, t.style);
    }
    static QColor BandColor(QColor c)
    {
        c.setAlpha(90);
        return c;
    }
    // Plain grey: a hatch of the plot's full height costs more to paint
    // than all the lines.
    static QColor NoAnswerColor() { return QColor(120, 120, 120, 70); }

private:
    QChart *chart_;
    // Columns LEFT to RIGHT of the pixel rows FIRST to END. Opaque, such a
    // rectangle is filled a row at a time on the painting thread; the engine
    // hands only blended fills of many rows to its threads, which a busy
    // machine makes wait.
    static void AddRows(QList<QRect> &rects, int left, int right, int first, int end)
    {
        rects.append(QRect(left, first, right - left, end - first));
    }

    // The pixel rows TOP to END - 1 of a column, none where they are equal;
    // the rows that a set of bands shares, one bit a thermometer.
    struct Rows {
        int top = 0, end = 0;
        unsigned bands = 0;
        bool operator==(const Rows &other) const
        {
            return top == other.top && end == other.end && bands == other.bands;
        }
    };
    static constexpr unsigned kBandSets = 16;

    // Column C cut where a band begins or ends, each piece with the bands
    // that cover it.
    void CutColumn(size_t c, std::vector<Rows> &pieces) const
    {
        pieces.clear();
        std::array<int, 8> cuts;
        size_t n = 0;
        // In order, each once: a few insertions.
        auto cut = [&](int row) {
            size_t at = n;
            while (at > 0 && cuts[at - 1] > row)
                --at;
            if (at > 0 && cuts[at - 1] == row)
                return;
            std::copy_backward(cuts.begin() + at, cuts.begin() + n, cuts.begin() + n + 1);
            cuts[at] = row;
            ++n;
        };
        for (const std::vector<Rows> &band : band_rows_)
            if (band[c].top < band[c].end) {
                cut(band[c].top);
                cut(band[c].end);
            }
        for (size_t k = 0; k + 1 < n; ++k) {
            unsigned bands = 0;
            for (size_t th = 0; th < 4; ++th)
                if (band_rows_[th][c].top <= cuts[k] && band_rows_[th][c].end >= cuts[k + 1])
                    bands |= 1u << th;
            if (bands != 0)
                pieces.push_back({cuts[k], cuts[k + 1], bands});
        }
    }

    // The bands that band_rows_ holds, the first column at LEFT, as
    // rectangles by the set of bands they share: every pixel is shaded once
    // whatever the number of bands over it, and columns side by side that
    // are cut alike are one rectangle, so that a band as wide as the plot is
    // a few large fills, not a stroke a column.
    void AddBands(int left, size_t columns)
    {
        std::vector<Rows> open, next;
        size_t since = 0;
        auto same_as_before = [&](size_t c) {
            for (const std::vector<Rows> &band : band_rows_)
                if (!(band[c] == band[c - 1]))
                    return false;
            return true;
        };
        for (size_t c = 0; c <= columns; ++c) {
            if (c > 0 && c < columns && same_as_before(c))
                continue;
            if (c < columns)
                CutColumn(c, next);
            else
                next.clear();
            if (next == open)
                continue;
            for (const Rows &piece : open)
                AddRows(by_bands_[piece.bands], left + int(since), left + int(c), piece.top,
                        piece.end);
            open.swap(next);
            since = c;
        }
    }

    // Where several bands overlap, the mean of their colours, a little
    // stronger for each band more: light enough that no band buries
    // another, nor the lines over them.
    static QColor BandsColor(unsigned bands)
    {
        int red = 0, green = 0, blue = 0, count = 0;
        for (int th = 0; th < 4; ++th)
            if (bands & (1u << th)) {
                red += kThermometerColors[th].red();
                green += kThermometerColors[th].green();
                blue += kThermometerColors[th].blue();
                ++count;
            }
        return QColor(red / count, green / count, blue / count,
                      kThermometerBandAlpha + (count - 1) * kOverlapAlphaStep);
    }
    // COLOR laid on UNDER.
    static QColor Over(const QColor &color, const QColor &under)
    {
        auto mix = [&](int top, int base) { return base + (top - base) * color.alpha() / 255; };
        return QColor(mix(color.red(), under.red()), mix(color.green(), under.green()),
                      mix(color.blue(), under.blue()));
    }

    // What the plot is painted in: its own background, or the chart's, whose
    // gradient in the themes runs from one colour to itself.
    QColor PlotColor() const
    {
        const QBrush brush = chart_->isPlotAreaBackgroundVisible()
                                 ? chart_->plotAreaBackgroundBrush()
                                 : chart_->backgroundBrush();
        const QGradient *gradient = brush.gradient();
        return gradient != nullptr && !gradient->stops().isEmpty()
                   ? gradient->stops().front().second
                   : brush.color();
    }

    // Fills and forgets RECTS.
    static void FillRects(QPainter *painter, QList<QRect> &rects, const QColor &color)
    {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawRects(rects.constData(), int(rects.size()));
        rects.clear();
    }

    // Under the grid, so that its lines cross the opaque shading.
    class Bands : public QGraphicsItem {
    public:
        Bands(QChart *chart, Plot *plot)
            : QGraphicsItem(chart),
              plot_(plot)
        {
            setZValue(kBandsZ);
        }
        QRectF boundingRect() const override { return plot_->boundingRect(); }
        void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
        {
            plot_->PaintShading(painter);
        }
        void Moved()
        {
            prepareGeometryChange();
            update();
        }

    private:
        Plot *plot_;
    };
    Bands *bands_;

    std::array<std::vector<Rows>, 4> band_rows_;
    std::array<QList<QRect>, kBandSets> by_bands_;
    QPolygonF polygon_;
    std::vector<double> low_y_, high_y_;
    QList<QRect> rects_;
};

TemperatureChart::TemperatureChart(QWidget *parent)
    : QChartView(parent),
      time_axis_(new QCategoryAxis),
      temperature_axis_(new QValueAxis),
      threshold_axis_(new QCategoryAxis)
{
    setRenderHint(QPainter::Antialiasing);
    QChart *c = chart();
    c->setMargins(QMargins(4, 4, 4, 4));
    c->legend()->setAlignment(Qt::AlignBottom);
    // Each line's swatch is a piece of the line, its dashes included.
    c->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    time_axis_->setTitleText(QStringLiteral("Time"));
    time_axis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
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
        // A band's swatch is a patch of it.
        for (QLegendMarker *marker : c->legend()->markers(area))
            marker->setShape(QLegend::MarkerShapeRectangle);
        return area;
    };
    band(QStringLiteral("fan on"), Plot::BandColor(kFanColor));
    band(QStringLiteral("alarm on"), Plot::BandColor(kAlarmColor));
    no_answer_series_ = band(QStringLiteral("no answer"), Plot::NoAnswerColor());
    for (int kind = 0; kind < 8; ++kind) {
        auto *line = new QLineSeries;
        line->setPen(Plot::PenOf(kind));
        name(line, kind < 4 ? QStringLiteral("TH%1").arg(kind + 1)
                            : QString::fromLatin1(kThresholds[kind - 4].name));
    }
    plot_ = new Plot(c);
    // The ticks that fit change with the plot's width.
    connect(c, &QChart::plotAreaChanged, this, [this] { ShowTimeTicks(shown_from_, shown_to_); });
}

void TemperatureChart::Show(const SampleHistory &history)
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

    int columns = int(chart()->plotArea().width());
    if (columns < 50)
        columns = std::max(50, width() - 100);
    const double ms_per_column = std::max(1.0, double(to - from) / columns);

    // The samples in view, stretch by stretch, with the one before the span
    // and the one after it, so that a line enters and leaves at the edges.
    // Stretches closer than a column share a line, and so do those beyond
    // the last line: their samples follow one another in the history, only
    // the gaps lie between, which their grey bands show.
    struct InView {
        size_t begin, end;
    };
    std::vector<InView> visible;
    size_t in_view = 0;
    for (const Stretch &s : history.Stretches()) {
        if (s.end <= s.begin || history.At(s.end - 1).ms < from || history.At(s.begin).ms > to)
            continue;
        size_t begin = history.FirstAtOrAfter(from, s.begin, s.end);
        if (begin > s.begin)
            --begin;
        size_t end = history.FirstAtOrAfter(to + 1, begin, s.end);
        if (end < s.end)
            ++end;
        if (!visible.empty() &&
            (int(visible.size()) == kMaxStretchLines ||
             double(history.At(begin).ms - history.At(visible.back().end - 1).ms) < ms_per_column))
            visible.back().end = end;
        else
            visible.push_back({begin, end});
        in_view += end - begin;
    }

    // Whole tens around every temperature and threshold in view.
    int low_value = 255, high_value = 0;
    for (const InView &v : visible) {
        const Summary e = history.Range(v.begin, v.end);
        for (Channel c :
             {Channel::kTh1, Channel::kTh2, Channel::kTh3, Channel::kTh4, Channel::kFanTOn,
              Channel::kFanTOff, Channel::kAlarmTOn, Channel::kAlarmTOff}) {
            low_value = std::min(low_value, int(e.min[ChannelByte(c)]));
            high_value = std::max(high_value, int(e.max[ChannelByte(c)]));
        }
    }
    double low = 0, high = 50;
    if (low_value <= high_value) {
        low = std::max(0.0, std::floor((low_value - 5) / 10.0) * 10);
        high = std::ceil((high_value + 5) / 10.0) * 10;
    }

    // A point for each run of `per_point` samples, aligned as the history's
    // buckets are, so that each is one bucket read: the largest power of
    // two that still gives every few pixel columns a point. Means over a
    // few columns' worth of a board that cycles faster than a column keep
    // its channels apart, where means of a column would zigzag over each
    // other.
    const size_t points = size_t(std::max(1, columns / kColumnsPerPoint));
    size_t per_point = 1;
    while (per_point * 2 * points <= in_view)
        per_point *= 2;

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

    const int used = int(visible.size());
    if (int(plot_->lines.size()) < used)
        plot_->lines.resize(size_t(used));
    for (int k = 0; k < used; ++k) {
        Plot::Line &line = plot_->lines[size_t(k)];
        for (auto *points : {&line.th, &line.high, &line.low, &line.thresholds})
            for (QList<QPointF> &p : *points)
                p.clear();
        const InView &shown = visible[size_t(k)];
        for (size_t i = shown.begin; i < shown.end;) {
            const size_t next = std::min(shown.end, (i / per_point + 1) * per_point);
            const Sample &f = history.At(i);
            const Sample &l = history.At(next - 1);
            const double x0 = double(f.ms), x3 = double(l.ms);
            if (next - i == 1 && per_point == 1) {
                for (int th = 0; th < 4; ++th)
                    LineTo(line.th[size_t(th)], x0, f.Th(th));
                for (int t = 0; t < 4; ++t)
                    StepTo(line.thresholds[size_t(t)], x0, f.v[ChannelByte(kThresholds[t].of)]);
                fan.At(x0, f.FanOn());
                alarm.At(x0, f.AlarmOn());
                i = next;
                continue;
            }
            // The bucket's mean, least and greatest value in its middle; a
            // threshold changed within it steps through both of its values.
            const Summary e = history.Range(i, next);
            const double middle = (x0 + x3) / 2;
            const double x1 = x0 + (x3 - x0) / 3, x2 = x0 + (x3 - x0) * 2 / 3;
            for (int th = 0; th < 4; ++th) {
                const size_t c = ThermometerByte(th);
                LineTo(line.th[size_t(th)], middle, e.ThMean(th));
                line.high[size_t(th)].append({QPointF(x0, e.max[c]), QPointF(x3, e.max[c])});
                line.low[size_t(th)].append({QPointF(x0, e.min[c]), QPointF(x3, e.min[c])});
            }
            for (int t = 0; t < 4; ++t) {
                QList<QPointF> &points = line.thresholds[size_t(t)];
                const size_t c = ChannelByte(kThresholds[t].of);
                StepTo(points, x0, f.v[c]);
                if (e.min[c] != e.max[c]) {
                    StepTo(points, x1, e.max[c]);
                    StepTo(points, x2, e.min[c]);
                }
                StepTo(points, x3, l.v[c]);
            }
            // A switch that was on anywhere in the bucket shows there.
            fan.At(x0, e.max[ChannelByte(Channel::kFanOn)] != 0);
            fan.At(x3, l.FanOn());
            alarm.At(x0, e.max[ChannelByte(Channel::kAlarmOn)] != 0);
            alarm.At(x3, l.AlarmOn());
            i = next;
        }
        const double end_x = double(history.At(shown.end - 1).ms);
        for (int t = 0; t < 4; ++t)
            StepEnd(line.thresholds[size_t(t)], end_x);
        fan.End(end_x);
        alarm.End(end_x);
    }
    plot_->in_use = used;
    plot_->per_point = per_point;

    // The outages in view; those closer than a column run together.
    plot_->no_answer.clear();
    OnOff lost{plot_->no_answer, -1, ms_per_column};
    for (const Gap &g : history.Gaps()) {
        if (g.to < from || g.from > to)
            continue;
        lost.At(double(std::max(g.from, from)), true);
        lost.End(double(std::min(g.to, to)));
    }
    // The legend lays its markers out again only when told: a marker that
    // appears would otherwise lie over its neighbour.
    const bool any_lost = !plot_->no_answer.empty();
    for (QLegendMarker *marker : chart()->legend()->markers(no_answer_series_))
        if (marker->isVisible() != any_lost) {
            marker->setVisible(any_lost);
            chart()->legend()->layout()->invalidate();
        }

    ShowTimeTicks(from, to);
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
            values[size_t(t)] = last.v[ChannelByte(kThresholds[t].of)];
    }
    ShowThresholdLabels(values, low, high);
}

void TemperatureChart::ShowTimeTicks(qint64 from, qint64 to)
{
    time_axis_->setRange(double(from), double(to));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(from);
    const int most = std::max(2, int(chart()->plotArea().width()) / kPixelsPerTimeTick);
    const TimeTicks ticks = NiceTimeTicks(from, to, most, qint64(local.offsetFromUtc()) * 1000);
    if (ticks.at_ms == ticked_)
        return;
    ticked_ = ticks.at_ms;
    for (const QString &label : time_axis_->categoriesLabels())
        time_axis_->remove(label);
    time_axis_->setStartValue(double(from));
    for (const qint64 at : ticks.at_ms)
        time_axis_->append(QDateTime::fromMSecsSinceEpoch(at).toString(ticks.format), double(at));
    // Appending moves the axis's end to the last tick's.
    time_axis_->setRange(double(from), double(to));
}

QStringList TemperatureChart::TimeLabels() const
{
    return time_axis_->categoriesLabels();
}

bool TemperatureChart::LegendShowsNoAnswer() const
{
    const QList<QLegendMarker *> markers = chart()->legend()->markers(no_answer_series_);
    return !markers.isEmpty() && markers.front()->isVisible();
}

size_t TemperatureChart::SamplesPerPoint() const
{
    return plot_->per_point;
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
    for (int s = 0; s < plot_->in_use; ++s) {
        const Plot::Line &line = plot_->lines[size_t(s)];
        for (const auto *points : {&line.th, &line.high, &line.low, &line.thresholds})
            for (const QList<QPointF> &p : *points)
                count += int(p.size());
    }
    return count + 2 * int(plot_->fan_on.size() + plot_->alarm_on.size() + plot_->no_answer.size());
}

int TemperatureChart::LinesInUse() const
{
    return plot_->in_use;
}

QList<QPointF> TemperatureChart::ThermometerPoints(int line, int th) const
{
    return plot_->Of(&Plot::Line::th, line, th);
}

QList<QPointF> TemperatureChart::ThermometerHighs(int line, int th) const
{
    return plot_->Of(&Plot::Line::high, line, th);
}

QList<QPointF> TemperatureChart::ThermometerLows(int line, int th) const
{
    return plot_->Of(&Plot::Line::low, line, th);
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

} // namespace tq735
