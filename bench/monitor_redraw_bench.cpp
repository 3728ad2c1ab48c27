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
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::stol(Line.substr(6));
    return 0;
}

Poll PollAt(qint64 I)
{
    Poll P;
    P.When = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'000 + I * 100));
    // An outage of 20 polls every 10^4.
    P.Ok = I % 10000 < 9980;
    const double Phase = std::fmod(double(I) / 900.0, 1.0);  // a 90 s cycle
    const double T = 45 + 12 * std::sin(Phase * 2 * M_PI) + (I % 7 == 0 ? 1 : 0);
    for (int Th = 0; Th < 4; ++Th)
        P.Reading.temperatures.th[size_t(Th)] = quint8(T + Th - 1);
    P.Reading.temperatures.state = quint8((Phase < 0.5 ? 1 : 0) | (Phase > 0.2 && Phase < 0.4 ? 2 : 0));
    P.Reading.fan = {50, 45};
    P.Reading.alarm = {55, 50};
    P.Outputs = 0x7F;
    return P;
}

double MedianMs(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    const int Repeats = argc > 1 ? std::atoi(argv[1]) : 40;

    std::printf("| samples | history | in view | Show (median) | Show (max) | points drawn | Show + paint (median) |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|\n");
    for (const qint64 N : {qint64(1000), qint64(10000), qint64(100000), qint64(1000000)}) {
        const long Before = ResidentKb();
        auto* History = new PollHistory;
        for (qint64 I = 0; I < N; ++I)
            History->Add(PollAt(I));
        const long After = ResidentKb();
        TemperatureChart Chart;
        Chart.resize(1000, 600);
        Chart.show();
        QApplication::processEvents();
        QImage Canvas(Chart.size(), QImage::Format_ARGB32_Premultiplied);
        for (const qint64 Span : {qint64(0), qint64(10 * 60 * 1000)}) {
            Chart.SetSpanMs(Span);
            for (int I = 0; I < 3; ++I) {  // warm: the series and the layout exist
                Chart.Show(*History);
                QPainter Painter(&Canvas);
                Chart.render(&Painter);
            }
            std::vector<double> Show, Paint;
            for (int R = 0; R < Repeats; ++R) {
                QElapsedTimer Timer;
                Timer.start();
                Chart.Show(*History);
                Show.push_back(double(Timer.nsecsElapsed()) / 1e6);
                QPainter Painter(&Canvas);
                Chart.render(&Painter);
                Paint.push_back(double(Timer.nsecsElapsed()) / 1e6);
            }
            // The history's own bytes: the samples and a block summary for
            // every PollHistory::kBlock of them.
            const double Bytes = double(sizeof(Sample)) + double(sizeof(Extremes)) / PollHistory::kBlock;
            std::printf("| %lld | %.1f MB (%.0f B a sample; resident +%.1f MB) | %s | %.2f ms | %.2f ms | %d | %.2f ms |\n",
                        static_cast<long long>(N), Bytes * double(N) / 1e6, Bytes, (After - Before) / 1024.0,
                        Span == 0 ? "everything" : "last 10 minutes", MedianMs(Show),
                        *std::max_element(Show.begin(), Show.end()), Chart.PointCount(), MedianMs(Paint));
            std::fflush(stdout);
        }
        delete History;
    }
    return 0;
}
