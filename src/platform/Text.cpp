#include "platform/Text.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

QString fill(const QString& mask, const QStringList& values, bool quote) {
    QString out;
    out.reserve(mask.size() + 32);
    const qsizetype n = mask.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = mask.at(i);
        if (c != '%' || i + 1 >= n) { out.append(c); continue; }
        const QChar next = mask.at(i + 1);
        if (next == '%') { out.append('%'); ++i; continue; }
        // The longest number of at most 21 whose digits are not followed by another digit.
        qsizetype j = i + 1;
        while (j < n && mask.at(j).isDigit() && mask.at(j).unicode() < 128) ++j;
        if (j == i + 1) { out.append(c); continue; }
        bool ok = false;
        const int number = mask.mid(i + 1, j - i - 1).toInt(&ok);
        if (!ok || number < 1 || number > 21) {
            out.append(mask.mid(i, j - i));
            i = j - 1;
            continue;
        }
        const QString value = number <= values.size() ? values.at(number - 1) : QString();
        out.append(quote ? sqlQuoted(value) : value);
        i = j - 1;
    }
    return out;
}

// One mask character against one text character.
bool maskCharMatches(char32_t m, char32_t t) {
    if (m == U'#') return t >= U'0' && t <= U'9';
    return m == U'?' || m == t;
}

bool segmentAt(std::u32string_view text, size_t at, std::u32string_view segment) {
    for (size_t i = 0; i < segment.size(); ++i)
        if (!maskCharMatches(segment[i], text[at + i])) return false;
    return true;
}

}  // namespace

QString fillText(const QString& mask, const QStringList& values) { return fill(mask, values, false); }
QString fillSql(const QString& mask, const QStringList& values) { return fill(mask, values, true); }

QString sqlQuoted(const QString& value) {
    QString out = value;
    out.replace('\'', QStringLiteral("''"));
    return out;
}

qsizetype characterCount(const QString& text) {
    qsizetype count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        ++count;
        if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) ++i;
    }
    return count;
}

bool matchesMask(const QString& text, const QString& mask) {
    // Every "*" run splits the mask into fixed-length segments. The first must
    // match at the start, the last at the end, and each one between at the
    // leftmost place after the one before: any later place leaves less room
    // for the rest. So no choice is ever undone, and the time is bounded by
    // text length times mask length whatever the input.
    const std::u32string t = text.toStdU32String();
    const std::u32string m = mask.toStdU32String();
    const std::u32string_view tv(t);
    std::vector<std::u32string_view> segments;
    size_t from = 0;
    for (size_t i = 0; i <= m.size(); ++i) {
        if (i < m.size() && m[i] != U'*') continue;
        segments.emplace_back(std::u32string_view(m).substr(from, i - from));
        while (i + 1 < m.size() && m[i + 1] == U'*') ++i;
        from = i + 1;
    }
    if (segments.size() == 1) return t.size() == m.size() && segmentAt(tv, 0, m);

    const std::u32string_view first = segments.front();
    const std::u32string_view last = segments.back();
    if (first.size() + last.size() > t.size()) return false;
    if (!segmentAt(tv, 0, first) || !segmentAt(tv, t.size() - last.size(), last)) return false;
    size_t pos = first.size();
    const size_t end = t.size() - last.size();
    for (size_t k = 1; k + 1 < segments.size(); ++k) {
        const std::u32string_view segment = segments[k];
        bool found = false;
        for (; pos + segment.size() <= end; ++pos) {
            if (segmentAt(tv, pos, segment)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
        pos += segment.size();
    }
    return true;
}

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reading by the stepwise rule: r and the fraction weight w are kept as
// doubles, every step computed in extended precision.
double numberStepwise(const char16_t* p, qsizetype n, qsizetype i) {
    static const long double tenth = 0.1L;  // one tenth held to 64 significant bits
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
            // The exponent: an optional sign, then digits up to the first other character.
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

// A plain integer of at most 15 digits is exact in every step of the rule,
// so the library's reading gives the same double.
bool shortInteger(const char16_t* p, qsizetype n, qsizetype from) {
    return n > from && n - from <= 15 && std::all_of(p + from, p + n, isDigit);
}

}  // namespace

double numberFromText(const QString& text) {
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
    long double x = std::fabs(static_cast<long double>(value));
    int scale = 0;  // x = |value| * 10^scale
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
    const long double units = static_cast<long double>(value) / step;
    long double whole;
    if (std::fegetround() == FE_TONEAREST && std::fabs(units) < 0x1p63L) {
        // Added to 2^63 the quotient keeps no fraction: it is rounded to the
        // nearest integer there, a half to the even one, without a library call.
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

namespace {

bool allOf(const QString& t, qsizetype from, bool hex) {
    if (from >= t.size()) return false;
    for (qsizetype k = from; k < t.size(); ++k) {
        const char16_t c = t.at(k).unicode();
        const bool digit = c >= '0' && c <= '9';
        const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hex && hexLetter)) return false;
    }
    return true;
}

}  // namespace

std::optional<int> integerValue(const QString& t) {
    qsizetype hexFrom = -1;
    if (t.startsWith('$')) hexFrom = 1;
    else if (t.startsWith(QStringLiteral("0x")) || t.startsWith(QStringLiteral("0X"))) hexFrom = 2;
    if (hexFrom > 0) {
        // Up to eight hexadecimal digits, read as the 32-bit pattern.
        if (!allOf(t, hexFrom, true) || t.size() - hexFrom > 8) return std::nullopt;
        return int(static_cast<unsigned int>(t.mid(hexFrom).toULongLong(nullptr, 16)));
    }
    const qsizetype from = (!t.isEmpty() && (t.at(0) == '+' || t.at(0) == '-')) ? 1 : 0;
    if (!allOf(t, from, false) || t.size() - from > 10) return std::nullopt;
    const long long v = t.toLongLong();
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return int(v);
}

std::optional<double> realValue(const QString& t) {
    if (t.isEmpty()) return std::nullopt;
    // sign, digits, optional "." and digits, optional exponent; at least one digit.
    qsizetype i = 0;
    if (t.at(i) == '+' || t.at(i) == '-') ++i;
    qsizetype digits = 0;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) { ++i; ++digits; }
    if (i < t.size() && t.at(i) == '.') {
        ++i;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) { ++i; ++digits; }
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t.at(i) == 'e' || t.at(i) == 'E')) {
        ++i;
        if (i < t.size() && (t.at(i) == '+' || t.at(i) == '-')) ++i;
        qsizetype expDigits = 0;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) { ++i; ++expDigits; }
        if (expDigits == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace velmora
