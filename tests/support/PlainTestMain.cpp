// The main of the test programs built without the program's libraries (the
// number rules once more with another long double): GoogleTest's own, with
// the same limits on each test as every other test program.
#include "support/TestLimits.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return velmora::test::TestLimits::runAllTests();
}
