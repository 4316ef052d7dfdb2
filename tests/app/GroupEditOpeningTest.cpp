#include "RowMenuSteps.h"

#include "forms/groups/GroupEditForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The group editing form opens with its name selected, as every other form
// opens with its first field's text selected: a typed name replaces it.
TEST(GroupEditOpening, opensWithItsNameSelected) {
    for (const CategoryDescriptor& d : categories()) {
        SCOPED_TRACE(d.table.toStdString());
        Desk desk;
        ASSERT_TRUE(chooseFromRowMenu(desk, d.category, true, kGroup, 0));
        GroupEditForm* form = desk.page(d.category)->groupEditForm();
        ASSERT_TRUE(form->isVisible());
        auto* name = qobject_cast<QLineEdit*>(form->focusWidget());
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), kGroup);
        EXPECT_EQ(name->selectedText(), kGroup);
        desk.shell.env.boxes.clear();
    }
}

}  // namespace
}  // namespace velmora::test
