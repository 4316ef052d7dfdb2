#include "support/AsUnprivileged.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace velmora::test {
namespace {

std::optional<QStringList> said;

// A step in a child process that waits for what never comes (a pipe nobody
// writes) uses no processor time: it is killed once it has used next to none
// for the idle bound, and the test is told so; one that runs without end is
// stopped by its processor-time budget. Neither waits on the clock alone.
TEST(ChildStep, aStepThatNeverEndsIsEndedWithAWord) {
    EXPECT_NONFATAL_FAILURE(said = inChild([] { return true; },
                                           [] {
                                               int never[2];
                                               char byte = 0;
                                               if (::pipe(never) == 0) (void)!::read(never[0], &byte, 1);
                                               return QStringList{"ended"};
                                           },
                                           StepLimits{kStepBudgetSeconds, 2}),
                            "it waited for what never comes");
    EXPECT_FALSE(said);
    EXPECT_NONFATAL_FAILURE(said = inChild([] { return true; },
                                           [] {
                                               volatile bool going = true;
                                               while (going) {
                                               }
                                               return QStringList{"ended"};
                                           },
                                           StepLimits{1, kStepIdleSeconds}),
                            "it did not end");
    EXPECT_FALSE(said);
    said = asUnprivileged([] { return QStringList{QString::number(::geteuid()), "«склад» 😀"}; });
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, (QStringList{QString::number(::geteuid() == 0 ? kUnprivileged : ::geteuid()), "«склад» 😀"}));
}

}  // namespace
}  // namespace velmora::test
