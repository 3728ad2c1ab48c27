#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Application.h"

// The monitor's tests run in the program's own application object.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The monitor keeps its settings between runs: the tests' windows and
    // programs keep theirs in a folder of their own, not the user's.
    QTemporaryDir Config;
    qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
    testing::InitGoogleTest(&argc, argv);
    TApplication Application(argc, argv);
    Application.SetTitle(QStringLiteral("TQ-735 Monitor"));
    return RUN_ALL_TESTS();
}
