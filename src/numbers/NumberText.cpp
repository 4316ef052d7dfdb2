#include "numbers/NumberText.h"

#include "numbers/Extended.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velmora {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The weights of a fraction's digits as the stepwise rule finds them: 1 times
// one tenth, then each the one before times one tenth, each product taken in
// extended precision and kept as a double, down to zero.
const std::vector<double>& fractionWeights() {
    static const std::vector<double> weights = [] {
        std::vector<double> w;
        const Extended tenth = Extended::tenth();
        for (double x = 1; (x = (Extended(x) * tenth).toDouble()) != 0;) w.push_back(x);
        return w;
    }();
    return weights;
}

// Reading by the stepwise rule: r and the fraction weight w are kept as
// doubles, every step computed in extended precision.
double numberStepwise(const char16_t* p, qsizetype n, qsizetype i) {
    // Below this, r * 10 + digit is a whole number below 2^53: exact every way.
    constexpr double kExactWhole = 900719925474099.0;
    const std::vector<double>& weights = fractionWeights();
    double r = 0;
    std::size_t fractionDigits = 0;
    bool fraction = false;
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (isDigit(c)) {
            const std::uint64_t digit = c - u'0';
            if (!fraction) {
                r = r < kExactWhole ? double(std::uint64_t(r) * 10 + digit)
                                    : (Extended(r) * Extended::integer(10) + Extended::integer(digit)).toDouble();
            } else if (digit != 0 && fractionDigits < weights.size()) {
                // A zero digit, or one past where the weight has become zero, adds nothing.
                r = (Extended(r) + Extended::integer(digit) * Extended(weights[fractionDigits])).toDouble();
            }
            if (fraction) ++fractionDigits;
        } else if (c == u'.') {
            if (fraction) break;
            fraction = true;
        } else if (c == u'E' || c == u'e') {
            // The exponent: an optional sign, then digits up to the first other character.
            qsizetype k = i + 1;
            bool negative = false;
            if (k < n && (p[k] == u'-' || p[k] == u'+')) negative = p[k++] == u'-';
            int exponent = 0;
            for (; k < n && isDigit(p[k]); ++k) exponent = std::min(exponent * 10 + (p[k] - u'0'), 99999);
            if (r != 0) r = (Extended(r) * Extended::powerOfTen(negative ? -exponent : exponent)).toDouble();
            break;
        }
    }
    return r;
}

// A plain integer of at most 15 digits is exact in every step of the rule,
// so the library's reading gives the same double.
bool shortInteger(const char16_t* p, qsizetype n, qsizetype from) {
    return n > from && n - from <= 15 && std::all_of(p + from, p + n, isDigit);
}

}  // namespace

double numberFromText(QStringView text) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    const bool negative = n > 0 && p[0] == u'-';
    const qsizetype from = negative ? 1 : 0;
    double r = 0;
    if (shortInteger(p, n, from)) {
        char digits[16];
        for (qsizetype i = from; i < n; ++i) digits[i - from] = char(p[i]);
        std::from_chars(digits, digits + (n - from), r);
    } else {
        r = numberStepwise(p, n, from);
    }
    return negative ? -r : r;
}

namespace {

// Plain decimal notation of the significant digits `digits` (no leading zero)
// times ten to the power (`pointAt` - their count): the first `pointAt` digits
// stand before the point. Trailing zeros of a fraction and a bare point are
// dropped. Returns the length written.
int writePlain(bool negative, const char* digits, int count, int pointAt, char* out) {
    while (count > 0 && count > pointAt && digits[count - 1] == '0') --count;
    char* o = out;
    if (negative) *o++ = '-';
    if (pointAt <= 0) {
        *o++ = '0';
        *o++ = '.';
        for (int k = 0; k < -pointAt; ++k) *o++ = '0';
        o = std::copy(digits, digits + count, o);
    } else if (pointAt >= count) {
        o = std::copy(digits, digits + count, o);
        for (int k = count; k < pointAt; ++k) *o++ = '0';
    } else {
        o = std::copy(digits, digits + pointAt, o);
        *o++ = '.';
        o = std::copy(digits + pointAt, digits + count, o);
    }
    return int(o - out);
}

int writeSpecial(double value, char* out) {
    const char* text = value == 0 || std::isnan(value) ? "0" : value > 0 ? "INF" : "-INF";
    const int n = int(std::strlen(text));
    std::memcpy(out, text, size_t(n));
    return n;
}

// The fifteen significant digits by scaling: below 5e12 multiply by ten, from
// 1e13 divide by ten, then multiply until the value rounded to an integer (half
// to even) has fifteen digits; each step rounded to extended precision.
int writeStepwise(double value, char* out) {
    if (value == 0 || !std::isfinite(value)) return writeSpecial(value, out);
    const Extended ten = Extended::integer(10);
    const Extended low = Extended::integer(5'000'000'000'000);
    const Extended high = Extended::integer(10'000'000'000'000);
    const Extended enough = Extended::integer(100'000'000'000'000);
    Extended x(std::fabs(value));
    int scale = 0;  // x = |value| * 10^scale
    if (x < low) {
        while (x < low) { x = x * ten; ++scale; }
    } else {
        while (x >= high) { x = x / ten; --scale; }
    }
    Extended r = x.nearestInteger();
    while (r < enough) {
        x = x * ten;
        ++scale;
        r = x.nearestInteger();
    }
    char digits[16];
    std::uint64_t whole = r.integerMagnitude();
    for (int k = 14; k >= 0; --k) { digits[k] = char('0' + whole % 10); whole /= 10; }
    return writePlain(value < 0, digits, 15, 15 - scale, out);
}

}  // namespace

int writeNumberText(double value, char* out) {
    if (value == 0 || !std::isfinite(value)) return writeSpecial(value, out);
    // The shortest digits that read back as `value`. Where they number at most
    // fifteen, scaling gives the same digits (its error stays far below half a
    // unit of the fifteenth digit), except just below a power of ten, where a
    // 14-digit stage can already round up to the power itself, and for
    // subnormal values, whose shortest digits are too few.
    if (!std::isnormal(value)) return writeStepwise(value, out);
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[20];
    int count = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    const bool nearPower = count >= 14 && std::all_of(digits, digits + 14, [](char c) { return c == '9'; });
    if (count > 15 || nearPower) return writeStepwise(value, out);
    return writePlain(negative, digits, count, exponent + 1, out);
}

QString textFromNumber(double value) {
    char buf[kNumberTextMax];
    return QString::fromLatin1(buf, writeNumberText(value, buf));
}

QString textFromNumberStepwise(double value) {
    char buf[kNumberTextMax];
    return QString::fromLatin1(buf, writeStepwise(value, buf));
}

namespace {

// n * step the long way: in extended precision, then kept as a double.
[[gnu::noinline]] double stepsTheLongWay(long long n, double step) {
    const std::uint64_t magnitude = n < 0 ? 0ULL - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return (Extended::integer(magnitude, n < 0) * Extended(step)).toDouble();
}

// n * step as the rules take it, in extended precision and then kept as a
// double, for n within +-2^53 and a normal step with a normal product (or
// none at all). The processor's own product of doubles, rounded once to the
// nearest, is the same unless rounding to 64 bits first makes a tie of the
// rounding to 53: where the bits below the 53rd lie within half a 64-bit
// unit of half a 53-bit unit, the product is taken the long way. How many
// bits lie below the 53rd is the product's binary exponent less the step's
// (one more where the product rounded up to a power of two, and then none
// lies near a half); the low 64 bits of n times the step's 53-bit
// significand hold them all.
double stepsOf(long long n, double step) {
    const double product = double(n) * step;
    std::uint64_t stepBits = 0, productBits = 0;
    std::memcpy(&stepBits, &step, sizeof stepBits);
    std::memcpy(&productBits, &product, sizeof productBits);
    const int below = int((productBits >> 52) & 0x7FF) - int((stepBits >> 52) & 0x7FF);
    if (below < 12) return product;  // 64 bits hold the whole product
    // Those bits moved to the top: a half is 2^63, half a 64-bit unit 2^52.
    // (For a negative n they are those of its magnitude taken from 2^64:
    // as near a half, or as far.)
    const std::uint64_t low = static_cast<std::uint64_t>(n) * ((stepBits & ((1ULL << 52) - 1)) | (1ULL << 52));
    const std::uint64_t tail = low << (64 - below);
    if (tail - ((1ULL << 63) - (1ULL << 52)) <= (1ULL << 53)) [[unlikely]]
        return stepsTheLongWay(n, step);
    return product;
}

}  // namespace

double roundToStep(double value, double step) {
    if (step == 0) return value;
    // The quotient in extended precision, so 2.5005 shows as 2.501. The
    // processor's quotient is rounded to the nearest double (the program
    // never changes the rounding): below 2^50 every half is a double, so it
    // lies on the same side of a half as the exact quotient and as that
    // rounded to 64 bits, and on the half itself if the latter does. Off a
    // half, it gives the same whole number of steps.
    const double quotient = value / step;
    const double magnitude = std::fabs(quotient);
    if (magnitude < 0x1p50 && std::isnormal(value) && std::isnormal(step) && std::fabs(value) < 0x1p1000) {
        const double whole = double(static_cast<long long>(magnitude));
        const double fraction = magnitude - whole;
        if (fraction != 0.5) {
            const auto n = static_cast<long long>(whole) + (fraction > 0.5 ? 1 : 0);
            return n == 0 ? 0.0 : stepsOf(quotient < 0 ? -n : n, step);
        }
    }
    const Extended s(step);
    const double r = ((Extended(value) / s).nearestInteger() * s).toDouble();
    return r == 0 ? 0.0 : r;
}

bool readThousandths(QStringView text, long long& thousandths) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = n > 0 && p[0] == u'-' ? 1 : 0;
    const bool negative = i == 1;
    // Below 10^12 thousandths every step of the long way stays within a
    // hair of the decimal, so its rounding to 0.001 lands on it exactly.
    constexpr long long kLimit = 1000000000000LL;
    long long whole = 0;
    const qsizetype digitsFrom = i;
    for (; i < n && isDigit(p[i]); ++i) {
        whole = whole * 10 + (p[i] - u'0');
        if (whole >= kLimit) return false;
    }
    if (i == digitsFrom) return false;
    int fractionDigits = 0;
    if (i < n) {
        if (p[i] != u'.') return false;
        for (++i; i < n && isDigit(p[i]); ++i) {
            if (++fractionDigits > 3) return false;
            whole = whole * 10 + (p[i] - u'0');
        }
        if (i < n) return false;
    }
    for (; fractionDigits < 3; ++fractionDigits) whole *= 10;
    if (whole >= kLimit) return false;
    thousandths = negative ? -whole : whole;
    return true;
}

double numberOfThousandths(long long thousandths) {
    // roundToStep's own last step, its quotient being these thousandths.
    constexpr long long kExact = 1LL << 53;
    if (thousandths >= -kExact && thousandths <= kExact) return stepsOf(thousandths, 0.001);
    return stepsTheLongWay(thousandths, 0.001);
}

int writeThousandths(long long thousandths, int shift, char* out) {
    if (thousandths == 0) return writeSpecial(0, out);
    const bool negative = thousandths < 0;
    unsigned long long n = negative ? 0ULL - static_cast<unsigned long long>(thousandths)
                                    : static_cast<unsigned long long>(thousandths);
    char digits[20];
    int count = 0;
    for (; n > 0; n /= 10) digits[count++] = char('0' + n % 10);
    std::reverse(digits, digits + count);
    return writePlain(negative, digits, count, count - 3 + shift, out);
}

}  // namespace velmora
