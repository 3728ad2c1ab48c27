#include <QTemporaryDir>

#include "application.h"
#include "qt_test_main.h"

// The monitor's tests run in the program's own application object.
std::unique_ptr<QApplication> MakeTestApplication(int &argc, char **argv)
{
    // The monitor keeps its settings between runs: the tests' windows and
    // programs keep theirs in a folder of their own, not the user's.
    static const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    auto application = std::make_unique<TApplication>(argc, argv);
    application->SetTitle(QStringLiteral("TQ-735 Monitor"));
    return application;
}
