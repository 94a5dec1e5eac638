#include "base/services/bignum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::vector<uint8_t> Hex (const char * hex) {
    std::vector<uint8_t> out;
    for (const char * p = hex; p[0] && p[1]; p += 2)
        out.push_back((uint8_t)std::stoul(std::string(p, 2), nullptr, 16));
    return out;
}

static void Load (Bignum * bn, const char * littleEndianHex) {
    std::vector<uint8_t> bytes = Hex(littleEndianHex);
    BignumFromBytes(bn, (unsigned)bytes.size(), bytes.data());
}

static std::vector<uint32_t> Limbs (const Bignum & bn) {
    return std::vector<uint32_t>(bn.m_limbs.begin(), bn.m_limbs.end());
}

static void Set (Bignum * bn, std::vector<uint32_t> limbs) {
    BignumFromBytes(bn, (unsigned)(4 * limbs.size()), limbs.data());
}

// a + b, for checking identities.
static std::vector<uint32_t> Add (std::vector<uint32_t> a, const std::vector<uint32_t> & b) {
    if (a.size() < b.size())
        a.resize(b.size());
    uint64_t carry = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t t = (uint64_t)a[i] + (i < b.size() ? b[i] : 0) + carry;
        a[i] = (uint32_t)t;
        carry = t >> 32;
    }
    if (carry)
        a.push_back((uint32_t)carry);
    while (!a.empty() && !a.back())
        a.pop_back();
    return a;
}

static uint32_t s_xorshift = 2463534242u;
static uint32_t NextWord () {
    s_xorshift ^= s_xorshift << 13;
    s_xorshift ^= s_xorshift >> 17;
    s_xorshift ^= s_xorshift << 5;
    return s_xorshift;
}

// A number of count limbs whose top limb has topBits bits.
static std::vector<uint32_t> RandomLimbs (unsigned count, unsigned topBits) {
    std::vector<uint32_t> limbs(count);
    for (uint32_t & limb : limbs)
        limb = NextWord();
    if (count) {
        uint32_t top = topBits >= 32 ? NextWord() : NextWord() & ((1u << topBits) - 1);
        limbs.back() = top | (1u << (topBits - 1));
    }
    return limbs;
}

TEST(Bignum, LoadsAndExportsLittleEndianBytes) {
    Bignum bn;
    const uint8_t five[] = { 1, 2, 3, 4, 5 };
    BignumFromBytes(&bn, 5, five);
    EXPECT_EQ(Limbs(bn), (std::vector<uint32_t>{ 0x04030201, 5 }));
    unsigned bytes = 0;
    const uint8_t * data = (const uint8_t *)BignumGetData(&bn, &bytes);
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 8), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 0, 0, 0 }));

    const uint8_t zeros[] = { 0, 0, 0, 0, 0, 0 };
    BignumFromBytes(&bn, 4, zeros);
    EXPECT_EQ(bn.Count(), 0u);
    const uint8_t trailing[] = { 7, 0, 0, 0, 0, 0 };
    BignumFromBytes(&bn, 6, trailing);
    EXPECT_EQ(Limbs(bn), (std::vector<uint32_t>{ 7 }));
    BignumFromBytes(&bn, 0, nullptr);
    EXPECT_EQ(bn.Count(), 0u);
}

TEST(Bignum, DivisionIdentity) {
    struct DivCase {
        unsigned numerLimbs, numerTop, denomLimbs, denomTop;
    };
    static const DivCase s_cases[] = {
        { 1, 32, 1, 1 },
        { 1, 32, 1, 32 },
        { 2, 5, 1, 3 },
        { 3, 32, 2, 1 },
        { 8, 17, 3, 32 },
        { 8, 32, 7, 2 },
        { 8, 3, 8, 31 },
        { 16, 9, 1, 9 },
        { 33, 32, 16, 1 },
        { 40, 1, 20, 32 },
    };
    for (const DivCase & c : s_cases) {
        for (unsigned round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << c.numerLimbs << "/" << c.denomLimbs << " round " << round);
            Bignum n, d, q, r, qd;
            Set(&n, RandomLimbs(c.numerLimbs, c.numerTop));
            Set(&d, RandomLimbs(c.denomLimbs, c.denomTop));
            BignumDiv(n, d, &r, &q);
            EXPECT_LT(BignumCompare(r, d), 0);
            BignumMul(&qd, q, d);
            ASSERT_EQ(Add(Limbs(qd), Limbs(r)), Limbs(n));
        }
    }
}

// Quotient limbs near the estimate's limits: the divisor's top limbs are
// all ones or the numerator's high part equals the divisor's.
TEST(Bignum, DivisionAddBackCases) {
    const std::vector<uint32_t> numers[] = {
        { 0, 0, 0, 0x80000000 },
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF },
        { 0, 0xFFFFFFFE, 0, 0x7FFFFFFF, 0x80000000 },
        { 1, 0, 0, 0x80000000, 0x7FFFFFFF },
    };
    const std::vector<uint32_t> denoms[] = {
        { 1, 0, 0x80000000 },
        { 0xFFFFFFFF, 0xFFFFFFFF },
        { 0xFFFFFFFF, 0x80000000 },
        { 0x00000001, 0x80000000 },
        { 3 },
    };
    for (const auto & nv : numers) {
        for (const auto & dv : denoms) {
            Bignum n, d, q, r, qd;
            Set(&n, nv);
            Set(&d, dv);
            BignumDiv(n, d, &r, &q);
            EXPECT_LT(BignumCompare(r, d), 0);
            BignumMul(&qd, q, d);
            EXPECT_EQ(Add(Limbs(qd), Limbs(r)), Limbs(n));
        }
    }
}

TEST(Bignum, DivisionSmallNumerator) {
    Bignum n, d, q, r;
    Set(&n, { 5 });
    Set(&d, { 7 });
    BignumDiv(n, d, &r, &q);
    EXPECT_EQ(Limbs(r), (std::vector<uint32_t>{ 5 }));
    EXPECT_EQ(q.Count(), 0u);
    BignumDiv(n, n, &r, &q);
    EXPECT_EQ(r.Count(), 0u);
    EXPECT_EQ(Limbs(q), (std::vector<uint32_t>{ 1 }));
}

TEST(Bignum, ArgumentsMayAliasResults) {
    Bignum a, b, expect;
    Set(&a, RandomLimbs(5, 20));
    Set(&b, RandomLimbs(3, 7));

    BignumMul(&expect, a, b);
    Bignum x;
    BignumCopy(&x, a);
    BignumMul(&x, x, b);
    EXPECT_EQ(Limbs(x), Limbs(expect));

    BignumMul(&expect, a, a);
    BignumCopy(&x, a);
    BignumSquare(&x, x);
    EXPECT_EQ(Limbs(x), Limbs(expect));

    Bignum q, r;
    BignumDiv(a, b, &r, &q);
    BignumCopy(&x, a);
    BignumDiv(x, b, &x, nullptr);
    EXPECT_EQ(Limbs(x), Limbs(r));
    BignumCopy(&x, a);
    BignumDiv(x, b, nullptr, &x);
    EXPECT_EQ(Limbs(x), Limbs(q));

    Bignum e, m, powed;
    Set(&e, { 65537 });
    Set(&m, RandomLimbs(4, 32));
    BignumModPow(&powed, a, e, m);
    BignumCopy(&x, a);
    BignumModPow(&x, x, e, m);
    EXPECT_EQ(Limbs(x), Limbs(powed));
    BignumCopy(&x, e);
    BignumModPow(&x, a, x, m);
    EXPECT_EQ(Limbs(x), Limbs(powed));
}

TEST(Bignum, SquareEqualsMultiply) {
    for (unsigned count : { 1u, 2u, 7u, 16u, 33u }) {
        Bignum a, sq, mul;
        Set(&a, RandomLimbs(count, 32));
        BignumSquare(&sq, a);
        BignumMul(&mul, a, a);
        EXPECT_EQ(Limbs(sq), Limbs(mul)) << count;
    }
}

TEST(Bignum, ShiftsAndBitRuns) {
    Bignum a, b;
    Set(&a, { 0x80000001, 0x1 });
    BignumShiftLeft(&b, a, 31);
    EXPECT_EQ(Limbs(b), (std::vector<uint32_t>{ 0x80000000, 0xC0000000 }));
    BignumShiftLeft(&b, a, 31);
    BignumShiftRight(&b, b, 31);
    EXPECT_EQ(Limbs(b), Limbs(a));
    BignumShiftRight(&b, a, 1);
    EXPECT_EQ(Limbs(b), (std::vector<uint32_t>{ 0xC0000000 }));
    BignumShiftRight(&b, b, 31);
    EXPECT_EQ(Limbs(b), (std::vector<uint32_t>{ 1 }));

    struct BitsCase {
        unsigned first, count;
        std::vector<uint32_t> limbs;
    };
    const BitsCase s_cases[] = {
        { 3, 5, { 0xF8 } },
        { 30, 4, { 0xC0000000, 0x3 } },
        { 0, 32, { 0xFFFFFFFF } },
        { 32, 1, { 0, 1 } },
        { 0, 0, {} },
        { 4, 64, { 0xFFFFFFF0, 0xFFFFFFFF, 0xF } },
    };
    for (const BitsCase & c : s_cases) {
        BignumSetBits(&b, c.first, c.count);
        EXPECT_EQ(Limbs(b), c.limbs) << c.first << "+" << c.count;
    }
}

// For moduli below 2^32, whose products fit in 64 bits.
static uint64_t NaivePow (uint64_t b, uint64_t e, uint64_t m) {
    uint64_t r = 1 % m;
    b %= m;
    for (; e; e >>= 1) {
        if (e & 1)
            r = r * b % m;
        b = b * b % m;
    }
    return r;
}

TEST(Bignum, ModPowSmallValues) {
    const uint32_t moduli[] = { 1, 2, 3, 7, 497, 65537, 0x80000000, 0xFFFFFFFB, 0xFFFFFFFF };
    const uint32_t bases[] = { 0, 1, 2, 4, 496, 497, 498, 0x12345678, 0xFFFFFFFF };
    const uint32_t exps[] = { 0, 1, 2, 3, 13, 255, 0x10001, 0xFFFFFFFF };
    for (uint32_t m : moduli) {
        for (uint32_t b : bases) {
            for (uint32_t e : exps) {
                Bignum bn, base, exponent, modulus;
                BignumInitValue(&base, b);
                BignumInitValue(&exponent, e);
                BignumInitValue(&modulus, m);
                BignumModPow(&bn, base, exponent, modulus);
                uint64_t expect = NaivePow(b, e, m);
                ASSERT_EQ(Limbs(bn), expect ? std::vector<uint32_t>{ (uint32_t)expect } : std::vector<uint32_t>{})
                    << b << "^" << e << " mod " << m;
            }
        }
    }
}

TEST(Bignum, ModPowExamples) {
    Bignum bn, base, exponent, modulus;
    BignumInitValue(&base, 4);
    BignumInitValue(&exponent, 13);
    BignumInitValue(&modulus, 497);
    BignumModPow(&bn, base, exponent, modulus);
    EXPECT_EQ(Limbs(bn), (std::vector<uint32_t>{ 445 }));

    BignumInitValue(&exponent, 0);
    BignumModPow(&bn, base, exponent, modulus);
    EXPECT_EQ(Limbs(bn), (std::vector<uint32_t>{ 1 }));

    // Fermat: a^(p - 1) = 1 mod p for the primes 2^127 - 1 and 2^521 - 1.
    for (unsigned bits : { 127u, 521u }) {
        BignumSetBits(&modulus, 0, bits);
        BignumSetBits(&exponent, 1, bits - 1);
        Set(&base, RandomLimbs(bits / 32, 32));
        BignumModPow(&bn, base, exponent, modulus);
        EXPECT_EQ(Limbs(bn), (std::vector<uint32_t>{ 1 })) << bits;
    }
}

// Vectors computed independently; the bases are longer than the moduli.
TEST(Bignum, ModPowVectors) {
    struct PowCase {
        const char *m, *b, *e, *r;
    };
    static const PowCase s_cases[] = {
        { "39b4e652e44da7f2", "370d9e260e27136550a4a3a60c", "332f8b1224083fd2", "ed850f6137bee7bb" },
        { "2b902f8911e81818f8c99d5d5d9831957504d90e945de2e8f54ee781cc75f636d85099095aa300165a67036f9b540d6b8f0be21124"
          "179c3dd9f73817ce6e118d",
            "264aad6cb6dd210faf94acd3cf92c190237cb11f5d108cf25930263938b370a1b5769fa0f1483f95a90d9df2f130d60fcf04bd93f5"
            "0ae69514da8c659ce2b10cccdaebf938",
            "b0d7ec0b3e97818ecb96c4dbadbe172296d5234a42b24c6ba4e6ed24ec636a8ac0a1271e5866279238aaf84e58056d8f2fa8edd094"
            "ba97ae8b15442ee2db611a",
            "777fcfc025cc762d7144fe93a50f340f9e22d7c2ce7b58e06c892e4240850e019e81c3282badd4ba341ba011a4da69d65e2d0c20f6"
            "5bf973d6343a9032b98a86" },
        { "91bfe39469733a9247d58fa3c55018300372555fd235f11829fb388c22e44cb637f01210c3707a90b405420fb169779edfb5b93424"
          "05157f54b12eae62d11e887eb0766d1877f8c6eff26b5010af3177d161e79587a766ec30e4037458a9905cad87bd4c77e2983f2774"
          "5ccb9a31052e944cf1b220eaa2c7fb1b7d3e3f73f494",
            "af6e0d935520dd4c2147738606f2bf7ec70209e0cd05ee5720edbcba3acce672084ab649fcbce49b38bdecface4abd12108f391ebc"
            "070e83e8180a6bd4f43a2afffcd3c12ef890575575e826e2cbeaee82af2c7d696cf46b977c090af4e146f6d03110ab86efde139eea"
            "bac37a0dde8ef2d3b1925e1302ca57501fe0ca9a7fd1ccc1515057",
            "8fe0feb17b4aa559cd9f28984b14267f1b037494dd1c01cc6adfc974d1729a11fe2008d737e8f517d69ed6f181bd1a4529825e7945"
            "5971b21ae105aab2d6a3100b08880f0f422dbb36fb94b3cb6d424f813caaa5b348f4930b893bfe338f65aea5a969d270831572af40"
            "db4852eb74b74f3ac362881215e31ed32cab3d56d558",
            "ae0e0f5d9e6b38dd41cc4d245655f2f8123f1b61809533c2e43f027b7ac131e705635199f32a8c27b633fff38d65e70ec0518acaad"
            "37bf233cdf6e66017bfde513512a20c1ce0af67d9e5d9fafcc142251b461f83d3a1840932daf4a0b36a85e998475f34bec842f02c1"
            "1168abafab0c5350821ab50c927afa7c40643253f771" },
    };
    for (const PowCase & c : s_cases) {
        Bignum m, b, e, r, expect;
        Load(&m, c.m);
        Load(&b, c.b);
        Load(&e, c.e);
        Load(&expect, c.r);
        BignumModPow(&r, b, e, m);
        EXPECT_EQ(Limbs(r), Limbs(expect)) << m.Count() * 32 << " bits";
    }
}

// base^e mod m bit by bit from the top, with BignumMul and BignumDiv only.
static std::vector<uint32_t> ReferencePow (const Bignum & base, const Bignum & e, const Bignum & m) {
    Bignum r, b, t;
    BignumSetValue(&r, 1);
    BignumDiv(r, m, &t, nullptr);
    BignumCopy(&r, t);
    BignumDiv(base, m, &b, nullptr);
    for (unsigned bit = 32 * e.Count(); bit--;) {
        BignumMul(&t, r, r);
        BignumDiv(t, m, &r, nullptr);
        if ((e[bit / 32] >> (bit % 32)) & 1) {
            BignumMul(&t, r, b);
            BignumDiv(t, m, &r, nullptr);
        }
    }
    return Limbs(r);
}

// Seeded odd and even moduli of 1 to 17 limbs, 24, 33 and 64, with
// exponents of every window size (a few bits to more than the modulus or
// 18 limbs) and the bases at the edges: 0, 1, m - 1, m, and longer than m.
TEST(Bignum, ModPowMatchesSquareAndMultiply) {
    std::vector<unsigned> sizes;
    for (unsigned n = 1; n <= 17; ++n)
        sizes.push_back(n);
    for (unsigned n : { 24u, 33u, 64u })
        sizes.push_back(n);
    for (unsigned n : sizes) {
        for (bool odd : { true, false }) {
            std::vector<uint32_t> mLimbs = RandomLimbs(n, 1 + NextWord() % 32);
            mLimbs[0] = odd ? mLimbs[0] | 1 : mLimbs[0] & ~1u;
            Bignum m;
            Set(&m, mLimbs);
            if (BignumCompare(m, Bignum()) == 0 || (n == 1 && mLimbs[0] <= 1))
                continue;
            Bignum one, mMinus1;
            BignumSetValue(&one, 1);
            std::vector<uint32_t> below = mLimbs;
            for (uint32_t & limb : below) {
                if (limb--)
                    break;
            }
            Set(&mMinus1, below);
            Bignum bases[6];
            BignumSetValue(&bases[1], 1);
            BignumCopy(&bases[2], mMinus1);
            BignumCopy(&bases[3], m);
            Set(&bases[4], RandomLimbs(n + 3, 32));
            Set(&bases[5], RandomLimbs(n, 32));
            const unsigned expLimbs[] = { 1, 1, 2, 6, n < 17 ? n : 17, n < 17 ? n + 1 : 18 };
            const unsigned expTop[] = { 3, 17, 20, 32, 32, 9 };
            for (unsigned k = 0; k < 6; ++k) {
                Bignum e;
                Set(&e, RandomLimbs(expLimbs[k], expTop[k]));
                for (const Bignum & b : bases) {
                    SCOPED_TRACE(testing::Message() << n << " limbs, " << (odd ? "odd" : "even") << ", exponent " << k << ", base of " << b.Count() << " limbs");
                    Bignum r;
                    BignumModPow(&r, b, e, m);
                    ASSERT_EQ(Limbs(r), ReferencePow(b, e, m));
                }
            }
        }
    }
}

// A base far longer than the modulus, as a peer could send, gives the
// result of the base reduced by the modulus.
TEST(Bignum, ModPowReducesOversizedBase) {
    Bignum m, base, reduced, e, fromBase, fromReduced;
    Set(&m, RandomLimbs(16, 32));
    Set(&base, RandomLimbs(4000, 32));
    Set(&e, RandomLimbs(16, 32));
    BignumDiv(base, m, &reduced, nullptr);
    BignumModPow(&fromBase, base, e, m);
    BignumModPow(&fromReduced, reduced, e, m);
    EXPECT_EQ(Limbs(fromBase), Limbs(fromReduced));
    EXPECT_LT(BignumCompare(fromBase, m), 0);
}

TEST(Bignum, RandomFromSeed) {
    Bignum seed, again, first, second, repeat;
    Set(&seed, { 0x12345678, 0x9ABCDEF0, 0x0F0F0F0F });
    Set(&again, { 0x12345678, 0x9ABCDEF0, 0x0F0F0F0F });
    BignumRandom(&first, 40, &seed);
    ASSERT_LE(first.Count(), 2u);
    if (first.Count() == 2) {
        EXPECT_EQ(first[1] & ~0xFFu, 0u);
    }
    BignumRandom(&repeat, 40, &again);
    EXPECT_EQ(Limbs(first), Limbs(repeat));
    EXPECT_EQ(Limbs(seed), Limbs(again));
    BignumRandom(&second, 40, &seed);
    EXPECT_NE(Limbs(first), Limbs(second));

    // A seed without limbs gets one; 64 bits keep both limbs whole.
    Bignum empty, wide;
    BignumRandom(&wide, 64, &empty);
    EXPECT_EQ(empty.Count(), 1u);
    EXPECT_EQ(wide.Count(), 2u);
    EXPECT_NE(wide[1], 0u);
}
