// Big integers: non-negative integers of any size, with what the key
// exchange and the login encryption need.
//
// Limbs are 32-bit, least significant first. After every operation the
// most significant limb is not 0; zero has no limbs.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

struct Bignum {
    using Val = uint32_t;
    TArray<Val> m_limbs{ 64 };
    // The limbs live in a buffer the number does not own; freeing only
    // forgets them.
    bool m_external = false;

    Bignum() = default;
    Bignum(const Bignum &) = delete;
    Bignum & operator= (const Bignum &) = delete;
    ~Bignum();

    unsigned Count () const { return m_limbs.Count(); }
    Val operator[] (unsigned index) const { return m_limbs[index]; }
};

// The largest modulus and exponent BignumModPow accepts.
constexpr unsigned BIGNUM_MAX_BITS = 16384;

void BignumInit (Bignum * bn);
void BignumInitValue (Bignum * bn, uint32_t value);
void BignumInitBytes (Bignum * bn, unsigned bytes, const void * data);
// Frees the limbs (unless external) and leaves zero.
void BignumFree (Bignum * bn);

// Loads little-endian bytes: limb k is bytes 4k to 4k + 3, a last partial
// limb padded with zero bytes above; the result is trimmed.
void BignumFromBytes (Bignum * bn, unsigned bytes, const void * data);
// The number as little-endian bytes; *bytes (when given) is 4 x the limb
// count, so the top limb may hold zero bytes.
const void * BignumGetData (const Bignum * bn, unsigned * bytes);

// bn = base ^ exponent mod modulus. bn may be base or exponent, not the
// modulus. The base is reduced modulo the modulus first, so a base of any
// length is accepted; the modulus (not zero) and the exponent are at most
// BIGNUM_MAX_BITS bits.
void BignumModPow (Bignum * bn, const Bignum & base, const Bignum & exponent, const Bignum & modulus);

// bn = a number of at most bits bits drawn from seed, which advances.
void BignumRandom (Bignum * bn, unsigned bits, Bignum * seed);

// The arithmetic beneath those operations.
// -1, 0 or 1.
int BignumCompare (const Bignum & a, const Bignum & b);
void BignumCopy (Bignum * bn, const Bignum & a);
void BignumSetValue (Bignum * bn, uint32_t value);
// bn = the number whose bits first to first + count - 1 are set.
void BignumSetBits (Bignum * bn, unsigned first, unsigned count);
// bn = a << b and bn = a >> b, for b below 32. bn may be a.
void BignumShiftLeft (Bignum * bn, const Bignum & a, unsigned b);
void BignumShiftRight (Bignum * bn, const Bignum & a, unsigned b);
// bn = a x b and bn = a x a; bn may be a or b.
void BignumMul (Bignum * bn, const Bignum & a, const Bignum & b);
void BignumSquare (Bignum * bn, const Bignum & a);
// quotient = numer / denom and remainder = numer mod denom (either may be
// null, not both the same number; either may be numer or denom).
void BignumDiv (const Bignum & numer, const Bignum & denom, Bignum * remainder, Bignum * quotient);
// Drops zero limbs from the top of the first count limbs.
void BignumTrim (Bignum * bn, unsigned count);
