/*
 * Checks the search form together with its page: the button that opens it, and what the page does
 * with the statement it receives. Two delays follow each other, first the form's own until it
 * hands over, then the page's until it has listed the result. The form is reached through the page
 * and its controls by their object names, so the tests click and type as a user would. The last
 * two tests cover a marking search followed by a take, and a search for nominals on a value page.
 */
#include "SearchFormHarness.h"

#include "pages/PageHarness.h"
#include "platform/NumberBox.h"
#include "stock/TakeQuantityDialog.h"

namespace velmora::test {
namespace {

SearchForm* formOf(PageHarness& h) { return h.page->searchForm(); }

struct PageCase {
    Category category;
    QString button, caption;
};

class EveryPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(EveryPage, TheSearchButtonOpensTheFormAtTheCriterionChoice) {
    PageHarness h(GetParam().category);
    EXPECT_EQ(h.page->searchButton()->text(), GetParam().button);
    // The form exists, hidden, before the button is pressed for the first time.
    ASSERT_NE(formOf(h), nullptr);
    EXPECT_FALSE(formOf(h)->isVisible());
    h.page->searchButton()->click();
    EXPECT_TRUE(formOf(h)->isVisible());
    EXPECT_EQ(formOf(h)->windowTitle(), GetParam().caption);
    EXPECT_EQ(formOf(h)->height(), 165);
    // Pressed again while a panel shows: back to the choice.
    formOf(h)->findChild<QRadioButton*>("CommentRadio")->click();
    // Leaves the choice for the comment panel, so that the next press of the page's button has
    // something to reset.
    formOf(h)->findChild<QPushButton*>("ChoiceFindButton")->click();
    EXPECT_EQ(formOf(h)->height(), 123);
    h.page->searchButton()->click();
    EXPECT_EQ(formOf(h)->height(), 165);
}

INSTANTIATE_TEST_SUITE_P(SearchForm, EveryPage,
                         ::testing::Values(PageCase{Category::Resistors, "Выбрать резистор", "Поиск резистора"},
                                           PageCase{Category::Capacitors, "Выбрать конденсатор", "Поиск конденсатора"},
                                           PageCase{Category::Diodes, "Выбрать диод", "Поиск диода"},
                                           PageCase{Category::Transistors, "Выбрать транзистор", "Поиск транзистора"},
                                           PageCase{Category::Chips, "Выбрать микросхему", "Поиск микросхемы"},
                                           PageCase{Category::Others, "Выбрать элемент", "Поиск элемента"}),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

TEST(SearchResultOnThePage, IsListedAndListedAgainAfterATake) {
    PageHarness h(Category::Transistors);
    h.addGroup(2, "Биполярные", h.d.table, {"Uкэ;В"});
    h.addPart(2, "КТ315Б", "Биполярные", 12, "в ленте", {"20"});
    h.addPart(3, "кт315г", "Биполярные", 4, "россыпь", {"35"});
    h.addPart(4, "КТ819Г", "Биполярные", 7, "-", {"100"});
    // Lists all three parts first; otherwise the two rows seen later would not prove that the
    // search replaced the list.
    h.listParts();
    ASSERT_EQ(h.rowCount(), 3);

    h.page->searchButton()->click();
    SearchForm* form = formOf(h);
    form->findChild<QRadioButton*>("MarkingRadio")->click();
    form->findChild<QPushButton*>("ChoiceFindButton")->click();
    form->findChild<QLineEdit*>("MarkingBox")->setText("КТ315");
    form->findChild<QPushButton*>("TextFindButton")->click();
    // Only the form's delay has passed here: the form is gone and the page's table is cleared, but
    // nothing is listed yet.
    h.env.clock.advance(SearchForm::kTextSearchDelayMs);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(h.rowCount(), 0) << "the page clears its table at once";
    EXPECT_EQ(h.page->listMode(), CategoryPage::PartsList);
    h.env.clock.advance(CategoryPage::kSearchDelayMs);
    // The page keeps the form's statement as its current list query, which is what lets it list
    // the same result again after a change.
    EXPECT_EQ(h.page->currentListQuery(),
              QStringLiteral("SELECT Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM "
                             "Transistors WHERE Nam LIKE '%КТ315%' AND UGR<>'-'"));
    EXPECT_EQ(h.column(0), QStringList({"КТ315Б", "кт315г"}));
    EXPECT_EQ(h.column(2), QStringList({"12", "4"}));
    // Each value is shown with the name and unit from the group's definition: "Uкэ;В" and 20 give
    // "Uкэ=20 В ".
    EXPECT_EQ(h.column(4), QStringList({"Uкэ=20 В ", "Uкэ=35 В "}));

    // Take three of the first: the search result is listed again, brought up to date.
    h.openMenuOn(0);
    // The command works on the row the menu was opened on, so openMenuOn() has to come first.
    h.page->pageCommand(0);
    h.page->takeDialog()->quantityBox()->setText("3");
    h.page->takeDialog()->confirmButton()->click();
    h.env.clock.advance(CategoryPage::kRefreshDelayMs);
    EXPECT_EQ(h.column(0), QStringList({"КТ315Б", "кт315г"}));
    // 12 - 3 = 9 in the first row, while the second keeps its 4. КТ819Г stays out of the list, so
    // the refresh used the search and not the full list.
    EXPECT_EQ(h.column(2), QStringList({"9", "4"}));
}

TEST(SearchResultOnThePage, AValuePageListsTheFoundNominalsInItsUnits) {
    PageHarness h(Category::Resistors);
    h.addGroup(2, "Выводные", h.d.table, {"R;Ом", "P;Вт", "ТКС;ppm"});
    // Two parts of 4700 Ом and one of 470: the decoy would show up if the unit or the condition
    // were ignored.
    h.addPart(2, "-", "Выводные", 5, "С2-23", {"4700", "0.25", "100"});
    h.addPart(3, "-", "Выводные", 2, "МЛТ", {"4700", "0.5", "1200"});
    h.addPart(4, "-", "Выводные", 9, "МЛТ", {"470", "0.25", "1200"});
    h.page->searchButton()->click();
    SearchForm* form = formOf(h);
    form->findChild<QRadioButton*>("ParametersRadio")->click();
    form->findChild<QPushButton*>("ChoiceFindButton")->click();
    h.env.clock.advance(SearchForm::kGroupListDelayMs);
    auto* groups = form->findChild<QComboBox*>("GroupList");
    groups->setCurrentIndex(0);
    // Setting the index from code does not emit activated() in Qt, which is emitted for a user's
    // choice, so the signal is sent by hand. The group's definitions are then read after a delay
    // of their own.
    emit groups->activated(0);
    h.env.clock.advance(SearchForm::kDefinitionsDelayMs);
    form->findChild<QLineEdit*>("ValueBox1")->setText("4.7");
    // Index 1 is кОм, so 4.7 stands for 4700 Ом.
    form->findChild<QComboBox*>("NominalUnitList")->setCurrentIndex(1);
    auto* condition = form->findChild<QPushButton*>("ConditionButton1");
    // The condition starts at ">=" and moves on with each click; the second click reaches "=".
    condition->click();
    condition->click();
    ASSERT_EQ(condition->text(), QStringLiteral("="));
    // With its condition left at ">=", this lets both 0.25 and 0.5 pass, so the nominal alone
    // decides.
    form->findChild<QLineEdit*>("ValueBox2")->setText("0.001");
    form->findChild<QPushButton*>("ParameterFindButton")->click();
    // The page's delay begins only when the form hands over, so the clock has to cover the sum of
    // both.
    h.env.clock.advance(SearchForm::kParameterSearchDelayMs + CategoryPage::kSearchDelayMs);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(h.column(0), QStringList({"4.7 кОм", "4.7 кОм"}));
    // Quantities of rows 2 and 3. They stand in column 3 here, against column 2 on the transistor
    // page.
    EXPECT_EQ(h.column(3), QStringList({"5", "2"}));
    EXPECT_EQ(h.column(4), QStringList({"С2-23", "МЛТ"}));
}

}  // namespace
}  // namespace velmora::test
