// The monitor's redraw against the length of its history: TemperatureChart::
// Show over 10^4 to 10^7 samples (polls 100 ms apart, the board cycling, an
// outage every 10^4 polls), with everything in view and with the last ten
// minutes, and Show followed by painting the chart, as the window does.
// Prints the rows of bench/README.md's monitor section. With "write-day PATH"
// and "open PATH", writes a day's recording at 0.1 s (864,000 rows) and
// opens it, for bench/monitor_run to time.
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

#include "sample_history.h"
#include "recording.h"
#include "formatting.h"
#include "temperature_chart.h"

using namespace tq735;

namespace {

// VmRSS, or VmHWM for the peak.
long StatusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

long ResidentKb()
{
    return StatusKb("VmRSS");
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

// A day at 0.1 s as the recorder writes it, the board cycling, an outage
// of 20 polls in every 10^4.
constexpr qint64 kDayRows = 864000;

int WriteDay(const char *path)
{
    std::FILE *file = std::fopen(path, "we");
    if (file == nullptr)
        return 1;
    const std::string header = tq735::WatchCsvHeader();
    std::fwrite(header.data(), 1, header.size(), file);
    for (qint64 i = 0; i < kDayRows; ++i) {
        const Poll p = PollAt(i);
        const std::string time = tq735::Timestamp(p.when);
        const std::string row =
            p.ok ? tq735::WatchCsv(time, p.reading) : tq735::WatchErrorCsv(time, "no answer");
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0 ? 0 : 1;
}

// Opens the recording at `path` into a history, as the window does, in a
// process of its own so that its peak is the open's: prints the time, the
// peak of resident memory over what there was before, and what the
// history's samples and summaries take.
int OpenRecording(const char *path)
{
    const long before = ResidentKb();
    QElapsedTimer timer;
    timer.start();
    SampleHistory history;
    const RecordingRead r =
        ReadRecording(QString::fromLocal8Bit(path), [&](const Poll &p) { history.Add(p); });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double peak_mb = double(StatusKb("VmHWM") - before) / 1024;
    const double samples_mb =
        double(history.SampleCount()) *
        (double(sizeof(Sample)) + 2 * double(sizeof(Summary)) / SampleHistory::kBlock) /
        (1024 * 1024);
    std::printf("%.0f %.1f %.1f %zu %zu\n", ms, peak_mb, samples_mb, r.poll_count, r.skipped);
    return r.poll_count == size_t(kDayRows) && r.error.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "write-day")
        return WriteDay(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "open")
        return OpenRecording(argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 40;

    std::printf("| samples | history | in view | Show (median) | Show (max) | points drawn | Show "
                "+ paint (median) |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|\n");
    // The largest history to time, 10^7 unless a second argument says less,
    // and the smallest, 10^4 unless a third says more (to profile one size).
    const qint64 most = argc > 2 ? std::atoll(argv[2]) : 10000000;
    const qint64 least = argc > 3 ? std::atoll(argv[3]) : 0;
    for (const qint64 n : {qint64(10000), qint64(100000), qint64(1000000), qint64(10000000)}) {
        if (n > most)
            break;
        if (n < least)
            continue;
        const long before = ResidentKb();
        auto *history = new SampleHistory(size_t(n));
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
            // The history's own bytes: the samples and the pyramid, a
            // summary for every SampleHistory::kBlock of them and half as many
            // again at each level above.
            const double bytes =
                double(sizeof(Sample)) + 2 * double(sizeof(Summary)) / SampleHistory::kBlock;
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
