#include "PageHarness.h"

#include "forms/parts/PartEditForm.h"
#include "forms/parts/PartEditValueBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

constexpr int kEditCommand = 2;

template <class T>
T* formChild(CategoryPage& page, const QString& name) {
    auto* w = page.partEditForm()->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

TEST(CategoryPagePartEdit, TheMenuItemOpensTheFormForTheRightClickedResistor) {
    PageHarness h(Category::Resistors);
    h.addGroup(2, QStringLiteral("Углеродистые"), QStringLiteral("Resistors"),
               {"R;Ohm", "P;W", "Uмакс;В", "ТКС;ppm"});
    h.addPart(5, "-", QStringLiteral("Углеродистые"), 12, QStringLiteral("в ящике ~ №3 'верхний'"),
              {"1234", "0.25", "50", "12.3456"});
    h.addPart(6, "-", QStringLiteral("Углеродистые"), 7, QStringLiteral("-"), {"1000", "0.5", "10"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 2);
    const int first = h.rowWithCell(13, QStringLiteral("5"));
    const int second = h.rowWithCell(13, QStringLiteral("6"));
    h.openMenuOn(first);
    h.page->pageCommand(kEditCommand);
    PartEditForm* form = h.page->partEditForm();
    EXPECT_TRUE(form->isVisible());
    h.env.clock.advance(1300);
    CategoryPage& page = *h.page;
    EXPECT_EQ(formChild<QLineEdit>(page, "CommentBox")->text(), QStringLiteral("в ящике ~ №3 'верхний'"));
    EXPECT_EQ(formChild<QComboBox>(page, "GroupList")->currentText(), QStringLiteral("Углеродистые"));
    EXPECT_EQ(formChild<PartEditValueBox>(page, "NominalBox")->text(), QStringLiteral("1.234"));
    EXPECT_EQ(formChild<QComboBox>(page, "NominalUnitList")->currentText(), QStringLiteral("кОм"));
    EXPECT_EQ(formChild<PartEditValueBox>(page, "RatingBox")->text(), QStringLiteral("0.25"));
    EXPECT_EQ(formChild<PartEditValueBox>(page, "ValueBox3")->text(), QStringLiteral("50"));
    EXPECT_EQ(formChild<PartEditValueBox>(page, "ValueBox4")->text(), QStringLiteral("12.346"));

    // A right click on the other row changes nothing the form does.
    h.openMenuOn(second);
    formChild<QLineEdit>(page, "CommentBox")->setText(QStringLiteral("на полке"));
    formChild<QPushButton>(page, "SaveButton")->click();
    h.env.clock.advance(200);
    EXPECT_TRUE(h.status() == QStringLiteral("Параметры резистора успешно исправлены"));
    EXPECT_EQ(h.rowCount(), 0);  // the list is refreshed
    h.env.clock.advance(CategoryPage::kRefreshDelayMs);
    EXPECT_EQ(h.rowCount(), 2);
    EXPECT_FALSE(form->isVisible());

    // The untouched nominal and parameter are stored as they were.
    EXPECT_EQ(h.partField(5, "Comment"), QStringLiteral("на полке"));
    EXPECT_EQ(h.partField(5, "Par1"), QStringLiteral("1234.0"));
    EXPECT_EQ(h.partField(5, "Par4"), QStringLiteral("12.3456"));
    EXPECT_EQ(h.partField(6, "Comment"), QStringLiteral("-"));
    EXPECT_EQ(h.partField(6, "Par1"), QStringLiteral("1000.0"));
}

TEST(CategoryPagePartEdit, ANamedPartWithATildeKeepsItsCells) {
    PageHarness h(Category::Others);
    h.addGroup(2, QStringLiteral("Кварцы"), QStringLiteral("Others"), {"F;кГц", "-", "C;пФ"});
    h.addPart(5, QStringLiteral("Кварц ~ 32768"), QStringLiteral("Кварцы"), 3, QStringLiteral("о'кей ~ \"да\""),
              {"32.768", "0", "12.5"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 1);
    h.openMenuOn(0);
    h.page->pageCommand(kEditCommand);
    h.env.clock.advance(1300);
    CategoryPage& page = *h.page;
    EXPECT_EQ(formChild<QLineEdit>(page, "MarkingBox")->text(), QStringLiteral("Кварц ~ 32768"));
    EXPECT_EQ(formChild<QLineEdit>(page, "CommentBox")->text(), QStringLiteral("о'кей ~ \"да\""));
    EXPECT_EQ(formChild<PartEditValueBox>(page, "ValueBox1")->text(), QStringLiteral("32.768"));
    EXPECT_EQ(formChild<PartEditValueBox>(page, "ValueBox3")->text(), QStringLiteral("12.5"));
    EXPECT_FALSE(formChild<PartEditValueBox>(page, "ValueBox2")->isEnabled());
    formChild<PartEditValueBox>(page, "ValueBox3")->setText(QStringLiteral("15"));
    formChild<QPushButton>(page, "SaveButton")->click();
    h.env.clock.advance(300);
    EXPECT_TRUE(h.status() == QStringLiteral("Параметры элемента успешно исправлены"));
    h.env.clock.advance(CategoryPage::kRefreshDelayMs);
    EXPECT_EQ(h.partField(5, "Nam"), QStringLiteral("Кварц ~ 32768"));
    EXPECT_EQ(h.partField(5, "Par3"), QStringLiteral("15.0"));
    EXPECT_EQ(h.column(14), QStringList{QStringLiteral("5")});
}

TEST(CategoryPagePartEdit, InGroupsModeTheCommandOpensNothing) {
    PageHarness h(Category::Chips);
    h.addGroup(2, QStringLiteral("ТТЛ"), QStringLiteral("Chips"), {"U;В"});
    h.listGroups();
    h.openMenuOn(0);
    h.page->pageCommand(kEditCommand);
    EXPECT_FALSE(h.page->partEditForm()->isVisible());
}

}  // namespace
}  // namespace velmora::test
