/*
 * Drives the button that opens a page's form for adding a part, on pages with and without a group.
 * With a group, a part is stored through the form and the page's list must stay as it was until it
 * is requested again. Without one, the form opens, then hides itself and leaves a status text. The
 * form works in timed steps, so the clock moves between the user's actions.
 */
#include "PageHarness.h"

#include "forms/parts/PartAddForm.h"
#include "platform/NumberBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

class EveryPage : public ::testing::TestWithParam<Category> {};

TEST_P(EveryPage, PutButtonOpensTheFormAndAStoredPartLeavesTheListAlone) {
    PageHarness h(GetParam());
    h.addGroup(2, QStringLiteral("Ёмкие «А»"), h.d.table, {"a;b", "c;d", "e;f"});
    h.addPart(2, QStringLiteral("Старый"), QStringLiteral("Ёмкие «А»"), 3, QStringLiteral("-"), {"10", "1", "1"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 1);

    PartAddForm* form = h.page->partAddForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible());
    h.page->putButton()->click();
    EXPECT_TRUE(form->isVisible());
    h.env.clock.advance(PartAddForm::kStepMs);
    auto* groups = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
    ASSERT_EQ(groups->count(), 1);
    groups->setCurrentIndex(0);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the test emits it.
    emit groups->activated(0);
    h.env.clock.advance(PartAddForm::kStepMs);

    // Value pages describe a part by nominal and rating, the others by its marking.
    if (h.d.isValueVariant()) {
        form->findChild<NumberBox*>(QStringLiteral("NominalBox"))->setText(QStringLiteral("2.2"));
        form->findChild<NumberBox*>(QStringLiteral("RatingBox"))->setText(QStringLiteral("0.5"));
    } else {
        form->findChild<QLineEdit*>(QStringLiteral("MarkingBox"))->setText(QStringLiteral("Новый"));
        form->findChild<NumberBox*>(QStringLiteral("ParameterBox1"))->setText(QStringLiteral("4"));
    }
    form->findChild<NumberBox*>(QStringLiteral("QuantityBox"))->setText(QStringLiteral("6"));
    // The expected message must be registered before the press that brings it up.
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно добавлен"));
    form->findChild<QPushButton*>(QStringLiteral("AddButton"))->click();
    h.env.clock.advance(2 * PartAddForm::kStepMs);
    // Stored, and the form stays open; the page's list is not run again until
    // the user asks for it.
    EXPECT_EQ(h.partField(3, QStringLiteral("Val")), QStringLiteral("6"));
    EXPECT_TRUE(form->isVisible());
    // Running all pending timers would expose a scheduled refresh; the count of 1 shows there was
    // none.
    h.env.clock.runAll();
    EXPECT_EQ(h.rowCount(), 1);
    h.listParts();
    EXPECT_EQ(h.rowCount(), 2);

    // A refused press stores nothing and leaves the list alone.
    form->findChild<NumberBox*>(QStringLiteral("QuantityBox"))->setText(QStringLiteral("-"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Недопустимые данные"));
    form->findChild<QPushButton*>(QStringLiteral("AddButton"))->click();
    h.env.clock.runAll();
    EXPECT_EQ(h.rowCount(), 2);
    // Rows whose group is "-" are left out, so 2 means the old part and the one added above.
    EXPECT_EQ(h.env.scalar(fillText(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UGR<>'-'"), {h.d.table})), QStringLiteral("2"));
}

TEST_P(EveryPage, PutButtonOnAPageWithoutGroupsHidesTheFormAgain) {
    PageHarness h(GetParam());
    h.page->putButton()->click();
    EXPECT_TRUE(h.page->partAddForm()->isVisible());
    h.env.clock.runAll();
    EXPECT_FALSE(h.page->partAddForm()->isVisible());
    EXPECT_EQ(h.status(), QStringLiteral("Не найдено ни одной группы (%1)").arg(h.d.nounPlural));
}

INSTANTIATE_TEST_SUITE_P(Categories, EveryPage,
                         ::testing::Values(Category::Resistors, Category::Capacitors, Category::Diodes,
                                           Category::Transistors, Category::Chips, Category::Others),
                         [](const auto& info) { return descriptor(info.param).table.toStdString(); });

}  // namespace
}  // namespace velmora::test
