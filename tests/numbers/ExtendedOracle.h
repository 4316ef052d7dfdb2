#pragma once

// The number rules as they were first written, on the hardware's 80-bit
// `long double`: the reference that the portable rules must match bit for
// bit. Only where `long double` is that format; elsewhere the tests compare
// with the results recorded from it.

#include <cfloat>

#if LDBL_MANT_DIG == 64
#define VELMORA_EXTENDED_ORACLE 1

#include "numbers/Extended.h"
#include "numbers/NumberText.h"

#include <QStringView>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <string>

namespace velmora::oracle {

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The library's powl(10, e) as the rules were first written with it. Its
// last bit depends on the processor (its x87 logarithm and power steps), so
// within the range where a double times the power can still be a finite
// double other than zero the powers are those recorded where the rules were
// written (SameNumbersEverywhere checks them); beyond it any processor's give
// the same products.
inline long double libraryPowerOfTen(int e) {
    if (e < -700 || e > 700) return std::pow(10.0L, static_cast<long double>(e));
    const Extended power = Extended::powerOfTen(e);
    return std::ldexp(static_cast<long double>(power.significand()), power.exponent());
}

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
            if (r != 0) r = double(static_cast<long double>(r) * libraryPowerOfTen(negative ? -exponent : exponent));
            break;
        }
    }
    return r;
}

// Every text read by the stepwise rule: the rules' shortcut for short whole
// numbers must give the same.
inline double numberFromText(QStringView text) {
    const bool negative = text.startsWith(u'-');
    const double r = numberStepwise(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), negative ? 1 : 0);
    return negative ? -r : r;
}

// The fifteen digits by scaling in 80 bits; they are written as the rules
// write any digits.
inline std::string textFromNumberStepwise(double value) {
    if (value == 0 || !std::isfinite(value)) return velmora::textFromNumber(value).toStdString();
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
    const auto whole = static_cast<long long>(r);
    char buf[velmora::kNumberTextMax];
    return std::string(buf, size_t(velmora::writeThousandths(value < 0 ? -whole : whole, 3 - scale, buf)));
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
