/*
 * Checks how a category page is built, and that its table's cells agree with the row layout used
 * to read them. One table of expected values, a row per category, drives two parameterized tests:
 * the first compares captions, hints, widths and positions on a freshly built page, the second
 * stores one group and one part and reads both lists back cell by cell. The separate tests at the
 * end cover the cover panel, the group form and input that must leave the page as it was. Each
 * test builds its own harness, and delayed work runs only when the test moves the harness clock.
 */
#include "PageHarness.h"

#include "format/DefinitionSplitter.h"
#include "format/NominalDisplay.h"
#include "format/ParameterCell.h"
#include "forms/groups/GroupCreateForm.h"
#include "model/ListedRow.h"
#include "stock/PageCoverPanel.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// One category's expected page. Texts that are the same for all categories, such as the caption of
// the group creation button, are written in the test instead.
struct LayoutCase {
    Category category;
    QString registeredName;
    QStringList columns;  // caption=width
    QString search, put, putHint, createGroupHint, groupsHint, parts, partsHint;
};

// GoogleTest picks this overload up by argument type, so a failure message shows the category's
// name instead of a dump of the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.registeredName.toStdString(); }

// Gives 15 columns: two leading ones, stock and comment, ten parameters, then ID. The order
// matters, because the test compares by column index.
QStringList namedColumns(const QString& first, const QString& second) {
    QStringList c{first, second, "Кол-во=55", "Комментарий=232"};
    for (int k = 1; k <= 10; ++k) c << QStringLiteral("Параметр%1=110").arg(k);
    return c << "ID=1";
}

// Gives 14 columns. The first two parameters have no captions of their own here: they are shown in
// the two leading columns, so numbering starts at 3 and the group moves to third place.
QStringList valueColumns(const QString& first, const QString& second) {
    QStringList c{first, second, "Группа=140", "Кол-во=55", "Комментарий=232"};
    for (int k = 3; k <= 10; ++k) c << QStringLiteral("Параметр%1=110").arg(k);
    return c << "ID=1";
}

// Texts are compared exactly, spacing included, so a changed caption or hint on a page needs the
// same change here.
const LayoutCase kLayouts[] = {
    {Category::Resistors, "Resistors", valueColumns("Сопротивление=110", "Мощность=110"), "Выбрать резистор",
     "Положить резистор", "Добавление резистора(ов) в БД", "Добавление группы резисторов  в БД",
     "Показать все группы резисторов из из БД", "Все резисторы", "Показать все резисторы из БД"},
    {Category::Capacitors, "Capacitors", valueColumns("Ёмкость=110", "Напряжение=110"), "Выбрать конденсатор",
     "Положить конденсатор", "Добавление конденсатора(ов) в БД", "Добавление группы конденсаторов  в БД",
     "Показать все группы конденсаторов из из БД", "Все конденсаторы", "Показать все конденсаторы из БД"},
    {Category::Diodes, "Diodes", namedColumns("Название=90", "Группа=140"), "Выбрать диод", "Положить диод",
     "Добавление диода(ов) в БД", "Добавление группы диодов  в БД", "Показать все группы диодов из из БД",
     "Все диоды", "Показать все диоды из БД"},
    {Category::Transistors, "Transistors", namedColumns("Название=90", "Группа=140"), "Выбрать транзистор",
     "Положить транзистор", "Добавление транзистора(ов) в БД", "Добавление группы транзисторов  в БД",
     "Показать все группы транзисторов из из БД", "Все транзисторы", "Показать все транзисторы из БД"},
    {Category::Chips, "Chips", namedColumns("Название=90", "Группа=140"), "Выбрать микросхему",
     "Положить микросхему", "Добавление микросхем в БД", "Добавление группы микросхем  в БД",
     "Показать все группы микросхем из из БД", "Все микросхемы", "Показать все микросхемы из БД"},
    {Category::Others, "Others", namedColumns("Название=170", "Группа=170"), "Выбрать элемент",
     "Положить элемент", "Добавление элемента(ов) в БД", "Добавление группы элементов  в БД",
     "Показать все группы элементов из из БД", "Все элементы", "Показать все элементы из БД"},
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ControlsCarryTheCategorysCaptionsHintsColumnsAndPlaces) {
    const LayoutCase& c = GetParam();
    PageHarness h(c.category);
    CategoryPage& page = *h.page;
    EXPECT_EQ(page.registeredName(), c.registeredName);
    EXPECT_EQ(page.tabCaption(), h.d.tabCaption);

    StockTable* table = page.findChild<StockTable*>("StockTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->geometry(), QRect(10, 10, 850, 445));
    // An assertion rather than an expectation: the loop below indexes the table by the expected
    // columns, so a different count must end the test first.
    ASSERT_EQ(table->columnCount(), c.columns.size());
    for (int col = 0; col < c.columns.size(); ++col) {
        // Splits an entry at its equals sign: "Кол-во=55" gives the caption "Кол-во" and the width
        // 55.
        const QString caption = c.columns[col].section('=', 0, 0);
        const int width = c.columns[col].section('=', 1).toInt();
        EXPECT_EQ(table->headerText(col), caption);
        // The table keeps every column at least 5 pixels wide ("ID=1").
        EXPECT_EQ(table->columnWidth(col), std::max(width, 5)) << caption.toStdString();
    }
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(table->isSortingEnabled());

    // Places are the same in every category; only texts taken from the case differ. Buttons are
    // looked up by object name, so renaming one on the page makes the lookup return null.
    struct ButtonCase {
        const char* name;
        QString caption, hint;
        QRect geometry;
    } buttons[] = {
        {"SearchButton", c.search, "Поиск в БД по критериям", QRect(15, 465, 125, 45)},
        {"PutButton", c.put, c.putHint, QRect(155, 465, 125, 45)},
        {"CreateGroupButton", "Создать группу", c.createGroupHint, QRect(300, 465, 125, 45)},
        {"GroupsListButton", "Все группы", c.groupsHint, QRect(615, 465, 125, 30)},
        {"PartsListButton", c.parts, c.partsHint, QRect(750, 465, 110, 30)},
    };
    for (const ButtonCase& b : buttons) {
        auto* button = page.findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption) << b.name;
        EXPECT_EQ(button->toolTip(), b.hint) << b.name;
        EXPECT_EQ(button->geometry(), b.geometry) << b.name;
        EXPECT_EQ(button->font().family(), QStringLiteral("MS Sans Serif"));
    }
    // Nothing is listed when the page is built.
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(page.listMode(), CategoryPage::GroupsList);
    EXPECT_TRUE(page.currentListQuery().isEmpty());
    EXPECT_TRUE(page.selectedRowCells().isEmpty());
    // Running all pending timers shows that building a page schedules nothing that would later
    // replace the initial status text.
    h.env.clock.runAll();
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния"));
}

// The cells the row layout names are the page's: each stands under its
// column's caption and shows its field, in a parts list and in a groups list.
TEST_P(LayoutTest, TheListedRowNamesTheCellsOfBothLists) {
    PageHarness h(GetParam().category);
    const ListedRow& row = ListedRow::of(h.d.variant);
    const bool value = h.d.isValueVariant();
    StockTable* table = h.table();
    ASSERT_EQ(table->columnCount(), row.cellCount());
    // Field and cell numbers must convert both ways, or a cell would be read as another field.
    for (int cell = 0; cell < row.cellCount(); ++cell) EXPECT_EQ(row.cellOf(row.fieldOf(cell)), cell) << cell;
    // Usable only for fields that have a cell in this layout; cellOf gives -1 for the others.
    const auto caption = [&](int field) { return table->headerText(row.cellOf(field)); };
    EXPECT_EQ(caption(value ? int(ListedRow::NominalField) : int(ListedRow::MarkingField)), h.d.firstColumn);
    if (value) {
        EXPECT_EQ(row.cellOf(ListedRow::MarkingField), -1);
        EXPECT_EQ(caption(ListedRow::RatingField), h.d.secondColumn);
    }
    EXPECT_EQ(caption(ListedRow::GroupField), QStringLiteral("Группа"));
    EXPECT_EQ(caption(ListedRow::StockField), QStringLiteral("Кол-во"));
    EXPECT_EQ(caption(ListedRow::CommentField), QStringLiteral("Комментарий"));
    EXPECT_EQ(caption(ListedRow::IdField), QStringLiteral("ID"));
    // Starts at the first parameter with a cell of its own, since value pages show the earlier
    // ones as nominal and rating.
    for (int k = row.firstParameter(); k <= 10; ++k)
        EXPECT_EQ(table->headerText(row.parameterCell(k)), QStringLiteral("Параметр%1").arg(k));

    // Quotes, a percent mark, a tilde and characters outside the basic plane must come back
    // unchanged through storage and listing. The %1 here is plain text, as no arg call follows.
    const QString group = QStringLiteral("Группа «😀» d'Arc ~%1");
    const QString marking = value ? QStringLiteral("-") : QStringLiteral("КТ315 'Б' 😀");
    const QString comment = QStringLiteral("Коммент \"длинный\" ~ 100% 🔥");
    QStringList definitions, values;
    for (int k = 1; k <= 10; ++k) {
        // One arg call replaces both markers, so k = 3 gives "Ж3;ед3", a symbol and a unit that
        // differ for each parameter.
        definitions << QStringLiteral("Ж%1;ед%1").arg(k);
        // The first value is 4700 because value pages format the nominal from a tenth of it, hence
        // the 470 expected below. The others equal their index, so a swapped cell shows up.
        values << QString::number(k == 1 ? 4700 : k);
    }
    // The group has ID 5 and the part ID 7, so the ID cell tells which of the two records a list
    // has shown.
    h.addGroup(5, group, h.d.table, definitions);
    h.addPart(7, marking, group, 12, comment, values);

    h.listParts();
    ASSERT_EQ(h.rowCount(), 1);
    QStringList cells = h.tableRows().first();
    ASSERT_EQ(cells.size(), row.cellCount());
    if (value) {
        EXPECT_EQ(row.cell(cells, ListedRow::NominalField), NominalDisplay(h.d).format(470));
        EXPECT_EQ(row.cell(cells, ListedRow::RatingField), fillText(h.d.ratingMask, {QStringLiteral("2")}));
    } else {
        EXPECT_EQ(row.cell(cells, ListedRow::MarkingField), marking);
    }
    EXPECT_EQ(row.cell(cells, ListedRow::GroupField), group);
    EXPECT_EQ(row.cell(cells, ListedRow::StockField), QStringLiteral("12"));
    EXPECT_EQ(row.cell(cells, ListedRow::CommentField), comment);
    EXPECT_EQ(row.cell(cells, ListedRow::IdField), QStringLiteral("7"));
    for (int k = row.firstParameter(); k <= 10; ++k) {
        DefinitionSplitter splitter;
        // The lists count from 0 while parameters count from 1, hence k - 1.
        splitter.split(definitions[k - 1]);
        EXPECT_EQ(cells.value(row.parameterCell(k)), ParameterCell::text(splitter, values[k - 1])) << k;
    }

    // The same page now switches lists; a count of one also proves that the part's row was
    // replaced rather than kept.
    h.listGroups();
    ASSERT_EQ(h.rowCount(), 1);
    cells = h.tableRows().first();
    ASSERT_EQ(cells.size(), row.cellCount());
    EXPECT_EQ(row.cell(cells, ListedRow::GroupField), group);
    EXPECT_EQ(row.cell(cells, ListedRow::IdField), QStringLiteral("5"));
    // A group has no marking, stock or comment, so their cells hold a dash. The marking is skipped
    // on value pages, which have no cell for it.
    for (int field : {ListedRow::MarkingField, ListedRow::StockField, ListedRow::CommentField})
        if (row.cellOf(field) >= 0) EXPECT_EQ(row.cell(cells, field), QStringLiteral("-")) << field;
    // Every definition, the first two included: value pages show them as the
    // nominal and the rating.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(row.cell(cells, ListedRow::parameterField(k)), definitions[k - 1]) << k;
}

// Each case is named after its category, which works because these names are plain Latin letters,
// as GoogleTest requires of test names.
INSTANTIATE_TEST_SUITE_P(AllCategories, LayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return info.param.registeredName.toStdString(); });

TEST(PageChildrenTest, StartupResultShowsAndHidesTheCoverPanel) {
    PageHarness h(Category::Transistors);
    // A child widget counts as visible only while its parent is shown, so without this the check
    // after startupResult(1) would fail.
    h.page->show();
    PageCoverPanel* cover = h.page->coverPanel();
    EXPECT_FALSE(cover->isVisible());
    h.page->startupResult(1);
    EXPECT_TRUE(cover->isVisible());
    h.page->startupResult(0);
    EXPECT_FALSE(cover->isVisible());
}

TEST(PageChildrenTest, CreateGroupButtonOpensTheFormAndLeavesTheTable) {
    PageHarness h(Category::Chips);
    h.addGroup(2, "К155", "Chips", {});
    h.addPart(2, "ЛА3", "К155", 4, "-", {});
    h.listParts();
    h.page->createGroupButton()->click();
    EXPECT_TRUE(h.page->groupCreateForm()->isVisible());
    // Five seconds of harness time lets delayed work run, so the row is known to stay after the
    // form has opened, not just at the moment of the click.
    h.env.clock.advance(5000);
    EXPECT_EQ(h.rowCount(), 1);
}

TEST(PageChildrenTest, EntryZeroAndUnservedButtonsChangeNothing) {
    PageHarness h(Category::Others);
    // Entry zero is tried with a number and with the category's own name, so neither kind of
    // argument may list rows, raise events or alter the status.
    h.page->entry0(QVariant(5));
    h.page->entry0(QVariant(QStringLiteral("Others")));
    h.page->searchButton()->click();
    h.env.clock.runAll();
    EXPECT_EQ(h.rowCount(), 0);
    EXPECT_TRUE(h.events.empty());
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния"));
}

}  // namespace
}  // namespace velmora::test
