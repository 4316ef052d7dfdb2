#include "AppTestSupport.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// With the database file missing, a user who brings a category tab to the
// front and tabs through the window never lands on a control of that page.
TEST(CoveredPage, theKeyboardNeverReachesAPageWhileTheDatabaseIsMissing) {
    Shell s(false, false);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    s.start();
    MainWindow& w = *s.window;
    w.show();
    for (int tab = 0; tab < 6; ++tab) {
        w.pageContainer().setCurrentIndex(tab);
        w.pageContainer().tabBar()->setFocus();
        PageBase* page = w.categoryPage(static_cast<Category>(tab));
        for (int i = 0; i < 25; ++i) {
            QWidget* focused = w.focusWidget();
            QTest::keyClick(focused ? focused : &w, Qt::Key_Tab);
            ASSERT_FALSE(page->isAncestorOf(w.focusWidget()))
                << "tab " << tab << ", Tab press " << i + 1 << ": "
                << w.focusWidget()->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace velmora::test
