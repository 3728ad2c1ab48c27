/*
 * Runs the tests in a QApplication whose notify catches any exception thrown while delivering an
 * event and stores it, so tests can inspect handler errors after the event returns.
 */
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <utility>

bool TestApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        FErrors.push_back(std::current_exception());
        return true;
    }
}

std::vector<std::exception_ptr> TestApplication::TakeErrors()
{
    return std::exchange(FErrors, {});
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
