#include "model/Category.h"
#include "platform/NumberBox.h"
#include "stock/TakeQuantityDialog.h"
#include "support/TestEnv.h"
#include "TestInput.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The quantity box as the quantity dialogs build it.
struct QuantityBox {
    test::TestEnv env{false};
    TakeQuantityDialog dialog{env.ctx, descriptor(Category::Others)};
    NumberBox& box = *dialog.quantityBox();
};

// Replaces the whole text by typing, key by key, as a user would.
void retype(NumberBox& box, const QString& keys) {
    box.selectAll();
    test::typeKeys(&box, keys);
}

struct TypingCase {
    const char* keys;
    const char* shown;
    std::optional<int> value;
};

class QuantityBoxTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(QuantityBoxTyping, KeepsOnlyNumbersAndTheirBeginnings) {
    const TypingCase& c = GetParam();
    QuantityBox quantity;
    NumberBox& box = quantity.box;
    retype(box, QString::fromUtf8(c.keys));
    EXPECT_EQ(box.text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(box.integer(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuantityBoxTyping,
    ::testing::Values(TypingCase{"150", "150", 150}, TypingCase{"+007", "+007", 7}, TypingCase{"-12", "-12", -12},
                      TypingCase{"$ff", "$ff", 255}, TypingCase{"$FF", "$FF", 255}, TypingCase{"0x1f", "0x1f", 31},
                      TypingCase{"0X1F", "0X1F", 31},
                      // beginnings of a number stay, without a value
                      TypingCase{"-", "-", std::nullopt}, TypingCase{"+", "+", std::nullopt},
                      TypingCase{"$", "$", std::nullopt}, TypingCase{"0x", "0x", std::nullopt},
                      // anything else is undone key by key
                      TypingCase{"12a", "12", 12}, TypingCase{"1 2", "12", 12}, TypingCase{"1.5", "15", 15},
                      // a refused key brings back the last number, not the beginning typed after it
                      TypingCase{"--3", "03", 3}, TypingCase{"$-1", "01", 1}, TypingCase{"-$1", "01", 1},
                      TypingCase{"$fg", "$f", 15},
                      // beyond the 32-bit range the last digit is refused
                      TypingCase{"2147483647", "2147483647", 2147483647},
                      TypingCase{"2147483648", "214748364", 214748364},
                      TypingCase{"99999999999", "999999999", 999999999},
                      TypingCase{"-2147483648", "-2147483648", -2147483647 - 1}));

TEST(QuantityBox, StartsAtZeroAndAnEmptiedBoxShowsZero) {
    QuantityBox quantity;
    NumberBox& box = quantity.box;
    EXPECT_EQ(box.text(), "0");
    retype(box, "45");
    box.selectAll();
    test::pressKey(&box, Qt::Key_Delete);
    EXPECT_EQ(box.text(), "0");
    EXPECT_EQ(box.integer(), 0);
}

TEST(QuantityBox, RefusedKeyLeavesTextAndCaret) {
    QuantityBox quantity;
    NumberBox& box = quantity.box;
    retype(box, "12");
    box.setCursorPosition(1);
    test::typeKeys(&box, "a");
    EXPECT_EQ(box.text(), "12");
    EXPECT_EQ(box.cursorPosition(), 1);
    // The undone text is the last accepted one, not the beginning "-" that followed it.
    retype(box, "-");
    test::typeKeys(&box, "x");
    EXPECT_EQ(box.text(), "12");
}

struct EnterCase {
    const char* keys;
    const char* after;
};

class QuantityBoxEnter : public ::testing::TestWithParam<EnterCase> {};

TEST_P(QuantityBoxEnter, RewritesInPlainDecimal) {
    QuantityBox quantity;
    NumberBox& box = quantity.box;
    retype(box, QString::fromUtf8(GetParam().keys));
    test::pressKey(&box, Qt::Key_Return);
    EXPECT_EQ(box.text(), QString::fromUtf8(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(Texts, QuantityBoxEnter,
                         ::testing::Values(EnterCase{"$1F", "31"}, EnterCase{"0x1f", "31"}, EnterCase{"+007", "7"},
                                           EnterCase{"-0", "0"}, EnterCase{"-25", "-25"}, EnterCase{"$ff", "255"},
                                           EnterCase{"-", "-"}, EnterCase{"0x", "0x"}));

}  // namespace
}  // namespace velmora
