/*
 * Checks how a cover panel laid over a page blocks the mouse and the keyboard, gives them back
 * when hidden, and paints itself. CoveredPage builds a fresh page with a button, a line edit and
 * the panel for each test, so no state passes between tests. clickAt finds its target by position,
 * while press and type find theirs by focus. A click that gets past the panel shows up in one of
 * two counters, clicks for the button or presses for the bare page.
 */
#include "stock/PageCoverPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "platform/Widgets.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A page that counts the mouse presses reaching it.
class Page : public QWidget {
public:
    int presses = 0;

protected:
    // QApplication passes a press that a child ignores on to its parent, so this also counts
    // presses the panel would let through.
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
};

struct CoveredPage {
    CoveredPage() {
        page.resize(900, 560);
        button = new QPushButton(QStringLiteral("Все элементы"), &page);
        button->setGeometry(10, 480, 120, 30);
        edit = new QLineEdit(QStringLiteral("текст"), &page);
        edit->setGeometry(700, 10, 160, 20);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        // Qt puts a new child above its older siblings, so the panel, made last, lies over the
        // button and the edit.
        panel = new PageCoverPanel(&page);
        // Showing the page also shows its children, except those hidden explicitly, so the panel
        // must have hidden itself by now.
        page.show();
    }

    // A click where the user points: delivered to whatever lies on top there.
    void clickAt(QPoint pos) {
        QWidget* target = page.childAt(pos);
        if (!target) target = &page;
        const QPoint local = target->mapFrom(&page, pos);
        const QPointF global = page.mapToGlobal(QPointF(pos));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    Page page;
    QPushButton* button;
    QLineEdit* edit;
    PageCoverPanel* panel;
    int clicks = 0;
};

TEST(PageCoverPanel, HiddenUntilTheFirstResult) {
    CoveredPage p;
    EXPECT_FALSE(p.panel->isVisible());
    EXPECT_EQ(p.panel->geometry(), QRect(0, 0, 883, 525));
    p.clickAt(p.button->geometry().center());
    EXPECT_EQ(p.clicks, 1);
}

TEST(PageCoverPanel, ShownItCoversAndSwallowsClicks) {
    CoveredPage p;
    p.panel->setCoverVisible(1);
    EXPECT_TRUE(p.panel->isVisible());
    // (859, 509) joins the right edge of the edit (700 + 160 - 1) with the bottom edge of the
    // button (480 + 30 - 1), the farthest corner the panel has to cover.
    for (const QPoint pos : {p.button->geometry().center(), p.edit->geometry().center(), QPoint(859, 509)})
        EXPECT_EQ(p.page.childAt(pos), p.panel);
    p.clickAt(p.button->geometry().center());
    p.clickAt(QPoint(400, 300));
    EXPECT_EQ(p.clicks, 0);
    EXPECT_EQ(p.page.presses, 0);
    // The covered controls are left as they were.
    EXPECT_TRUE(p.button->isVisible());
    EXPECT_TRUE(p.button->isEnabled());
    EXPECT_EQ(p.edit->text(), "текст");
}

TEST(PageCoverPanel, HiddenAgainThePageIsUsableUnchanged) {
    CoveredPage p;
    p.panel->setCoverVisible(1);
    p.panel->setCoverVisible(1);
    EXPECT_TRUE(p.panel->isVisible());
    p.panel->setCoverVisible(0);
    p.panel->setCoverVisible(0);
    EXPECT_FALSE(p.panel->isVisible());
    EXPECT_EQ(p.page.childAt(p.button->geometry().center()), p.button);
    p.clickAt(p.button->geometry().center());
    EXPECT_EQ(p.clicks, 1);
    EXPECT_EQ(p.edit->text(), "текст");
    // Any value but 0 shows it.
    p.panel->setCoverVisible(-7);
    EXPECT_TRUE(p.panel->isVisible());
}

// A key as the keyboard sends it: to the control that has the focus.
void press(QWidget& window, Qt::Key key) {
    // focusWidget names the child last given the focus even if the window is not active, so the
    // tests need no active window.
    QWidget* target = window.focusWidget();
    QTest::keyClick(target ? target : &window, key);
}

// Typed text, one key per character, to the control that has the focus.
void type(QWidget& window, const QString& text) {
    for (const QChar c : text) {
        QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
        // With key code 0 only the text counts, so a blank typed here does not press a button as
        // Key_Space does.
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &up);
    }
}

TEST(PageCoverPanel, ShownTheKeyboardNeverReachesTheControls) {
    CoveredPage p;
    auto* table = new QTableWidget(2, 2, &p.page);
    table->setGeometry(10, 40, 400, 300);
    // A form of the page is a window of its own and keeps its keyboard.
    FormWindow form(QStringLiteral("PartAddForm"), QStringLiteral("Добавление"), QRect(50, 50, 300, 200), &p.page);
    auto* formEdit = new QLineEdit(&form);
    p.button->setFocus();
    // Without this the checks below could pass although the button never had the focus.
    ASSERT_EQ(p.page.focusWidget(), p.button);

    p.panel->setCoverVisible(1);
    EXPECT_NE(p.page.focusWidget(), p.button);
    const std::vector<QWidget*> controls{p.button, p.edit, table, table->viewport()};
    for (int i = 0; i < 12; ++i) {
        // Two steps forward and one back, so the focus is tried in both directions.
        press(p.page, i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        for (QWidget* c : controls) EXPECT_NE(p.page.focusWidget(), c) << "after " << i + 1 << " Tab presses";
        press(p.page, Qt::Key_Space);
        type(p.page, QStringLiteral("Яё 1"));
    }
    EXPECT_EQ(p.clicks, 0);
    EXPECT_EQ(p.edit->text(), "текст");
    EXPECT_TRUE(p.button->isEnabled());
    EXPECT_EQ(formEdit->focusPolicy(), Qt::StrongFocus);

    // Uncovered, Tab reaches the button again and Space presses it.
    p.panel->setCoverVisible(0);
    EXPECT_EQ(p.button->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(table->focusPolicy(), Qt::StrongFocus);
    // The limit of six ends the loop if Tab never gets to the button; the ASSERT then fails.
    for (int i = 0; i < 6 && p.page.focusWidget() != p.button; ++i) press(p.page, Qt::Key_Tab);
    ASSERT_EQ(p.page.focusWidget(), p.button);
    press(p.page, Qt::Key_Space);
    EXPECT_EQ(p.clicks, 1);
    p.edit->setFocus();
    type(p.page, QStringLiteral("ё"));
    EXPECT_EQ(p.edit->text(), "текстё");
}

TEST(PageCoverPanel, PaintsTheFaceColourWithARaisedBevel) {
    CoveredPage p;
    p.panel->setCoverVisible(1);
    const QImage image = p.panel->grab().toImage();
    const QColor face = p.panel->palette().color(QPalette::Button);
    // A face component of 240 gives 247 for light and 120 for dark.
    const QColor light(127 + face.red() / 2, 127 + face.green() / 2, 127 + face.blue() / 2);
    const QColor dark(face.red() / 2, face.green() / 2, face.blue() / 2);
    const int w = image.width(), h = image.height();
    ASSERT_EQ(w, 883);
    ASSERT_EQ(h, 525);
    // The corners keep the face colour; the bevel is looked for one pixel in, light at the left
    // and top, dark at the right and bottom.
    EXPECT_EQ(image.pixelColor(0, 0), face);
    EXPECT_EQ(image.pixelColor(w - 1, h - 1), face);
    EXPECT_EQ(image.pixelColor(1, 200), light);
    EXPECT_EQ(image.pixelColor(300, 1), light);
    EXPECT_EQ(image.pixelColor(w - 2, 200), dark);
    EXPECT_EQ(image.pixelColor(300, h - 2), dark);
    EXPECT_EQ(image.pixelColor(300, 200), face);
}

}  // namespace
}  // namespace velmora
