#include "platform/Text.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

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
