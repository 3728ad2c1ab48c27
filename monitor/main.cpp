// tq735-monitor: a live window of a TQ-735 board.
#include <QCommandLineParser>
#include <QTextStream>
#include <cmath>

#include "application.h"
#include "board_worker.h"
#include "monitor_window.h"
#include "port_choice.h"
#include "tq735_version.h"

namespace {

// Mistakes on the command line end with status 2; failures to start end with 1.
int UsageError(const QString &message)
{
    QTextStream(stderr) << "tq735-monitor: " << message << "\ntry 'tq735-monitor --help'\n";
    return 2;
}

// The options besides --help and --version.
struct Options {
    // Having a default, the interval always yields a text to parse, even when not given.
    QCommandLineOption interval{QStringLiteral("interval"),
                                QStringLiteral("poll every SECONDS, 0.1 to 60 (default 1)"),
                                QStringLiteral("SECONDS"), QStringLiteral("1")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("use this port of D2XX_PORTS only"),
                            QStringLiteral("PATH")};
    QCommandLineOption record{QStringLiteral("record"),
                              QStringLiteral("record every poll to FILE as CSV from the start"),
                              QStringLiteral("FILE")};
    QCommandLineOption open{QStringLiteral("open"),
                            QStringLiteral("show the recording FILE (CSV of the monitor or of "
                                           "'tq735 watch --format csv') instead of a board"),
                            QStringLiteral("FILE")};
};

void Describe(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(QStringLiteral(
        "Plots a TQ-735 board's temperatures live against its thresholds.\n"
        "Serial ports to choose from besides USB converters: D2XX_PORTS=PATH[:PATH...]"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.interval, options.port, options.record, options.open});
}

const QString kTitle = QStringLiteral("TQ-735 Monitor");

// --help and --version need no window, and so no display: they are
// answered before the toolkit looks for one.
bool AsksForTextAlone(int argc, char **argv)
{
    // Any of these anywhere among the arguments sends the program down the text-only path.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "-?" || arg == "--help" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options;
    if (AsksForTextAlone(argc, argv)) {
        // A core application needs no display, unlike the window's one below.
        QCoreApplication text_alone(argc, argv);
        QCoreApplication::setApplicationName(kTitle);
        QCoreApplication::setApplicationVersion(QStringLiteral(TQ735_VERSION));
        QCommandLineParser parser;
        Describe(parser, options);
        // Prints the help or the version and ends, or says what is wrong.
        parser.process(text_alone);
    }
    TApplication application(argc, argv);
    application.SetTitle(kTitle);
    application.setApplicationVersion(QStringLiteral(TQ735_VERSION));

    QCommandLineParser parser;
    Describe(parser, options);
    const QCommandLineOption &interval = options.interval, &port = options.port,
                             &record = options.record, &open = options.open;
    // An unknown option ends the program here with the parser's own message.
    parser.process(application);
    if (!parser.positionalArguments().isEmpty())
        return UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));

    bool is_number = false;
    // The seconds are rounded to whole milliseconds: 0.25 gives 250. Text that is no number, or an
    // infinite or NaN value, becomes -1 and fails the check below.
    const double seconds = parser.value(interval).toDouble(&is_number);
    const long interval_ms = is_number && std::isfinite(seconds) ? std::lround(seconds * 1000) : -1;
    // This runs even with --open; the default of one second passes it.
    if (interval_ms < tq735::BoardWorker::kMinIntervalMs ||
        interval_ms > tq735::BoardWorker::kMaxIntervalMs)
        return UsageError(
            QStringLiteral("--interval: '%1' is not a number of seconds from 0.1 to 60")
                .arg(parser.value(interval)));

    // isSet is true only for options given on the command line, so the interval's default does not
    // count here.
    if (parser.isSet(open)) {
        for (const QCommandLineOption *other : {&interval, &port, &record})
            if (parser.isSet(*other))
                return UsageError(
                    QStringLiteral("--open shows a file, not a board: --%1 does not go with it")
                        .arg(other->names().front()));
    }

    QStringList ports;
    // These ports are offered in the port box besides the automatic choice.
    for (const std::string &path : tq735::NamedPorts())
        ports << QString::fromStdString(path);
    tq735::MonitorWindow window(ports);
    // What the last run used, unless the command line says otherwise.
    const int saved_interval_ms = window.RestoreSettings();
    if (parser.isSet(open)) {
        const QString error = window.OpenRecording(parser.value(open));
        if (!error.isEmpty())
            QTextStream(stderr) << "tq735-monitor: " << error << '\n';
        // A file that cannot be read at all leaves nothing to show.
        if (window.History().SampleCount() == 0 && window.History().Gaps().empty() &&
            error.startsWith(QStringLiteral("cannot read ")))
            return 1;
        window.show();
        return application.exec();
    }
    // This comes after the saved settings were restored, so the command line's port wins; a path
    // that is not among the box's items is refused.
    if (parser.isSet(port) && !window.ChoosePort(parser.value(port)))
        return UsageError(
            QStringLiteral("--port: '%1' is not one of D2XX_PORTS").arg(parser.value(port)));
    // Recording starts before polling, so the first poll is in the file.
    if (parser.isSet(record)) {
        if (const tq735::Result<void> started = window.StartRecording(parser.value(record));
            !started) {
            QTextStream(stderr) << "tq735-monitor: " << QString::fromStdString(started.Reason())
                                << '\n';
            return 1;
        }
    }
    window.show();
    // An explicit --interval wins, then the saved one, then the default of one second.
    window.StartPolling(parser.isSet(interval) || saved_interval_ms == 0
                            ? static_cast<int>(interval_ms)
                            : saved_interval_ms);
    return application.exec();
}
