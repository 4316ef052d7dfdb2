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
        h.page->reportListErrors(result);
        EXPECT_EQ(h.status(), c.status ? QString::fromUtf8(c.status) : success) << h.d.table.toStdString();
        EXPECT_EQ(h.rowCount(), 1);
    }
}

}  // namespace
}  // namespace velmora::test
