// Big integers: schoolbook multiplication, Knuth's long division, and
// modular exponentiation: Montgomery multiplication with a sliding window
// over the exponent for odd moduli (every caller's), left to right with
// 2-bit windows and full divisions for even ones.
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

// r[0 .. n - 1] += a[0 .. n - 1] x u; returns the carry out of the top.
// n is at least 1.
static inline Val MulAddRow (Val * r, const Val * a, unsigned n, Val u) {
    Val carry = 0;
#if defined(__GNUC__) && defined(__i386__)
    // The carry chain in registers: the compiler's own code keeps the 64-bit
    // sum in memory on this register-starved target.
    unsigned quads = n / 4;
    if (quads) {
        __asm__ volatile(
            "1:\n\t"
            "movl (%[a]), %%eax\n\t"
            "mull %[u]\n\t"
            "addl %[c], %%eax\n\t"
            "adcl $0, %%edx\n\t"
            "addl %%eax, (%[r])\n\t"
            "adcl $0, %%edx\n\t"
            "movl %%edx, %[c]\n\t"
            "movl 4(%[a]), %%eax\n\t"
            "mull %[u]\n\t"
            "addl %[c], %%eax\n\t"
            "adcl $0, %%edx\n\t"
            "addl %%eax, 4(%[r])\n\t"
            "adcl $0, %%edx\n\t"
            "movl %%edx, %[c]\n\t"
            "movl 8(%[a]), %%eax\n\t"
            "mull %[u]\n\t"
            "addl %[c], %%eax\n\t"
            "adcl $0, %%edx\n\t"
            "addl %%eax, 8(%[r])\n\t"
            "adcl $0, %%edx\n\t"
            "movl %%edx, %[c]\n\t"
            "movl 12(%[a]), %%eax\n\t"
            "mull %[u]\n\t"
            "addl %[c], %%eax\n\t"
            "adcl $0, %%edx\n\t"
            "addl %%eax, 12(%[r])\n\t"
            "adcl $0, %%edx\n\t"
            "movl %%edx, %[c]\n\t"
            "leal 16(%[a]), %[a]\n\t"
            "leal 16(%[r]), %[r]\n\t"
            "decl %[q]\n\t"
            "jnz 1b\n\t"
            : [r] "+r"(r), [a] "+r"(a), [q] "+r"(quads), [c] "+r"(carry)
            : [u] "m"(u)
            : "eax", "edx", "cc", "memory");
    }
    for (unsigned j = 0; j < (n & 3); ++j) {
        const uint64_t s = (uint64_t)a[j] * u + r[j] + carry;
        r[j] = (Val)s;
        carry = (Val)(s >> 32);
    }
#else
    for (unsigned j = 0; j < n; ++j) {
        const uint64_t s = (uint64_t)a[j] * u + r[j] + carry;
        r[j] = (Val)s;
        carry = (Val)(s >> 32);
    }
#endif
    return carry;
}

// r[0 .. na + nb - 1] = a x b; r overlaps neither.
static void MulLimbs (Val * r, const Val * a, unsigned na, const Val * b, unsigned nb) {
    MemZero(r, (na + nb) * sizeof(Val));
    if (!nb)
        return;
    for (unsigned i = 0; i < na; ++i)
        r[i + nb] = MulAddRow(r + i, b, nb, a[i]);
}

// r[0 .. 2n - 1] = a x a, each cross product summed once and doubled.
static void SqrLimbs (Val * r, const Val * a, unsigned n) {
    MemZero(r, 2 * n * sizeof(Val));
    for (unsigned i = 0; i + 1 < n; ++i)
        r[i + n] = MulAddRow(r + 2 * i + 1, a + i + 1, n - 1 - i, a[i]);
    Val top = 0;
    for (unsigned i = 0; i < 2 * n; ++i) {
        Val v = r[i];
        r[i] = (v << 1) | top;
        top = v >> 31;
    }
    Val carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        const uint64_t sq = (uint64_t)a[i] * a[i];
        uint64_t t = (uint64_t)r[2 * i] + (Val)sq + carry;
        r[2 * i] = (Val)t;
        t = (uint64_t)r[2 * i + 1] + (Val)(sq >> 32) + (Val)(t >> 32);
        r[2 * i + 1] = (Val)t;
        carry = (Val)(t >> 32);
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

// Left-to-right exponentiation with 2-bit windows and full divisions, for
// an even modulus (every caller's is odd).
static void ModPowEven (Bignum * bn, const Bignum & base, const Bignum & exponent, const Bignum & modulus) {
    const Bignum & m = modulus;
    const unsigned n = m.Count();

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
// Modular exponentiation
//============================================================================
// -m^-1 mod 2^32 for odd m0, by Newton's iteration (each step doubles the
// correct low bits: 3, 6, 12, 24, 48).
static Val MontInverse (Val m0) {
    Val inv = m0;
    for (unsigned k = 0; k < 4; ++k)
        inv *= 2 - m0 * inv;
    return 0 - inv;
}

// r[0 .. n - 1] = t x 2^-32n mod m, for t of 2n limbs (destroyed) below
// m x 2^32n; r may not overlap t.
static void MontReduce (Val * r, Val * t, const Val * m, unsigned n, Val minv) {
    Val extra = 0;
    for (unsigned i = 0; i < n; ++i) {
        Val * ti = t + i;
        const Val carry = MulAddRow(ti, m, n, ti[0] * minv);
        const uint64_t s = (uint64_t)ti[n] + carry + extra;
        ti[n] = (Val)s;
        extra = (Val)(s >> 32);
    }
    // The value t[n .. 2n - 1] plus extra x 2^32n is below 2m.
    const Val * hi = t + n;
    if (extra || CompareLimbs(hi, n, m, n) >= 0) {
        int64_t borrow = 0;
        for (unsigned j = 0; j < n; ++j) {
            const int64_t d = (int64_t)hi[j] - m[j] + borrow;
            r[j] = (Val)d;
            borrow = d >> 32;
        }
    } else {
        MemCopy(r, hi, n * sizeof(Val));
    }
}

// The exponent's bits from the top: bit k of e.
static unsigned ExpBit (const Val * e, unsigned k) {
    return (e[k / VAL_BITS] >> (k % VAL_BITS)) & 1;
}

// Montgomery exponentiation for an odd modulus of n limbs, with a sliding
// window over the exponent: squares with one multiplication per window of
// up to `window` bits that ends in a set bit. b holds base mod m.
static void MontPow (Val * result, const Val * b, const Bignum & exponent, const Val * m, unsigned n) {
    const unsigned expBits = exponent.Count() * VAL_BITS - (VAL_BITS - 1 - MathHighBitPos(exponent[exponent.Count() - 1]));
    const unsigned window = expBits > 512 ? 6 : expBits > 160 ? 5
        : expBits > 48                                        ? 4
        : expBits > 16                                        ? 3
                                                              : 1;
    const unsigned powers = 1u << (window - 1);
    const Val minv = MontInverse(m[0]);

    // Workspace: the odd powers b, b^3, ... in Montgomery form, the running
    // value, b^2, and the product of 2n + 1 limbs.
    TArray<Val> work(64);
    work.ArraySetCount(powers * n + 2 * n + 2 * n + 2);
    Val * table = work.Ptr();
    Val * x = table + powers * n;
    Val * b2 = x + n;
    Val * t = b2 + n;

    // R^2 mod m, R = 2^32n, by division: then a x R mod m is a Montgomery
    // product of a with R^2.
    MemZero(t, (2 * n + 1) * sizeof(Val));
    t[2 * n] = 1;
    {
        const unsigned s = VAL_BITS - 1 - MathHighBitPos(m[n - 1]);
        TArray<Val> div(64);
        div.ArraySetCount(2 * n + 3 + n);
        Val * u = div.Ptr();
        Val * v = u + 2 * n + 3;
        u[2 * n + 1] = ShlLimbs(u, t, 2 * n + 1, s);
        ShlLimbs(v, m, n, s);
        DivLimbs(u, 2 * n + 2, v, n, nullptr);
        ShrLimbs(u, u, n, s);
        MemCopy(b2, u, n * sizeof(Val)); // R^2 mod m, for now
    }
    auto mul = [&] (Val * r, const Val * a, const Val * c) {
        MulLimbs(t, a, n, c, n);
        MontReduce(r, t, m, n, minv);
    };
    auto sqr = [&] (Val * r, const Val * a) {
        SqrLimbs(t, a, n);
        MontReduce(r, t, m, n, minv);
    };
    mul(table, b, b2); // b in Montgomery form
    sqr(b2, table);
    for (unsigned k = 1; k < powers; ++k)
        mul(table + k * n, table + (k - 1) * n, b2);

    const Val * e = exponent.m_limbs.Ptr();
    bool started = false;
    for (int k = (int)expBits - 1; k >= 0;) {
        if (!ExpBit(e, (unsigned)k)) {
            sqr(x, x);
            --k;
            continue;
        }
        // The longest window from bit k down of at most `window` bits that
        // ends in a set bit.
        int low = k - (int)window + 1;
        if (low < 0)
            low = 0;
        while (!ExpBit(e, (unsigned)low))
            ++low;
        unsigned value = 0;
        for (int i = k; i >= low; --i)
            value = (value << 1) | ExpBit(e, (unsigned)i);
        const Val * power = table + (value >> 1) * n;
        if (started) {
            for (int i = k; i >= low; --i)
                sqr(x, x);
            mul(x, x, power);
        } else {
            MemCopy(x, power, n * sizeof(Val));
            started = true;
        }
        k = low - 1;
    }

    // Out of Montgomery form: a product with 1.
    MemZero(t, 2 * n * sizeof(Val));
    MemCopy(t, x, n * sizeof(Val));
    MontReduce(result, t, m, n, minv);
}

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
    if (!exponent.Count()) {
        BignumSetValue(bn, 1);
        return;
    }

    if (m[0] & 1) {
        TArray<Val> work(64);
        work.ArraySetCount(2 * n);
        MemZero(work.Ptr(), work.Bytes());
        {
            Bignum reduced;
            BignumDiv(base, m, &reduced, nullptr);
            MemCopy(work.Ptr(), reduced.m_limbs.Ptr(), reduced.Count() * sizeof(Val));
        }
        MontPow(work.Ptr() + n, work.Ptr(), exponent, m.m_limbs.Ptr(), n);
        SetLimbs(bn, work.Ptr() + n, n);
        return;
    }
    ModPowEven(bn, base, exponent, modulus);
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
