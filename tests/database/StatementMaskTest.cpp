#include "database/StatementMask.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(StatementMask, FillsInOnePass) {
    struct Case { const char* mask; QStringList values; const char* expected; };
    const Case cases[] = {
        {"%1-%2", {"a", "b"}, "a-b"},
        {"%12 and %1", {"x", "", "", "", "", "", "", "", "", "", "", "twelve"}, "twelve and x"},
        {"%10", {"one"}, ""},          // %10 is its own placeholder, not %1 followed by 0
        {"100%% %1", {"sure"}, "100% sure"},
        {"%1%2", {"%2", "B"}, "%2B"},  // a substituted value is never scanned again
        {"%1 %3", {"a"}, "a "},        // a missing value fills as ""
        {"%", {}, "%"},
        {"%22", {}, "%22"},             // beyond %21: left as it stands
        {"Val=%1", {"5"}, "Val=5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillText(QString::fromUtf8(c.mask), c.values), QString::fromUtf8(c.expected)) << c.mask;
}

TEST(StatementMask, SqlDoublesQuotesOfEverySubstitutedValueOnly) {
    EXPECT_EQ(fillSql("SELECT * FROM GS WHERE Nam='%1' AND UGR='%2'", {"O'Brien", "Others"}),
              "SELECT * FROM GS WHERE Nam='O''Brien' AND UGR='Others'");
    EXPECT_EQ(fillSql("'%1'", {"%2 '"}), "'%2 '''");
    EXPECT_EQ(sqlQuoted("''"), "''''");
}
