/*
 * Checks that the adding, editing and search forms put a group name or marking too long for its
 * box into the tooltip, below the usual hint, and drop it again when a short text takes its place.
 * The fixture fills the database with one long and one short group and a part in the long one,
 * then starts the shell. Each test opens its form through the page's own buttons or commands and
 * hands it to one shared check.
 */
#include "AppTestSupport.h"

#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "support/StockRows.h"
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The Others category allows 30 characters for a group name and a marking,
// more than the forms' boxes show: the whole text is in the tooltip.
class CutFormTexts : public ::testing::Test {
protected:
    // True gives the shell a database file, which the inserts in SetUp write to.
    CutFormTexts() : s(true, false) {}
    void SetUp() override {
        // QString counts UTF-16 units, and ⚡ takes one, so both texts sit exactly at the
        // 30-character limit. A failed assertion here keeps the test body from running.
        ASSERT_EQ(kLongGroup.size(), 30);
        ASSERT_EQ(kLongMarking.size(), 30);
        insertGroup(s.env, 100, kLongGroup, QStringLiteral("Others"), {QStringLiteral("f;Гц")});
        insertGroup(s.env, 101, kShortGroup, QStringLiteral("Others"), {QStringLiteral("f;Гц")});
        // The part carries the id and the name of group 100, and one value for that group's single
        // parameter.
        insertPart(s.env, QStringLiteral("Others"), 100, kLongMarking, kLongGroup, 3, QStringLiteral("-"),
                   {QStringLiteral("32768")});
        s.start();
        s.window->show();
        s.window->pageContainer().setCurrentIndex(int(Category::Others));
        page = static_cast<CategoryPage*>(s.window->categoryPage(Category::Others));
    }
    void settle() { s.env.clock.advance(2000); }

    // The list's and the box's tooltips with a long and a short text in them.
    void expectTips(QWidget* form, const char* where) {
        auto* list = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
        ASSERT_NE(list, nullptr) << where;
        const int width = list->width();
        // findText gives -1 for a missing group, which would leave the current text empty; the
        // assertion on currentText catches that.
        list->setCurrentIndex(list->findText(kLongGroup));
        ASSERT_EQ(list->currentText(), kLongGroup) << where;
        EXPECT_EQ(list->toolTip(), kListHint + QLatin1Char('\n') + kLongGroup) << where;
        list->setCurrentIndex(list->findText(kShortGroup));
        EXPECT_EQ(list->toolTip(), kListHint) << where;
        // The width must not follow the chosen text, or a long name would stretch the list instead
        // of being cut.
        EXPECT_EQ(list->width(), width) << where;

        auto* box = form->findChild<QLineEdit*>(QStringLiteral("MarkingBox"));
        ASSERT_NE(box, nullptr) << where;
        EXPECT_EQ(box->width(), 120) << where;
        // The short text comes first: on the editing form the box already holds the long marking,
        // so this shows that its tooltip line goes away.
        box->setText(QStringLiteral("Д814"));
        EXPECT_EQ(box->toolTip(), kMarkingHint) << where;
        EXPECT_FALSE(reportedCut(form, box)) << where;
        box->setText(kLongMarking);
        EXPECT_EQ(box->toolTip(), kMarkingHint + QLatin1Char('\n') + kLongMarking) << where;
        // Cut as the text-fit walk measures it too.
        EXPECT_TRUE(reportedCut(form, box)) << where;
    }

    // Matches by object name, so the name must be unique within the form.
    static bool reportedCut(QWidget* form, QWidget* control) {
        for (const ClippedText& c : clippedTexts(form))
            if (c.control == control->objectName()) return true;
        return false;
    }

    const QString kLongGroup = QStringLiteral("Кварцевые резонаторы «SMD» ⚡12");
    const QString kShortGroup = QStringLiteral("Реле");
    const QString kLongMarking = QStringLiteral("Кварц 32768 «ТМ-2» ⚡ М1-М и пр");
    const QString kListHint = QStringLiteral("Выберите группу");
    const QString kMarkingHint = QStringLiteral("Кварц 32768,ТМ-2,М1-М и пр.");
    Shell s;
    CategoryPage* page = nullptr;
};

TEST_F(CutFormTexts, addingForm) {
    PartAddForm* add = page->partAddForm();
    page->putButton()->click();
    settle();
    ASSERT_TRUE(add->isVisible());
    expectTips(add, "adding");
}

TEST_F(CutFormTexts, editingFormAsItOpensAndAfterwards) {
    page->partsListButton()->click();
    settle();
    ASSERT_GE(page->table()->rowCount(), 1);
    page->clickTableRow(0, 0);
    page->clickTableRow(1, 0);
    page->pageCommand(2);
    settle();
    PartEditForm* edit = page->partEditForm();
    // The preset tooltips are read before expectTips, which changes both controls.
    ASSERT_TRUE(edit->isVisible());
    // Preset with the part's own long group and marking.
    EXPECT_EQ(edit->findChild<QComboBox*>(QStringLiteral("GroupList"))->toolTip(),
              kListHint + QLatin1Char('\n') + kLongGroup);
    EXPECT_EQ(edit->findChild<QLineEdit*>(QStringLiteral("MarkingBox"))->toolTip(),
              kMarkingHint + QLatin1Char('\n') + kLongMarking);
    expectTips(edit, "editing");
}

TEST_F(CutFormTexts, searchForm) {
    SearchForm* search = page->searchForm();
    page->searchButton()->click();
    settle();
    search->findChild<QAbstractButton*>(QStringLiteral("ParametersRadio"))->click();
    search->findChild<QPushButton*>(QStringLiteral("ChoiceFindButton"))->click();
    settle();
    // The list must be filled by now, since expectTips picks its groups by text.
    ASSERT_GT(search->findChild<QComboBox*>(QStringLiteral("GroupList"))->count(), 0);
    expectTips(search, "search");
}

}  // namespace
}  // namespace velmora::test
