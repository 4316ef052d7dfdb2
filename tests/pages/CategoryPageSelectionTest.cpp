/*
 * Tests when a click on a category page's table asks for the context menu, and what the page then
 * holds about the clicked row. Each test builds its own PageHarness, stores a group and parts,
 * lists them, clicks, then compares the recorded page events and the selected row's cells. The
 * order matters: rows exist only once a list has run, and the cells are filled by a menu request,
 * not by selection alone. Most clicks go through the page's clickTableRow, while the last test
 * sends Qt mouse events to the viewport.
 */
#include "PageHarness.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Val and the first parameter differ from part to part, so a wrong row shows up in the cells. The
// parts are listed in this order: A is row 0, B row 1, C row 2.
void arrangeThreeParts(PageHarness& h) {
    h.addGroup(2, "G", h.d.table, {"U;В"});
    h.addPart(2, "A", "G", 1, "-", {"100", "1"});
    h.addPart(3, "B", "G", 2, "-", {"200", "2"});
    h.addPart(4, "C", "G", 3, "-", {"300", "3"});
}

struct ClickCase {
    const char* name;
    std::vector<std::pair<int, int>> clicks;  // (button, row); row -1 below the rows
    int menuRequests;                         // how many menu requests
    int lastRow;                              // row of the last request
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ClickCase.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

// Buttons are 0 left, 1 right, 2 middle. In LeftThenRight, (0,2) selects row 2 and (1,2) then
// finds it selected, giving one request for row 2. Where no request is expected, lastRow is never
// read and -1 just fills the field.
const ClickCase kClicks[] = {
    {"LeftOnly", {{0, 1}}, 0, -1},
    {"LeftTwice", {{0, 1}, {0, 1}}, 0, -1},
    {"RightOnUnselectedRowOnlySelects", {{1, 1}}, 0, -1},
    {"SecondRightOnTheSameRow", {{1, 1}, {1, 1}}, 1, 1},
    {"LeftThenRight", {{0, 2}, {1, 2}}, 1, 2},
    {"RightOnAnotherRowOnlySelectsIt", {{0, 0}, {1, 2}}, 0, -1},
    {"RightOnAnotherRowThenAgain", {{0, 0}, {1, 2}, {1, 2}}, 1, 2},
    {"MiddleOnSelectedRow", {{0, 1}, {2, 1}}, 0, -1},
    {"RightBelowTheRows", {{0, 1}, {1, -1}}, 0, -1},
    {"EachRightOnTheSelectedRowAsks", {{0, 0}, {1, 0}, {1, 0}}, 2, 0},
};

class RightClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(RightClickTest, OnlyARightClickOnTheAlreadySelectedRowAsksForTheMenu) {
    const ClickCase& c = GetParam();
    PageHarness h(Category::Others);
    arrangeThreeParts(h);
    h.listParts();
    for (auto [button, row] : c.clicks) h.page->clickTableRow(button, row);
    // Counts every page event since construction, so an event raised by listing would fail here
    // too. Being an ASSERT, it also keeps back() below from running on an empty vector.
    ASSERT_EQ(int(h.events.size()), c.menuRequests);
    if (c.menuRequests == 0) {
        EXPECT_TRUE(h.page->selectedRowCells().isEmpty());
        return;
    }
    EXPECT_EQ(h.events.back(), (PageHarness::Event{h.d.partsMenuRequest, c.lastRow}));
    EXPECT_EQ(h.page->selectedRowCells(), h.table()->rowCells(c.lastRow));
}

// The name becomes part of the test's name, so each one in the table must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, RightClickTest, ::testing::ValuesIn(kClicks),
                         [](const auto& info) { return std::string(info.param.name); });

struct MenuCase {
    Category category;
    bool groups;
    int event;
    QStringList cells;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << int(c.category) << (c.groups ? " groups" : " parts"); }

class MenuRequestTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuRequestTest, ListDecidesTheMenuAndTheRowIsSplitIntoItsCells) {
    const MenuCase& c = GetParam();
    PageHarness h(c.category);
    h.addGroup(2, "G~1", h.d.table, {"U;В", "I;А", "h;раз"});
    h.addPart(2, "A~B", "G~1", 7, "к~ом'", {"4700", "0.25", "5"});
    if (c.groups)
        h.listGroups();
    else
        h.listParts();
    h.openMenuOn(0);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0], (PageHarness::Event{c.event, 0}));
    // "~" in a name, group or comment stays inside its cell.
    EXPECT_EQ(h.page->selectedRowCells(), c.cells);
}

// Appends `fill` for each k from `from` to `to` inclusive, then the ID as the last cell. With 4 to
// 10 that is seven fills, so a head of seven cells gives fifteen; `head` is a copy and the
// caller's list stays as it was.
QStringList tail(QStringList head, int from, int to, const QString& fill, const QString& id) {
    for (int k = from; k <= to; ++k) head << fill;
    return head << id;
}

// A part's cell joins the group's definition with the stored value: "U;В" and 4700 give "U=4700 В
// ". Undefined parameters read "0 " for parts and "-" for groups. Resistors and Capacitors put the
// first two parameters in front and have no name cell, hence heads of six.
INSTANTIATE_TEST_SUITE_P(
    Lists, MenuRequestTest,
    ::testing::Values(
        MenuCase{Category::Others, false, 8,
                 tail({"A~B", "G~1", "7", "к~ом'", "U=4700 В ", "I=0.25 А ", "h=5 раз "}, 4, 10, "0 ", "2")},
        MenuCase{Category::Others, true, 9, tail({"-", "G~1", "-", "-", "U;В", "I;А", "h;раз"}, 4, 10, "-", "2")},
        MenuCase{Category::Chips, false, 6,
                 tail({"A~B", "G~1", "7", "к~ом'", "U=4700 В ", "I=0.25 А ", "h=5 раз "}, 4, 10, "0 ", "2")},
        MenuCase{Category::Chips, true, 7, tail({"-", "G~1", "-", "-", "U;В", "I;А", "h;раз"}, 4, 10, "-", "2")},
        MenuCase{Category::Resistors, false, 0,
                 tail({"4.7 кОм", "0.25 Вт", "G~1", "7", "к~ом'", "h=5 раз "}, 4, 10, "0 ", "2")},
        MenuCase{Category::Capacitors, true, 13, tail({"U;В", "I;А", "G~1", "-", "-", "h;раз"}, 4, 10, "-", "2")}));

// The expected nominal is a tenth of the stored number (4700 gives 470, 22000000 gives 2200000),
// while the rating comes back as text. The second request shows that both parsers follow the newly
// chosen row.
TEST(RightClickTest, ValuePageReadsNominalAndRatingBackFromTheSplitRow) {
    PageHarness h(Category::Resistors);
    h.addGroup(2, "G", "Resistors", {});
    h.addPart(2, "-", "G", 1, "-", {"4700", "0.25"});
    h.addPart(3, "-", "G", 1, "-", {"22000000", "2"});
    h.listParts();
    h.openMenuOn(0);
    EXPECT_EQ(h.page->nominalParser().nominal(), 470.0);
    EXPECT_EQ(h.page->ratingParser().rating(), QString("0.25"));
    h.openMenuOn(1);
    EXPECT_EQ(h.page->nominalParser().nominal(), 2200000.0);
    EXPECT_EQ(h.page->ratingParser().rating(), QString("2"));
}

TEST(RightClickTest, ANewListKeepsTheSplitCells) {
    PageHarness h(Category::Diodes);
    arrangeThreeParts(h);
    h.listParts();
    h.openMenuOn(1);
    // A copy taken before the groups are listed, so the comparison below is against the part's
    // cells as they were.
    const QStringList cells = h.page->selectedRowCells();
    h.listGroups();
    EXPECT_EQ(h.page->selectedRowCells(), cells);
}

// Real mouse events on the table's viewport follow the same rule.
TEST(RightClickTest, RealMouseEvents) {
    PageHarness h(Category::Transistors);
    arrangeThreeParts(h);
    h.page->resize(883, 525);
    h.page->show();
    h.listParts();
    QWidget* viewport = h.table()->viewport();
    const auto click = [&](Qt::MouseButton button, int row) {
        // Read anew for each click, since the rectangle depends on the rows listed and the layout
        // at that moment.
        const QPoint at = h.table()->cellRect(row, 0).center();
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
        // sendEvent delivers synchronously and takes no ownership, so the event can live on the
        // stack and the checks can follow at once.
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    };
    click(Qt::RightButton, 1);
    EXPECT_EQ(h.table()->selectedRow(), 1);
    EXPECT_TRUE(h.events.empty());
    click(Qt::RightButton, 1);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0], (PageHarness::Event{h.d.partsMenuRequest, 1}));
    EXPECT_EQ(h.page->selectedRowCells().value(0), "B");
    // The second left click lands on a selected row and still raises nothing; row 2 is now
    // selected, so a single right click is enough to ask.
    click(Qt::LeftButton, 2);
    click(Qt::LeftButton, 2);
    EXPECT_EQ(h.events.size(), 1u);
    click(Qt::RightButton, 2);
    ASSERT_EQ(h.events.size(), 2u);
    EXPECT_EQ(h.page->selectedRowCells().value(0), "C");
}

}  // namespace
}  // namespace velmora::test
