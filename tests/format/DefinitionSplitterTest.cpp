#include "format/DefinitionSplitter.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct SplitCase {
    QString definition;
    QString symbolPart;
    QString unitPart;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.definition.toStdString();
}

class DefinitionSplitterTest : public ::testing::TestWithParam<SplitCase> {};

// A split gives the same parts on a fresh splitter and on one that holds
// another group's definition, so a stale symbol or unit would show.
TEST_P(DefinitionSplitterTest, SplitsWhateverTheSplitterHeldBefore)
{
    const SplitCase& c = GetParam();
    for (const QString& before : {QString(), QStringLiteral("Imax;А")}) {
        DefinitionSplitter splitter;
        if (!before.isEmpty())
            splitter.split(before);
        splitter.split(c.definition);
        EXPECT_EQ(splitter.symbolPart(), c.symbolPart) << "after " << before.toStdString();
        EXPECT_EQ(splitter.unitPart(), c.unitPart) << "after " << before.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, DefinitionSplitterTest,
    ::testing::Values(
        SplitCase{"U;V", "U=", "V "},
        SplitCase{"Uст;В", "Uст=", "В "},
        SplitCase{"U;V;more text", "U=", "V "},
        SplitCase{"U;V;", "U=", "V "},
        SplitCase{";", "=", " "},
        SplitCase{";V", "=", "V "},
        SplitCase{"U;", "U=", " "},
        SplitCase{"-;V", "-=", "V "},
        SplitCase{"U ; V", "U =", " V "},
        SplitCase{"a%3;%2", "a%3=", "%2 "},
        SplitCase{"R;Ом,кОм,МОм", "R=", "Ом,кОм,МОм "},
        SplitCase{"U~x;V~y", "U~x=", "V~y "},
        // Not used by the group.
        SplitCase{"-", "", ""},
        // No usable definition: the bare value shows, never an earlier group's symbol.
        SplitCase{"", "", ""},
        SplitCase{" -", "", ""},
        SplitCase{"- ", "", ""},
        SplitCase{"abc", "", ""},
        SplitCase{"<NULL>", "", ""},
        SplitCase{"Error", "", ""}));

TEST(DefinitionSplitter, StartsEmpty)
{
    DefinitionSplitter splitter;
    EXPECT_EQ(splitter.symbolPart(), QString());
    EXPECT_EQ(splitter.unitPart(), QString());
}

TEST(DefinitionSplitter, ClearEmptiesBothParts)
{
    DefinitionSplitter splitter;
    splitter.split(QStringLiteral("U;V"));
    splitter.clear();
    EXPECT_EQ(splitter.symbolPart(), QString());
    EXPECT_EQ(splitter.unitPart(), QString());
    splitter.split(QStringLiteral("I;A"));
    EXPECT_EQ(splitter.symbolPart(), QStringLiteral("I="));
    EXPECT_EQ(splitter.unitPart(), QStringLiteral("A "));
}

}  // namespace
}  // namespace velmora
