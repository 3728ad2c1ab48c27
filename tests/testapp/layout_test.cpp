/*
 * Checks the main window against one table of its designed controls: each control's class, parent,
 * text, place, visibility and focus policy. It also checks the tab order built from that table,
 * the window's own place, size, title, fonts and icon, the numeric edits' settings, and how the
 * status bar follows the bottom edge as the window changes size. WindowFixture supplies form_, and
 * controls are looked up by object name. Controls(), Row, ExpectTheRestInPlace and
 * ExpectedFocusOrder all read from the same table, so a change to the design means changing only
 * its row.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "float_edit.h"
#include "window_fixture.h"

namespace {

using tq735test::WindowFixture;

// A row of the window's description: the control, its kind, its parent (the
// window itself is Form1), its caption or text, place and size, and its tab
// order among its siblings (-1: takes no focus).
struct Control {
    const char *name;
    const char *kind;
    const char *parent;
    const char *text;
    QRect place;
    // Compared only among controls with the same parent; a group box's own number places its whole
    // contents among the window's buttons.
    int tab_order;
};

const std::vector<Control> &Controls()
{
    // In the Alarm group FloatEdit4 has tab order 0 and FloatEdit1 has 1, so there the T_OFF edit
    // is reached before T_ON, unlike in the Fan group.
    static const std::vector<Control> rows{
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
    // Built once, as a function-local static, and returned by reference, so pointers and
    // references taken into it stay valid.
    return rows;
}

const Control &Row(const std::string &name)
{
    // The name must be one of the table's rows; here only the four FloatEdit names are looked up.
    return *std::find_if(Controls().begin(), Controls().end(),
                         [&](const Control &c) { return name == c.name; });
}

QString TextOf(const QWidget *w)
{
    // QAbstractButton covers both the push buttons and the check boxes; group boxes give their
    // title, and every remaining row is read as QLineEdit text.
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return group->title();
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    return qobject_cast<const QLineEdit *>(w)->text();
}

class LayoutTest : public WindowFixture {
protected:
    // findChild searches recursively, so controls inside group boxes are found directly from the
    // window.
    QWidget *Find(const char *name) { return form_->findChild<QWidget *>(name); }

    // The controls but the status bar at their designed places; the labels,
    // which fit their text, are left out.
    void ExpectTheRestInPlace()
    {
        for (const Control &c : Controls())
            if (std::string(c.kind) != "QLabel") {
                EXPECT_EQ(Find(c.name)->geometry(), c.place) << c.name;
            }
    }

    // The client area stands for the window as the controls' parent.
    std::string ParentName(const QWidget *w)
    {
        // Controls placed directly on the window sit on its central widget, which the table calls
        // Form1.
        return w->parentWidget() == form_->centralWidget()
                   ? "Form1"
                   : w->parentWidget()->objectName().toStdString();
    }

    // Focus order: the window's controls by tab order, each group's controls
    // in its place among them.
    std::vector<std::string> ExpectedFocusOrder(const std::string &parent)
    {
        // Labels are left out by their -1, and so are the other parents' controls.
        std::vector<const Control *> siblings;
        for (const Control &c : Controls())
            if (c.parent == parent && c.tab_order >= 0)
                siblings.push_back(&c);
        // Tab orders are distinct among siblings, so an unstable sort still gives a single order.
        std::sort(siblings.begin(), siblings.end(),
                  [](const Control *a, const Control *b) { return a->tab_order < b->tab_order; });
        std::vector<std::string> order;
        for (const Control *c : siblings) {
            // A group box contributes its own controls in their order, not itself. For Form1 this
            // gives Button1 to Button5, CheckBox1 to CheckBox7, Edit2 to Edit5, FloatEdit2 and
            // FloatEdit3, then FloatEdit4 and FloatEdit1: 20 names in all.
            if (std::string(c->kind) == "QGroupBox") {
                const auto inner = ExpectedFocusOrder(c->name);
                order.insert(order.end(), inner.begin(), inner.end());
            } else {
                order.push_back(c->name);
            }
        }
        return order;
    }
};

TEST_F(LayoutTest, EveryControlHasItsKindParentTextAndPlace)
{
    for (const Control &c : Controls()) {
        SCOPED_TRACE(c.name);
        QWidget *w = Find(c.name);
        // A failed ASSERT ends the whole test, so rows after a missing control go unchecked.
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.kind);
        EXPECT_EQ(ParentName(w), c.parent);
        EXPECT_EQ(TextOf(w), QString::fromUtf8(c.text));
        EXPECT_TRUE(w->isVisible() && w->isEnabled());
        if (std::string(c.kind) == "QLabel") {
            // Labels fit their text, in whatever face stands in for the
            // designed one; they start at their place and end before the
            // control to their right.
            EXPECT_EQ(w->pos(), c.place.topLeft());
            // A label's size must equal its size hint, so its width follows whatever font is in
            // use.
            EXPECT_EQ(w->size(), w->sizeHint());
            const auto siblings =
                w->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (QWidget *sibling : siblings)
                if (sibling != w && sibling->x() > w->x()) {
                    // right() is x + width - 1, so this allows the label to touch the next control
                    // but not to overlap it.
                    EXPECT_LT(w->geometry().right(), sibling->x())
                        << sibling->objectName().toStdString();
                }
        } else {
            EXPECT_EQ(w->geometry(), c.place);
        }
        // A group box passes the focus on to its controls.
        const bool takes_focus = c.tab_order >= 0 && std::string(c.kind) != "QGroupBox";
        EXPECT_EQ(takes_focus, (w->focusPolicy() & Qt::TabFocus) != 0);
    }
}

TEST_F(LayoutTest, TabGoesThroughTheButtonsThenEachGroup)
{
    const std::vector<std::string> expected = ExpectedFocusOrder("Form1");
    // 20 follows from the table, as traced in ExpectedFocusOrder.
    ASSERT_EQ(expected.size(), 20u);
    std::vector<std::string> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Records where focus is before each Tab, so the first name is whatever has focus on
        // opening, which must be Button1.
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(QApplication::focusWidget(), form_->Button1) << "round to the first again";
}

TEST_F(LayoutTest, WindowPlaceSizeTitleFontAndIcon)
{
    EXPECT_EQ(form_->pos(), QPoint(487, 295));
    EXPECT_EQ(form_->size(), QSize(599, 284));
    EXPECT_EQ(form_->windowTitle(), "TQ-735 Test");
    EXPECT_EQ(form_->font().family(), QApplication::font().family());
    EXPECT_EQ(form_->font().pointSize(), 8);
    EXPECT_EQ(form_->Button1->font().pointSize(), 8);
    // The window and its buttons are 8 point, while the status bar keeps the application's font
    // size.
    EXPECT_EQ(form_->StatusBar1->font().pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_NE(form_->minimumSize(), form_->maximumSize()) << "resizable";
    EXPECT_TRUE(form_->windowFlags() & Qt::WindowMinMaxButtonsHint);
    const QList<QSize> sizes = form_->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)) && sizes.contains(QSize(16, 16)));
    // Checked for every push button anywhere under the window, including any not in the table.
    for (QPushButton *button : form_->findChildren<QPushButton *>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();
}

TEST_F(LayoutTest, NumericEditsCarryTheThresholdSettings)
{
    for (const char *name : {"FloatEdit1", "FloatEdit2", "FloatEdit3", "FloatEdit4"}) {
        SCOPED_TRACE(name);
        auto *edit = form_->findChild<TFloatEdit *>(name);
        EXPECT_EQ(edit->Format(), ffFixed);
        EXPECT_EQ(edit->Digits(), 0);
        EXPECT_EQ(edit->Precision(), 5);
        EXPECT_TRUE(edit->MinMaxCheck());
        EXPECT_EQ(edit->MinValue(), 0.0);
        EXPECT_EQ(edit->MaxValue(), 99.0);
        // QString::number(50.0) gives "50", so each value must equal the designed text in its row.
        EXPECT_EQ(QString::number(edit->Value()), QString::fromUtf8(Row(name).text));
        EXPECT_TRUE(edit->ValueVisible());
    }
}

TEST_F(LayoutTest, StatusBarStaysAlongTheBottomAndTheRestInPlace)
{
    EXPECT_EQ(form_->statusBar(), form_->StatusBar1);
    // 265 is the window's height of 284 less the bar's height of 19.
    EXPECT_EQ(form_->StatusBar1->geometry(), QRect(0, 265, 599, 19));
    EXPECT_EQ(form_->StatusBar1->currentMessage(), "");
    // One size larger and one smaller than the designed 599 by 284.
    for (const QSize size : {QSize(800, 400), QSize(420, 200)}) {
        SCOPED_TRACE(size.width());
        form_->resize(size);
        // Lets the resize and the layout that follows take effect before geometry is read.
        QApplication::processEvents();
        ASSERT_EQ(form_->size(), size);
        EXPECT_EQ(form_->StatusBar1->geometry(), QRect(0, size.height() - 19, size.width(), 19));
        ExpectTheRestInPlace();
    }
}

// The status bar's text where it starts on the left, and a column of its
// far end before the size grip, as the bar draws them.
struct StatusBarDrawing {
    QImage text;
    QImage far_end;
};

StatusBarDrawing DrawingOf(QStatusBar *bar)
{
    // The text region is the left 200 pixels; the far end is a one-pixel column 30 pixels in from
    // the right edge, left of the size grip.
    const QImage drawn = bar->grab().toImage();
    return {drawn.copy(0, 0, 200, drawn.height()),
            drawn.copy(drawn.width() - 30, 0, 1, drawn.height())};
}

// Bigger, smaller, maximised and restored: at each the bar lies along the
// whole bottom edge, keeps its text and draws it as it did, and its far end
// as the rest of it.
TEST_F(LayoutTest, StatusBarIsDrawnAcrossTheWholeWidthAtEverySize)
{
    QStatusBar *bar = form_->StatusBar1;
    bar->showMessage(QStringLiteral("TQ-735 connected."));
    QApplication::processEvents();
    const StatusBarDrawing designed = DrawingOf(bar);
    // Column 300 is taken as the look of the bar where no text is drawn; at every size the far-end
    // column must match it.
    const QImage blank = bar->grab().toImage().copy(300, 0, 1, bar->height());
    // Guards against a grab in which the text region came out empty, which would make the later
    // comparison meaningless.
    ASSERT_NE(designed.text, QImage(designed.text.size(), designed.text.format()));

    // These run in order; "restored" only changes the size because "maximised" ran just before it.
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"800x400", [&] { form_->resize(800, 400); }},
        {"420x200", [&] { form_->resize(420, 200); }},
        {"maximised", [&] { form_->showMaximized(); }},
        {"restored", [&] { form_->showNormal(); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        const QSize before = form_->size();
        change();
        // Maximising and restoring can take effect only after the call returns, so this waits up
        // to 100 × 10 ms for the size to change.
        for (int waited = 0; waited < 100 && form_->size() == before; ++waited)
            QTest::qWait(10);
        ASSERT_NE(form_->size(), before);
        QApplication::processEvents();
        // The window's rect() starts at 0,0, so its height gives the bar's top edge directly.
        const QRect client = form_->rect();
        EXPECT_EQ(bar->geometry(), QRect(0, client.height() - 19, client.width(), 19));
        ExpectTheRestInPlace();
        EXPECT_EQ(bar->currentMessage(), "TQ-735 connected.");
        const StatusBarDrawing drawn = DrawingOf(bar);
        EXPECT_EQ(drawn.text, designed.text) << "the text is not drawn as it was";
        EXPECT_EQ(drawn.far_end, blank) << "the far end is not drawn as the rest of the bar";
    }
    // The final restore must leave the window no longer maximised.
    EXPECT_FALSE(form_->isMaximized());
}

} // namespace
