#include "ExtendedOracle.h"
#include "NumberSweeps.h"
#include "numbers/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

using namespace velmora;

TEST(NumberText, NumberFromFieldText) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"12", 12},       {"470.0", 470},   {"-3.5", -3.5},    {"0.001", 0.001},
        {"1.5E3", 1500},  {"2e-3", 0.002},  {"1.2.3", 1.2},    {"<NULL>", 0},
        {"Error", 0},     {"", 0},          {"12 В", 12},      {"1 2", 12},
        {"-", 0},         {".5", 0.5},      {"4.7e+2", 470},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberFromText(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(NumberText, TextFromNumber) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {0, "0"},         {2.5, "2.5"},     {100, "100"},         {-0.5, "-0.5"},
        {0.5, "0.5"},     {12.346, "12.346"}, {1e20, "100000000000000000000"},
        {0.001, "0.001"}, {1234567.125, "1234567.125"}, {-3.142, "-3.142"},
        {0.1 + 0.2, "0.3"},
    };
    for (const auto& c : cases) EXPECT_EQ(textFromNumber(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(NumberText, RoundToStepHalfToEven) {
    struct Case { double in; const char* shown; };
    const Case cases[] = {
        {12.3456, "12.346"}, {0.0004, "0"}, {0.0006, "0.001"}, {-3.14159, "-3.142"},
        {100, "100"},        {0.0005, "0"}, {0.0015, "0.002"}, {-0.0004, "0"}, {2.5005, "2.501"},
        {0.0025, "0.002"},   {1.2345, "1.234"}, {-0.0025, "-0.002"}, {-0.0005, "0"},
        {871837.8455, "871837.846"}, {999999999999.9995, "1000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(textFromNumber(roundToStep(c.in)), QString::fromUtf8(c.shown)) << c.in;
}

namespace velmora {
namespace {

// The worked examples of the number rules, digit for digit.
TEST(NumberText, WrittenWithFifteenDigitsFoundByScaling) {
    struct Case { double value; std::string text; };
    const Case cases[] = {
        {0.999999999999996, "1"},            // rounds up to the power of ten
        {0.999999999999994, "0.999999999999994"},
        {0.00999999999999996, "0.01"},
        {1.0 / 3, "0.333333333333333"},
        {0.3 / 0.1, "3"},                    // 2.9999999999999996
        {0.047, "0.047"},
        {470.0, "470"},
        {4.70, "4.7"},
        {-10000001.0, "-10000001"},
        {2.2 * 100000, "220000"},
        {1e20, "100000000000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {-0.0, "0"},
        {-0.5, "-0.5"},
        {1e-20, "0.00000000000000000001"},
        {5e-324, "0." + std::string(323, '0') + "494065645841247"},
        {1.7976931348623157e308, "179769313486232" + std::string(294, '0')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textFromNumber(c.value).toStdString(), c.text) << c.value;
        EXPECT_EQ(textFromNumberStepwise(c.value).toStdString(), c.text) << c.value;
    }
}

// The shortcut through the shortest digits must give the scaled digits for
// every value a list can show: the multiples of 0.001 (as rounded to a double),
// near zero, around every power of ten and anywhere up to 10^15.
TEST(NumberText, ShortcutWritesWhatScalingWrites) {
    const auto same = [](double v) {
        const QString fast = textFromNumber(v);
        const QString stepwise = textFromNumberStepwise(v);
        if (fast == stepwise) return true;
        ADD_FAILURE() << std::setprecision(17) << v << ": " << fast.toStdString() << " vs " << stepwise.toStdString();
        return false;
    };
    int failures = 0;
    for (long long n = -2'000'000; n <= 2'000'000 && failures < 5; ++n) failures += !same(roundToStep(n * 0.001));
    for (long long power = 10; power <= 1'000'000'000'000'000LL && failures < 5; power *= 10)
        for (long long n = power - 2000; n <= power + 2000; ++n) failures += !same(roundToStep(double(n) * 0.001));
    std::mt19937_64 random(16);
    for (int i = 0; i < 200'000 && failures < 5; ++i) {
        const long long n = static_cast<long long>(random() % 1'000'000'000'000'000ULL);
        failures += !same(roundToStep(double(n) * 0.001));
    }
    // And any double at all, nearly nines included.
    for (int i = 0; i < 200'000 && failures < 5; ++i) {
        double v;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) failures += !same(v);
    }
    for (double v = 0.999999999999990; v < 1.0 && failures < 5; v = std::nextafter(v, 2.0)) failures += !same(v);
    EXPECT_EQ(failures, 0);
}

TEST(NumberText, ReadStepByStep) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"0.3", 0.1 + 0.2},   // 3 times the tenth, kept as a double: not the double nearest 0.3
        {"4.7", 4.7},         {"-0.5", -0.5},   {"1,5", 15},      {"4.7 кОм", 4.7},
        {"1e2x3", 100},       // the exponent ends at the first character that is not a digit
        {"1E+2 5", 100},      {"2e-1", 0.2},    {"1e", 1},        {"1e-", 1},
        {"5e 3", 5},          {"--5", -5},      {"5-3", 53},      {"0e99999", 0},
        {"1.2.3", 1.2},       {"<Binary>", 0},  {"abc", 0},       {"+7", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(numberFromText(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Whole numbers of up to fifteen digits are exact at every step, so the
// library's reading that serves them gives the rule's double.
TEST(NumberText, WholeNumbersReadExactly) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 100'000; ++i) {
        const long long n = static_cast<long long>(random() % 1'000'000'000'000'000ULL);
        ASSERT_EQ(numberFromText(QString::number(n)), double(n)) << n;
        ASSERT_EQ(numberFromText(QString::number(-n)), -double(n)) << n;
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

#ifdef VELMORA_EXTENDED_ORACLE
// Rounding to the step without switching the rounding mode gives what the
// library's nearest-integer rounding of the extended quotient gives, halves
// to even, up to the largest quotients.
TEST(NumberText, RoundToStepAsTheLibraryRounds) {
    const auto reference = [](double v) {
        const long double whole = std::nearbyintl(static_cast<long double>(v) / 0.001);
        const double r = static_cast<double>(whole * static_cast<long double>(0.001));
        return r == 0 ? 0.0 : r;
    };
    std::mt19937_64 random(3);
    std::vector<double> values = {0.0005, 0.0015, 0.0025, -0.0025, 2.5005, 1.2345, 9.2e15, -9.3e15, 1e300, -1e-300};
    for (int i = 0; i < 200'000; ++i) {
        values.push_back(double(static_cast<long long>(random() % 2'000'000'000) - 1'000'000'000) * 0.0005);
        double v;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    int failures = 0;
    for (double v : values)
        if (roundToStep(v) != reference(v) && ++failures < 5) ADD_FAILURE() << std::setprecision(17) << v;
    EXPECT_EQ(failures, 0);
}
#endif

// A plain decimal field takes a short way to its shown text; it must give
// what the long way (read, round to 0.001, write, after a division by a power
// of ten for nominals) gives, for every text it takes.
TEST(NumberText, ThousandthsWriteWhatTheLongWayWrites) {
    struct Shape { const char* text; bool taken; };
    const Shape shapes[] = {
        {"15.0", true},   {"0.012", true},  {"-3", true},         {"007.50", true},  {"5.", true},
        {"12.345", true}, {"-0.000", true}, {"999999999.999", true}, {"999999999", true}, {"999999999999", false},
        {"1e5", false},   {".5", false},    {"1.2345", false},    {"1,5", false},    {"", false},
        {"-", false},     {"1.2.3", false}, {" 1", false},        {"1 ", false},     {"+7", false},
        {"1000000000000", false}, {"1000000000.0", false}, {"4.7 кОм", false}, {"٣", false},
    };
    for (const Shape& s : shapes) {
        long long t = 0;
        EXPECT_EQ(readThousandths(QString::fromUtf8(s.text), t), s.taken) << s.text;
    }

    const int shifts[] = {0, 1, -2, -5, 3, -9, 9};
    int failures = 0;
    int taken = 0;
    const auto check = [&](const std::string& text) {
        long long t = 0;
        const QString field = QString::fromStdString(text);
        if (!readThousandths(field, t)) return;
        ++taken;
        const double longWay = roundToStep(numberFromText(field), 0.001);
        if (numberOfThousandths(t) != longWay && ++failures < 5) ADD_FAILURE() << text << ": the number";
        for (int shift : shifts) {
            char fast[kNumberTextMax], slow[kNumberTextMax];
            const std::string divisor = "1e" + std::to_string(-shift);
            const std::string a(fast, size_t(writeThousandths(t, shift, fast)));
            const std::string b(slow, size_t(writeNumberText(longWay / std::strtod(divisor.c_str(), nullptr), slow)));
            if (a != b && ++failures < 5) ADD_FAILURE() << text << " shifted " << shift << ": " << a << " vs " << b;
        }
    };
    test::forEachPlainDecimalText(check);
    EXPECT_EQ(failures, 0);
    EXPECT_GT(taken, 1'000'000);
}

}  // namespace
}  // namespace velmora
