#include "PageHarness.h"

#include "forms/groups/GroupCreateForm.h"
#include "stock/PageCoverPanel.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

struct LayoutCase {
    Category category;
    QString registeredName;
    QStringList columns;  // caption=width
    QString search, put, putHint, createGroupHint, groupsHint, parts, partsHint;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.registeredName.toStdString(); }

QStringList namedColumns(const QString& first, const QString& second) {
    QStringList c{first, second, "Кол-во=55", "Комментарий=232"};
    for (int k = 1; k <= 10; ++k) c << QStringLiteral("Параметр%1=110").arg(k);
    return c << "ID=1";
}

QStringList valueColumns(const QString& first, const QString& second) {
    QStringList c{first, second, "Группа=140", "Кол-во=55", "Комментарий=232"};
    for (int k = 3; k <= 10; ++k) c << QStringLiteral("Параметр%1=110").arg(k);
    return c << "ID=1";
}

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
    ASSERT_EQ(table->columnCount(), c.columns.size());
    for (int col = 0; col < c.columns.size(); ++col) {
        const QString caption = c.columns[col].section('=', 0, 0);
        const int width = c.columns[col].section('=', 1).toInt();
        EXPECT_EQ(table->headerText(col), caption);
        // The table keeps every column at least 5 pixels wide ("ID=1").
        EXPECT_EQ(table->columnWidth(col), std::max(width, 5)) << caption.toStdString();
    }
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(table->isSortingEnabled());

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
    h.env.clock.runAll();
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния"));
}

INSTANTIATE_TEST_SUITE_P(AllCategories, LayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return info.param.registeredName.toStdString(); });

TEST(PageChildrenTest, StartupResultShowsAndHidesTheCoverPanel) {
    PageHarness h(Category::Transistors);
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
    h.env.clock.advance(5000);
    EXPECT_EQ(h.rowCount(), 1);
}

TEST(PageChildrenTest, EntryZeroAndUnservedButtonsChangeNothing) {
    PageHarness h(Category::Others);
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
