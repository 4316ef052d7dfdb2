#include "PartEditHarness.h"

#include <gtest/gtest-spi.h>

#include <string>

namespace velmora::test {
namespace {

// A test that waits for a box which never comes fails with a word, and the
// tests after it still run: the harness reads no box past an empty list.
TEST(PartEditHarness, aBoxThatNeverCameFailsTheTestThatAwaitedIt) {
    PartEditHarness h(Category::Transistors);
    const QString group = QStringLiteral("Биполярные «n-p-n» 😀");
    h.addGroup(2, group, {"Uкэ;В", "Iк;мА"});
    h.addPart(17, QStringLiteral("КТ315Б"), group, 25, QStringLiteral("д'Артаньян"), {"20"});
    h.openAndLoad(shownPart(false, QStringLiteral("17"), group, QStringLiteral("д'Артаньян"), {"20"}));
    ASSERT_TRUE(h.env.boxes.shown().empty());
    ::testing::TestPartResultArray failures;
    QString caption = QStringLiteral("не прочитано");
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        caption = h.lastBox().caption;
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("no box was shown"), std::string::npos);
    EXPECT_EQ(caption, QString());
}

}  // namespace
}  // namespace velmora::test
