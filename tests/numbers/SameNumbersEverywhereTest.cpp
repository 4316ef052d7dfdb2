// The number rules give the same results whatever the width of the machine's
// `long double`. Where it is the 80-bit format, every result is compared with
// the rules as first written on it; everywhere, whole sweeps are compared with
// digests recorded from those, so the builds with a 64-bit and a 128-bit
// `long double` must give the very same numbers and texts.

#include "ExtendedOracle.h"
#include "NumberSweeps.h"
#include "numbers/Extended.h"
#include "numbers/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>

namespace velmora {
namespace {

using test::bitsOf;
using test::Digest;

// Digests of the sweeps below as the 80-bit rules give them.
constexpr std::uint64_t kRoundedValues = 0xA75FC4E66B9B42A3ULL;
constexpr std::uint64_t kRoundedFields = 0xDA20058F07430478ULL;
constexpr std::uint64_t kReadTexts = 0xEAFDFC0B2C9CEF84ULL;
constexpr std::uint64_t kWrittenValues = 0x52852F32AF44E5B5ULL;
constexpr std::uint64_t kThousandthsAndProducts = 0x2CC0B34EC7988E55ULL;

// What the 80-bit rules give, where they exist.
#ifdef VELMORA_EXTENDED_ORACLE
#define OLD(...) [&] { return __VA_ARGS__; }
#else
#define OLD(...) nullptr
#endif

std::string show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Compares each result with the 80-bit rules where they exist, and the
// sweep's digest with the recorded one everywhere.
class Sweep {
public:
    explicit Sweep(std::uint64_t recorded) : recorded_(recorded) {}
    ~Sweep() {
        EXPECT_EQ(failures_, 0);
        EXPECT_EQ(digest_.value(), recorded_) << "results differ from those recorded on the 80-bit rules";
#ifdef VELMORA_EXTENDED_ORACLE
        EXPECT_EQ(oracleDigest_.value(), recorded_) << "the recorded digest is not that of the 80-bit rules";
#endif
        EXPECT_GT(count_, 0);
    }

    // One result and what the 80-bit rules give for it (ignored without them).
    template <typename T, typename Old>
    void check(const T& result, const Old& old, const std::string& what) {
        ++count_;
        digest_.add(result);
#ifdef VELMORA_EXTENDED_ORACLE
        const T expected = old();
        oracleDigest_.add(expected);
        if (!same(result, expected) && ++failures_ <= 5)
            ADD_FAILURE() << what << ": " << shown(result) << " where the 80-bit rules give " << shown(expected);
#else
        (void)old;
        (void)what;
#endif
    }

private:
    static bool same(double a, double b) { return bitsOf(a) == bitsOf(b); }
    static bool same(const std::string& a, const std::string& b) { return a == b; }
    static std::string shown(double v) { return show(v); }
    static std::string shown(const std::string& s) { return s; }

    std::uint64_t recorded_;
    Digest digest_;
    Digest oracleDigest_;
    int failures_ = 0;
    long long count_ = 0;
};

std::string text(double v) {
    char buf[kNumberTextMax];
    return std::string(buf, size_t(writeNumberText(v, buf)));
}

#ifdef VELMORA_EXTENDED_ORACLE
// The rules write what scaling finds; their shortcut through the shortest
// digits gives the same wherever it is taken.
std::string oldText(double v) { return oracle::textFromNumberStepwise(v); }
#endif

TEST(SameNumbersEverywhere, RoundingToAStep) {
    Sweep sweep(kRoundedValues);
    const std::vector<double> values = test::valuesToRound();
    for (double step : test::steps())
        for (double v : values)
            sweep.check(roundToStep(v, step), OLD(oracle::roundToStep(v, step)),
                        show(v) + " to " + show(step));
}

// The texts of the plain decimal fields, read, rounded to 0.001 and written
// the long way, as a list shows a field that its short way does not take.
TEST(SameNumbersEverywhere, RoundingThePlainDecimalFields) {
    Sweep sweep(kRoundedFields);
    test::forEachPlainDecimalText([&](const std::string& field) {
        const QString t = QString::fromStdString(field);
        const double shown = roundToStep(numberFromText(t), 0.001);
        sweep.check(shown, OLD(oracle::roundToStep(oracle::numberFromText(t), 0.001)), field);
        sweep.check(text(shown), OLD(oldText(shown)), field);
    });
}

TEST(SameNumbersEverywhere, ReadingFieldTexts) {
    Sweep sweep(kReadTexts);
    for (const QString& t : test::longWayTexts()) {
        const double read = numberFromText(t);
        sweep.check(read, OLD(oracle::numberFromText(t)), t.toStdString());
        const double shown = roundToStep(read, 0.001);
        sweep.check(shown, OLD(oracle::roundToStep(read, 0.001)), t.toStdString());
        sweep.check(text(shown), OLD(oldText(shown)), t.toStdString());
    }
}

TEST(SameNumbersEverywhere, WritingFifteenDigits) {
    Sweep sweep(kWrittenValues);
    for (double v : test::valuesToWrite()) {
        sweep.check(textFromNumberStepwise(v).toStdString(), OLD(oracle::textFromNumberStepwise(v)),
                    show(v));
        sweep.check(text(v), OLD(oldText(v)), show(v));
    }
}

// A plain field's thousandths as a double, and a shown nominal times its
// unit's factor, as the nominal is read back.
TEST(SameNumbersEverywhere, ThousandthsAndNominalProducts) {
    Sweep sweep(kThousandthsAndProducts);
    std::mt19937_64 random(47);
    for (long long t = -300'000; t <= 300'000; ++t)
        sweep.check(numberOfThousandths(t), OLD(oracle::numberOfThousandths(t)), std::to_string(t));
    for (int i = 0; i < 300'000; ++i) {
        const long long t = static_cast<long long>(random() % 2'000'000'000'000ULL) - 1'000'000'000'000LL;
        sweep.check(numberOfThousandths(t), OLD(oracle::numberOfThousandths(t)), std::to_string(t));
    }
    const auto product = [](double a, double b) { return (Extended(a) * Extended(b)).toDouble(); };
    const double factors[] = {100000.0, 100.0, 0.1};
    for (int i = 0; i < 300'000; ++i) {
        // A shown number of up to three places, and any number at all.
        // The places are drawn first, as the recorded digests were.
        const std::string places = std::to_string(random() % 1000);
        const std::string shown = std::to_string(random() % 1'000'000) + "." + places;
        const double a = numberFromText(QString::fromStdString(shown));
        const double b = test::fromBits(random());
        for (double f : factors)
            sweep.check(product(a, f), OLD(oracle::product(a, f)), shown + " times " + show(f));
        const double c = test::fromBits(random());
        if (!std::isnan(b) && !std::isnan(c))
            sweep.check(product(b, c), OLD(oracle::product(b, c)), show(b) + " times " + show(c));
    }
}

#ifdef VELMORA_LONG_DOUBLE_DIGITS
// A build that stands in for another processor has that processor's long double.
TEST(SameNumbersEverywhere, BuiltWithTheLongDoubleItStandsFor) {
    EXPECT_EQ(LDBL_MANT_DIG, VELMORA_LONG_DOUBLE_DIGITS);
}
#endif

// Results worth reading, recorded from the 80-bit rules.
TEST(SameNumbersEverywhere, RecordedCases) {
    struct Rounded { double value, step, result; };
    const Rounded rounded[] = {
        {2.5005, 0.001, 0x1.4020c49ba5e35p+1},       // 2.501: the extended quotient lies above the half
        {-2.5005, 0.001, -0x1.4020c49ba5e35p+1},
        {0.0005, 0.001, 0.0},                        // halves to the even thousandth
        {0.0015, 0.001, 0x1.0624dd2f1a9fcp-9},       // 0.002
        {1.0005, 0.001, 1.0},
        {8.0005, 0.001, 0x1.00083126e978dp+3},       // 8.001
        {999999.9995, 0.001, 1000000.0},             // up to the power of ten
        {1000000000.0005, 0.001, 1000000000.0},
        {9223372036854775.808, 0.001, 0x1.0624dd2f1a9fcp+53},  // the quotient 2^63
        {18446744073709551.616, 0.001, 0x1.0624dd2f1a9fcp+54}, // the quotient 2^64
        {1.7976931348623157e308, 0.001, 0x1.fffffffffffffp+1023},
        {4.9e-324, 0.001, 0.0},
        {0.125, 0.01, 0x1.eb851eb851eb8p-4},         // 0.12
        {0.135, 0.01, 0x1.1eb851eb851ecp-3},         // 0.14
        {2.675, 0.01, 0x1.55c28f5c28f5cp+1},         // 2.67
        {1e300, 1e-300, 0x1.7e43c8800759cp+996},
        {0.3, 0.1, 0x1.3333333333334p-2},
    };
    for (const Rounded& c : rounded)
        EXPECT_EQ(bitsOf(roundToStep(c.value, c.step)), bitsOf(c.result)) << show(c.value) << " to " << show(c.step);

    struct Read { std::string text; double value; };
    const std::string big = "1" + std::string(400, '0');
    const Read read[] = {
        {"1.5e-3", 0x1.89374bc6a7efap-10},  // the library's extended 10^-3 is one unit off
        {"1e-2", 0x1.47ae147ae147bp-7},
        {"0.3", 0x1.3333333333334p-2},      // three tenths kept as doubles: 0.30000000000000004
        {"2.5005", 0x1.4010624dd2f1bp+1},
        {"8.71837846", 0x1.16fcf4d2fb39fp+3},
        {"4.9406564584124654e-324", 0x0.0000000000001p-1022},
        {"1.7976931348623157e308", 0x1.fffffffffffffp+1023},
        {"1.7976931348623159e308", INFINITY},
        {"0.0001e309", 0x1.23a516e82d9bbp+1013},  // 10^309 exists in extended precision
        {"123456789012345678901234567890", 0x1.8ee90ff6c373dp+96},
        {"0." + std::string(323, '0') + "5", 0.0},
        {big + "e-4950", INFINITY},  // infinity times the smallest extended power
        {big + "e-4951", NAN},       // infinity times the extended zero
    };
    for (const Read& c : read) {
        const double v = numberFromText(QString::fromStdString(c.text));
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v)) << c.text;
        else
            EXPECT_EQ(bitsOf(v), bitsOf(c.value)) << c.text;
    }

    EXPECT_EQ(bitsOf(numberOfThousandths(1)), bitsOf(0.001));
    EXPECT_EQ(bitsOf(numberOfThousandths(-999'999'999'999)), bitsOf(-0x1.dcd64ffffdf3cp+29));
    // A nominal read back: the number times the unit's factor.
    EXPECT_EQ(bitsOf((Extended(0.47000000000000003) * Extended(0.1)).toDouble()), bitsOf(0x1.810624dd2f1abp-5));
    EXPECT_EQ(bitsOf((Extended(8.718378459999995) * Extended(100000.0)).toDouble()), bitsOf(0x1.a9b3bb126e974p+19));
}

#ifdef VELMORA_EXTENDED_ORACLE

long double asLongDouble(const Extended& x) {
    if (!x.isFinite()) return x.toDouble();
    const long double m = static_cast<long double>(x.significand());
    return x.isNegative() ? -std::ldexp(m, x.exponent()) : std::ldexp(m, x.exponent());
}

bool sameBits(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// Each step of the portable format is the hardware's: products, quotients,
// sums of either sign, the nearest integer and the nearest double, on
// operands of 53 and of 64 significant bits, normal, subnormal and beyond.
TEST(SameNumbersEverywhere, ExtendedStepsAreTheHardwares) {
    std::mt19937_64 random(53);
    const auto anyDouble = [&] {
        for (;;) {
            const double v = test::fromBits(random() % 8 == 0 ? random() % (1ULL << 54) : random());
            if (!std::isnan(v)) return v;
        }
    };
    int failures = 0;
    const auto expectSame = [&](const Extended& got, long double want, const char* what, double a, double b) {
        if (std::isnan(want) ? got.isNaN() : sameBits(asLongDouble(got), want)) {
            if (bitsOf(got.toDouble()) == bitsOf(static_cast<double>(want)) || std::isnan(want)) return;
        }
        if (++failures <= 5)
            ADD_FAILURE() << what << " of " << show(a) << " and " << show(b) << ": " << std::setprecision(21)
                          << asLongDouble(got) << " vs " << want;
    };
    for (int i = 0; i < 400'000; ++i) {
        const double a = anyDouble(), b = anyDouble(), c = anyDouble(), d = anyDouble();
        // Full 64-bit operands: products of two doubles.
        const Extended x = Extended(a) * Extended(b), y = Extended(c) * Extended(d);
        const long double lx = static_cast<long double>(a) * b, ly = static_cast<long double>(c) * d;
        if (std::isinf(lx) || std::isinf(ly) || lx == 0 || ly == 0) continue;  // beyond the hardware's range
        expectSame(x, lx, "product", a, b);
        expectSame(x * y, lx * ly, "product of products", a, c);
        expectSame(x / y, lx / ly, "quotient", a, c);
        expectSame(Extended(a) / Extended(c), static_cast<long double>(a) / c, "quotient of doubles", a, c);
        expectSame(x + y, lx + ly, "sum", a, c);
        expectSame(x + Extended(-c), lx + -static_cast<long double>(c), "difference", a, c);
        expectSame(x + Extended(a), lx + a, "near sum", a, b);
        expectSame(Extended(a) + Extended(-a * 0.5), static_cast<long double>(a) + -a * 0.5, "half off", a, a);
        // Nearest integers of any size, and of halves.
        const int down = int(std::ilogb(lx)) - int(random() % 70);
        if (std::abs(down) < 1000) {
            const Extended scaled = x * Extended(std::ldexp(1.0, -down));
            const long double lscaled = lx * std::ldexp(1.0L, -down);
            expectSame(scaled.nearestInteger(), std::nearbyintl(lscaled), "integer", a, b);
        }
        const double half = std::floor(std::ldexp(a, -int(std::ilogb(a)) + int(random() % 60))) + 0.5;
        expectSame(Extended(half).nearestInteger(), std::nearbyintl(static_cast<long double>(half)), "half", half, 0);
        // Ordering.
        if (((x <=> y) == std::partial_ordering::less) != (lx < ly) && ++failures <= 5)
            ADD_FAILURE() << "order of " << show(a) << " and " << show(c);
    }
    // Sums and differences whose smaller operand falls partly or wholly below
    // the larger one's last bit, next to powers of two and elsewhere.
    for (int k = 50; k <= 140; ++k) {
        for (int i = 0; i < 200; ++i) {
            const double a = i % 3 == 0 ? 1.0 : 1.0 + double(random() % (1ULL << 52)) * 0x1p-52;
            const double b = 1.0 + double(random() % (1ULL << 52)) * 0x1p-52;
            const double c = i % 2 == 0 ? 1.0 : 1.0 + double(random() % (1ULL << 52)) * 0x1p-52;
            const double small = std::ldexp(b, -k);
            const Extended x = Extended(a) * Extended(c);
            const long double lx = static_cast<long double>(a) * c;
            expectSame(x + Extended(-small), lx - small, "difference below", a, small);
            expectSame(x + Extended(small), lx + small, "sum below", a, small);
            expectSame(Extended(-small) + x, -static_cast<long double>(small) + lx, "difference below", small, a);
        }
    }
    // Operands of all 64 bits whose last bits fall just below a power of two:
    // 2^63 + 1 and 2^64 - 1 as products of two doubles.
    const double factors[][2] = {{119537721.0, 77158673929.0}, {4294967295.0, 4294967297.0}};
    for (const auto& f : factors) {
        for (int k = 55; k <= 75; ++k) {
            for (double top : {1.0, 1.5, 1.0 + 0x1p-52, 2.0 - 0x1p-52}) {
                const Extended y = Extended(f[0]) * Extended(f[1]);
                const long double ly = static_cast<long double>(f[0]) * f[1];
                const double x = std::ldexp(top, 63 + k);
                expectSame(Extended(x) + Extended(-1.0) * y, x - ly, "difference of a 64-bit value", x, f[0]);
                expectSame(Extended(x) + y, x + ly, "sum of a 64-bit value", x, f[0]);
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// The library's extended powers of ten, where a double times one of them
// can still be a finite double other than zero, as the rules were first
// written with them (the library's powl on the processor they were written
// on), and the stand-ins beyond. powl's last bit depends on the processor
// (its x87 logarithm and power steps differ from one model to another), so
// this processor's powl is no oracle: each power is checked to be the exact
// one within a unit of its last place, and the whole table against the digest
// recorded where powl gave every one of them.
constexpr std::uint64_t kPowersOfTen = 0xBE5E9567F3F97854ULL;

TEST(SameNumbersEverywhere, PowersOfTenAsTheLibraryGaveThem) {
    const double operands[] = {DBL_TRUE_MIN, DBL_MIN, 1, 8.5, DBL_MAX, INFINITY};
    Digest table;
    for (int e = -5100; e <= 5100; ++e) {
        const Extended power = Extended::powerOfTen(e);
        const long double factor = oracle::libraryPowerOfTen(e);
        if (e >= -700 && e <= 700) {
            const long double exact = std::strtold(("1e" + std::to_string(e)).c_str(), nullptr);
            EXPECT_TRUE(sameBits(factor, exact) || sameBits(factor, std::nextafter(exact, 0.0L)) ||
                        sameBits(factor, std::nextafter(exact, INFINITY)))
                << "10^" << e;
            table.add(power.significand());
            table.add(std::uint64_t(std::int64_t(power.exponent())));
        }
        for (double r : operands) {
            const double want = static_cast<double>(static_cast<long double>(r) * factor);
            const double got = (Extended(r) * power).toDouble();
            EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : bitsOf(got) == bitsOf(want)) << show(r) << " times 10^" << e;
        }
    }
    EXPECT_EQ(table.value(), kPowersOfTen);
}

#endif

}  // namespace
}  // namespace velmora
