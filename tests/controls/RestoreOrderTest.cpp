#include <gtest/gtest.h>

#include <QWidget>

#include "FloatEdit.h"
#include "LocaleSettings.h"
#include "ui_RestoreOrderForm.h"

namespace {

// The form is compiled by uic, which sets the stored properties in the order
// of the file: FloatEdit1 in the control's declared order, FloatEdit2 with
// Value stored before MaxValue.
class RestoreOrderTest : public testing::Test {
protected:
    void SetUp() override { Ui.setupUi(&Form); }

    QWidget Form;
    Ui::RestoreOrderForm Ui;
};

TEST_F(RestoreOrderTest, MaximumRestoredBeforeValueKeepsTheValue)
{
    EXPECT_EQ(Ui.FloatEdit1->Format(), ffNumber);  // stored by name
    EXPECT_EQ(Ui.FloatEdit1->MaxValue(), 99.0);
    EXPECT_EQ(Ui.FloatEdit1->Value(), 50.0);
    EXPECT_EQ(Ui.FloatEdit1->text(), "50" + QString::fromStdString(UserFormatSettings().DecimalSeparator) + "0");
}

TEST_F(RestoreOrderTest, ValueRestoredBeforeMaximumIsClampedToTheDefault)
{
    EXPECT_EQ(Ui.FloatEdit2->Format(), ffExponent);  // stored by number
    EXPECT_EQ(Ui.FloatEdit2->MaxValue(), 99.0);
    EXPECT_EQ(Ui.FloatEdit2->Value(), 10.0);
}

}  // namespace
