#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>

// 128-bit integers where the compiler has them; 64-bit halves give the same
// results elsewhere (armhf, i386). VELMORA_NO_INT128 forces the halves.
#if defined(__SIZEOF_INT128__) && !defined(VELMORA_NO_INT128)
#define VELMORA_INT128 1
#endif

namespace velmora {

// A number as the x87 extended format holds it: 64 significant bits, each
// step rounded to the nearest, a half to the even. The number rules were made
// on that format; this one is written with integers alone, so their results
// are the same on every processor whatever its own `long double` (80 bits on
// amd64 and i386, 128 on arm64, 64 on armhf) and whatever the rounding mode.
//
// The exponent is not bounded. Where the hardware format would overflow or
// underflow, every result that the rules keep as a double is infinite or zero
// all the same. The steps are inline: the rules take several per digit.
class Extended {
public:
    constexpr Extended() = default;  // +0
    explicit Extended(double value);  // exactly
    static Extended integer(std::uint64_t magnitude, bool negative = false);  // exactly

    // Ten to the power e as the C library's extended pow(10, e) on amd64 gives
    // it, one unit of the last place off the true power for some exponents.
    // Only exponents within +-700 can give a finite non-zero double when a
    // double is multiplied by the power; beyond, up to where the library's
    // power is infinite (4933) or zero (-4951), the powers of +-700 stand in.
    static Extended powerOfTen(int exponent);
    // One tenth to 64 bits, as the compiler writes 0.1L.
    static Extended tenth() { return finite(false, 0xCCCCCCCCCCCCCCCDULL, -67); }

    // The nearest double, a half to the even one: infinite beyond the range
    // of doubles, subnormal or zero below it.
    double toDouble() const;
    // The nearest integer, a half to the even one; a zero keeps the sign.
    Extended nearestInteger() const;
    // The magnitude of an integral value below 2^64.
    std::uint64_t integerMagnitude() const;

    bool isNaN() const { return kind_ == Kind::NaN; }
    bool isFinite() const { return kind_ == Kind::Zero || kind_ == Kind::Finite; }
    bool isNegative() const { return negative_; }
    // A finite value is significand() * 2^exponent(); the significand's top
    // bit is set unless the value is zero.
    std::uint64_t significand() const { return kind_ == Kind::Finite ? mantissa_ : 0; }
    int exponent() const { return kind_ == Kind::Finite ? exponent_ : 0; }

    friend Extended operator+(const Extended& a, const Extended& b);
    friend Extended operator*(const Extended& a, const Extended& b);
    friend Extended operator/(const Extended& a, const Extended& b);
    // Zeros of either sign are equal; a NaN is unordered.
    friend std::partial_ordering operator<=>(const Extended& a, const Extended& b);
    friend bool operator==(const Extended& a, const Extended& b) { return (a <=> b) == 0; }

private:
    enum class Kind : std::uint8_t { Zero, Finite, Infinite, NaN };
    struct Wide {
        std::uint64_t hi = 0;
        std::uint64_t lo = 0;
    };
    static constexpr std::uint64_t kTop = 1ULL << 63;

    static Extended special(Kind kind, bool negative) {
        Extended r;
        r.kind_ = kind;
        r.negative_ = negative;
        return r;
    }
    static Extended finite(bool negative, std::uint64_t mantissa, int exponent) {
        Extended r = special(Kind::Finite, negative);
        r.mantissa_ = mantissa;
        r.exponent_ = exponent;
        return r;
    }
    static Extended defaultNaN();
    // The results where an operand is zero, infinite or not a number.
    static Extended specialSum(const Extended& a, const Extended& b);
    static Extended specialProduct(const Extended& a, const Extended& b);
    static Extended specialQuotient(const Extended& a, const Extended& b);

    static Wide multiply(std::uint64_t a, std::uint64_t b);
    // (hi:lo) / d with hi < d, and the remainder.
    static std::uint64_t divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder);
    // `value` shifted right by `shift` (at least 1) and rounded, a half to the even.
    static std::uint64_t shiftRounded(std::uint64_t value, long shift);
    // `wide` * 2^exponent, plus something below its last bit when `inexact`
    // (then `wide` must hold more than 64 significant bits), rounded.
    static Extended rounded(bool negative, Wide wide, int exponent, bool inexact);

    Kind kind_ = Kind::Zero;
    bool negative_ = false;
    int exponent_ = 0;            // a finite value is mantissa_ * 2^exponent_
    std::uint64_t mantissa_ = 0;  // top bit set when finite; a NaN's double bits
};

inline Extended::Wide Extended::multiply(std::uint64_t a, std::uint64_t b) {
#ifdef VELMORA_INT128
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {std::uint64_t(p >> 64), std::uint64_t(p)};
#else
    const std::uint64_t a1 = a >> 32, a0 = a & 0xFFFFFFFFu, b1 = b >> 32, b0 = b & 0xFFFFFFFFu;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
#endif
}

#ifdef VELMORA_INT128
inline std::uint64_t Extended::divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VELMORA_NO_DIVQ)
    // The processor's own 128-by-64 division; the quotient fits as hi < d.
    std::uint64_t q = 0;
    __asm__("divq %[d]" : "=a"(q), "=d"(remainder) : [d] "r"(d), "a"(lo), "d"(hi));
    return q;
#else
    const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
    const std::uint64_t q = std::uint64_t(n / d);
    remainder = lo - q * d;
    return q;
#endif
}
#endif

inline std::uint64_t Extended::shiftRounded(std::uint64_t value, long shift) {
    if (shift > 64) return 0;
    if (shift == 64) return value > kTop ? 1 : 0;
    const std::uint64_t q = value >> shift;
    const std::uint64_t rest = value & ((1ULL << shift) - 1);
    const std::uint64_t half = 1ULL << (shift - 1);
    // Up or down as the bits decide, without a branch the data would mislead.
    return q + (std::uint64_t(rest > half) | (std::uint64_t(rest == half) & q & 1));
}

inline Extended::Extended(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    negative_ = (bits >> 63) != 0;
    const int biased = int((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((1ULL << 52) - 1);
    if (biased != 0 && biased != 0x7FF) [[likely]] {
        kind_ = Kind::Finite;
        mantissa_ = (fraction | (1ULL << 52)) << 11;
        exponent_ = biased - 1075 - 11;
    } else if (biased == 0x7FF) {
        kind_ = fraction == 0 ? Kind::Infinite : Kind::NaN;
        // A NaN keeps its double, made quiet as the hardware does on loading it.
        if (kind_ == Kind::NaN) mantissa_ = bits | (1ULL << 51);
    } else if (fraction != 0) {
        kind_ = Kind::Finite;
        const int s = std::countl_zero(fraction);
        mantissa_ = fraction << s;
        exponent_ = -1074 - s;
    }
}

inline Extended Extended::integer(std::uint64_t magnitude, bool negative) {
    if (magnitude == 0) return special(Kind::Zero, negative);
    const int s = std::countl_zero(magnitude);
    return finite(negative, magnitude << s, -s);
}

inline Extended Extended::rounded(bool negative, Wide wide, int exponent, bool inexact) {
    const int top = wide.hi != 0 ? 127 - std::countl_zero(wide.hi) : 63 - std::countl_zero(wide.lo);
    if (top <= 63) {
        const int s = 63 - top;
        return finite(negative, wide.lo << s, exponent - s);
    }
    // 1 to 64 bits to drop, without a branch on how many.
    const int shift = top - 63;
    std::uint64_t m = (wide.hi << (64 - shift)) | ((wide.lo >> (shift - 1)) >> 1);
    const std::uint64_t rest = wide.lo & (~0ULL >> (64 - shift));
    const std::uint64_t half = 1ULL << (shift - 1);
    exponent += shift;
    m += std::uint64_t(rest > half) | (std::uint64_t(rest == half) & (std::uint64_t(inexact) | (m & 1)));
    if (m == 0) [[unlikely]] {
        m = kTop;
        ++exponent;
    }
    return finite(negative, m, exponent);
}

inline double Extended::toDouble() const {
    std::uint64_t bits = negative_ ? kTop : 0;
    const long top = long(exponent_) + 63;  // a finite value lies in [2^top, 2^(top+1))
    if (kind_ == Kind::Finite && top >= -1022 && top <= 1023) [[likely]] {
        // A normal double: 53 of the 64 bits, rounded.
        std::uint64_t q = shiftRounded(mantissa_, 11);
        long biased = top + 1023;
        if (q == (1ULL << 53)) {
            q >>= 1;
            ++biased;
        }
        bits |= biased > 0x7FE ? 0x7FFULL << 52 : (std::uint64_t(biased) << 52) | (q & ((1ULL << 52) - 1));
    } else if (kind_ == Kind::Finite) {
        if (top > 1023) {
            bits |= 0x7FFULL << 52;
        } else {
            // Below the normal doubles: as many bits as reach down to 2^-1074,
            // rounded; a carry makes the smallest normal double.
            bits |= shiftRounded(mantissa_, -1074L - exponent_);
        }
    } else if (kind_ == Kind::Infinite) {
        bits |= 0x7FFULL << 52;
    } else if (kind_ == Kind::NaN) {
        bits = mantissa_;
    }
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline Extended Extended::nearestInteger() const {
    if (kind_ != Kind::Finite || exponent_ >= 0) return *this;
    return integer(shiftRounded(mantissa_, -long(exponent_)), negative_);
}

inline std::uint64_t Extended::integerMagnitude() const {
    if (kind_ != Kind::Finite || exponent_ < -63) return 0;
    return exponent_ > 0 ? ~0ULL : mantissa_ >> -exponent_;
}

inline Extended operator*(const Extended& a, const Extended& b) {
    using Kind = Extended::Kind;
    if (a.kind_ != Kind::Finite || b.kind_ != Kind::Finite) [[unlikely]]
        return Extended::specialProduct(a, b);
    return Extended::rounded(a.negative_ != b.negative_, Extended::multiply(a.mantissa_, b.mantissa_),
                             a.exponent_ + b.exponent_, false);
}

inline Extended operator/(const Extended& a, const Extended& b) {
    using Kind = Extended::Kind;
    if (a.kind_ != Kind::Finite || b.kind_ != Kind::Finite) [[unlikely]]
        return Extended::specialQuotient(a, b);
    // a * 2^63 / b, in [2^62, 2^64), and two more bits from the remainder,
    // so the rounding sees 65 or 66 of them.
    const std::uint64_t d = b.mantissa_;
    std::uint64_t remainder = 0;
    std::uint64_t q = Extended::divide(a.mantissa_ >> 1, a.mantissa_ << 63, d, remainder);
    std::uint64_t extra = 0;
    for (int k = 0; k < 2; ++k) {
        const bool bit = remainder >= d - remainder;
        remainder = bit ? remainder - (d - remainder) : remainder * 2;
        extra = extra * 2 + (bit ? 1 : 0);
    }
    return Extended::rounded(a.negative_ != b.negative_, {q >> 62, (q << 2) | extra}, a.exponent_ - b.exponent_ - 65,
                             remainder != 0);
}

inline Extended operator+(const Extended& a, const Extended& b) {
    using Kind = Extended::Kind;
    if (a.kind_ != Kind::Finite || b.kind_ != Kind::Finite) [[unlikely]]
        return Extended::specialSum(a, b);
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
        if (r.hi < x.mantissa_) {  // carried out of the frame
            inexact = inexact || (r.lo & 1) != 0;
            r.lo = (r.lo >> 1) | (r.hi << 63);
            r.hi = (r.hi >> 1) | Extended::kTop;
            ++exponent;
        }
        return Extended::rounded(x.negative_, r, exponent, inexact);
    }
    // x - y; a y cut short is a little more than the part kept, so the
    // difference is one unit less and a little more.
    r.lo = 0 - small.lo;
    r.hi = x.mantissa_ - small.hi - (small.lo != 0 ? 1 : 0);
    if (inexact && r.lo-- == 0) --r.hi;
    if (r.hi == 0 && r.lo == 0) return Extended::special(Kind::Zero, false);
    return Extended::rounded(x.negative_, r, exponent, inexact);
}

inline std::partial_ordering operator<=>(const Extended& a, const Extended& b) {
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
