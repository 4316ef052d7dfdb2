/*
 * Runs tables of literal inputs through the text helpers for mask matching, integer and real
 * parsing and character counting, where a refused number must come back as an empty optional,
 * never as zero.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(TextMask, MatchesWholeText) {
    struct Case { const char* text; const char* mask; bool match; };
    // In the first row "*" takes "U", "#" one digit and the mask's blank a blank after it; the
    // next two rows fail for want of "=" and of a digit.
    const Case cases[] = {
        {"U=12.346 В ", "*=*#* *", true},
        {"12 ", "*=*#* *", false},
        {"U=x В ", "*=*#* *", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a7", "a#", true},
        {"aa", "a#", false},
        {"", "*", true},
        {"", "", true},
        {"x", "", false},
        {"anything at all", "*", true},
        {"ab", "a*b*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesMask(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), c.match)
            << c.text << " ~ " << c.mask;
}

TEST(EditValueKinds, IntegerKind) {
    struct Case { const char* text; std::optional<int> value; };
    // Both "$" and "0x" introduce hexadecimal, with no sign allowed after them. Eight digits fill
    // the 32-bit pattern, so "$FFFFFFFF" reads as -1, while a ninth significant digit is refused,
    // as is decimal overflow. The smallest int is written as a subtraction because 2147483648 does
    // not fit an int.
    const Case cases[] = {
        {"15", 15},     {"+7", 7},      {"-3", -3},          {"$1F", 31},  {"0x1f", 31},
        {"0", 0},       {"", std::nullopt}, {"1.5", std::nullopt}, {"abc", std::nullopt},
        {"-", std::nullopt}, {"99999999999", std::nullopt}, {"2147483647", 2147483647},
        {"12a", std::nullopt}, {"$", std::nullopt}, {"0xZZ", std::nullopt}, {" 5", std::nullopt},
        {"$-1", std::nullopt}, {"0x+1", std::nullopt}, {"$FFFFFFFF", -1}, {"$123456789", std::nullopt},
        {"0x", std::nullopt}, {"+", std::nullopt}, {"-2147483648", int(-2147483647 - 1)},
    };
    for (const auto& c : cases) EXPECT_EQ(integerValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(EditValueKinds, RealKind) {
    struct Case { const char* text; std::optional<double> value; };
    // The accepted values are exactly representable in binary, so comparing with EXPECT_EQ is
    // sound.
    const Case cases[] = {
        {"0.25", 0.25}, {"-1.5", -1.5}, {"3", 3}, {"1e3", 1000}, {".5", 0.5},
        {"1,5", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
        {"1e", std::nullopt}, {" 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(realValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(CharacterCount, CountsCodePointsNotUtf16Units) {
    // "КТ315😀𠀀" takes nine UTF-16 units but counts seven, as each of its last two characters is a
    // surrogate pair.
    const struct { QString text; qsizetype count; } cases[] = {
        {QString(), 0},
        {QStringLiteral("Резистор"), 8},
        {QStringLiteral("😀"), 1},
        {QStringLiteral("КТ315😀𠀀"), 7},
        {QString(QChar(0xD800)) + QStringLiteral("а"), 2},  // a lone surrogate still counts once
    };
    for (const auto& c : cases) EXPECT_EQ(velmora::characterCount(c.text), c.count) << c.text.toStdString();
}
