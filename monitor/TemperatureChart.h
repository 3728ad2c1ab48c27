// TH1 to TH4 over a span of time, with the fan's and the alarm's thresholds
// as lines named on the right, shaded bands while the fan or the alarm was
// on and grey ones where the board did not answer.
//
// A redraw costs the same however long the history: it finds the span by
// time and thins every line to its pixel columns, two points a column (the
// least and the greatest value in it, so that no spike is lost), into point
// lists that it keeps and refills. Qt Charts gives the axes, the grid and
// the legend; the lines and bands are painted by one item of the chart's
// own, since a line series of Qt Charts builds a path and its outline for
// every point, which costs more than all the rest of a redraw.
#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <array>
#include <utility>
#include <vector>

class PollHistory;
class QCategoryAxis;
class QDateTimeAxis;
class QValueAxis;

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
    void Show(const PollHistory &history);

    // What the last Show drew.
    qint64 ShownFromMs() const { return shown_from_; }
    qint64 ShownToMs() const { return shown_to_; }
    // Points and band edges in all lines together.
    int PointCount() const;
    // The stretches drawn as lines of their own.
    int LinesInUse() const;
    // The points of thermometer Th (0 to 3) in the lines of stretch Line.
    QList<QPointF> ThermometerPoints(int line, int th) const;
    // Where the fan (or the alarm) was on, from and to in milliseconds.
    std::vector<std::pair<double, double>> Band(bool alarm) const;
    // The names on the right-hand axis, lowest first.
    QStringList ThresholdLabels() const;

signals:
    // The wheel: Steps up (positive) or down; with Ctrl held it zooms.
    void ScrollRequested(int steps);
    void ZoomRequested(int steps);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void ShowThresholdLabels(const std::array<int, 4> &values, double low, double high);

    qint64 span_ms_ = 10 * 60 * 1000;
    qint64 end_ms_ = 0;
    qint64 shown_from_ = 0;
    qint64 shown_to_ = 0;
    QDateTimeAxis *time_axis_;
    QValueAxis *temperature_axis_;
    QCategoryAxis *threshold_axis_;
    std::array<int, 4> labelled_{-1, -1, -1, -1};
    class Plot;
    Plot *plot_;
};
