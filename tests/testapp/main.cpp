#include <gtest/gtest.h>

#include "Application.h"

// The window tests run in the program's own application object, titled as
// the program titles it.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TApplication Application(argc, argv);
    Application.SetTitle(QStringLiteral("TQ-735"));
    return RUN_ALL_TESTS();
}
