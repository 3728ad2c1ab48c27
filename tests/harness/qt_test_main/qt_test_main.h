// The main of the Qt suites: GoogleTest over an application object of the
// suite's own, on the offscreen platform unless QT_QPA_PLATFORM names one.
#ifndef TQ735_TESTS_HARNESS_QT_TEST_MAIN_H
#define TQ735_TESTS_HARNESS_QT_TEST_MAIN_H

#include <QApplication>
#include <memory>

// The application object the suite's tests run in, made once before they
// run and living until they have all run. Each suite that links
// tq735_qt_test_main defines it.
std::unique_ptr<QApplication> MakeTestApplication(int &argc, char **argv);

#endif
