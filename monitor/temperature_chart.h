// TH1 to TH4 over a span of time, with the fan's and the alarm's thresholds
// as lines named on the right, shaded bands while the fan or the alarm was
// on and grey ones where the board did not answer.
//
// A redraw costs the same however long the history: it finds the span by
// time and reads the history's summaries at the level that gives a bucket
// every few pixel columns. Where a column holds more than one sample, each
// thermometer is drawn as a light band from its least to its greatest value
// with its mean as the line, so that channels that overlap stay apart and
// no spike is lost. Qt Charts gives the axes, the grid and the legend; two
// items of the chart's own paint the rest: under the grid the bands, each
// pixel shaded once in the colour of the bands over it, and over the grid
// the lines, one path per channel.
#ifndef TQ735_MONITOR_TEMPERATURE_CHART_H
#define TQ735_MONITOR_TEMPERATURE_CHART_H

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <array>
#include <utility>
#include <vector>

class QAbstractSeries;
class QCategoryAxis;
class QValueAxis;

namespace tq735 {

class SampleHistory;

class TemperatureChart : public QChartView {
    Q_OBJECT

public:
    explicit TemperatureChart(QWidget *parent = nullptr);

    // How far back the chart reaches from its end; 0 shows everything.
    void SetSpanMs(qint64 span_ms) { span_ms_ = span_ms; }
    qint64 SpanMs() const { return span_ms_; }
    // Where the chart ends; 0 follows the latest poll.
    void SetEndMs(qint64 end_ms) { end_ms_ = end_ms; }
    qint64 EndMs() const { return end_ms_; }

    // Draws the history over the span.
    void Show(const SampleHistory &history);

    // What the last Show drew.
    qint64 ShownFromMs() const { return shown_from_; }
    qint64 ShownToMs() const { return shown_to_; }
    // Samples a point of the lines stands for: 1 where every sample is a
    // point, more where the thermometers are drawn as bands.
    size_t SamplesPerPoint() const;
    // Points and band edges in all lines together.
    int PointCount() const;
    // The stretches drawn as lines of their own.
    int LinesInUse() const;
    // The line of thermometer `th` (0 to 3) in stretch `line`, at its
    // means where it is drawn as a band; and the band's upper and lower
    // edges, at each bucket's first and last sample (empty when every
    // sample is a point).
    QList<QPointF> ThermometerPoints(int line, int th) const;
    QList<QPointF> ThermometerHighs(int line, int th) const;
    QList<QPointF> ThermometerLows(int line, int th) const;
    // Where the fan (or the alarm) was on, from and to in milliseconds.
    std::vector<std::pair<double, double>> Band(bool alarm) const;
    // The names on the right-hand axis, lowest first.
    QStringList ThresholdLabels() const;
    // The labels of the time axis, earliest first.
    QStringList TimeLabels() const;
    // Whether the legend names the grey band of no answer.
    bool LegendShowsNoAnswer() const;

signals:
    // The wheel: `steps` up (positive) or down; with Ctrl held it zooms.
    void ScrollRequested(int steps);
    void ZoomRequested(int steps);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void ShowThresholdLabels(const std::array<int, 4> &values, double low, double high);
    void ShowTimeTicks(qint64 from, qint64 to);

    qint64 span_ms_ = 10 * 60 * 1000;
    qint64 end_ms_ = 0;
    qint64 shown_from_ = 0;
    qint64 shown_to_ = 0;
    QCategoryAxis *time_axis_;
    QValueAxis *temperature_axis_;
    QCategoryAxis *threshold_axis_;
    QAbstractSeries *no_answer_series_ = nullptr;
    std::array<int, 4> labelled_{-1, -1, -1, -1};
    std::vector<qint64> ticked_;
    class Plot;
    Plot *plot_;
};

} // namespace tq735

#endif
