/*
 * Checks the main window that the fixture builds against a table of its controls. Each control's
 * class, parent, text, place, visibility and whether it takes focus are checked first. Then come
 * the tab order walked with real Tab presses, the window's size, title, fonts and icon, and the
 * numeric edits' settings. The last test checks that the status bar follows the bottom edge while
 * the rest stays put on resize. Controls holds the table, Row finds one row by name, TextOf reads
 * the shown text for any widget kind, ParentName maps the central widget to Form1, and
 * ExpectedFocusOrder flattens the per-parent tab orders into one list.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "FloatEdit.h"
#include "WindowFixture.h"

namespace {

// A row of the window's description: the control, its kind, its parent (the
// window itself is Form1), its caption or text, place and size, and its tab
// order among its siblings (-1: takes no focus).
struct Control {
    const char* Name;
    const char* Kind;
    const char* Parent;
    const char* Text;
    // Place is x, y, width, height in the parent's coordinates; for labels only the top-left
    // corner is checked, because their size follows their text.
    QRect Place;
    // Counted separately within each parent; a group box has one too, which puts its controls into
    // the window's order though the box itself takes no focus.
    int TabOrder;
};

const std::vector<Control>& Controls()
{
    // Built once on the first call; the static keeps the rows alive, so Row and ExpectedFocusOrder
    // can hand out references and pointers into it.
    static const std::vector<Control> Rows{
        {"Button1", "QPushButton", "Form1", "Open Device", {504, 24, 81, 25}, 0},
        {"Button2", "QPushButton", "Form1", "Close Device", {504, 56, 81, 25}, 1},
        {"Button3", "QPushButton", "Form1", "Read", {504, 112, 81, 25}, 2},
        {"Button4", "QPushButton", "Form1", "Write", {504, 144, 81, 25}, 3},
        {"Button5", "QPushButton", "Form1", "Exit", {504, 224, 81, 25}, 4},
        {"GroupBox1", "QGroupBox", "Form1", " Outputs ", {8, 8, 473, 57}, 5},
        {"CheckBox1", "QCheckBox", "GroupBox1", "OUT1", {16, 24, 57, 17}, 0},
        {"CheckBox2", "QCheckBox", "GroupBox1", "OUT2", {80, 24, 57, 17}, 1},
        {"CheckBox3", "QCheckBox", "GroupBox1", "OUT3", {144, 24, 57, 17}, 2},
        {"CheckBox4", "QCheckBox", "GroupBox1", "OUT4", {208, 24, 57, 17}, 3},
        {"CheckBox5", "QCheckBox", "GroupBox1", "OUT5", {272, 24, 57, 17}, 4},
        {"CheckBox6", "QCheckBox", "GroupBox1", "OUT6", {336, 24, 57, 17}, 5},
        {"CheckBox7", "QCheckBox", "GroupBox1", "ENABLE", {400, 24, 65, 17}, 6},
        {"GroupBox2", "QGroupBox", "Form1", " Thermometers ", {8, 72, 473, 57}, 6},
        {"Label2", "QLabel", "GroupBox2", "TH1, \u00b0C:", {8, 24, 41, 13}, -1},
        {"Edit2", "QLineEdit", "GroupBox2", "\u2013\u2013", {56, 21, 49, 21}, 0},
        {"Label3", "QLabel", "GroupBox2", "TH2, \u00b0C:", {120, 24, 41, 13}, -1},
        {"Edit3", "QLineEdit", "GroupBox2", "\u2013\u2013", {168, 21, 49, 21}, 1},
        {"Label4", "QLabel", "GroupBox2", "TH3, \u00b0C:", {232, 24, 41, 13}, -1},
        {"Edit4", "QLineEdit", "GroupBox2", "\u2013\u2013", {280, 21, 49, 21}, 2},
        {"Label5", "QLabel", "GroupBox2", "TH4, \u00b0C:", {344, 24, 41, 13}, -1},
        {"Edit5", "QLineEdit", "GroupBox2", "\u2013\u2013", {392, 21, 49, 21}, 3},
        {"GroupBox3", "QGroupBox", "Form1", " Fan ", {8, 136, 473, 57}, 7},
        {"Label6", "QLabel", "GroupBox3", "T_ON:", {8, 24, 32, 13}, -1},
        {"FloatEdit2", "TFloatEdit", "GroupBox3", "50", {56, 21, 49, 21}, 0},
        {"Label7", "QLabel", "GroupBox3", "T_OFF:", {120, 24, 36, 13}, -1},
        {"FloatEdit3", "TFloatEdit", "GroupBox3", "45", {168, 21, 49, 21}, 1},
        {"Label8", "QLabel", "GroupBox3", "State:", {248, 24, 28, 13}, -1},
        {"Label9", "QLabel", "GroupBox3", "OFF", {288, 24, 20, 13}, -1},
        {"GroupBox4", "QGroupBox", "Form1", " Alarm ", {8, 200, 473, 57}, 8},
        {"Label1", "QLabel", "GroupBox4", "T_ON:", {8, 24, 32, 13}, -1},
        {"FloatEdit1", "TFloatEdit", "GroupBox4", "55", {56, 21, 49, 21}, 1},
        {"Label10", "QLabel", "GroupBox4", "T_OFF:", {120, 24, 36, 13}, -1},
        {"FloatEdit4", "TFloatEdit", "GroupBox4", "50", {168, 21, 49, 21}, 0},
        {"Label11", "QLabel", "GroupBox4", "State:", {248, 24, 28, 13}, -1},
        {"Label12", "QLabel", "GroupBox4", "OFF", {288, 24, 20, 13}, -1},
    };
    return Rows;
}

const Control& Row(const std::string& Name)
{
    // Linear search by name; it is only called with names that appear in the table.
    return *std::find_if(Controls().begin(), Controls().end(),
                         [&](const Control& C) { return Name == C.Name; });
}

QString TextOf(const QWidget* W)
{
    // QAbstractButton covers both the push buttons and the check boxes, whose caption is read the
    // same way.
    if (auto* Button = qobject_cast<const QAbstractButton*>(W))
        return Button->text();
    if (auto* Group = qobject_cast<const QGroupBox*>(W))
        return Group->title();
    if (auto* Label = qobject_cast<const QLabel*>(W))
        return Label->text();
    // The kinds left in the table are QLineEdit and TFloatEdit, which the fixture's Type accepts
    // as a QLineEdit, so both are read as line edits.
    return qobject_cast<const QLineEdit*>(W)->text();
}

class LayoutTest : public WindowFixture {
protected:
    // Searches recursively by object name, so controls inside group boxes are found too; a name
    // not present gives null, which the caller asserts against.
    QWidget* Find(const char* Name) { return Form->findChild<QWidget*>(Name); }

    // The client area stands for the window as the controls' parent.
    std::string ParentName(const QWidget* W)
    {
        // Controls laid directly on the window live in its central widget, whose own name is not
        // in the table, so that parent reads as Form1; CheckBox1 instead reads GroupBox1.
        return W->parentWidget() == Form->centralWidget()
                   ? "Form1"
                   : W->parentWidget()->objectName().toStdString();
    }

    // Focus order: the window's controls by tab order, each group's controls
    // in its place among them.
    std::vector<std::string> ExpectedFocusOrder(const std::string& Parent)
    {
        std::vector<const Control*> Siblings;
        // Controls with TabOrder -1, the labels, never join the order.
        for (const Control& C : Controls())
            if (C.Parent == Parent && C.TabOrder >= 0)
                Siblings.push_back(&C);
        // Tab orders are unique within each parent, so the sort gives one order; in GroupBox4,
        // FloatEdit4 (0) comes before FloatEdit1 (1).
        std::sort(Siblings.begin(), Siblings.end(),
                  [](const Control* A, const Control* B) { return A->TabOrder < B->TabOrder; });
        std::vector<std::string> Order;
        for (const Control* C : Siblings) {
            // A group box is replaced by its own controls, found by recursing with the box's name
            // as the parent.
            if (std::string(C->Kind) == "QGroupBox") {
                const auto Inner = ExpectedFocusOrder(C->Name);
                Order.insert(Order.end(), Inner.begin(), Inner.end());
            } else {
                Order.push_back(C->Name);
            }
        }
        return Order;
    }
};

TEST_F(LayoutTest, EveryControlHasItsKindParentTextAndPlace)
{
    for (const Control& C : Controls()) {
        SCOPED_TRACE(C.Name);
        QWidget* W = Find(C.Name);
        ASSERT_NE(W, nullptr);
        // className gives the most-derived class, so a numeric edit must report TFloatEdit, not
        // QLineEdit.
        EXPECT_STREQ(W->metaObject()->className(), C.Kind);
        EXPECT_EQ(ParentName(W), C.Parent);
        EXPECT_EQ(TextOf(W), QString::fromUtf8(C.Text));
        EXPECT_TRUE(W->isVisible() && W->isEnabled());
        if (std::string(C.Kind) == "QLabel") {
            // Labels fit their text, in whatever face stands in for the
            // designed one; they start at their place and end before the
            // control to their right.
            EXPECT_EQ(W->pos(), C.Place.topLeft());
            // The hint depends on the font actually in use, so the size is compared with it rather
            // than with the table.
            EXPECT_EQ(W->size(), W->sizeHint());
            const auto Siblings =
                W->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* Sibling : Siblings)
                if (Sibling != W && Sibling->x() > W->x()) {
                    // right() is x + width - 1, so Label2 at x 8 passes against Edit2 at x 56
                    // while its width is at most 48.
                    EXPECT_LT(W->geometry().right(), Sibling->x())
                        << Sibling->objectName().toStdString();
                }
        } else {
            EXPECT_EQ(W->geometry(), C.Place);
        }
        // A group box passes the focus on to its controls.
        const bool TakesFocus = C.TabOrder >= 0 && std::string(C.Kind) != "QGroupBox";
        // Only the TabFocus bit is tested, so a click-only policy counts as taking no focus.
        EXPECT_EQ(TakesFocus, (W->focusPolicy() & Qt::TabFocus) != 0);
    }
}

TEST_F(LayoutTest, TabGoesThroughTheButtonsThenEachGroup)
{
    const std::vector<std::string> Expected = ExpectedFocusOrder("Form1");
    // Five buttons, seven check boxes, four temperature edits and two numeric edits in each of the
    // last two groups give 20.
    ASSERT_EQ(Expected.size(), 20u);
    std::vector<std::string> Visited;
    // Each turn records the focused control before pressing Tab, so the first entry is Button1,
    // where the fixture put the focus.
    for (std::size_t i = 0; i < Expected.size(); ++i) {
        Visited.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(Visited, Expected);
    // After 20 presses the focus has passed the last control, FloatEdit1, and wraps back to the
    // first.
    EXPECT_EQ(QApplication::focusWidget(), Form->Button1) << "round to the first again";
}

TEST_F(LayoutTest, WindowPlaceSizeTitleFontAndIcon)
{
    EXPECT_EQ(Form->pos(), QPoint(487, 295));
    EXPECT_EQ(Form->size(), QSize(599, 284));
    EXPECT_EQ(Form->windowTitle(), "TQ-735 Test");
    // Only the size is pinned, not the face, so the platform's default family is accepted.
    EXPECT_EQ(Form->font().family(), QApplication::font().family());
    EXPECT_EQ(Form->font().pointSize(), 8);
    EXPECT_EQ(Form->Button1->font().pointSize(), 8);
    // The status bar keeps the application's font size, unlike the form's 8 points.
    EXPECT_EQ(Form->StatusBar1->font().pointSizeF(), QApplication::font().pointSizeF());
    // Equal minimum and maximum sizes would fix the window's size; differing ones leave it
    // resizable.
    EXPECT_NE(Form->minimumSize(), Form->maximumSize()) << "resizable";
    EXPECT_TRUE(Form->windowFlags() & Qt::WindowMinMaxButtonsHint);
    const QList<QSize> Sizes = Form->windowIcon().availableSizes();
    EXPECT_TRUE(Sizes.contains(QSize(32, 32)) && Sizes.contains(QSize(16, 16)));
    // Every push button found, including any outside the table, must be neither default nor
    // autoDefault.
    for (QPushButton* Button : Form->findChildren<QPushButton*>())
        EXPECT_FALSE(Button->isDefault() || Button->autoDefault()) << Button->text().toStdString();
}

TEST_F(LayoutTest, NumericEditsCarryTheThresholdSettings)
{
    // The four threshold edits share one configuration: fixed format, no decimal digits, and a
    // checked range of 0 to 99.
    for (const char* Name : {"FloatEdit1", "FloatEdit2", "FloatEdit3", "FloatEdit4"}) {
        SCOPED_TRACE(Name);
        auto* Edit = Form->findChild<TFloatEdit*>(Name);
        EXPECT_EQ(Edit->Format(), ffFixed);
        EXPECT_EQ(Edit->Digits(), 0);
        EXPECT_EQ(Edit->Precision(), 5);
        EXPECT_TRUE(Edit->MinMaxCheck());
        EXPECT_EQ(Edit->MinValue(), 0.0);
        EXPECT_EQ(Edit->MaxValue(), 99.0);
        // The start value must print the same as the table's text; FloatEdit1 holds 55.0, which
        // prints as "55".
        EXPECT_EQ(QString::number(Edit->Value()), QString::fromUtf8(Row(Name).Text));
        EXPECT_TRUE(Edit->ValueVisible());
    }
}

TEST_F(LayoutTest, StatusBarStaysAlongTheBottomAndTheRestInPlace)
{
    EXPECT_EQ(Form->statusBar(), Form->StatusBar1);
    // At the designed 599 x 284, the 19-pixel bar starts at y 265 = 284 - 19.
    EXPECT_EQ(Form->StatusBar1->geometry(), QRect(0, 265, 599, 19));
    EXPECT_EQ(Form->StatusBar1->currentMessage(), "");
    // One size larger and one smaller than the designed size.
    for (const QSize Size : {QSize(800, 400), QSize(420, 200)}) {
        SCOPED_TRACE(Size.width());
        Form->resize(Size);
        // Lets the resize and layout events run before any geometry is read.
        QApplication::processEvents();
        ASSERT_EQ(Form->size(), Size);
        // At 800 x 400 the bar must lie at y 381 and be 800 wide.
        EXPECT_EQ(Form->StatusBar1->geometry(),
                  QRect(0, Size.height() - 19, Size.width(), 19));
        for (const Control& C : Controls())
            if (std::string(C.Kind) != "QLabel") {
                EXPECT_EQ(Find(C.Name)->geometry(), C.Place) << C.Name;
            }
    }
}

}  // namespace
