#include "numbers/Extended.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

// 128-bit integers where the compiler has them; the 64-bit halves give the
// same results elsewhere (armhf, i386). VELMORA_NO_INT128 forces the halves.
#if defined(__SIZEOF_INT128__) && !defined(VELMORA_NO_INT128)
#define VELMORA_INT128 1
#endif

namespace velmora {

struct Extended::Wide {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

namespace {

constexpr std::uint64_t kTop = 1ULL << 63;

void multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo) {
#ifdef VELMORA_INT128
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    hi = std::uint64_t(p >> 64);
    lo = std::uint64_t(p);
#else
    const std::uint64_t a1 = a >> 32, a0 = a & 0xFFFFFFFFu, b1 = b >> 32, b0 = b & 0xFFFFFFFFu;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    lo = (middle << 32) | (p00 & 0xFFFFFFFFu);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
#endif
}

// (hi:lo) / d with hi < d, and the remainder.
std::uint64_t divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
#ifdef VELMORA_INT128
    const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
    remainder = std::uint64_t(n % d);
    return std::uint64_t(n / d);
#else
    // Long division in 32-bit digits (Knuth's algorithm D, two quotient digits).
    constexpr std::uint64_t b = 1ULL << 32;
    const int s = std::countl_zero(d);
    d <<= s;
    const std::uint64_t dn1 = d >> 32, dn0 = d & 0xFFFFFFFFu;
    const std::uint64_t un32 = s == 0 ? hi : (hi << s) | (lo >> (64 - s));
    const std::uint64_t un10 = lo << s;
    const std::uint64_t un1 = un10 >> 32, un0 = un10 & 0xFFFFFFFFu;
    std::uint64_t q1 = un32 / dn1;
    std::uint64_t rhat = un32 - q1 * dn1;
    while (q1 >= b || q1 * dn0 > b * rhat + un1) {
        --q1;
        rhat += dn1;
        if (rhat >= b) break;
    }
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
#endif
}

// `value` shifted right by `shift` (at least 1) and rounded, a half to the even.
std::uint64_t shiftRounded(std::uint64_t value, long shift) {
    if (shift > 64) return 0;
    if (shift == 64) return value > kTop ? 1 : 0;
    const std::uint64_t q = value >> shift;
    const std::uint64_t rest = value & ((1ULL << shift) - 1);
    const std::uint64_t half = 1ULL << (shift - 1);
    return q + (rest > half || (rest == half && (q & 1)) ? 1 : 0);
}

}  // namespace

Extended::Extended(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    negative_ = (bits >> 63) != 0;
    const int biased = int((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((1ULL << 52) - 1);
    if (biased == 0x7FF) {
        kind_ = fraction == 0 ? Kind::Infinite : Kind::NaN;
        // A NaN keeps its double, made quiet as the hardware does on loading it.
        if (kind_ == Kind::NaN) mantissa_ = bits | (1ULL << 51);
    } else if (biased == 0 && fraction == 0) {
        kind_ = Kind::Zero;
    } else {
        kind_ = Kind::Finite;
        const std::uint64_t whole = biased == 0 ? fraction : fraction | (1ULL << 52);
        const int s = std::countl_zero(whole);
        mantissa_ = whole << s;
        exponent_ = (biased == 0 ? -1074 : biased - 1075) - s;
    }
}

Extended Extended::integer(std::uint64_t magnitude, bool negative) {
    Extended r = special(Kind::Zero, negative);
    if (magnitude == 0) return r;
    const int s = std::countl_zero(magnitude);
    r.kind_ = Kind::Finite;
    r.mantissa_ = magnitude << s;
    r.exponent_ = -s;
    return r;
}

Extended Extended::special(Kind kind, bool negative) {
    Extended r;
    r.kind_ = kind;
    r.negative_ = negative;
    return r;
}

Extended Extended::defaultNaN() {
    // The hardware's own NaN for an invalid operation: negative, quiet.
    Extended r = special(Kind::NaN, true);
    r.mantissa_ = 0xFFF8000000000000ULL;
    return r;
}

Extended Extended::rounded(bool negative, Wide wide, int exponent, bool inexact) {
    Extended r = special(Kind::Finite, negative);
    const int top = wide.hi != 0 ? 127 - std::countl_zero(wide.hi) : 63 - std::countl_zero(wide.lo);
    if (top <= 63) {
        const int s = 63 - top;
        r.mantissa_ = wide.lo << s;
        r.exponent_ = exponent - s;
        return r;
    }
    const int shift = top - 63;
    std::uint64_t m = 0, rest = 0, half = 0;
    if (shift == 64) {
        m = wide.hi;
        rest = wide.lo;
        half = kTop;
    } else {
        m = (wide.hi << (64 - shift)) | (wide.lo >> shift);
        rest = wide.lo & ((1ULL << shift) - 1);
        half = 1ULL << (shift - 1);
    }
    exponent += shift;
    if (rest > half || (rest == half && (inexact || (m & 1)))) {
        if (++m == 0) {
            m = kTop;
            ++exponent;
        }
    }
    r.mantissa_ = m;
    r.exponent_ = exponent;
    return r;
}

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
    return offset == 0 ? low : (low >> offset) | (digit(i + 2) << (64 - offset));
}

long bitLength(const std::vector<std::uint32_t>& digits) {
    return 32 * long(digits.size() - 1) + (32 - std::countl_zero(digits.back()));
}

}  // namespace

Extended Extended::powerOfTen(int exponent) {
    if (exponent >= 4933) return special(Kind::Infinite, false);
    if (exponent <= -4951) return special(Kind::Zero, false);
    static const auto powers = [] {
        std::array<Extended, 2 * kPowerRange + 1> table;
        // The top 128 bits of `digits` * 2^scale, rounded; `inexact` when
        // something stands below `digits`.
        const auto fromDigits = [](const std::vector<std::uint32_t>& digits, long scale, bool inexact) {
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
        std::vector<std::uint32_t> fifth(57, 0);
        fifth.back() = 1;
        for (int k = 1; k <= kPowerRange; ++k) {
            std::uint64_t rest = 0;
            for (auto d = fifth.rbegin(); d != fifth.rend(); ++d) {
                const std::uint64_t v = (rest << 32) | *d;
                *d = std::uint32_t(v / 5);
                rest = v % 5;
            }
            while (fifth.back() == 0) fifth.pop_back();
            table[std::size_t(kPowerRange - k)] = fromDigits(fifth, -k - m, true);
        }
        for (int e : kPowerOneUp) ++table[std::size_t(kPowerRange + e)].mantissa_;
        for (int e : kPowerOneDown) --table[std::size_t(kPowerRange + e)].mantissa_;
        return table;
    }();
    return powers[std::size_t(kPowerRange + std::clamp(exponent, -kPowerRange, kPowerRange))];
}

Extended Extended::tenth() {
    Extended r = special(Kind::Finite, false);
    r.mantissa_ = 0xCCCCCCCCCCCCCCCDULL;
    r.exponent_ = -67;
    return r;
}

double Extended::toDouble() const {
    std::uint64_t bits = negative_ ? kTop : 0;
    if (kind_ == Kind::NaN) {
        bits = mantissa_;
    } else if (kind_ == Kind::Infinite) {
        bits |= 0x7FFULL << 52;
    } else if (kind_ == Kind::Finite) {
        const long top = long(exponent_) + 63;  // the value lies in [2^top, 2^(top+1))
        long last = std::max(top - 52, -1074L);  // the double's last bit
        std::uint64_t q = top > 1023 ? 0 : shiftRounded(mantissa_, last - exponent_);
        if (q == (1ULL << 53)) {
            q >>= 1;
            ++last;
        }
        if (top > 1023 || (q >= (1ULL << 52) && last + 1075 >= 0x7FF)) {
            bits |= 0x7FFULL << 52;
        } else if (q >= (1ULL << 52)) {
            bits |= (std::uint64_t(last + 1075) << 52) | (q & ((1ULL << 52) - 1));
        } else {
            bits |= q;  // subnormal, or zero
        }
    }
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Extended Extended::nearestInteger() const {
    if (kind_ != Kind::Finite || exponent_ >= 0) return *this;
    return integer(shiftRounded(mantissa_, -long(exponent_)), negative_);
}

std::uint64_t Extended::integerMagnitude() const {
    if (kind_ != Kind::Finite || exponent_ < -63) return 0;
    return exponent_ > 0 ? ~0ULL : mantissa_ >> -exponent_;
}

Extended operator*(const Extended& a, const Extended& b) {
    using Kind = Extended::Kind;
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
        if (a.kind_ == Kind::Zero || b.kind_ == Kind::Zero) return Extended::defaultNaN();
        return Extended::special(Kind::Infinite, negative);
    }
    if (a.kind_ == Kind::Zero || b.kind_ == Kind::Zero) return Extended::special(Kind::Zero, negative);
    Extended::Wide product;
    multiply(a.mantissa_, b.mantissa_, product.hi, product.lo);
    return Extended::rounded(negative, product, a.exponent_ + b.exponent_, false);
}

Extended operator/(const Extended& a, const Extended& b) {
    using Kind = Extended::Kind;
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::Infinite)
        return b.kind_ == Kind::Infinite ? Extended::defaultNaN() : Extended::special(Kind::Infinite, negative);
    if (b.kind_ == Kind::Infinite) return Extended::special(Kind::Zero, negative);
    if (b.kind_ == Kind::Zero)
        return a.kind_ == Kind::Zero ? Extended::defaultNaN() : Extended::special(Kind::Infinite, negative);
    if (a.kind_ == Kind::Zero) return Extended::special(Kind::Zero, negative);
    // a * 2^64 / b, in [2^63, 2^65): one or two whole digits of 64 bits.
    std::uint64_t dividend = a.mantissa_;
    const bool twoDigits = dividend >= b.mantissa_;
    if (twoDigits) dividend -= b.mantissa_;
    std::uint64_t remainder = 0;
    const std::uint64_t q = divide(dividend, 0, b.mantissa_, remainder);
    const int exponent = a.exponent_ - b.exponent_ - 64;
    if (twoDigits) return Extended::rounded(negative, {1, q}, exponent, remainder != 0);
    // 64 bits only: one more bit from the remainder, so the rounding sees it.
    const bool bit = remainder >= b.mantissa_ - remainder;
    remainder = bit ? remainder - (b.mantissa_ - remainder) : remainder * 2;
    return Extended::rounded(negative, {q >> 63, (q << 1) | (bit ? 1 : 0)}, exponent - 1, remainder != 0);
}

Extended operator+(const Extended& a, const Extended& b) {
    using Kind = Extended::Kind;
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    if (a.kind_ == Kind::Infinite) {
        return b.kind_ == Kind::Infinite && b.negative_ != a.negative_ ? Extended::defaultNaN() : a;
    }
    if (b.kind_ == Kind::Infinite) return b;
    if (a.kind_ == Kind::Zero)
        return b.kind_ == Kind::Zero ? Extended::special(Kind::Zero, a.negative_ && b.negative_) : b;
    if (b.kind_ == Kind::Zero) return a;
    const bool aLarger = a.exponent_ > b.exponent_ || (a.exponent_ == b.exponent_ && a.mantissa_ >= b.mantissa_);
    const Extended& x = aLarger ? a : b;
    const Extended& y = aLarger ? b : a;
    // x's 64 bits atop a frame of 128, y shifted into it; what falls out leaves a trace.
    const long d = long(x.exponent_) - y.exponent_;
    const std::uint64_t ym = y.mantissa_;
    Extended::Wide small;
    bool inexact = false;
    if (d == 0) {
        small = {ym, 0};
    } else if (d < 64) {
        small = {ym >> d, ym << (64 - d)};
    } else if (d == 64) {
        small = {0, ym};
    } else if (d < 128) {
        small = {0, ym >> (d - 64)};
        inexact = (ym << (128 - d)) != 0;
    } else {
        inexact = true;
    }
    int exponent = x.exponent_ - 64;
    Extended::Wide r;
    if (x.negative_ == y.negative_) {
        r.lo = small.lo;
        r.hi = x.mantissa_ + small.hi;
        const bool carry = r.hi < x.mantissa_;
        if (carry) {
            inexact = inexact || (r.lo & 1) != 0;
            r.lo = (r.lo >> 1) | (r.hi << 63);
            r.hi = (r.hi >> 1) | kTop;
            ++exponent;
        }
        return Extended::rounded(x.negative_, r, exponent, inexact);
    }
    // x - y; a y cut short is a little more than the part kept, so the
    // difference is one unit less and a little more.
    r.lo = 0 - small.lo;
    r.hi = x.mantissa_ - small.hi - (small.lo != 0 ? 1 : 0);
    if (inexact) {
        if (r.lo-- == 0) --r.hi;
    }
    if (r.hi == 0 && r.lo == 0) return Extended::special(Kind::Zero, false);
    return Extended::rounded(x.negative_, r, exponent, inexact);
}

std::partial_ordering operator<=>(const Extended& a, const Extended& b) {
    using Kind = Extended::Kind;
    if (a.isNaN() || b.isNaN()) return std::partial_ordering::unordered;
    const auto sign = [](const Extended& x) { return x.kind_ == Kind::Zero ? 0 : x.negative_ ? -1 : 1; };
    if (sign(a) != sign(b) || sign(a) == 0) return sign(a) <=> sign(b);
    std::partial_ordering magnitude = std::partial_ordering::equivalent;
    if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
        magnitude = (a.kind_ == Kind::Infinite ? 1 : 0) <=> (b.kind_ == Kind::Infinite ? 1 : 0);
    } else if (a.exponent_ != b.exponent_) {
        magnitude = a.exponent_ <=> b.exponent_;
    } else {
        magnitude = a.mantissa_ <=> b.mantissa_;
    }
    return a.negative_ ? 0 <=> magnitude : magnitude;
}

}  // namespace velmora
