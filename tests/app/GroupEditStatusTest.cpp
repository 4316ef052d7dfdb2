#include "RowMenuSteps.h"

#include "app/MainWindow.h"
#include "forms/groups/GroupEditForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/StatusLine.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// A renamed group's parts go with it: the user reads, in the status line,
// that the parts were changed, then the save's success text as the form
// hides, then the list's text once the list is refreshed, whatever the
// phase of the status line's second at the press.
TEST(GroupEditStatus, ASaveThatMovesPartsShowsItsSuccessTextBeforeTheList) {
    const Category c = Category::Others;
    const QString moved = QStringLiteral("Внесены изменения в члены группы (элементы,группа,правка)");
    const QString saved = QStringLiteral("Параметры группы (элементы) успешно изменены");
    const QString listed = QStringLiteral("Список групп/элементов  успешно получен");
    const QString renamed = QStringLiteral("Реле «Омрон» 😀");
    for (const int phase : {0, 250, 500, 750}) {
        SCOPED_TRACE(phase);
        Desk desk;
        ManualClock& clock = desk.shell.env.clock;
        ASSERT_TRUE(chooseFromRowMenu(desk, c, true, kGroup, 0));
        GroupEditForm* form = desk.page(c)->groupEditForm();
        ASSERT_TRUE(form->isVisible());
        clock.advance(phase);
        form->findChild<QLineEdit*>(QStringLiteral("GroupNameBox"))->setText(renamed);
        desk.shell.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
        form->findChild<QPushButton*>(QStringLiteral("ApplyButton"))->click();

        QStringList shown;
        QString statusAtHide;
        for (int t = 0; t < 5000; t += 10) {
            const bool visible = form->isVisible();
            clock.advance(10);
            if (visible && !form->isVisible()) statusAtHide = desk.shell.env.shared.mesO;
            const QString text = desk.window().statusLine()->text();
            if (shown.isEmpty() || shown.last() != text) shown << text;
        }
        EXPECT_EQ(statusAtHide, saved);
        const qsizetype m = shown.indexOf(moved), s = shown.indexOf(saved), l = shown.lastIndexOf(listed);
        EXPECT_GE(m, 0) << shown.join(QStringLiteral(" / ")).toStdString();
        EXPECT_GT(s, m) << shown.join(QStringLiteral(" / ")).toStdString();
        EXPECT_GT(l, s) << shown.join(QStringLiteral(" / ")).toStdString();
        EXPECT_GE(desk.page(c)->table()->rowCount(), 1);
        EXPECT_EQ(desk.shell.env.scalar(QStringLiteral("SELECT COUNT(*) FROM Others WHERE UGR='%1'").arg(renamed)),
                  "2");
    }
}

}  // namespace
}  // namespace velmora::test
