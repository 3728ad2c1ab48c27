#include "WindowFixture.h"

#include <QAbstractButton>
#include <QTest>

#include "FloatEdit.h"

void WindowFixture::SetUp()
{
    Device = &RecordingDevice::Reset();
    Form = std::make_unique<TForm1>();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->Button1->setFocus();
}

void WindowFixture::TearDown()
{
    // A window that was not closed in the test leaves without its close
    // sequence; its calls are the test's business, not the next test's.
    Form->hide();
    Form.reset();
}

void WindowFixture::Click(QWidget* Control)
{
    QTest::mouseClick(Control, Qt::LeftButton, Qt::NoModifier, Control->rect().center());
}

void WindowFixture::Type(QLineEdit* Edit, const QString& Text)
{
    Click(Edit);
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
}

QString WindowFixture::Typed(const TFloatEdit* Edit, const QString& Number)
{
    QString Text = Number;
    return Text.replace('.', QString::fromStdString(Edit->LocaleSettings().DecimalSeparator));
}
