#ifndef TQ735_TESTS_TESTAPP_WINDOW_FIXTURE_H
#define TQ735_TESTS_TESTAPP_WINDOW_FIXTURE_H

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "main_form.h"
#include "recording_device.h"

class QAbstractButton;
class TFloatEdit;

namespace tq735test {

// The test window shown and active, with Button1 focused as at start, in
// front of a fresh recording device.
class WindowFixture : public testing::Test {
public:
    // A left click in the middle of the control, as the operator makes it.
    static void Click(QWidget *control);
    // Clicks into the edit, types over its whole text and presses nothing
    // else: the text is applied when the focus leaves it.
    static void Type(QLineEdit *edit, const QString &text);
    // A number written with the edit's decimal separator.
    static QString Typed(const TFloatEdit *edit, const QString &number);

protected:
    void SetUp() override;
    void TearDown() override;

    RecordingDevice *device_ = nullptr;
    std::unique_ptr<TForm1> form_;
};

} // namespace tq735test

#endif
