/*
 * The application object of the widget tests. notify stores what an event handler throws in
 * errors_ instead of letting it leave Qt's event delivery, and TakeErrors hands the stored errors
 * over and empties the list.
 */
#include "test_application.h"

#include "qt_test_main.h"

#include <utility>

namespace tq735test {

bool TestApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        errors_.push_back(std::current_exception());
        return true;
    }
}

std::vector<std::exception_ptr> TestApplication::TakeErrors()
{
    return std::exchange(errors_, {});
}

} // namespace tq735test

// The widget tests run in this application object.
std::unique_ptr<QApplication> MakeTestApplication(int &argc, char **argv)
{
    return std::make_unique<tq735test::TestApplication>(argc, argv);
}
