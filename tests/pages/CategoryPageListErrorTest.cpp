#include "PageHarness.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// What the status line says after a list load, by what went wrong in it.
TEST(CategoryPageListErrors, anUnreadableFieldIsReportedAndNotHiddenByTheRows) {
    struct Case {
        Category category;
        int fieldErrors;
        int error;
        const char* status;  // nullptr: the load's own success text stays
    };
    const Case cases[] = {
        {Category::Others, 1, DbCode::Ok, "Ошибка 1006 (группы,элементы)"},
        {Category::Chips, 3, DbCode::Ok, "Ошибка 1006 (группы,микросхемы)"},
        {Category::Resistors, 1, DbCode::Ok, "Ошибка 1006 (резисторы,правка)"},
        // A failure later in the load is the last word.
        {Category::Others, 2, DbCode::ExecuteFailed, "Ошибка 1005 (группы,элементы)"},
        {Category::Diodes, 0, DbCode::NoData, "Групп или диодов не не найдено"},
        {Category::Capacitors, 0, DbCode::Ok, nullptr},
    };
    for (const Case& c : cases) {
        PageHarness h(c.category);
        h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR,Par1) VALUES (2,'Группа «№1»','%1','U;В')")
                       .arg(h.d.table));
        h.listGroups();
        ASSERT_EQ(h.rowCount(), 1);
        const QString success = h.status();
        ASSERT_EQ(success, h.page->texts().listReceived);

        QueryResult result;
        result.error = c.error;
        result.fieldErrors = c.fieldErrors;
        h.page->listReader().reportListErrors(result);
        EXPECT_EQ(h.status(), c.status ? QString::fromUtf8(c.status) : success) << h.d.table.toStdString();
        EXPECT_EQ(h.rowCount(), 1);
    }
}

// A row's definitions lookup that could not read a field, or failed, is
// reported again when the load ends: the rows' own success texts come after it.
TEST(CategoryPageListErrors, anUnreadableDefinitionIsReportedAndNotHiddenByTheRows) {
    struct Case {
        Category category;
        int fieldErrors;
        int error;
        const char* immediate;  // the status right after the lookup
        const char* status;     // after the load; nullptr: the load's own success text stays
    };
    const Case cases[] = {
        {Category::Others, 1, DbCode::Ok, "Ошибка 1006 (группы,все элементы)", "Ошибка 1006 (группы,все элементы)"},
        {Category::Resistors, 10, DbCode::Ok, "Ошибка 1006 (группы,все резисторы)",
         "Ошибка 1006 (группы,все резисторы)"},
        // A failed lookup is the last word.
        {Category::Chips, 2, DbCode::ExecuteFailed, "Ошибка 1005 (группы,все микросхемы)",
         "Ошибка 1005 (группы,все микросхемы)"},
        // A group with no row in GS is no failure of the load.
        {Category::Diodes, 0, DbCode::NoData, "Группа не не найдена (все диоды)", nullptr},
        {Category::Capacitors, 0, DbCode::Ok, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        PageHarness h(c.category);
        h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR,Par1) VALUES (2,'Группа «№1» 🔧','%1','U;В')")
                       .arg(h.d.table));
        const QString before = h.status();
        QueryResult lookup;
        lookup.error = c.error;
        lookup.fieldErrors = c.fieldErrors;
        h.page->listReader().reportDefinitionsErrors(lookup);
        EXPECT_EQ(h.status(), c.immediate ? QString::fromUtf8(c.immediate) : before) << h.d.table.toStdString();

        h.listGroups();
        EXPECT_EQ(h.rowCount(), 1);
        EXPECT_EQ(h.status(), c.status ? QString::fromUtf8(c.status) : h.page->texts().listReceived)
            << h.d.table.toStdString();

        // Reported once: the next load starts clean.
        h.listGroups();
        EXPECT_EQ(h.status(), h.page->texts().listReceived) << h.d.table.toStdString();
    }
}

}  // namespace
}  // namespace velmora::test
