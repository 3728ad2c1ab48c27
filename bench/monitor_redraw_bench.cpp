// The monitor's redraw against the length of its history: TemperatureChart::
// Show over 10^3 to 10^6 samples (polls 100 ms apart, the board cycling, an
// outage every 10^4 polls), with everything in view and with the last ten
// minutes, and Show followed by painting the chart, as the window does.
// Prints the rows of bench/README.md's monitor section.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "PollHistory.h"
#include "TemperatureChart.h"

namespace {

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

Poll PollAt(qint64 i)
{
    Poll p;
    p.when = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(1'700'000'000'000 + i * 100));
    // An outage of 20 polls every 10^4.
    p.ok = i % 10000 < 9980;
    const double phase = std::fmod(double(i) / 900.0, 1.0); // a 90 s cycle
    const double t = 45 + 12 * std::sin(phase * 2 * M_PI) + (i % 7 == 0 ? 1 : 0);
    for (int th = 0; th < 4; ++th)
        p.reading.temperatures.th[size_t(th)] = quint8(t + th - 1);
    p.reading.temperatures.state =
        quint8((phase < 0.5 ? 1 : 0) | (phase > 0.2 && phase < 0.4 ? 2 : 0));
    p.reading.fan = {50, 45};
    p.reading.alarm = {55, 50};
    p.outputs = 0x7F;
    return p;
}

double MedianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 40;

    std::printf("| samples | history | in view | Show (median) | Show (max) | points drawn | Show "
                "+ paint (median) |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|\n");
    for (const qint64 n : {qint64(1000), qint64(10000), qint64(100000), qint64(1000000)}) {
        const long before = ResidentKb();
        auto *history = new PollHistory;
        for (qint64 i = 0; i < n; ++i)
            history->Add(PollAt(i));
        const long after = ResidentKb();
        TemperatureChart chart;
        chart.resize(1000, 600);
        chart.show();
        QApplication::processEvents();
        QImage canvas(chart.size(), QImage::Format_ARGB32_Premultiplied);
        for (const qint64 span : {qint64(0), qint64(10 * 60 * 1000)}) {
            chart.SetSpanMs(span);
            for (int i = 0; i < 3; ++i) { // warm: the series and the layout exist
                chart.Show(*history);
                QPainter painter(&canvas);
                chart.render(&painter);
            }
            std::vector<double> show, paint;
            for (int r = 0; r < repeats; ++r) {
                QElapsedTimer timer;
                timer.start();
                chart.Show(*history);
                show.push_back(double(timer.nsecsElapsed()) / 1e6);
                QPainter painter(&canvas);
                chart.render(&painter);
                paint.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            // The history's own bytes: the samples and a block summary for
            // every PollHistory::kBlock of them.
            const double bytes =
                double(sizeof(Sample)) + double(sizeof(Summary)) / PollHistory::kBlock;
            std::printf("| %lld | %.1f MB (%.0f B a sample; resident +%.1f MB) | %s | %.2f ms | "
                        "%.2f ms | %d | %.2f ms |\n",
                        static_cast<long long>(n), bytes * double(n) / 1e6, bytes,
                        (after - before) / 1024.0, span == 0 ? "everything" : "last 10 minutes",
                        MedianMs(show), *std::max_element(show.begin(), show.end()),
                        chart.PointCount(), MedianMs(paint));
            std::fflush(stdout);
        }
        delete history;
    }
    return 0;
}
