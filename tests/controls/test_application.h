#ifndef TQ735_TESTS_CONTROLS_TEST_APPLICATION_H
#define TQ735_TESTS_CONTROLS_TEST_APPLICATION_H

#include <QApplication>
#include <exception>
#include <vector>

namespace tq735test {

// The application object of the widget tests. Like the test program's, it
// catches what an event handler throws; it keeps the errors for the tests.
class TestApplication : public QApplication {
public:
    TestApplication(int &argc, char **argv)
        : QApplication(argc, argv)
    {
    }

    bool notify(QObject *receiver, QEvent *event) override;
    // The errors caught since the last call.
    std::vector<std::exception_ptr> TakeErrors();

    static TestApplication &Instance() { return *static_cast<TestApplication *>(qApp); }

private:
    std::vector<std::exception_ptr> errors_;
};

} // namespace tq735test

#endif
