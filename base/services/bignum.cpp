// Big integers: schoolbook multiplication, Knuth's long division and
// left-to-right modular exponentiation with 2-bit windows.
//
// Every temporary lives in one heap workspace per call, never on the
// stack: an oversized value from a peer costs memory, not the stack.
#include "base/services/bignum.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

using Val = Bignum::Val;
constexpr unsigned VAL_BITS = 8 * sizeof(Val);
constexpr unsigned BIGNUM_MAX_LIMBS = BIGNUM_MAX_BITS / VAL_BITS;

//============================================================================
// Limb vectors
//============================================================================
static unsigned TrimmedCount (const Val * a, unsigned count) {
    while (count && !a[count - 1])
        --count;
    return count;
}

static int CompareLimbs (const Val * a, unsigned na, const Val * b, unsigned nb) {
    if (na != nb)
        return na < nb ? -1 : 1;
    for (unsigned i = na; i--;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// r[0 .. na + nb - 1] = a x b; r overlaps neither.
static void MulLimbs (Val * r, const Val * a, unsigned na, const Val * b, unsigned nb) {
    MemZero(r, (na + nb) * sizeof(Val));
    for (unsigned i = 0; i < na; ++i) {
        uint64_t carry = 0;
        uint64_t ai = a[i];
        for (unsigned j = 0; j < nb; ++j) {
            uint64_t t = ai * b[j] + r[i + j] + carry;
            r[i + j] = (Val)t;
            carry = t >> 32;
        }
        r[i + nb] = (Val)carry;
    }
}

// r[0 .. 2n - 1] = a x a, each cross product summed once and doubled.
static void SqrLimbs (Val * r, const Val * a, unsigned n) {
    MemZero(r, 2 * n * sizeof(Val));
    for (unsigned i = 0; i < n; ++i) {
        uint64_t carry = 0;
        uint64_t ai = a[i];
        for (unsigned j = i + 1; j < n; ++j) {
            uint64_t t = ai * a[j] + r[i + j] + carry;
            r[i + j] = (Val)t;
            carry = t >> 32;
        }
        r[i + n] = (Val)carry;
    }
    Val top = 0;
    for (unsigned i = 0; i < 2 * n; ++i) {
        Val v = r[i];
        r[i] = (v << 1) | top;
        top = v >> 31;
    }
    uint64_t carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint64_t sq = (uint64_t)a[i] * a[i];
        uint64_t t = (uint64_t)r[2 * i] + (uint32_t)sq + carry;
        r[2 * i] = (Val)t;
        t = (uint64_t)r[2 * i + 1] + (sq >> 32) + (t >> 32);
        r[2 * i + 1] = (Val)t;
        carry = t >> 32;
    }
}

// dst = src << b over count limbs, the bits shifted out returned; may be
// in place.
static Val ShlLimbs (Val * dst, const Val * src, unsigned count, unsigned b) {
    if (!b) {
        MemMove(dst, src, count * sizeof(Val));
        return 0;
    }
    Val carry = 0;
    for (unsigned i = 0; i < count; ++i) {
        Val v = src[i];
        dst[i] = (v << b) | carry;
        carry = v >> (VAL_BITS - b);
    }
    return carry;
}

// dst = src >> b over count limbs; may be in place.
static void ShrLimbs (Val * dst, const Val * src, unsigned count, unsigned b) {
    if (!b) {
        MemMove(dst, src, count * sizeof(Val));
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        Val hi = (i + 1 < count) ? src[i + 1] : 0;
        dst[i] = (src[i] >> b) | (hi << (VAL_BITS - b));
    }
}

// Knuth's algorithm D. u holds un limbs and one more, which it clears; v
// holds vn limbs with the top bit of v[vn - 1] set; un >= vn. Leaves the
// remainder in u[0 .. vn - 1] (the limbs above it zero) and, when q is
// given, the quotient in q[0 .. un - vn].
static void DivLimbs (Val * u, unsigned un, const Val * v, unsigned vn, Val * q) {
    ASSERT(vn && un >= vn);
    ASSERT(MathHighBitPos(v[vn - 1]) == 8 * sizeof(Val) - 1);
    u[un] = 0;
    if (vn == 1) {
        uint64_t rem = 0;
        for (unsigned i = un; i--;) {
            uint64_t cur = (rem << 32) | u[i];
            if (q)
                q[i] = (Val)(cur / v[0]);
            rem = cur % v[0];
            u[i] = 0;
        }
        u[0] = (Val)rem;
        return;
    }

    const uint64_t vTop = v[vn - 1];
    const uint64_t vNext = v[vn - 2];
    for (unsigned j = un - vn + 1; j--;) {
        uint64_t num = ((uint64_t)u[j + vn] << 32) | u[j + vn - 1];
        uint64_t qhat = num / vTop;
        uint64_t rhat = num % vTop;
        while (qhat >> 32 || qhat * vNext > ((rhat << 32) | u[j + vn - 2])) {
            --qhat;
            rhat += vTop;
            if (rhat >> 32)
                break;
        }

        // Multiply back and subtract.
        int64_t borrow = 0;
        for (unsigned i = 0; i < vn; ++i) {
            uint64_t p = qhat * v[i];
            int64_t t = (int64_t)u[i + j] - borrow - (int64_t)(p & 0xFFFFFFFF);
            u[i + j] = (Val)t;
            borrow = (int64_t)(p >> 32) - (t >> 32);
        }
        int64_t t = (int64_t)u[j + vn] - borrow;
        u[j + vn] = (Val)t;

        // The estimate was one too large: add the divisor back.
        if (t < 0) {
            --qhat;
            uint64_t carry = 0;
            for (unsigned i = 0; i < vn; ++i) {
                uint64_t s = (uint64_t)u[i + j] + v[i] + carry;
                u[i + j] = (Val)s;
                carry = s >> 32;
            }
            u[j + vn] += (Val)carry;
        }
        ASSERT(!u[j + vn]);
        if (q)
            q[j] = (Val)qhat;
    }
}

//============================================================================
// Numbers
//============================================================================
Bignum::~Bignum() {
    BignumFree(this);
}

static void SetLimbs (Bignum * bn, const Val * limbs, unsigned count) {
    count = TrimmedCount(limbs, count);
    ASSERT(!bn->m_external);
    bn->m_limbs.ArraySetCount(count);
    if (count)
        MemMove(bn->m_limbs.Ptr(), limbs, count * sizeof(Val));
}

static void AssertTrimmed (const Bignum & a) {
    unsigned count = a.Count();
    const Val * limbs = a.m_limbs.Ptr();
    ASSERT(!count || limbs[count - 1]);
    (void)limbs;
}

void BignumInit (Bignum * bn) {
    bn->m_external = false;
    bn->m_limbs.ArraySetCount(0);
}

void BignumInitValue (Bignum * bn, uint32_t value) {
    BignumInit(bn);
    BignumSetValue(bn, value);
}

void BignumInitBytes (Bignum * bn, unsigned bytes, const void * data) {
    BignumInit(bn);
    BignumFromBytes(bn, bytes, data);
}

void BignumFree (Bignum * bn) {
    if (bn->m_external) {
        bn->m_limbs.m_data = nullptr;
        bn->m_limbs.m_alloc = 0;
        bn->m_limbs.m_count = 0;
        bn->m_external = false;
    } else {
        bn->m_limbs.ArraySetAlloc(0, 0);
    }
}

void BignumTrim (Bignum * bn, unsigned count) {
    ASSERT(count <= bn->Count());
    bn->m_limbs.ArraySetCount(TrimmedCount(bn->m_limbs.Ptr(), count));
}

void BignumFromBytes (Bignum * bn, unsigned bytes, const void * data) {
    ASSERT(data || !bytes);
    unsigned count = (bytes + 3) / 4;
    bn->m_limbs.ArraySetCount(count);
    if (count) {
        bn->m_limbs[count - 1] = 0;
        const uint8_t * src = (const uint8_t *)data;
        for (unsigned i = 0; i < bytes; ++i) {
            Val & limb = bn->m_limbs.Ptr()[i / 4];
            if (!(i & 3))
                limb = 0;
            limb |= (Val)src[i] << (8 * (i & 3));
        }
    }
    BignumTrim(bn, count);
}

const void * BignumGetData (const Bignum * bn, unsigned * bytes) {
    if (bytes)
        *bytes = bn->Count() * sizeof(Val);
    return bn->m_limbs.Ptr();
}

int BignumCompare (const Bignum & a, const Bignum & b) {
    unsigned thisCount = a.Count();
    unsigned compCount = b.Count();
    ASSERT(!thisCount || a.m_limbs.Ptr()[thisCount - 1]);
    ASSERT(!compCount || b.m_limbs.Ptr()[compCount - 1]);
    return CompareLimbs(a.m_limbs.Ptr(), thisCount, b.m_limbs.Ptr(), compCount);
}

void BignumCopy (Bignum * bn, const Bignum & a) {
    if (bn != &a)
        SetLimbs(bn, a.m_limbs.Ptr(), a.Count());
}

void BignumSetValue (Bignum * bn, uint32_t value) {
    SetLimbs(bn, &value, 1);
}

void BignumSetBits (Bignum * bn, unsigned first, unsigned count) {
    if (!count) {
        bn->m_limbs.ArraySetCount(0);
        return;
    }
    unsigned last = first + count - 1;
    ASSERT(last >= first);
    unsigned limbs = last / VAL_BITS + 1;
    bn->m_limbs.ArraySetCount(limbs);
    Val * p = bn->m_limbs.Ptr();
    for (unsigned i = 0; i < limbs; ++i) {
        unsigned lo = i * VAL_BITS, hi = lo + VAL_BITS - 1;
        if (hi < first) {
            p[i] = 0;
            continue;
        }
        unsigned from = first > lo ? first - lo : 0;
        unsigned to = last < hi ? last - lo : VAL_BITS - 1;
        Val mask = (to == VAL_BITS - 1) ? ~(Val)0 : (((Val)1 << (to + 1)) - 1);
        p[i] = mask & ~(((Val)1 << from) - 1);
    }
}

void BignumShiftLeft (Bignum * bn, const Bignum & a, unsigned b) {
    ASSERT(b < 8 * sizeof(Val));
    AssertTrimmed(a);
    unsigned count = a.Count();
    if (bn != &a)
        SetLimbs(bn, a.m_limbs.Ptr(), count);
    if (!count)
        return;
    bn->m_limbs.ArraySetCount(count + 1);
    Val * p = bn->m_limbs.Ptr();
    p[count] = ShlLimbs(p, p, count, b);
    BignumTrim(bn, count + 1);
}

void BignumShiftRight (Bignum * bn, const Bignum & a, unsigned b) {
    ASSERT(b < 8 * sizeof(Val));
    AssertTrimmed(a);
    if (bn != &a)
        SetLimbs(bn, a.m_limbs.Ptr(), a.Count());
    Val * p = bn->m_limbs.Ptr();
    ShrLimbs(p, p, bn->Count(), b);
    BignumTrim(bn, bn->Count());
}

void BignumMul (Bignum * bn, const Bignum & a, const Bignum & b) {
    AssertTrimmed(a);
    AssertTrimmed(b);
    unsigned na = a.Count(), nb = b.Count();
    if (!na || !nb) {
        bn->m_limbs.ArraySetCount(0);
        return;
    }
    TArray<Val> product(64);
    product.ArraySetCount(na + nb);
    MulLimbs(product.Ptr(), a.m_limbs.Ptr(), na, b.m_limbs.Ptr(), nb);
    SetLimbs(bn, product.Ptr(), na + nb);
}

void BignumSquare (Bignum * bn, const Bignum & a) {
    AssertTrimmed(a);
    unsigned n = a.Count();
    if (!n) {
        bn->m_limbs.ArraySetCount(0);
        return;
    }
    TArray<Val> product(64);
    product.ArraySetCount(2 * n);
    SqrLimbs(product.Ptr(), a.m_limbs.Ptr(), n);
    SetLimbs(bn, product.Ptr(), 2 * n);
}

void BignumDiv (const Bignum & numer, const Bignum & denom, Bignum * remainder, Bignum * quotient) {
    const Bignum & b = denom;
    ASSERT(b.Count() && b[b.Count() - 1]);
    Bignum * instance = quotient;
    ASSERT(instance != remainder);
    AssertTrimmed(numer);

    unsigned numerCount = numer.Count();
    unsigned denomCount = denom.Count();
    if (numerCount < denomCount || BignumCompare(numer, denom) < 0) {
        if (remainder)
            BignumCopy(remainder, numer);
        if (quotient)
            quotient->m_limbs.ArraySetCount(0);
        return;
    }

    // Normalise so that the divisor's top bit is set.
    unsigned s = VAL_BITS - 1 - MathHighBitPos(denom[denomCount - 1]);
    // The division of numerCount + 1 limbs yields one quotient limb more
    // than the quotient can need; that limb is 0.
    unsigned quotCount = numerCount - denomCount + 2;
    TArray<Val> work(64);
    work.ArraySetCount((numerCount + 2) + denomCount + quotCount);
    Val * u = work.Ptr();
    Val * v = u + numerCount + 2;
    Val * q = v + denomCount;
    u[numerCount] = ShlLimbs(u, numer.m_limbs.Ptr(), numerCount, s);
    ShlLimbs(v, denom.m_limbs.Ptr(), denomCount, s);

    DivLimbs(u, numerCount + 1, v, denomCount, q);
    ShrLimbs(u, u, denomCount, s);

    if (quotient)
        SetLimbs(quotient, q, quotCount);
    if (remainder)
        SetLimbs(remainder, u, denomCount);
}

//============================================================================
// Modular exponentiation
//============================================================================
void BignumModPow (Bignum * bn, const Bignum & base, const Bignum & exponent, const Bignum & modulus) {
    ASSERT(bn != &modulus);
    const Bignum & m = modulus;
    ASSERT(m.Count() && m[m.Count() - 1]);
    ASSERT(m.Count() <= BIGNUM_MAX_LIMBS);
    ASSERT(exponent.Count() <= BIGNUM_MAX_LIMBS);
    AssertTrimmed(base);
    AssertTrimmed(exponent);

    const unsigned n = m.Count();
    if (n == 1 && m[0] == 1) {
        bn->m_limbs.ArraySetCount(0);
        return;
    }

    // Workspace: M, R, T1 to T3 of n limbs each, and the product of 2n
    // limbs with room for a carry limb and the one the division clears.
    TArray<Val> work(64);
    work.ArraySetCount(5 * n + 2 * n + 2);
    MemZero(work.Ptr(), work.Bytes());
    Val * M = work.Ptr();
    Val * R = M + n;
    Val * T[4] = { nullptr, R + n, R + 2 * n, R + 3 * n };
    Val * P = R + 4 * n;

    // T1 = base mod m, by full division so that any base is accepted.
    {
        Bignum reduced;
        BignumDiv(base, m, &reduced, nullptr);
        MemCopy(T[1], reduced.m_limbs.Ptr(), reduced.Count() * sizeof(Val));
    }

    const unsigned s = VAL_BITS - 1 - MathHighBitPos(m[n - 1]);
    ShlLimbs(M, m.m_limbs.Ptr(), n, s);

    // P mod M into dst, for P of pn limbs holding a value below M x 2^32n.
    auto reduceInto = [&] (Val * dst, unsigned pn) {
        DivLimbs(P, pn, M, n, nullptr);
        MemCopy(dst, P, n * sizeof(Val));
    };

    // T2 = T1^2 mod m and T3 = T1 x T2 mod m, in the scaled form: shifting
    // a product left by s makes its remainder by M that of m, scaled.
    auto plainMulMod = [&] (Val * dst, const Val * a, const Val * b) {
        MulLimbs(P, a, n, b, n);
        P[2 * n] = ShlLimbs(P, P, 2 * n, s);
        DivLimbs(P, 2 * n + 1, M, n, nullptr);
        ShrLimbs(dst, P, n, s);
    };
    plainMulMod(T[2], T[1], T[1]);
    plainMulMod(T[3], T[1], T[2]);

    // R represents x as x x 2^s and starts at x = 1.
    MemZero(R, n * sizeof(Val));
    R[0] = (Val)1 << s;

    bool started = false;
    const Val * e = exponent.m_limbs.Ptr();
    for (unsigned limb = exponent.Count(); limb--;) {
        Val word = e[limb];
        for (int shift = VAL_BITS - 2; shift >= 0; shift -= 2) {
            unsigned g = (word >> shift) & 3;
            if (started) {
                for (unsigned k = 0; k < 2; ++k) {
                    SqrLimbs(P, R, n);
                    ShrLimbs(P, P, 2 * n, s);
                    reduceInto(R, 2 * n);
                }
            }
            if (g) {
                started = true;
                MulLimbs(P, R, n, T[g], n);
                reduceInto(R, 2 * n);
            }
        }
    }

    ShrLimbs(R, R, n, s);
    SetLimbs(bn, R, n);
}

//============================================================================
// Random numbers
//============================================================================
static uint32_t RandomStep (uint32_t c) {
    return (48271u * c + c / 44488u) & 0x7FFFFFFF;
}

void BignumRandom (Bignum * bn, unsigned bits, Bignum * seed) {
    ASSERT(seed != bn);
    if (!seed->Count())
        seed->m_limbs.ArrayAdd(0);

    unsigned count = (bits + VAL_BITS - 1) / VAL_BITS;
    unsigned seedCount = seed->Count();
    bn->m_limbs.ArraySetCount(count);
    Val * out = bn->m_limbs.Ptr();
    Val * sp = seed->m_limbs.Ptr();
    unsigned i = 0;
    for (unsigned j = 0; j < count; ++j) {
        uint32_t c = sp[i];
        if (i == j)
            c ^= 0x75BD924;
        c = RandomStep(c);
        Val limb = c & 0xFFFF;
        c = RandomStep(c);
        limb |= (c & 0xFFFF) << 16;
        sp[i] = c;
        out[j] = limb;
        i = (i + 1) % seedCount;
    }
    if (count) {
        unsigned topBits = bits - VAL_BITS * (count - 1);
        if (topBits < VAL_BITS)
            out[count - 1] &= ((Val)1 << topBits) - 1;
    }
    BignumTrim(bn, count);

    // Rotate the seed so that the next limb to use comes first.
    if (i) {
        TArray<Val> rotated(64);
        rotated.ArraySetCount(seedCount);
        for (unsigned k = 0; k < seedCount; ++k)
            rotated[k] = sp[(i + k) % seedCount];
        MemCopy(sp, rotated.Ptr(), seedCount * sizeof(Val));
    }
}
