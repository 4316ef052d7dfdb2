#include "PageHarness.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

QStringList zeros(int from, int to) {
    QStringList cells;
    for (int k = from; k <= to; ++k) cells << "0 ";
    return cells;
}

// Others: groups with full, partial and unusable definitions, a group of
// another category with the same name, archived parts, placeholder rows.
void arrangeOthers(PageHarness& h) {
    h.addGroup(2, "Стаб", "Others", {"U;В", "I;мА"});
    h.addGroup(3, "Кварц", "Others", {"F;МГц", "C;пФ;лишнее", "Q", "NULL", ""});
    h.addGroup(4, "Стаб", "Chips", {"X;Y", "Z;W"});
    h.addPart(2, "КС133", "Стаб", 12, "-", {"12.3456", "0.0004"});
    h.addPart(3, "Д'Арк ~%1", "Стаб", 5, "тест ~ 100%", {"-3.14159", "2.5", "100", "NULL"});
    h.addPart(4, "ZQ1", "Кварц", 1, "-", {"32.768", "12.5", "7", "8", "9"});
    h.addPart(5, "Старый", "Архивные", 3, "-", {"1.5", "2"});
    h.addPart(6, "Ящик1", "Ящик", 2, "-", {"4"});
    h.addPart(7, "-", "Стаб", 9, "-", {"1"});
    h.addPart(8, "Без группы", "-", 9, "-", {"1"});
}

TEST(NamedListTest, PartsRowsShowDefinitionsOfTheirOwnGroupOnly) {
    PageHarness h(Category::Others);
    arrangeOthers(h);
    h.listParts();

    const QList<QStringList> expected = {
        // No GS row: bare values.
        QStringList{"Старый", "Архивные", "3", "-", "1.5 ", "2 "} + zeros(3, 10) + QStringList{"5"},
        // "Q" has no ";", NULL and an empty definition: bare; a third ";" part is dropped.
        QStringList{"ZQ1", "Кварц", "1", "-", "F=32.768 МГц ", "C=12.5 пФ ", "7 ", "8 ", "9 "} + zeros(6, 10) +
            QStringList{"4"},
        // A quote, "~" and "%1" stay in their own cells; NULL values read 0.
        QStringList{"Д'Арк ~%1", "Стаб", "5", "тест ~ 100%", "U=-3.142 В ", "I=2.5 мА ", "100 "} + zeros(4, 10) +
            QStringList{"3"},
        QStringList{"КС133", "Стаб", "12", "-", "U=12.346 В ", "I=0 мА "} + zeros(3, 10) + QStringList{"2"},
        // Listed after a group with definitions: nothing of them is carried over.
        QStringList{"Ящик1", "Ящик", "2", "-", "4 "} + zeros(2, 10) + QStringList{"6"},
    };
    EXPECT_EQ(h.tableRows(), expected);
    EXPECT_EQ(h.page->listMode(), CategoryPage::PartsList);
    EXPECT_EQ(h.page->currentListQuery(),
              "SELECT Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM Others WHERE "
              "Nam<>'-' AND UGR<>'-'  ORDER BY UGR,Nam");
    EXPECT_EQ(h.status(), "Список групп/элементов  успешно получен");
}

TEST(NamedListTest, GroupsRowsShowStoredDefinitionsAsStored) {
    PageHarness h(Category::Others);
    arrangeOthers(h);
    h.listGroups();
    const QList<QStringList> expected = {
        {"-", "Кварц", "-", "-", "F;МГц", "C;пФ;лишнее", "Q", "<NULL>", "Error", "-", "-", "-", "-", "-", "3"},
        {"-", "Стаб", "-", "-", "U;В", "I;мА", "-", "-", "-", "-", "-", "-", "-", "-", "2"},
    };
    EXPECT_EQ(h.tableRows(), expected);
    EXPECT_EQ(h.page->listMode(), CategoryPage::GroupsList);
    EXPECT_EQ(h.page->currentListQuery(),
              "SELECT '-',Nam,'-','-',Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM GS WHERE "
              "UGR='Others'   ORDER BY Nam");
    EXPECT_EQ(h.status(), "Список групп/элементов  успешно получен");
}

struct ValueRowCase {
    Category category;
    QString par1, par2;
    QString nominal, rating;
};

void PrintTo(const ValueRowCase& c, std::ostream* os) { *os << c.par1.toStdString() << " " << c.par2.toStdString(); }

class ValueListTest : public ::testing::TestWithParam<ValueRowCase> {};

TEST_P(ValueListTest, NominalTakesTheUnitOfItsSizeAndRatingItsUnit) {
    const ValueRowCase& c = GetParam();
    PageHarness h(c.category);
    h.addGroup(2, "МЛТ", h.d.table, {"R;Ом", "P;Вт", "Tk;ppm"});
    h.addPart(2, "-", "МЛТ", 12, "-", {c.par1, c.par2, "50"});
    h.listParts();
    // The driver gives (Par1/10.0) as a real ("470.0"); the row shows the rounded N in its unit.
    const QStringList expected =
        QStringList{c.nominal, c.rating, "МЛТ", "12", "-", "Tk=50 ppm "} + zeros(4, 10) + QStringList{"2"};
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.tableRows().first(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, ValueListTest,
    ::testing::Values(ValueRowCase{Category::Resistors, "4700", "0.25", "4.7 кОм", "0.25 Вт"},
                      ValueRowCase{Category::Resistors, "999", "0.125", "999 Ом", "0.125 Вт"},
                      ValueRowCase{Category::Resistors, "1000", "1", "1 кОм", "1 Вт"},
                      ValueRowCase{Category::Resistors, "999999", "2", "999.999 кОм", "2 Вт"},
                      ValueRowCase{Category::Resistors, "1000000", "0.0004", "1 МОм", "0 Вт"},
                      ValueRowCase{Category::Resistors, "22", "0.5", "22 Ом", "0.5 Вт"},
                      ValueRowCase{Category::Resistors, "4700.004", "0.25", "4.7 кОм", "0.25 Вт"},
                      ValueRowCase{Category::Capacitors, "4700", "50", "4.7 нФ", "50 В"},
                      ValueRowCase{Category::Capacitors, "10", "16", "10 пФ", "16 В"},
                      ValueRowCase{Category::Capacitors, "2200000", "6.3", "2.2 мкФ", "6.3 В"}));

TEST(ValueListTest, PartsAreOrderedByGroupAndNominalWithoutPlaceholders) {
    PageHarness h(Category::Resistors);
    h.addGroup(2, "МЛТ", "Resistors", {"R;Ом", "P;Вт", "Tk;ppm"});
    h.addPart(2, "-", "МЛТ", 12, "-", {"4700", "0.25", "50"});
    h.addPart(3, "-", "МЛТ", 1, "-", {"999", "0.125"});
    h.addPart(4, "-", "МЛТ", 0, "-", {"0", "1"});           // Par1 0: placeholder
    h.addPart(5, "-", "-", 7, "-", {"100", "1"});          // UGR "-": placeholder
    h.addPart(6, "-", "Архивные", 4, "old", {"22", "0.5", "3.3"});
    h.listParts();
    const QList<QStringList> expected = {
        QStringList{"22 Ом", "0.5 Вт", "Архивные", "4", "old", "3.3 "} + zeros(4, 10) + QStringList{"6"},
        QStringList{"999 Ом", "0.125 Вт", "МЛТ", "1", "-", "Tk=0 ppm "} + zeros(4, 10) + QStringList{"3"},
        QStringList{"4.7 кОм", "0.25 Вт", "МЛТ", "12", "-", "Tk=50 ppm "} + zeros(4, 10) + QStringList{"2"},
    };
    EXPECT_EQ(h.tableRows(), expected);
    EXPECT_EQ(h.status(), "Список групп/резисторов  успешно получен");
}

TEST(ValueListTest, GroupsRowsShowTheFixedDefinitionsFirstAndTheNameThird) {
    PageHarness h(Category::Capacitors);
    h.addGroup(2, "К10-17", "Capacitors", {"C;pF", "U;V", "Tk;ppm"});
    h.addGroup(3, "Лишняя", "Resistors", {});
    h.listGroups();
    const QList<QStringList> expected = {
        {"C;pF", "U;V", "К10-17", "-", "-", "Tk;ppm", "-", "-", "-", "-", "-", "-", "-", "2"},
    };
    EXPECT_EQ(h.tableRows(), expected);
    EXPECT_EQ(h.status(), "Список групп/конденсаторов  успешно получен");
}

// ---- status texts

struct StatusCase {
    const char* name;
    Category category;
    bool groups;                         // which list button
    std::function<void(PageHarness&)> arrange;
    QString status;
    int rows;
};

void withOnePart(PageHarness& h) {
    h.addGroup(2, "G", h.d.table, {});
    h.addPart(2, "P1", "G", 1, "-", {"100", "1"});
}

const StatusCase kStatusCases[] = {
    {"NamedRows", Category::Diodes, false, withOnePart, "Список групп/диодов  успешно получен", 1},
    {"NamedNoRows", Category::Others, false, [](PageHarness&) {}, "Групп или элементов не не найдено", 0},
    {"NamedNoGroups", Category::Chips, true, [](PageHarness&) {}, "Групп или микросхем не не найдено", 0},
    {"ValueNoRows", Category::Capacitors, false, [](PageHarness&) {}, "Групп или конденсаторов не не найдено", 0},
    {"NamedQueryFails", Category::Transistors, false,
     [](PageHarness& h) { h.env.exec("DROP TABLE Transistors"); }, "Ошибка 1005 (группы,транзисторы)", 0},
    {"ValueQueryFails", Category::Resistors, false, [](PageHarness& h) { h.env.exec("DROP TABLE Resistors"); },
     "Ошибка 1005 (резисторы,правка)", 0},
    {"GroupsQueryFails", Category::Diodes, true, [](PageHarness& h) { h.env.exec("DROP TABLE GS"); },
     "Ошибка 1005 (группы,диоды)", 0},
    // The definitions of each row fail: the rows are listed all the same, and
    // the status says their definitions could not be read.
    {"DefinitionsFail", Category::Others, false,
     [](PageHarness& h) {
         withOnePart(h);
         h.env.exec("DROP TABLE GS");
     },
     "Ошибка 1005 (группы,все элементы)", 1},
    {"NoDatabaseFile", Category::Others, false,
     [](PageHarness& h) { h.env.shared.driverSql = connectionStringFor(h.env.folder() + "missing.mdb"); },
     "Ошибка 1003 (группы,элементы)", 0},
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, LastStatusOfALoad) {
    const StatusCase& c = GetParam();
    PageHarness h(c.category);
    c.arrange(h);
    if (c.groups)
        h.listGroups();
    else
        h.listParts();
    EXPECT_EQ(h.status(), c.status);
    EXPECT_EQ(h.rowCount(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Loads, StatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Between the two runs of a parts list the table is empty and the status line
// already tells what the list holds; a groups list has its one run by then.
TEST_P(StatusTest, StatusRightAfterTheFirstRun) {
    const StatusCase& c = GetParam();
    PageHarness h(c.category);
    c.arrange(h);
    (c.groups ? h.page->groupsListButton() : h.page->partsListButton())->click();
    h.env.clock.advance(CategoryPage::kListDelayMs);
    EXPECT_EQ(h.status(), c.status);
    EXPECT_EQ(h.rowCount(), c.groups ? c.rows : 0);
}

// A first row without any data does not decide the status: the rows after it
// do, and without them the row's own lookup of its group has the last word.
// (Only a file whose identifiers may be NULL has such a row.)
TEST(ListTimingTest, FirstRunLooksPastABareFirstRow) {
    for (const bool more : {true, false}) {
        PageHarness h(Category::Others);
        h.env.exec("DROP TABLE Others");
        h.env.exec("CREATE TABLE Others (ID INTEGER, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT, Par1 REAL, "
                   "Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, Par9 REAL, "
                   "Par10 REAL)");
        h.env.exec("INSERT INTO Others VALUES (NULL, '', '', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                   "NULL, NULL, NULL)");
        h.addGroup(2, "Группа «Б»", "Others", {"U;В"});
        if (more) h.addPart(5, "Ж'1", "Группа «Б»", 1, "-", {"2"});
        const QString status = more ? "Список групп/элементов  успешно получен" : "Группа не не найдена (все элементы)";
        h.page->partsListButton()->click();
        h.env.clock.advance(CategoryPage::kListDelayMs);
        EXPECT_EQ(h.status(), status) << more;
        EXPECT_EQ(h.rowCount(), 0);
        h.env.clock.advance(CategoryPage::kSecondRunDelayMs);
        EXPECT_EQ(h.status(), status) << more;
        EXPECT_EQ(h.rowCount(), more ? 2 : 1);
    }
}

// A file made by another tool may declare the parameters as any kind of
// number, or not at all: a whole value is then stored as an integer or as
// text, and the nominal still reads as from a real column.
TEST(ValueListTest, TheNominalIsTheSameWhateverTheParametersAreDeclared) {
    for (const QString type : {"REAL", "NUMERIC", "INTEGER", ""}) {
        SCOPED_TRACE(type.toStdString());
        PageHarness h(Category::Resistors);
        h.env.exec("DROP TABLE Resistors");
        QString columns;
        for (int k = 1; k <= 10; ++k) columns += QStringLiteral(", Par%1 %2").arg(k).arg(type);
        h.env.exec("CREATE TABLE Resistors (ID INTEGER PRIMARY KEY, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT" +
                   columns + ")");
        h.addGroup(2, "МЛТ «С2»", "Resistors", {"R;Ом", "P;Вт"});
        h.addPart(2, "-", "МЛТ «С2»", 1, "-", {"47", "1"});
        h.addPart(3, "-", "МЛТ «С2»", 1, "-", {"4701", "0.25"});
        h.addPart(4, "-", "МЛТ «С2»", 1, "-", {"5", "2"});
        h.listParts();
        QStringList nominals;
        for (const QStringList& row : h.tableRows()) nominals << row.value(0);
        EXPECT_EQ(nominals, (QStringList{"5 Ом", "47 Ом", "4.701 кОм"}));
    }
}

// A symbol may hold "=" and blanks: the value read back for editing is still
// the one shown.
TEST(NamedListTest, ShownValuesReadBackWhateverTheSymbolHolds) {
    PageHarness h(Category::Chips);
    h.addGroup(2, "Логика «И»", "Chips", {"a=b c;В", "U вх;мА", "Ω=1;Ом"});
    h.addPart(2, "К155ЛА3", "Логика «И»", 4, "«новые» 'под заказ'", {"5", "-2.5", "0.0006"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.tableRows().first().mid(4, 3), (QStringList{"a=b c=5 В ", "U вх=-2.5 мА ", "Ω=1=0.001 Ом "}));
    h.openMenuOn(0);
    h.page->pageCommand(2);
    EXPECT_EQ(h.page->cellValueExtractor().value(1), QString("5"));
    EXPECT_EQ(h.page->cellValueExtractor().value(2), QString("-2.5"));
    EXPECT_EQ(h.page->cellValueExtractor().value(3), QString("0.001"));
}

TEST(NamedListTest, AGroupNameWithAQuoteFindsItsDefinitions) {
    PageHarness h(Category::Transistors);
    h.addGroup(2, "О'Нил", "Transistors", {"h21;раз"});
    h.addPart(2, "КТ315", "О'Нил", 10, "-", {"50"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.tableRows().first().value(4), "h21=50 раз ");
}

// ---- timing and the order of lists

TEST(ListTimingTest, PartsListShowsOnlyItsSecondRun) {
    PageHarness h(Category::Others);
    withOnePart(h);
    h.page->partsListButton()->click();
    EXPECT_EQ(h.page->listMode(), CategoryPage::PartsList);
    h.env.clock.advance(99);
    EXPECT_EQ(h.rowCount(), 0);
    EXPECT_TRUE(h.page->currentListQuery().isEmpty());
    h.env.clock.advance(1);
    EXPECT_EQ(h.rowCount(), 0);  // the first run's rows are cleared in its own step
    EXPECT_EQ(h.page->currentListQuery(), h.page->partsListQuery());
    h.env.clock.advance(299);
    EXPECT_EQ(h.rowCount(), 0);
    h.env.clock.advance(1);
    EXPECT_EQ(h.rowCount(), 1);
    h.env.clock.runAll();
    EXPECT_EQ(h.rowCount(), 1);
}

struct SequenceCase {
    const char* name;
    std::vector<std::pair<int, bool>> clicks;  // (at ms, groups button?)
    int mode;
    int rows;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class ListSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// A newer list cancels the pending runs of older ones: the table never holds
// rows of two lists, nor rows formatted for the other list.
TEST_P(ListSequenceTest, TheLastListStartedIsTheOneShown) {
    const SequenceCase& c = GetParam();
    PageHarness h(Category::Others);
    h.addGroup(2, "G", "Others", {"U;В"});
    h.addGroup(3, "H", "Others", {});
    h.addPart(2, "P1", "G", 1, "-", {"1"});
    int now = 0;
    for (auto [at, groups] : c.clicks) {
        h.env.clock.advance(at - now);
        now = at;
        (groups ? h.page->groupsListButton() : h.page->partsListButton())->click();
    }
    h.env.clock.runAll();
    EXPECT_EQ(h.page->listMode(), c.mode);
    EXPECT_EQ(h.rowCount(), c.rows);
    EXPECT_EQ(h.page->currentListQuery(), c.mode ? h.page->partsListQuery() : h.page->groupsListQuery());
    for (const QStringList& row : h.tableRows()) EXPECT_EQ(row.value(0), c.mode ? "P1" : "-");
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ListSequenceTest,
    ::testing::Values(SequenceCase{"PartsTwiceWithin100", {{0, false}, {50, false}}, 1, 1},
                      SequenceCase{"PartsTwiceApart", {{0, false}, {250, false}}, 1, 1},
                      SequenceCase{"GroupsBeforePartsFirstRun", {{0, false}, {50, true}}, 0, 2},
                      SequenceCase{"GroupsBeforePartsSecondRun", {{0, false}, {150, true}}, 0, 2},
                      SequenceCase{"PartsAfterGroupsPending", {{0, true}, {50, false}}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::test
