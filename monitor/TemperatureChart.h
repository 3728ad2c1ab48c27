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
    explicit TemperatureChart(QWidget* Parent = nullptr);

    // How far back the chart reaches from its end; 0 shows everything.
    void SetSpanMs(qint64 SpanMs) { FSpanMs = SpanMs; }
    qint64 SpanMs() const { return FSpanMs; }
    // Where the chart ends; 0 follows the latest poll.
    void SetEndMs(qint64 EndMs) { FEndMs = EndMs; }
    qint64 EndMs() const { return FEndMs; }

    // Draws the history over the span.
    void Show(const PollHistory& History);

    // What the last Show drew.
    qint64 ShownFromMs() const { return FShownFrom; }
    qint64 ShownToMs() const { return FShownTo; }
    // Points and band edges in all lines together.
    int PointCount() const;
    // The stretches drawn as lines of their own.
    int LinesInUse() const;
    // The points of thermometer Th (0 to 3) in the lines of stretch Line.
    QList<QPointF> ThermometerPoints(int Line, int Th) const;
    // Where the fan (or the alarm) was on, from and to in milliseconds.
    std::vector<std::pair<double, double>> Band(bool Alarm) const;
    // The names on the right-hand axis, lowest first.
    QStringList ThresholdLabels() const;

signals:
    // The wheel: Steps up (positive) or down; with Ctrl held it zooms.
    void ScrollRequested(int Steps);
    void ZoomRequested(int Steps);

protected:
    void wheelEvent(QWheelEvent* Event) override;

private:
    void ShowThresholdLabels(const std::array<int, 4>& Values, double Low, double High);

    qint64 FSpanMs = 10 * 60 * 1000;
    qint64 FEndMs = 0;
    qint64 FShownFrom = 0;
    qint64 FShownTo = 0;
    QDateTimeAxis* FTimeAxis;
    QValueAxis* FTemperatureAxis;
    QCategoryAxis* FThresholdAxis;
    std::array<int, 4> FLabelled{-1, -1, -1, -1};
    class Plot;
    Plot* FPlot;
};
