#include <gtest/gtest.h>

#include <QWidget>

#include "float_edit.h"
#include "locale_settings.h"
#include "ui_restore_order_form.h"

namespace {

// The form is compiled by uic, which sets the stored properties in the order
// of the file: FloatEdit1 in the control's declared order, FloatEdit2 with
// Value stored before MaxValue.
class RestoreOrderTest : public testing::Test {
protected:
    void SetUp() override { ui_.setupUi(&form_); }

    QWidget form_;
    Ui::RestoreOrderForm ui_;
};

TEST_F(RestoreOrderTest, MaximumRestoredBeforeValueKeepsTheValue)
{
    EXPECT_EQ(ui_.FloatEdit1->Format(), ffNumber); // stored by name
    EXPECT_EQ(ui_.FloatEdit1->MaxValue(), 99.0);
    EXPECT_EQ(ui_.FloatEdit1->Value(), 50.0);
    EXPECT_EQ(ui_.FloatEdit1->text(),
              "50" + QString::fromStdString(tq735::UserFormatSettings().decimal_separator) + "0");
}

TEST_F(RestoreOrderTest, ValueRestoredBeforeMaximumIsClampedToTheDefault)
{
    EXPECT_EQ(ui_.FloatEdit2->Format(), ffExponent); // stored by number
    EXPECT_EQ(ui_.FloatEdit2->MaxValue(), 99.0);
    EXPECT_EQ(ui_.FloatEdit2->Value(), 10.0);
}

} // namespace
