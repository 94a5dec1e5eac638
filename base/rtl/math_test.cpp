/*
 * Checks the math routines against values worked out by hand, mostly in tables of cases that are
 * walked in a loop. Exact comparison serves integers and floats that are exactly representable,
 * EXPECT_FLOAT_EQ allows a few units in the last place for computed results, and EXPECT_NEAR
 * states the tolerance for table approximations and settled springs. Calls outside a routine's
 * range run inside AssertionOf, whose result is compared with the text of the condition that
 * failed. The tests share no changing state of their own, so their order does not matter.
 */
#include "base/rtl/math.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>

// One input with its result in each direction; the integer and the float forms are held to the
// same three numbers.
struct RoundCase {
    float in;
    int round, floor, ceil;
};
// The ties 2.5 and 3.5 go to 2 and 4, which tells rounding to even from rounding half up; the
// negative rows tell floor from truncation. The last two rows sit on the limits, 0x1FFFFF =
// 2097151.
static const RoundCase s_roundCases[] = {
    { 0.0f, 0, 0, 0 },
    { 2.5f, 2, 2, 3 },
    { 3.5f, 4, 3, 4 },
    { -0.5f, 0, -1, 0 },
    { -1.5f, -2, -2, -1 },
    { 0.25f, 0, 0, 1 },
    { -0.25f, 0, -1, 0 },
    { 7.0f, 7, 7, 7 },
    { -7.0f, -7, -7, -7 },
    { 1000000.75f, 1000001, 1000000, 1000001 },
    { -2097151.0f, -2097151, -2097151, -2097151 },
    { 2097151.0f, 2097151, 2097151, 2097151 },
};

TEST(Math, RoundFloorCeil) {
    for (const RoundCase & c : s_roundCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(MathRound(c.in), c.round);
        EXPECT_EQ(MathFloor(c.in), c.floor);
        EXPECT_EQ(MathCeil(c.in), c.ceil);
        // For -0.5 a float form may give -0.0, which compares equal to 0.0, so the sign of a zero
        // result is not tested.
        EXPECT_EQ(MathRoundF(c.in), (float)c.round);
        EXPECT_EQ(MathFloorF(c.in), (float)c.floor);
        EXPECT_EQ(MathCeilF(c.in), (float)c.ceil);
    }
}

// These forms reach twice as far, to 0x3FFFFF = 4194303. At 3000000.5 a float still has a fraction
// step of 0.25, so the input is an exact tie and goes to the even 3000000.
TEST(Math, PositiveRounding) {
    struct {
        float in;
        unsigned round, floor, ceil;
    } cases[] = {
        { 0.0f, 0, 0, 0 },
        { 2.5f, 2, 2, 3 },
        { 3.5f, 4, 3, 4 },
        { 0.75f, 1, 0, 1 },
        { 4194303.0f, 4194303, 4194303, 4194303 },
        { 3000000.5f, 3000000, 3000000, 3000001 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(MathRoundPositive(c.in), c.round);
        EXPECT_EQ(MathFloorPositive(c.in), c.floor);
        EXPECT_EQ(MathCeilPositive(c.in), c.ceil);
    }
    // Slightly negative input is accepted where the result is still 0. The floor of -0.25 would be
    // -1, which an unsigned cannot hold, so that form starts at 0.
    EXPECT_EQ(MathRoundPositive(-0.5f), 0u);
    EXPECT_EQ(MathCeilPositive(-0.25f), 0u);
}

// The expected strings are the asserted conditions as written in the source, so rewording a
// condition there means changing it here too.
TEST(Math, RoundingChecksItsRange) {
    EXPECT_EQ(AssertionOf([] { MathRound(3000000.0f); }), "val <= 0x001FFFFF");
    EXPECT_EQ(AssertionOf([] { MathFloor(-3000000.0f); }), "val >= -0x001FFFFF");
    EXPECT_EQ(AssertionOf([] { MathRoundPositive(-1.0f); }), "val >= -0.5f");
    EXPECT_EQ(AssertionOf([] { MathCeilPositive(5000000.0f); }), "val <= 0x003FFFFF");
    EXPECT_EQ(AssertionOf([] { MathFloorPositive(-0.25f); }), "val >= 0");
    // The limit itself is allowed: no assertion fires and the text is empty.
    EXPECT_EQ(AssertionOf([] { MathRound(2097151.0f); }), "");
}

// Zero has no set bit: the high position gives 0, the same as for 1, while the low position gives
// 32, which no other value can. In 0x00F0F000 the set bits are 12 to 15 and 20 to 23.
TEST(Math, BitPositions) {
    struct {
        uint32_t value;
        unsigned high, low;
    } cases[] = {
        { 0, 0, 32 },
        { 1, 0, 0 },
        { 2, 1, 1 },
        { 0x80000000, 31, 31 },
        { 0x00F0F000, 23, 12 },
        { 0xFFFFFFFF, 31, 0 },
    };
    for (const auto & c : cases) {
        EXPECT_EQ(MathHighBitPos(c.value), c.high) << c.value;
        EXPECT_EQ(MathLowBitPos(c.value), c.low) << c.value;
    }
}

TEST(Math, TableRootsAndReciprocal) {
    float v = 1.0f;
    MathReciprocal(&v);
    // The table's answer for 1 is not exactly 1. The narrow tolerance pins the approximation
    // itself, so a more accurate table would fail here as well.
    EXPECT_NEAR(v, 0.99805f, 0.00001f);
    v = 100.0f;
    MathSqrt(&v);
    EXPECT_NEAR(v, 10.025f, 0.001f);
    v = 9.0f;
    MathSqrt(&v);
    EXPECT_NEAR(v, 3.0104f, 0.0001f);

    // About 8 bits across many magnitudes, odd and even exponents, and
    // every table bucket.
    for (float x = 1e-6f; x < 1e7f; x *= 1.0137f) {
        // The factor 1.0137 gives about 51 samples per doubling of x, some 2,200 in all.
        SCOPED_TRACE(x);
        float r = x, s = x, q = x;
        MathReciprocal(&r);
        MathSqrt(&s);
        MathRSqrt(&q);
        // Multiplying or dividing by the exact counterpart turns relative error into a distance
        // from 1, so one tolerance fits all magnitudes.
        EXPECT_NEAR(r * x, 1.0f, 1.0f / 256);
        EXPECT_NEAR(s / std::sqrt(x), 1.0f, 1.0f / 200);
        EXPECT_NEAR(q * std::sqrt(x), 1.0f, 1.0f / 200);
    }
    v = -4.0f;
    MathReciprocal(&v);
    EXPECT_NEAR(v, -0.25f, 0.25f / 256);
}

// The projections fall at -0.5, 1.5 and 0.4 of the segment, so the first two must be clamped to an
// end.
TEST(Math, ClosestPointOnSegment3) {
    const MathVec3 a = { 0, 0, 0 }, b = { 10, 0, 0 };
    struct {
        MathVec3 point, expected;
    } cases[] = {
        { { -5, 3, 0 }, { 0, 0, 0 } },
        { { 15, 0, 2 }, { 10, 0, 0 } },
        { { 4, 7, -1 }, { 4, 0, 0 } },
    };
    for (const auto & c : cases) {
        MathVec3 r;
        MathClosestPointSegment3(&r, c.point, a, b);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.z, c.expected.z);
    }
    // A segment of no length gives its point.
    MathVec3 r;
    // Dividing by the squared length would give 0 / 0 here; a NaN result would fail the
    // comparison.
    MathClosestPointSegment3(&r, { 1, 1, 1 }, a, a);
    EXPECT_EQ(r.x, 0.0f);
}

TEST(Math, DistancePointSegment2) {
    const MathVec2 a = { 0, 0 }, b = { 4, 0 };
    struct {
        MathVec2 point;
        float distSq, t;
    } cases[] = {
        { { 2, 3 }, 9, 0.5f },
        { { -3, 4 }, 25, 0 },
        { { 7, 4 }, 25, 1 },
        { { 1, 0 }, 0, 0.25f },
    };
    for (const auto & c : cases) {
        // Starting outside [0, 1] shows that the parameter is really written.
        float t = -1;
        EXPECT_FLOAT_EQ(MathDistSqPointSegment2(c.point, a, b, &t), c.distSq);
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_FLOAT_EQ(MathDistSqPointSegment2F(c.point, a, b), c.distSq);
    }
    // A segment of no length measures from its point, with parameter 0.
    float t = -1;
    EXPECT_FLOAT_EQ(MathDistSqPointSegment2({ 3, 4 }, a, a, &t), 25);
    EXPECT_EQ(t, 0.0f);
}

TEST(Math, LinesAndSegments2) {
    float ta = -1, tb = -1;
    // The lines meet at (1, 0), halfway along the first direction and a quarter along the second.
    EXPECT_EQ(MathIntersectLines2({ 0, 0 }, { 2, 0 }, { 1, -1 }, { 0, 4 }, &ta, &tb), 1);
    EXPECT_FLOAT_EQ(ta, 0.5f);
    EXPECT_FLOAT_EQ(tb, 0.25f);
    ta = tb = -1;
    EXPECT_EQ(MathIntersectLines2({ 0, 0 }, { 1, 1 }, { 0, 1 }, { 2, 2 }, &ta, &tb), 0);
    EXPECT_EQ(ta, -1.0f);

    // In the second row the lines meet at s = 8/3, past the first segment's end. The last row
    // overlaps on one line and still gives 0, since parallel segments do not count as crossing.
    struct {
        MathVec2 p, dp, q, dq;
        int crosses;
    } cases[] = {
        { { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, -2 }, 1 },
        { { 0, 0 }, { 1, 1 }, { 0, 4 }, { 4, -2 }, 0 },
        // Touching at an end counts.
        { { 0, 0 }, { 1, 0 }, { 1, -1 }, { 0, 2 }, 1 },
        { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 0 }, 0 },
        { { 0, 0 }, { 1, 0 }, { 0.5f, 0 }, { 1, 0 }, 0 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(MathIntersectSegments2(c.p, c.dp, c.q, c.dq), c.crosses) << c.q.x << "," << c.q.y;
}

// With x = -2 + 4t, the first row meets x = -1 and x = 1 at t = 0.25 and 0.75. A segment is hit
// when the range t1 to t2 overlaps [0, 1], which is why the inside case, -0.5 to 1.5, counts.
TEST(Math, CircleAndLine) {
    const MathCircle circle = { 0, 0, 1 };
    struct {
        MathVec2 point, dir;
        int hit, hitEx;
        float t1, t2;
    } cases[] = {
        // Through the middle.
        { { -2, 0 }, { 4, 0 }, 1, 1, 0.25f, 0.75f },
        // Wholly inside.
        { { -0.5f, 0 }, { 1, 0 }, 1, 1, -0.5f, 1.5f },
        // The line meets the circle beyond the segment's end.
        { { -4, 0 }, { 1, 0 }, 0, 1, 3, 5 },
        // Behind the start.
        { { 2, 0 }, { 1, 0 }, 0, 1, -3, -1 },
        // Misses.
        { { -2, 2 }, { 4, 0 }, 0, 0, 0, 0 },
        // A zero direction.
        { { 0, 0 }, { 0, 0 }, 0, 0, 0, 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " dir " << c.dir.x);
        float t1 = 0, t2 = 0;
        EXPECT_EQ(MathIntersectCircleLine2(circle, c.point, c.dir, &t1, &t2), c.hit);
        float e1 = 0, e2 = 0;
        EXPECT_EQ(MathIntersectCircleLine2Ex(circle, c.point, c.dir, &e1, &e2), c.hitEx);
        // Both functions must deliver the parameters whenever the line meets the circle, even
        // where the segment form returns 0.
        if (c.hitEx) {
            EXPECT_FLOAT_EQ(t1, c.t1);
            EXPECT_FLOAT_EQ(t2, c.t2);
            EXPECT_FLOAT_EQ(e1, c.t1);
            EXPECT_FLOAT_EQ(e2, c.t2);
        }
    }
}

TEST(Math, PlaneFromPoints) {
    MathPlane plane;
    MathPlaneFromPoints(&plane, { 0, 1, 5 }, { 0, 0, 5 }, { 1, 0, 5 });
    // (p2 - p1) x (p0 - p1) = x x y = +z.
    EXPECT_FLOAT_EQ(plane.x, 0);
    EXPECT_FLOAT_EQ(plane.y, 0);
    EXPECT_FLOAT_EQ(plane.z, 1);
    EXPECT_FLOAT_EQ(plane.d, -5);
    // The cross product is (1, 1, 1) before scaling, so each component becomes 1 / sqrt(3); d
    // follows from putting any of the points into the plane equation.
    MathPlaneFromPoints(&plane, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 });
    const float n = 1.0f / std::sqrt(3.0f);
    EXPECT_FLOAT_EQ(plane.x, n);
    EXPECT_FLOAT_EQ(plane.y, n);
    EXPECT_FLOAT_EQ(plane.z, n);
    EXPECT_FLOAT_EQ(plane.d, -n);
}

TEST(Math, Normalize) {
    MathVec3 zero = { 0, 0, 0 };
    MathNormalize3(&zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    MathVec3 v = { 3, 0, 4 };
    MathNormalize3(&v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    MathVec3 copy;
    MathNormalizeCopy3(&copy, { 0, -2, 0 });
    EXPECT_FLOAT_EQ(copy.y, -1);
    MathNormalizeCopy3(&copy, { 0, 0, 0 });
    EXPECT_EQ(copy.y, 0.0f);

    MathVec2 w = { -3, 4 };
    MathNormalize2(&w);
    EXPECT_FLOAT_EQ(w.x, -0.6f);
    EXPECT_FLOAT_EQ(w.y, 0.8f);
    // The preset 9s show that a zero source is written out as zeros and does not leave the
    // destination as it was.
    MathVec2 w0 = { 0, 0 }, out = { 9, 9 };
    MathNormalizeCopy2(&out, w0);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}

TEST(Math, MinMaxAndRect) {
    float a = 1, b = 2;
    // Addresses are compared because the functions return a reference to one of their arguments,
    // not a copy.
    EXPECT_EQ(&MathMax(a, b), &b);
    EXPECT_EQ(&MathMin(a, b), &a);
    MathVec2 size = MathRectGetSize({ 1, 2, 4, 8 });
    EXPECT_FLOAT_EQ(size.x, 3);
    EXPECT_FLOAT_EQ(size.y, 6);
    EXPECT_EQ(AssertionOf([] { MathRectGetSize({ 2, 0, 1, 1 }); }), "MathRectIsValid(rect)");
}

TEST(Math, SpringSteps) {
    // Smoothing time 1 s, dt 0.5 s: k = 2, x = 1, f = 1 / (8 / 3) = 0.375.
    MathSpring1 spring = { 1.0f, { 1.0f }, { 0.0f }, { 0.0f } };
    MathSpringUpdate1(&spring, 0.5f);
    // d = 1, e = 0.5 * 2 = 1: position 0.375 * 2, velocity 0.375 * -2.
    EXPECT_FLOAT_EQ(spring.position[0], 0.75f);
    EXPECT_FLOAT_EQ(spring.velocity[0], -0.75f);
    MathSpringUpdate1(&spring, 0.5f);
    // d = 0.75, e = 0.5 * (-0.75 + 1.5) = 0.375.
    EXPECT_FLOAT_EQ(spring.position[0], 0.375f * 1.125f);
    EXPECT_FLOAT_EQ(spring.velocity[0], 0.375f * (-0.75f - 0.75f));

    // Components move independently and settle on their targets without
    // overshooting from rest.
    MathSpring3 three = { 0.25f, { 0, 10, -4 }, { 1, 10, 4 }, { 0, 0, 0 } };
    // The third component climbs from -4 to 4, so no step may fall below the one before it or pass
    // 4.
    float previous = three.position[2];
    // 200 steps of 1/60 s are about 3.3 s, over 13 smoothing times, ample to settle within 1e-4.
    for (int i = 0; i < 200; ++i) {
        MathSpringUpdate3(&three, 1.0f / 60);
        EXPECT_GE(three.position[2], previous);
        EXPECT_LE(three.position[2], 4.0f);
        previous = three.position[2];
    }
    EXPECT_NEAR(three.position[0], 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(three.position[1], 10.0f);
    EXPECT_NEAR(three.position[2], 4.0f, 1e-4f);
    // At rest on the target both d and e are 0, so a step must change nothing.
    MathSpring2 two = { 1.0f, { 2, 3 }, { 2, 3 }, { 0, 0 } };
    MathSpringUpdate2(&two, 0.1f);
    EXPECT_FLOAT_EQ(two.position[0], 2.0f);
    EXPECT_FLOAT_EQ(two.position[1], 3.0f);
}

TEST(Math, RectAddLerpAndBitCount) {
    // Margins are added, not applied outward: a negative dx0 moves the left edge out, 10 - 13 =
    // -3, and a positive dx1 moves the right edge out, 30 + 11 = 41.
    const MathRect r = MathRectAdd({ 10, 20, 30, 40 }, { -13, -16, 11, 26 });
    EXPECT_EQ(r.x0, -3.0f);
    EXPECT_EQ(r.y0, 4.0f);
    EXPECT_EQ(r.x1, 41.0f);
    EXPECT_EQ(r.y1, 66.0f);
    // A quarter of the way gives 2 + 4 * 0.25 = 3 and 10 - 10 * 0.25 = 7.5, both exact in a float.
    const MathVec2 l = MathLerp2({ 2, 10 }, { 6, 0 }, 0.25f);
    EXPECT_EQ(l.x, 3.0f);
    EXPECT_EQ(l.y, 7.5f);
    const struct {
        uint32_t bits;
        unsigned count;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 0x80000000u, 1 }, { 0x30, 2 }, { 0xffffffffu, 32 } };
    for (const auto & c : cases)
        EXPECT_EQ(MathBitCount(c.bits), c.count) << c.bits;
}
