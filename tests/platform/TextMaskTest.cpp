#include "platform/Text.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

namespace {

// The rules written out as a table over every (text, mask) suffix pair:
// slow, obviously right, and the yardstick for the real test.
bool referenceMatch(const QString& text, const QString& mask) {
    const std::u32string t = text.toStdU32String();
    const std::u32string m = mask.toStdU32String();
    // ok[i][j]: text from i matches mask from j.
    std::vector<std::vector<char>> ok(t.size() + 1, std::vector<char>(m.size() + 1, 0));
    ok[t.size()][m.size()] = 1;
    for (size_t i = t.size() + 1; i-- > 0;) {
        for (size_t j = m.size(); j-- > 0;) {
            const char32_t c = m[j];
            if (c == U'*') {
                ok[i][j] = ok[i][j + 1] || (i < t.size() && ok[i + 1][j]);
            } else if (i < t.size()) {
                const bool one = c == U'?' || (c == U'#' ? (t[i] >= U'0' && t[i] <= U'9') : c == t[i]);
                ok[i][j] = one && ok[i + 1][j + 1];
            }
        }
    }
    return ok[0][0];
}

}  // namespace

TEST(TextMask, RulesOfTheMaskCharacters) {
    struct Case { const char* text; const char* mask; bool match; };
    const Case cases[] = {
        // A parameter cell: symbol, "=", value, blank, unit, blank.
        {"Uобр=400 В ", "*=*#* *", true},
        {"Uобр=400В", "*=*#* *", false},           // no blank anywhere after the digit
        {"Uобр=В В ", "*=*#* *", false},           // no digit
        {"a=b c=5 В ", "*=*#* *", true},           // a symbol holding "=" and a blank
        {"12 ", "*=*#* *", false},                  // a bare value has no "="
        {"=0 ", "*=*#* *", true},
        {"R=4.7 кОм ", "#* *", false},
        {"4.7 кОм ", "#* *", true},
        {"470 Ом", "* Ом", true},
        {"470 кОм", "* Ом", false},
        {"0.25 вт", "#* вт", true},
        // "?" is one character, whatever its size in memory.
        {"⚡", "?", true},
        {"😀", "?", true},
        {"😀😀", "?", false},
        {"«Ёлка»", "?Ёлка?", true},
        {"'кавычки'", "'*'", true},
        // "#" is one decimal digit, nothing else.
        {"٣", "#", false},
        {"7", "#", true},
        {"", "#", false},
        // "*" runs collapse and may be empty anywhere.
        {"", "***", true},
        {"abd", "a**c", false},
        {"abbc", "a**c", true},
        {"ac", "a*c", true},
        {"aXbXc", "*b*", true},
        {"abab", "*ab", true},
        {"abab", "ab*ab", true},
        {"aba", "ab*ab", false},                  // the two fixed ends may not overlap
        {"ab", "a*?*b", false},
        {"aXb", "a*?*b", true},
        // Without "*" the lengths must agree.
        {"abc", "abc", true},
        {"abcd", "abc", false},
        {"ab", "abc", false},
        {"x", "", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text), mask = QString::fromUtf8(c.mask);
        EXPECT_EQ(matchesMask(text, mask), c.match) << c.text << " ~ " << c.mask;
        EXPECT_EQ(referenceMatch(text, mask), c.match) << "reference: " << c.text << " ~ " << c.mask;
    }
}

TEST(TextMask, AgreesWithTheRulesOnRandomTextsAndMasks) {
    // Small alphabets make near misses and overlaps common.
    const QString textLetters = QStringLiteral("ab=7 Ж😀");
    const QString maskLetters = QStringLiteral("ab=7 Ж*?#");
    const std::u32string tl = textLetters.toStdU32String(), ml = maskLetters.toStdU32String();
    QRandomGenerator random(20261212);
    for (int round = 0; round < 20000; ++round) {
        std::u32string t, m;
        const int tn = random.bounded(12), mn = random.bounded(8);
        for (int i = 0; i < tn; ++i) t += tl[random.bounded(int(tl.size()))];
        for (int i = 0; i < mn; ++i) m += ml[random.bounded(int(ml.size()))];
        const QString text = QString::fromStdU32String(t), mask = QString::fromStdU32String(m);
        ASSERT_EQ(matchesMask(text, mask), referenceMatch(text, mask))
            << text.toStdString() << " ~ " << mask.toStdString();
    }
}

TEST(TextMask, LongNearMissesGiveTheRightAnswer) {
    // 100 KB cells that fail only at their last character.
    const QString equals = QString(50000, QLatin1Char('=')) + QString(50000, QLatin1Char('7'));
    EXPECT_FALSE(matchesMask(equals, QStringLiteral("*=*#* *")));
    EXPECT_TRUE(matchesMask(equals + QStringLiteral(" "), QStringLiteral("*=*#* *")));
    const QString as = QString(100000, QLatin1Char('a'));
    EXPECT_FALSE(matchesMask(as, QStringLiteral("*a*a*a*a*a*b")));
    EXPECT_TRUE(matchesMask(as + QStringLiteral("b"), QStringLiteral("*a*a*a*a*a*b")));
}
