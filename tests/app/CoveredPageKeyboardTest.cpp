#include "AppTestSupport.h"

#include "forms/search/SearchForm.h"
#include "pages/CategoryPage.h"
#include "stock/PageCoverPanel.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Counts every press that reaches a button of the given page.
struct PressCounter {
    explicit PressCounter(QWidget* page) {
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->window() == page->window())
                QObject::connect(b, &QAbstractButton::pressed, [this, b] { pressed << b->objectName(); });
    }
    QStringList pressed;
};

// With the database file missing, a user who brings a category tab to the
// front and tabs through the window, forwards or backwards, pressing Space
// wherever the focus lands, never reaches a control of that page.
TEST(CoveredPage, theKeyboardNeverReachesAPageWhileTheDatabaseIsMissing) {
    Shell s(false, false);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    s.start();
    MainWindow& w = *s.window;
    w.show();
    const QString status = s.env.shared.mesO;
    for (int tab = 0; tab < 6; ++tab) {
        PageBase* page = w.categoryPage(static_cast<Category>(tab));
        PressCounter presses(page);
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            w.pageContainer().setCurrentIndex(tab);
            w.pageContainer().tabBar()->setFocus();
            for (int i = 0; i < 25; ++i) {
                QWidget* focused = w.focusWidget();
                QTest::keyClick(focused ? focused : &w, key);
                ASSERT_FALSE(page->isAncestorOf(w.focusWidget()))
                    << "tab " << tab << ", key press " << i + 1 << ": " << w.focusWidget()->objectName().toStdString();
                // The tab bar takes Space as nothing; elsewhere it must not reach the page.
                if (w.focusWidget() != w.pageContainer().tabBar())
                    QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Space);
            }
        }
        EXPECT_TRUE(presses.pressed.isEmpty()) << tab << ": " << presses.pressed.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(w.pageContainer().currentIndex(), tab);
    }
    // Nothing was started either.
    s.env.clock.advance(2000);
    EXPECT_EQ(s.env.shared.mesO, status);
}

// A control that holds the focus when the page gets covered loses it: Space
// pressed then goes nowhere. Uncovered, the page takes the keyboard again.
TEST(CoveredPage, aControlFocusedBeforeTheCoverCameLosesTheKeyboard) {
    Shell s(true, false);
    s.start();
    MainWindow& w = *s.window;
    w.show();
    w.pageContainer().setCurrentIndex(int(Category::Capacitors));
    auto* page = static_cast<CategoryPage*>(w.categoryPage(Category::Capacitors));
    PressCounter presses(page);
    page->searchButton()->setFocus();
    ASSERT_EQ(w.focusWidget(), page->searchButton());

    page->startupResult(1);
    ASSERT_TRUE(page->coverPanel()->isVisible());
    EXPECT_FALSE(page->isAncestorOf(w.focusWidget()));
    QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Space);
    EXPECT_TRUE(presses.pressed.isEmpty()) << presses.pressed.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(page->searchForm()->isVisible());

    page->startupResult(0);
    page->searchButton()->setFocus();
    ASSERT_EQ(w.focusWidget(), page->searchButton());
    QTest::keyClick(page->searchButton(), Qt::Key_Space);
    EXPECT_EQ(presses.pressed, QStringList{QStringLiteral("SearchButton")});
}

}  // namespace
}  // namespace velmora::test
