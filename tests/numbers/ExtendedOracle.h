#pragma once

// The number rules as they were first written, on the hardware's 80-bit
// `long double`: the reference that the portable rules must match bit for
// bit. Only where `long double` is that format; elsewhere the tests compare
// with the results recorded from it.

#include <cfloat>

#if LDBL_MANT_DIG == 64
#define VELMORA_EXTENDED_ORACLE 1

#include <QStringView>

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace velmora::oracle {

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline double numberStepwise(const char16_t* p, qsizetype n, qsizetype i) {
    static const long double tenth = 0.1L;
    double r = 0;
    double w = 1;
    bool fraction = false;
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (isDigit(c)) {
            const int digit = c - u'0';
            if (!fraction) {
                r = double(static_cast<long double>(r) * 10 + digit);
            } else {
                w = double(static_cast<long double>(w) * tenth);
                r = double(static_cast<long double>(r) + digit * static_cast<long double>(w));
            }
        } else if (c == u'.') {
            if (fraction) break;
            fraction = true;
        } else if (c == u'E' || c == u'e') {
            qsizetype k = i + 1;
            bool negative = false;
            if (k < n && (p[k] == u'-' || p[k] == u'+')) negative = p[k++] == u'-';
            int exponent = 0;
            for (; k < n && isDigit(p[k]); ++k) exponent = std::min(exponent * 10 + (p[k] - u'0'), 99999);
            if (r != 0) r = double(static_cast<long double>(r) * std::pow(10.0L, negative ? -exponent : exponent));
            break;
        }
    }
    return r;
}

inline bool shortInteger(const char16_t* p, qsizetype n, qsizetype from) {
    return n > from && n - from <= 15 && std::all_of(p + from, p + n, isDigit);
}

inline double numberFromText(QStringView text) {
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

inline int writePlain(bool negative, const char* digits, int count, int pointAt, char* out) {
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

inline int writeSpecial(double value, char* out) {
    const char* text = value == 0 || std::isnan(value) ? "0" : value > 0 ? "INF" : "-INF";
    const int n = int(std::strlen(text));
    std::memcpy(out, text, size_t(n));
    return n;
}

inline int writeStepwise(double value, char* out) {
    if (value == 0 || !std::isfinite(value)) return writeSpecial(value, out);
    long double x = std::fabs(static_cast<long double>(value));
    int scale = 0;
    if (x < 5e12L) {
        while (x < 5e12L) { x *= 10; ++scale; }
    } else {
        while (x >= 1e13L) { x /= 10; --scale; }
    }
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    long double r = std::nearbyintl(x);
    while (r < 1e14L) {
        x *= 10;
        ++scale;
        r = std::nearbyintl(x);
    }
    std::fesetround(mode);
    char digits[16];
    auto whole = static_cast<unsigned long long>(r);
    for (int k = 14; k >= 0; --k) { digits[k] = char('0' + whole % 10); whole /= 10; }
    return writePlain(value < 0, digits, 15, 15 - scale, out);
}

inline std::string textFromNumberStepwise(double value) {
    char buf[400];
    return std::string(buf, size_t(writeStepwise(value, buf)));
}

inline double roundToStep(double value, double step = 0.001) {
    if (step == 0) return value;
    const long double units = static_cast<long double>(value) / step;
    long double whole;
    if (std::fegetround() == FE_TONEAREST && std::fabs(units) < 0x1p63L) {
        const long double shift = units < 0 ? -0x1p63L : 0x1p63L;
        volatile long double shifted = units + shift;
        whole = shifted - shift;
    } else {
        const int mode = std::fegetround();
        std::fesetround(FE_TONEAREST);
        whole = std::nearbyintl(units);
        std::fesetround(mode);
    }
    const double r = static_cast<double>(whole * static_cast<long double>(step));
    return r == 0 ? 0.0 : r;
}

inline double numberOfThousandths(long long thousandths) {
    const double r = static_cast<double>(static_cast<long double>(thousandths) * static_cast<long double>(0.001));
    return r == 0 ? 0.0 : r;
}

// The nominal read back: a number times its unit's factor.
inline double product(double a, double b) {
    return static_cast<double>(static_cast<long double>(a) * b);
}

}  // namespace velmora::oracle

#endif
