#include "engine/gr/grmatrix.h"
#include "engine/gr/grtestmath.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

namespace {

GrMatrix Rows (const float r0[4], const float r1[4], const float r2[4]) {
    GrMatrix m;
    GrMatrixFromRows(&m, r0, r1, r2);
    return m;
}

TEST(GrMatrix, RowsAreClassifiedOnSquaredLengths) {
    static const struct {
        float r[3][4];
        uint32_t flags;
    } s_cases[] = {
        { { { 1, 0, 0, 5 }, { 0, 1, 0, 6 }, { 0, 0, 1, 7 } }, 0 },
        { { { 1.004f, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } }, 0 },
        { { { 1.006f, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } }, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE },
        { { { 2, 0, 0, 0 }, { 0, 2, 0, 0 }, { 0, 0, 2, 0 } }, GR_MATRIX_SCALE },
        { { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 2, 0 } }, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE },
        { { { 2, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } }, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE },
        { { { 0, 1, 0, 0 }, { -1, 0, 0, 0 }, { 0, 0, 1, 0 } }, GR_MATRIX_ROTATION },
        { { { 1, 0, 0.001f, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } }, GR_MATRIX_ROTATION },
    };
    for (const auto & c : s_cases) {
        GrMatrix m = Rows(c.r[0], c.r[1], c.r[2]);
        EXPECT_EQ(m.flags, c.flags) << c.r[0][0] << " " << c.r[2][2];
    }
    const float a[3] = { 2, 0, 1 };
    const float b[3] = { 0, 3, 1 };
    GrMatrix m;
    GrMatrixFrom2d(&m, a, b);
    EXPECT_EQ(m.flags, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);
    EXPECT_EQ(m.m[0][3], 1);
    EXPECT_EQ(m.m[2][2], 1);
    const float ra[3] = { 0, -1, 0 };
    const float rb[3] = { 1, 0, 0 };
    GrMatrixFrom2d(&m, ra, rb);
    EXPECT_EQ(m.flags, GR_MATRIX_ROTATION);
}

TEST(GrMatrix, ProductsMatchTheReferenceAndCarryBothFlags) {
    TestRng rng{ 1 };
    for (unsigned i = 0; i < 200; ++i) {
        GrMatrix a = RandomRigid(rng, rng.Next(0.5f, 2));
        const float r0[4] = { rng.Next(-2, 2), rng.Next(-2, 2), rng.Next(-2, 2), rng.Next(-5, 5) };
        const float r1[4] = { rng.Next(-2, 2), rng.Next(-2, 2), rng.Next(-2, 2), rng.Next(-5, 5) };
        const float r2[4] = { rng.Next(-2, 2), rng.Next(-2, 2), rng.Next(-2, 2), rng.Next(-5, 5) };
        GrMatrix b = Rows(r0, r1, r2);
        GrMatrix out;
        GrMatrixMultiply(&out, a, b);
        EXPECT_LT(RefDiff(out, RefMul(RefFrom(a), RefFrom(b))), 1e-4);
        EXPECT_EQ(out.flags, a.flags | b.flags);
        GrMatrix rows;
        GrMatrixMultiplyRows(&rows, a, r0, r1, r2, 0x8);
        EXPECT_LT(RefDiff(rows, RefMul(RefFrom(a), RefFrom(b))), 1e-4);
        EXPECT_EQ(rows.flags, a.flags | 0x8);
        GrMatrixPreMultiplyRows(&rows, r0, r1, r2, 0x10, a);
        EXPECT_LT(RefDiff(rows, RefMul(RefFrom(b), RefFrom(a))), 1e-4);
        EXPECT_EQ(rows.flags, a.flags | 0x10);
        // The general inverse of a well-conditioned matrix.
        GrMatrix inv = a;
        GrMatrixInvert(&inv);
        EXPECT_LT(RefDiff(inv, RefInverse(RefFrom(a))), 1e-3);
        EXPECT_EQ(inv.flags, a.flags);
    }
}

TEST(GrMatrix, TranslationsBeforeAndAfter) {
    TestRng rng{ 7 };
    GrMatrix m = RandomRigid(rng, 1.5f);
    MathVec3 p{ 1, -2, 3 };
    GrMatrix t;
    GrMatrixIdentity(&t);
    t.m[0][3] = p.x;
    t.m[1][3] = p.y;
    t.m[2][3] = p.z;
    GrMatrix out;
    GrMatrixPreTranslate(&out, p, m);
    EXPECT_LT(RefDiff(out, RefMul(RefFrom(t), RefFrom(m))), 1e-5);
    GrMatrixPostTranslate(&out, m, p);
    EXPECT_LT(RefDiff(out, RefMul(RefFrom(m), RefFrom(t))), 1e-5);
    EXPECT_EQ(out.flags, m.flags);
}

TEST(GrMatrix, MirrorInvertsToZeroAndKeepsTheFlags) {
    const float r0[4] = { -1, 0, 0, 3 };
    const float r1[4] = { 0, 1, 0, 0 };
    const float r2[4] = { 0, 0, 1, 0 };
    GrMatrix m = Rows(r0, r1, r2);
    m.flags = 0x1d;
    GrMatrixInvert(&m);
    for (auto & row : m.m)
        for (float term : row)
            EXPECT_EQ(term, 0);
    EXPECT_EQ(m.flags, 0x1du);
}

TEST(GrMatrix, OrthogonalInverseOfAScaledRotation) {
    TestRng rng{ 3 };
    for (unsigned i = 0; i < 50; ++i) {
        GrMatrix m = RandomRigid(rng, 2);
        GrMatrix inv = m;
        GrMatrixInvertOrthogonal(&inv);
        // The transpose divided by 4, translation -(R^T t) / 4.
        for (unsigned r = 0; r < 3; ++r) {
            for (unsigned c = 0; c < 3; ++c)
                EXPECT_NEAR(inv.m[r][c], m.m[c][r] / 4, 1e-5);
            float t = -(m.m[0][r] * m.m[0][3] + m.m[1][r] * m.m[1][3] + m.m[2][r] * m.m[2][3]) / 4;
            EXPECT_NEAR(inv.m[r][3], t, 1e-4);
        }
        EXPECT_LT(RefDiff(inv, RefInverse(RefFrom(m))), 1e-4);
        EXPECT_TRUE(inv.flags & GR_MATRIX_SCALE);
    }
    const float r0[4] = { 2, 0, 0, 0 };
    const float r1[4] = { 0, 1, 0, 0 };
    const float r2[4] = { 0, 0, 1, 0 };
    GrMatrix uneven = Rows(r0, r1, r2);
    EXPECT_EQ(AssertionOf([&] { GrMatrixInvertOrthogonal(&uneven); }), "!(flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))");
}

TEST(GrMatrix, NormalizeRemovesWhatItsBitsName) {
    TestRng rng{ 11 };
    GrMatrix m = RandomRigid(rng, 3);
    m.flags |= GR_MATRIX_SHEAR;
    GrMatrix all = m;
    GrMatrixNormalize(&all, GR_NORMALIZE_ROTATION | GR_NORMALIZE_SCALE);
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(all.m[r][c], r == c ? 1.0f : 0.0f);
        EXPECT_EQ(all.m[r][3], m.m[r][3]);
    }
    EXPECT_EQ(all.flags, GR_MATRIX_SHEAR);
    GrMatrix scaleOnly = m;
    GrMatrixNormalize(&scaleOnly, GR_NORMALIZE_SCALE | GR_NORMALIZE_TRANSLATION);
    for (unsigned r = 0; r < 3; ++r) {
        float len = std::sqrt(scaleOnly.m[r][0] * scaleOnly.m[r][0] + scaleOnly.m[r][1] * scaleOnly.m[r][1] + scaleOnly.m[r][2] * scaleOnly.m[r][2]);
        EXPECT_NEAR(len, 1, 0.005);
        EXPECT_EQ(scaleOnly.m[r][3], 0);
    }
    EXPECT_EQ(scaleOnly.flags, GR_MATRIX_ROTATION | GR_MATRIX_SHEAR);
    GrMatrix rotationOnly = m;
    GrMatrixNormalize(&rotationOnly, GR_NORMALIZE_ROTATION);
    for (unsigned r = 0; r < 3; ++r)
        EXPECT_NEAR(rotationOnly.m[r][r], 3, 0.02);
    EXPECT_EQ(rotationOnly.m[0][1], 0);
    EXPECT_EQ(rotationOnly.flags, GR_MATRIX_SCALE | GR_MATRIX_SHEAR);
}

TEST(GrMatrix, MaxScaleReadsRowZeroUnlessUneven) {
    const float r0[4] = { 1, 0, 0, 0 };
    const float r1[4] = { 0, 2, 0, 0 };
    const float r2[4] = { 0, 0, 3, 0 };
    GrMatrix m = Rows(r0, r1, r2);
    m.flags = GR_MATRIX_SCALE;
    EXPECT_NEAR(GrMatrixGetMaxScale(m), 1, 0.004);
    m.flags = GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
    EXPECT_NEAR(GrMatrixGetMaxScale(m), 3, 3 * 0.004);
    m.flags = 0;
    EXPECT_EQ(GrMatrixGetMaxScale(m), 1);
}

TEST(GrMatrix, LookAtFromBehindTheOrigin) {
    GrMatrix m;
    GrMatrixLookAt(&m, { 0, 0, -5 }, { 0, 0, 1 }, { 0, 1, 0 });
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_EQ(m.m[0][3], 0);
    EXPECT_EQ(m.m[1][3], 0);
    EXPECT_EQ(m.m[2][3], 5);
    EXPECT_EQ(m.flags, GR_MATRIX_ROTATION);
}

TEST(GrMatrix, InverseTransformUndoesTheMatrix) {
    TestRng rng{ 5 };
    for (unsigned i = 0; i < 50; ++i) {
        GrMatrix m = RandomRigid(rng, rng.Next(0.5f, 3));
        MathVec3 p{ rng.Next(-5, 5), rng.Next(-5, 5), rng.Next(-5, 5) };
        MathVec3 q;
        GrMatrixTransformPoint(m, &q, p);
        MathVec3 back;
        GrMatrixInverseTransformPoint(m, &back, q.x, q.y, q.z);
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
        EXPECT_NEAR(back.z, p.z, 1e-3);
        GrMatrixRotate(m, &q, p);
        GrMatrixInverseRotate(m, &back, q.x, q.y, q.z);
        EXPECT_NEAR(back.z, p.z, 1e-3);
    }
    const float r0[4] = { 2, 0, 0, 0 };
    const float r1[4] = { 0, 1, 0, 0 };
    const float r2[4] = { 0, 0, 1, 0 };
    GrMatrix uneven = Rows(r0, r1, r2);
    MathVec3 out;
    EXPECT_EQ(AssertionOf([&] { GrMatrixInverseRotate(uneven, &out, 1, 1, 1); }), "!(flags & GR_MATRIX_NON_UNIFORM_SCALE)");
}

TEST(GrPlane, ThroughThreePoints) {
    GrPlane p;
    GrPlaneFromPoints(&p, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 });
    EXPECT_NEAR(p.nx, 0, 1e-6);
    EXPECT_NEAR(p.ny, 0, 1e-6);
    EXPECT_NEAR(p.nz, 1, 0.004);
    EXPECT_EQ(p.d, 0);
    GrPlaneFromPoints(&p, { 0, 0, 2 }, { 1, 0, 2 }, { 0, 1, 2 });
    EXPECT_NEAR(GrPlaneDistance({ 5, 5, 3 }, p), 1, 0.004);
    EXPECT_NEAR(GrPlaneDistance({ 5, 5, 2 }, p), 0, 1e-5);
}

} // namespace
