// tq735-monitor: a live window of a TQ-735 board.
#include <QCommandLineParser>
#include <QTextStream>
#include <cmath>

#include "Application.h"
#include "BoardWorker.h"
#include "MonitorWindow.h"
#include "device_choice.h"
#include "tq735_version.h"

namespace {

int UsageError(const QString& Message)
{
    QTextStream(stderr) << "tq735-monitor: " << Message << "\ntry 'tq735-monitor --help'\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    TApplication Application(argc, argv);
    Application.SetTitle(QStringLiteral("TQ-735 Monitor"));
    Application.setApplicationVersion(QStringLiteral(TQ735_VERSION));

    QCommandLineParser Parser;
    Parser.setApplicationDescription(QStringLiteral(
        "Plots a TQ-735 board's temperatures live against its thresholds.\n"
        "Serial ports to choose from besides USB converters: D2XX_PORTS=PATH[:PATH...]"));
    Parser.addHelpOption();
    Parser.addVersionOption();
    const QCommandLineOption Interval(QStringLiteral("interval"),
                                      QStringLiteral("poll every SECONDS, 0.1 to 60 (default 1)"),
                                      QStringLiteral("SECONDS"), QStringLiteral("1"));
    const QCommandLineOption Port(QStringLiteral("port"),
                                  QStringLiteral("use this port of D2XX_PORTS only"),
                                  QStringLiteral("PATH"));
    const QCommandLineOption Record(QStringLiteral("record"),
                                    QStringLiteral("record every poll to FILE as CSV from the start"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption Open(QStringLiteral("open"),
                                  QStringLiteral("show the recording FILE (CSV of the monitor or of "
                                                 "'tq735 watch --format csv') instead of a board"),
                                  QStringLiteral("FILE"));
    Parser.addOptions({Interval, Port, Record, Open});
    Parser.process(Application);
    if (!Parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("unexpected argument '%1'").arg(Parser.positionalArguments()[0]));

    bool IsNumber = false;
    const double Seconds = Parser.value(Interval).toDouble(&IsNumber);
    const long IntervalMs = IsNumber && std::isfinite(Seconds) ? std::lround(Seconds * 1000) : -1;
    if (IntervalMs < BoardWorker::kMinIntervalMs || IntervalMs > BoardWorker::kMaxIntervalMs)
        return UsageError(QStringLiteral("--interval: '%1' is not a number of seconds from 0.1 to 60")
                              .arg(Parser.value(Interval)));

    if (Parser.isSet(Open)) {
        for (const QCommandLineOption* Other : {&Interval, &Port, &Record})
            if (Parser.isSet(*Other))
                return UsageError(QStringLiteral("--open shows a file, not a board: --%1 does not go with it")
                                      .arg(Other->names().front()));
    }

    QStringList Ports;
    for (const std::string& Path : tq735::NamedPorts())
        Ports << QString::fromStdString(Path);
    MonitorWindow Window(Ports);
    // What the last run used, unless the command line says otherwise.
    const int SavedIntervalMs = Window.RestoreSettings();
    if (Parser.isSet(Open)) {
        const QString Error = Window.OpenRecording(Parser.value(Open));
        if (!Error.isEmpty())
            QTextStream(stderr) << "tq735-monitor: " << Error << '\n';
        // A file that cannot be read at all leaves nothing to show.
        if (Window.History().SampleCount() == 0 && Window.History().Gaps().empty() &&
            Error.startsWith(QStringLiteral("cannot read ")))
            return 1;
        Window.show();
        return Application.exec();
    }
    if (Parser.isSet(Port) && !Window.ChoosePort(Parser.value(Port)))
        return UsageError(QStringLiteral("--port: '%1' is not one of D2XX_PORTS").arg(Parser.value(Port)));
    if (Parser.isSet(Record)) {
        const QString Error = Window.StartRecording(Parser.value(Record));
        if (!Error.isEmpty()) {
            QTextStream(stderr) << "tq735-monitor: " << Error << '\n';
            return 1;
        }
    }
    Window.show();
    Window.StartPolling(Parser.isSet(Interval) || SavedIntervalMs == 0 ? static_cast<int>(IntervalMs)
                                                                       : SavedIntervalMs);
    return Application.exec();
}
