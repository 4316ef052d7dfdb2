#include "numbers/NumberText.h"

#include "numbers/Extended.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reading by the stepwise rule: r and the fraction weight w are kept as
// doubles, every step computed in extended precision.
double numberStepwise(const char16_t* p, qsizetype n, qsizetype i) {
    const Extended tenth = Extended::tenth();
    double r = 0;
    double w = 1;
    bool fraction = false;
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (isDigit(c)) {
            const auto digit = Extended::integer(std::uint64_t(c - u'0'));
            if (!fraction) {
                r = (Extended(r) * Extended::integer(10) + digit).toDouble();
            } else {
                w = (Extended(w) * tenth).toDouble();
                r = (Extended(r) + digit * Extended(w)).toDouble();
            }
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

double roundToStep(double value, double step) {
    if (step == 0) return value;
    // The quotient in extended precision, so 2.5005 shows as 2.501.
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
    const bool negative = thousandths < 0;
    const std::uint64_t magnitude = negative ? 0ULL - static_cast<std::uint64_t>(thousandths)
                                             : static_cast<std::uint64_t>(thousandths);
    const double r = (Extended::integer(magnitude, negative) * Extended(0.001)).toDouble();
    return r == 0 ? 0.0 : r;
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
