// TH1 to TH4 over a scrolling span of time, with the fan's and the alarm's
// thresholds as dashed lines, shaded bands while the fan or the alarm was on
// and hatched ones where the board did not answer.
#pragma once

#include <QChartView>
#include <QtGlobal>

class PollHistory;
class QDateTimeAxis;
class QValueAxis;

class TemperatureChart : public QChartView {
    Q_OBJECT

public:
    explicit TemperatureChart(QWidget* Parent = nullptr);

    // How far back the chart reaches from the latest poll; 0 shows everything.
    void SetSpanMs(qint64 SpanMs) { FSpanMs = SpanMs; }

    // Draws the history anew.
    void Show(const PollHistory& History);

private:
    qint64 FSpanMs = 10 * 60 * 1000;
    QDateTimeAxis* FTimeAxis;
    QValueAxis* FTemperatureAxis;
};
