#include "window_fixture.h"

#include <QAbstractButton>
#include <QTest>

#include "float_edit.h"

namespace tq735test {

void WindowFixture::SetUp()
{
    device_ = &RecordingDevice::Reset();
    form_ = std::make_unique<TForm1>();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->Button1->setFocus();
}

void WindowFixture::TearDown()
{
    // A window that was not closed in the test leaves without its close
    // sequence; its calls are the test's business, not the next test's.
    form_->hide();
    form_.reset();
}

void WindowFixture::Click(QWidget *control)
{
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void WindowFixture::Type(QLineEdit *edit, const QString &text)
{
    Click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QString WindowFixture::Typed(const TFloatEdit *edit, const QString &number)
{
    QString text = number;
    return text.replace('.', QString::fromStdString(edit->LocaleSettings().decimal_separator));
}

} // namespace tq735test
