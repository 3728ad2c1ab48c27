#include "application.h"
#include "qt_test_main.h"

// The window tests run in the program's own application object, titled as
// the program titles it.
std::unique_ptr<QApplication> MakeTestApplication(int &argc, char **argv)
{
    auto application = std::make_unique<TApplication>(argc, argv);
    application->SetTitle(QStringLiteral("TQ-735"));
    return application;
}
