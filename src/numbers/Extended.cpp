/*
 * Holds the less frequent parts of the integer-only arithmetic: results for zero, infinite and NaN
 * operands, a 128-by-64 division for builds without 128-bit integers, and a table of powers of
 * ten. The inline operators work out two finite operands themselves and turn to the special
 * functions for the rest. The table is computed with exact multi-digit integers, rounded to 64
 * bits, then adjusted by two lists of exponents.
 */
#include "numbers/Extended.h"

#include <algorithm>
#include <array>
#include <vector>

namespace velmora {

Extended Extended::defaultNaN() {
    // The hardware's own NaN for an invalid operation: negative, quiet.
    Extended r = special(Kind::NaN, true);
    r.mantissa_ = 0xFFF8000000000000ULL;
    return r;
}

Extended Extended::specialProduct(const Extended& a, const Extended& b) {
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
        if (a.kind_ == Kind::Zero || b.kind_ == Kind::Zero) return defaultNaN();
        return special(Kind::Infinite, negative);
    }
    // Neither operand is infinite or NaN here, and operator* sends no pair of finite values, so
    // one is a zero.
    return special(Kind::Zero, negative);
}

Extended Extended::specialQuotient(const Extended& a, const Extended& b) {
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::Infinite)
        return b.kind_ == Kind::Infinite ? defaultNaN() : special(Kind::Infinite, negative);
    if (b.kind_ == Kind::Infinite) return special(Kind::Zero, negative);
    if (b.kind_ == Kind::Zero)
        return a.kind_ == Kind::Zero ? defaultNaN() : special(Kind::Infinite, negative);
    return special(Kind::Zero, negative);
}

Extended Extended::specialSum(const Extended& a, const Extended& b) {
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    if (a.kind_ == Kind::Infinite)
        return b.kind_ == Kind::Infinite && b.negative_ != a.negative_ ? defaultNaN() : a;
    if (b.kind_ == Kind::Infinite) return b;
    // Two zeros add up to -0 only when both are negative; +0 and -0 give +0.
    if (a.kind_ == Kind::Zero)
        return b.kind_ == Kind::Zero ? special(Kind::Zero, a.negative_ && b.negative_) : b;
    return a;
}

#ifndef VELMORA_INT128
std::uint64_t Extended::divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
    // Long division in 32-bit digits (Knuth's algorithm D, two quotient digits).
    constexpr std::uint64_t b = 1ULL << 32;
    // Setting the divisor's top bit keeps each estimated digit at most two too large, which the
    // loops below correct.
    const int s = std::countl_zero(d);
    d <<= s;
    const std::uint64_t dn1 = d >> 32, dn0 = d & 0xFFFFFFFFu;
    // A shift by 64 is undefined, so s == 0, the case of an already normalised d, is handled
    // apart.
    const std::uint64_t un32 = s == 0 ? hi : (hi << s) | (lo >> (64 - s));
    const std::uint64_t un10 = lo << s;
    const std::uint64_t un1 = un10 >> 32, un0 = un10 & 0xFFFFFFFFu;
    std::uint64_t q1 = un32 / dn1;
    std::uint64_t rhat = un32 - q1 * dn1;
    while (q1 >= b || q1 * dn0 > b * rhat + un1) {
        --q1;
        rhat += dn1;
        // Once rhat reaches 2^32 the test can no longer hold, and b * rhat would overflow.
        if (rhat >= b) break;
    }
    // The products wrap modulo 2^64, but the true difference is below d, so the wrapped result is
    // exact.
    const std::uint64_t un21 = un32 * b + un1 - q1 * d;
    std::uint64_t q0 = un21 / dn1;
    rhat = un21 - q0 * dn1;
    while (q0 >= b || q0 * dn0 > b * rhat + un0) {
        --q0;
        rhat += dn1;
        if (rhat >= b) break;
    }
    remainder = (un21 * b + un0 - q0 * d) >> s;
    return q1 * b + q0;
}
#endif

namespace {

// Exponents at which the library's extended power of ten is one unit of the
// last place above, or below, the true power rounded to 64 bits.
constexpr int kPowerOneUp[] = {
    -688, -675, -662, -651, -647, -635, -633, -632, -626, -546, -545, -519, -499, -428, -427, -402, -390, -381, -310,
    -291, -282, -258, -246, -235, -225, -212, -187, -181, -137, -100, -61, -48, -37, -3, -2, 43, 73, 104, 136, 143,
    152, 158, 164, 216, 222, 247, 255, 257, 275, 282, 316, 321, 324, 327, 334, 346, 355, 362, 365, 371, 376, 393, 401,
    411, 415, 418, 425, 446, 470, 510, 545, 578, 592, 611, 624, 626, 644, 673, 679, 686, 700,
};
constexpr int kPowerOneDown[] = {
    -642, -616, -610, -604, -576, -567, -557, -548, -507, -474, -473, -458, -453, -448, -442, -425, -421, -403, -371,
    -359, -306, -285, -275, -271, -253, -250, -249, -223, -196, -194, -185, -173, -107, -63, -20, 70, 95, 131, 141,
    185, 192, 200, 251, 259, 262, 294, 359, 380, 387, 422, 423, 439, 449, 458, 523, 524, 536, 558, 591, 638, 665, 685,
    697,
};
constexpr int kPowerRange = 700;

// 64 bits of a number held in 32-bit digits (lowest first), from bit `from` on.
std::uint64_t bitsOf(const std::vector<std::uint32_t>& digits, long from) {
    const auto digit = [&](long i) -> std::uint64_t {
        return i >= 0 && i < long(digits.size()) ? digits[std::size_t(i)] : 0;
    };
    const long i = from >> 5;
    const int offset = int(from & 31);
    const std::uint64_t low = digit(i) | (digit(i + 1) << 32);
    // For from = 40, digits 1 and 2 are shifted down by 8 and digit 3 supplies the top 8 bits.
    return offset == 0 ? low : (low >> offset) | (digit(i + 2) << (64 - offset));
}

long bitLength(const std::vector<std::uint32_t>& digits) {
    // Needs a non-empty vector with a non-zero last digit; {1} gives 1.
    return 32 * long(digits.size() - 1) + (32 - std::countl_zero(digits.back()));
}

}  // namespace

Extended Extended::powerOfTen(int exponent) {
    if (exponent >= 4933) return special(Kind::Infinite, false);
    if (exponent <= -4951) return special(Kind::Zero, false);
    // Filled once, on the first call; 10^e stands at index 700 + e.
    static const auto powers = [] {
        std::array<Extended, 2 * kPowerRange + 1> table;
        // The top 128 bits of `digits` * 2^scale, rounded; `inexact` when
        // something stands below `digits`.
        const auto fromDigits = [](const std::vector<std::uint32_t>& digits, long scale, bool inexact) {
            // Numbers of up to 128 bits are taken whole, from bit 0: 10^3 comes as 125 with scale
            // 3 and ends as mantissa 125 * 2^57 with exponent -54.
            const long from = std::max(0L, bitLength(digits) - 128);
            bool below = false;
            for (long i = 0; i < from >> 5; ++i) below = below || digits[std::size_t(i)] != 0;
            if ((from & 31) != 0) below = below || (digits[std::size_t(from >> 5)] & ((1u << (from & 31)) - 1)) != 0;
            return rounded(false, Wide{bitsOf(digits, from + 64), bitsOf(digits, from)}, int(scale + from),
                           inexact || below);
        };
        // 10^k = 5^k * 2^k, exactly.
        std::vector<std::uint32_t> five{1};
        table[kPowerRange] = integer(1);
        for (int k = 1; k <= kPowerRange; ++k) {
            std::uint64_t carry = 0;
            for (std::uint32_t& d : five) {
                const std::uint64_t v = std::uint64_t(d) * 5 + carry;
                d = std::uint32_t(v);
                carry = v >> 32;
            }
            if (carry != 0) five.push_back(std::uint32_t(carry));
            table[std::size_t(kPowerRange + k)] = fromDigits(five, k, false);
        }
        // 10^-k = 2^-k * floor(2^m / 5^k) / 2^m and a little more, found by
        // dividing by five k times; m leaves at least 128 bits at k = 700.
        constexpr long m = 56 * 32;
        // 57 digits with a one on top are 2^1792; dividing by 5^700 takes about 1625 bits off,
        // which leaves more than 128.
        std::vector<std::uint32_t> fifth(57, 0);
        fifth.back() = 1;
        for (int k = 1; k <= kPowerRange; ++k) {
            std::uint64_t rest = 0;
            // From the highest digit down, as in long division; rest is below 5, so v / 5 fits in
            // 32 bits.
            for (auto d = fifth.rbegin(); d != fifth.rend(); ++d) {
                const std::uint64_t v = (rest << 32) | *d;
                *d = std::uint32_t(v / 5);
                rest = v % 5;
            }
            while (fifth.back() == 0) fifth.pop_back();
            // Five never divides a power of two, so a remainder always stands below the digits.
            table[std::size_t(kPowerRange - k)] = fromDigits(fifth, -k - m, true);
        }
        // Each entry moves its power by one unit of the last place, so an exponent listed twice
        // would move by two.
        for (int e : kPowerOneUp) ++table[std::size_t(kPowerRange + e)].mantissa_;
        for (int e : kPowerOneDown) --table[std::size_t(kPowerRange + e)].mantissa_;
        return table;
    }();
    return powers[std::size_t(kPowerRange + std::clamp(exponent, -kPowerRange, kPowerRange))];
}

}  // namespace velmora
