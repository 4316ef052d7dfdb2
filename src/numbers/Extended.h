#pragma once

#include <compare>
#include <cstdint>

namespace velmora {

// A number as the x87 extended format holds it: 64 significant bits, each
// step rounded to the nearest, a half to the even. The number rules were made
// on that format; this one is written with integers alone, so their results
// are the same on every processor whatever its own `long double` (80 bits on
// amd64 and i386, 128 on arm64, 64 on armhf) and whatever the rounding mode.
//
// The exponent is not bounded. Where the hardware format would overflow or
// underflow, every result that the rules keep as a double is infinite or zero
// all the same.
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
    static Extended tenth();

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
    struct Wide;

    static Extended special(Kind kind, bool negative);
    static Extended defaultNaN();
    // `wide` * 2^exponent, plus something below its last bit when `inexact`
    // (then `wide` must hold more than 64 significant bits), rounded.
    static Extended rounded(bool negative, Wide wide, int exponent, bool inexact);

    Kind kind_ = Kind::Zero;
    bool negative_ = false;
    int exponent_ = 0;            // a finite value is mantissa_ * 2^exponent_
    std::uint64_t mantissa_ = 0;  // top bit set when finite; a NaN's double bits
};

}  // namespace velmora
