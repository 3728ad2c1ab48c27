/*
 * Defaults Qt to offscreen, lets GoogleTest strip its flags, then runs all tests inside the
 * suite's application.
 */
#include "qt_test_main.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    const std::unique_ptr<QApplication> application = MakeTestApplication(argc, argv);
    return RUN_ALL_TESTS();
}
