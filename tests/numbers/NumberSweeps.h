#pragma once

// Numbers and texts that the number rules are checked on, made the same way
// on every machine, and a digest of results for comparing whole sweeps.

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace velmora::test {

// Every thousandth, hundredth, tenth and whole near zero and near every power
// of ten, and others at random, written the ways a field may hold them.
template <typename Check>
void forEachPlainDecimalText(Check&& check) {
    const auto forms = [&](long long n) {
        const std::string sign = n < 0 ? "-" : "";
        const unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        const std::string whole = std::to_string(m / 1000);
        char fraction[4];
        std::snprintf(fraction, sizeof fraction, "%03llu", m % 1000);
        check(sign + whole + "." + fraction);
        check(sign + "0" + whole + "." + fraction);
        if (m % 10 == 0) check(sign + whole + "." + std::string(fraction, 2));
        if (m % 100 == 0) check(sign + whole + "." + std::string(fraction, 1));
        if (m % 1000 == 0) {
            check(sign + whole);
            check(sign + whole + ".");
        }
    };
    for (long long n = -200'000; n <= 200'000; ++n) forms(n);
    for (long long power = 1000; power <= 1'000'000'000'000LL; power *= 10)
        for (long long n = power - 1500; n <= power + 1500; ++n) {
            forms(n);
            forms(-n);
        }
    std::mt19937_64 random(25);
    for (int i = 0; i < 100'000; ++i) forms(static_cast<long long>(random() % 1'000'000'000'000ULL));
}

inline double fromBits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The double nearest a decimal text: made without the machine's own
// arithmetic, so the sweeps are the same everywhere.
inline double decimal(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Values to round: halves and near-halves of the step, values near powers of
// ten, negatives, huge and tiny values, subnormals, any double at all.
inline std::vector<double> valuesToRound() {
    std::vector<double> values = {0.0, -0.0, 0.0005, 0.0015, 0.0025, -0.0025, 2.5005, 1.2345, 9.2e15, -9.3e15,
                                  1e300, -1e-300, 4.9e-324, -4.9e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                  -1.7976931348623157e308, INFINITY, -INFINITY};
    // Quiet and signalling NaNs of either sign, with and without a payload.
    for (std::uint64_t nan : {0x7FF8000000000000ULL, 0xFFF8000000000000ULL, 0x7FF0000000000001ULL,
                              0xFFF4000000000123ULL, 0x7FFFFFFFFFFFFFFFULL})
        values.push_back(fromBits(nan));
    for (long long n = -20'000; n <= 20'000; ++n) {
        values.push_back(decimal(std::to_string(n * 5) + "e-4"));
        values.push_back(decimal(std::to_string(n * 5) + "e-3"));
        values.push_back(decimal(std::to_string(n) + ".3333333333333333"));
    }
    for (int k = -330; k <= 310; ++k) {
        const double power = decimal("1e" + std::to_string(k));
        double below = power, above = power;
        for (int i = 0; i < 40; ++i) {
            values.push_back(below);
            values.push_back(-above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, INFINITY);
        }
    }
    // Halves of the step just under and over every power of ten a field may hold.
    for (int k = 0; k <= 14; ++k)
        for (long long i = -3; i <= 3; ++i) {
            long long power = 1;
            for (int j = 0; j < k + 4; ++j) power *= 10;
            values.push_back(decimal(std::to_string(power + 10 * i + 5) + "e-4"));
            values.push_back(-decimal(std::to_string(power + 10 * i + 5) + "e-4"));
        }
    // Where the quotient by 0.001 reaches 2^62, 2^63 and 2^64.
    for (const char* top : {"4611686018427387.904", "9223372036854775.808", "18446744073709551.616"}) {
        double v = decimal(top);
        for (int i = 0; i < 2000; ++i) {
            values.push_back(v);
            values.push_back(-v);
            v = std::nextafter(v, 0.0);
        }
        v = decimal(top);
        for (int i = 0; i < 2000; ++i) values.push_back(v = std::nextafter(v, INFINITY));
    }
    std::mt19937_64 random(37);
    for (int i = 0; i < 300'000; ++i) {
        values.push_back(decimal(std::to_string((static_cast<long long>(random() % 2'000'000'000) - 1'000'000'000) * 5) + "e-4"));
        values.push_back(decimal(std::to_string(random() % 20'000'000'000'000ULL) + "5e-4"));
        const double v = fromBits(random());
        if (!std::isnan(v)) values.push_back(v);
        // Subnormals and the smallest normal numbers.
        values.push_back(fromBits(random() % (1ULL << 54)));
    }
    return values;
}

// Steps that the forms use and others: the results must not depend on the
// step being 0.001.
inline std::vector<double> steps() {
    return {0.001, 0.01, 0.1, 1, 0.005, 0.25, 3, 1e-300, 1e300, 4.9e-324, -0.001};
}

// Field texts that take the long way: long fractions and whole parts,
// exponents up to where the extended power of ten runs out, commas, units,
// stray characters.
inline std::vector<QString> longWayTexts() {
    std::vector<QString> texts;
    std::mt19937_64 random(41);
    const char* junk[] = {",", " ", "x", "кОм", "-", "+", "..", "e", "E-", "%", "😀"};
    const auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += char('0' + random() % 10);
        return s;
    };
    const auto add = [&](const std::string& s) { texts.push_back(QString::fromUtf8(s)); };
    const int exponents[] = {0,    1,    2,    3,    15,   22,   23,   27,   28,   300,  307,  308,  309,
                             310,  320,  400,  630,  631,  632,  633,  700,  701,  4931, 4932, 4933, 4950,
                             4951, 4952, 5000, 99999};
    for (int e : exponents) {
        for (const char* mantissa : {"1", "9", "4.7", "1.7976931348623157", "4.9406564584124654", "0.0001",
                                     "2.2250738585072014", "123456789012345678901234567890"}) {
            for (const char* sign : {"", "-", "+"}) {
                add(std::string(mantissa) + "e" + sign + std::to_string(e));
                add(std::string(mantissa) + "E" + sign + std::to_string(e) + "x1");
            }
        }
        // The largest whole parts, read to infinity, then a power to nothing.
        add("1" + std::string(400, '0') + "e-" + std::to_string(e));
        add("0." + std::string(330, '0') + "1e" + std::to_string(e));
    }
    for (int e = -700; e <= 700; ++e) {
        add("1e" + std::to_string(e));
        add("8.5e" + std::to_string(e));
        add(digits(17) + "e" + std::to_string(e));
    }
    for (int i = 0; i < 200'000; ++i) {
        std::string s = i % 3 == 0 ? "-" : "";
        s += digits(int(random() % 20));
        if (random() % 4 != 0) s += "." + digits(int(random() % 25));
        if (random() % 3 == 0) {
            s += random() % 2 ? "e" : "E";
            if (random() % 2) s += random() % 2 ? "-" : "+";
            s += std::to_string(random() % 340);
        }
        if (random() % 5 == 0) {
            // One draw after the other, in the order the recorded digests
            // were made with: the stray text first, then where it goes.
            const char* stray = junk[random() % std::size(junk)];
            s.insert(size_t(random() % (s.size() + 1)), stray);
        }
        add(s);
    }
    // Long fractions, down into and below the subnormal doubles.
    for (int length = 1; length <= 420; ++length) {
        add("0." + digits(length));
        add("0." + std::string(size_t(length), '0') + digits(17));
        const std::string fraction = digits(5);  // drawn first, as the recorded digests were
        add(digits(length) + "." + fraction);
    }
    return texts;
}

// Doubles to write: any double, multiples of 0.001, and values just around
// every power of ten, where the fifteenth digit rounds up to the next.
inline std::vector<double> valuesToWrite() {
    std::vector<double> values;
    std::mt19937_64 random(43);
    for (int i = 0; i < 150'000; ++i) {
        const double v = fromBits(random());
        if (std::isfinite(v)) values.push_back(v);
        values.push_back(decimal(std::to_string(static_cast<long long>(random() % 2'000'000'000'000'000ULL) -
                                                1'000'000'000'000'000LL) + "e-3"));
        values.push_back(fromBits(random() % (1ULL << 53)));
    }
    for (int k = -323; k <= 308; ++k) {
        double v = decimal("1e" + std::to_string(k));
        for (int i = 0; i < 30; ++i) values.push_back(v = std::nextafter(v, 0.0));
        v = decimal("1e" + std::to_string(k));
        for (int i = 0; i < 30; ++i) values.push_back(v = std::nextafter(v, INFINITY));
    }
    return values;
}

// FNV-1a over the results of a sweep.
class Digest {
public:
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (v >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ULL;
        }
    }
    void add(double v) { add(bitsOf(v)); }
    void add(const std::string& text) {
        for (unsigned char c : text) {
            hash_ ^= c;
            hash_ *= 0x100000001B3ULL;
        }
        add(std::uint64_t(text.size()));
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

}  // namespace velmora::test
