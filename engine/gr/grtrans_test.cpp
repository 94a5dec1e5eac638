#include "engine/gr/grtrans.h"

#include "engine/gr/grbound.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtestmath.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float PI = 3.14159265f;

class GrTransformTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    void SetUp () override {
        IGrTransformResetStacks();
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
    }
    void TearDown () override {
        IGrTransformResetStacks();
        HandleClose(m_device);
        GrRecordReset();
    }
};

MathVec3 Map (unsigned transform, MathVec3 p, bool inverse = false) {
    GrTransformPoints(transform, inverse, 1, &p);
    return p;
}

void ExpectNear (const MathVec3 & a, const MathVec3 & b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(GrTransformTest, IdentityAfterPushKeepsThePushedMatrix) {
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 1, 2, 3 });
    const GrMatrix * pushed = IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    const GrMatrix * identity = IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
    EXPECT_EQ(identity, pushed + 1);
    EXPECT_EQ(identity->m[0][3], 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_WORLD), pushed);
    EXPECT_EQ(pushed->m[0][3], 1);
    EXPECT_EQ(pushed->m[2][3], 3);
}

TEST_F(GrTransformTest, TranslationAfterAPushAppendsOnceThenChangesInPlace) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    const GrMatrix * saved = IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 1, 0, 0 });
    const GrMatrix * first = IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
    EXPECT_EQ(first, saved + 1);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 2, 0 });
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_WORLD), first);
    ExpectNear(Map(GR_TRANSFORM_WORLD, { 0, 0, 0 }), { 1, 2, 0 }, 0);
    EXPECT_EQ(saved->m[0][3], 0);
    // The projection's mirror follows in place too.
    GrTransformScale(GR_TRANSFORM_PROJECTION, 2);
    GrTransformTranslate(GR_TRANSFORM_PROJECTION, { 1, 1, 1 });
    GrTransformTranslate(GR_TRANSFORM_PROJECTION, { 0, 1, 0 });
    MathVec3 p{ 0.5f, -3, 2 };
    ExpectNear(Map(GR_TRANSFORM_PROJECTION, Map(GR_TRANSFORM_PROJECTION, p), true), p, 1e-5f);
}

TEST_F(GrTransformTest, RestoreReturnsToTheSavedMatrixAndKeepsTheLevel) {
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 5, 0, 0 });
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    const GrMatrix * saved = IGrTransformGetMatrix(GR_TRANSFORM_TEXTURE);
    GrTransformScale(GR_TRANSFORM_TEXTURE, 3);
    GrTransformRestore(GR_TRANSFORM_TEXTURE, 1);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_TEXTURE), saved);
    GrTransformScale(GR_TRANSFORM_TEXTURE, 3);
    GrTransformRestore(GR_TRANSFORM_TEXTURE, 1);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_TEXTURE), saved);
    // Still one level up: one pop is allowed, a second is not.
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    EXPECT_EQ(AssertionOf([] { GrTransformPop(GR_TRANSFORM_TEXTURE, 1); }), "m_pushIndex >= popCount");
    EXPECT_EQ(AssertionOf([] { GrTransformPop(GR_TRANSFORM_TEXTURE, 0); }), "popCount");
}

TEST_F(GrTransformTest, SlotAndPushLimits) {
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    const GrMatrix * base = IGrTransformGetMatrix(GR_TRANSFORM_WORLD) - 1;
    for (unsigned i = 0; i < 94; ++i)
        GrTransformScale(GR_TRANSFORM_WORLD, 1);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_WORLD), base + 95);
    EXPECT_EQ(AssertionOf([] { GrTransformScale(GR_TRANSFORM_WORLD, 1); }), "m_matrixIndex != MATRIX_COUNT");
    IGrTransformResetStacks();
    for (unsigned i = 0; i < 29; ++i)
        GrTransformPush(GR_TRANSFORM_VIEW);
    EXPECT_EQ(AssertionOf([] { GrTransformPush(GR_TRANSFORM_VIEW); }), "m_pushIndex != PUSH_COUNT");
    IGrTransformResetStacks();
    EXPECT_EQ(AssertionOf([] { GrTransformIdentity(GR_TRANSFORMS); }), "transform < GR_TRANSFORMS");
}

TEST(GrTransformDeath, AnAppendPastTheLastSlotEndsTheProgram) {
    EXPECT_EXIT(
        {
            for (unsigned i = 0; i < 96; ++i)
                GrTransformScale(GR_TRANSFORM_WORLD, 1);
        },
        testing::ExitedWithCode(1), "");
}

TEST(GrTransformDeath, AThirtiethPushEndsTheProgram) {
    EXPECT_EXIT(
        {
            for (unsigned i = 0; i < 30; ++i)
                GrTransformPush(GR_TRANSFORM_TEXTURE);
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(GrTransformTest, ScaleChecks) {
    EXPECT_EQ(AssertionOf([] { GrTransformScale(GR_TRANSFORM_WORLD, 0); }), "scale > 0");
    EXPECT_EQ(AssertionOf([] { GrTransformScale(GR_TRANSFORM_WORLD, 20000); }), "scale < 10000.0f");
    EXPECT_EQ(AssertionOf([] { GrTransformScale(GR_TRANSFORM_VIEW, 2); }), "transform != GR_TRANSFORM_VIEW");
    EXPECT_EQ(AssertionOf([] { GrTransformScale3(GR_TRANSFORM_WORLD, { 1, -1, 1 }); }), "scale.y > 0");
    EXPECT_EQ(AssertionOf([] { GrTransformLookAt(GR_TRANSFORM_VIEW, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 2 }); }), "fabs(upMag - 1.0f) < 0.01f");
    EXPECT_EQ(AssertionOf([] { GrTransformRotate(GR_TRANSFORM_WORLD, 1, { 0, 0, 2 }); }), "fabs(magSq - 1.0f) < 0.02f");
    // The texture stack takes mirrored scales.
    GrTransformScale3(GR_TRANSFORM_TEXTURE, { -1, 1, 1 });
    GrTransformScale(GR_TRANSFORM_TEXTURE, -2);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_TEXTURE)->m[0][0], 2);
    GrTransformScale3(GR_TRANSFORM_WORLD, { 1, 2, 1 });
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_WORLD)->flags, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);
}

TEST_F(GrTransformTest, RotationAboutZ) {
    GrTransformRotate(GR_TRANSFORM_WORLD, PI / 2, { 0, 0, 1 });
    ExpectNear(Map(GR_TRANSFORM_WORLD, { 1, 0, 0 }), { 0, -1, 0 }, 1e-6f);
    ExpectNear(Map(GR_TRANSFORM_WORLD, { 0, -1, 0 }, true), { 1, 0, 0 }, 1e-6f);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_WORLD)->flags, GR_MATRIX_ROTATION);
}

TEST_F(GrTransformTest, PerspectiveKinds) {
    const float fov = 1.2f;
    const float d = 100;
    const float t = std::tan(fov / 2);
    static const struct {
        EGrPerspectiveType type;
        float aspect;
    } s_cases[] = {
        { GR_PERSPECTIVE_DIAGONAL, 2.0f },
        { GR_PERSPECTIVE_DIAGONAL, 1.25f },
        { GR_PERSPECTIVE_HORIZONTAL, 1.5f },
        { GR_PERSPECTIVE_VERTICAL, 1.5f },
    };
    for (const auto & c : s_cases) {
        SCOPED_TRACE(c.type);
        float h, w;
        switch (c.type) {
            case GR_PERSPECTIVE_DIAGONAL: {
                float a = std::fmin(c.aspect, 1.777778f);
                h = d * t / std::sqrt(a * a + 1);
                w = h * c.aspect;
                break;
            }
            case GR_PERSPECTIVE_HORIZONTAL:
                w = d * t;
                h = w / c.aspect;
                break;
            default:
                h = d * t;
                w = h * c.aspect;
                break;
        }
        IGrTransformResetStacks();
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, fov, d, c.aspect, c.type);
        const GrMatrix * p = IGrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
        EXPECT_NEAR(p->m[0][0], 1 / w, 1e-6);
        EXPECT_NEAR(p->m[1][1], 1 / h, 1e-6);
        EXPECT_NEAR(p->m[2][2], 1 / d, 1e-9);
        float tangents[2];
        GrTransformGetFovTangents(tangents);
        EXPECT_NEAR(tangents[0], w / d, 1e-5);
        EXPECT_NEAR(tangents[1], h / d, 1e-5);
    }
    EXPECT_EQ(AssertionOf([] { GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1, 1, 1, (EGrPerspectiveType)3); }), "No valid case for switch variable 'EGrPerspectiveType'");
}

TEST_F(GrTransformTest, ScreenPerspectiveWithoutAHeightUsesAspectOne) {
    GrTransformPerspectiveScreen(GR_TRANSFORM_PROJECTION, 1, 50, GR_PERSPECTIVE_HORIZONTAL);
    GrMatrix screen = *IGrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
    IGrTransformResetStacks();
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1, 50, 1, GR_PERSPECTIVE_HORIZONTAL);
    EXPECT_EQ(std::memcmp(&screen, IGrTransformGetMatrix(GR_TRANSFORM_PROJECTION), sizeof(screen)), 0);
    // With a size the aspect is width / height.
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 800);
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 400);
    IGrTransformResetStacks();
    GrTransformPerspectiveScreen(GR_TRANSFORM_PROJECTION, 1, 50, GR_PERSPECTIVE_HORIZONTAL);
    const GrMatrix * p = IGrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
    EXPECT_NEAR(p->m[1][1] / p->m[0][0], 2, 1e-5);
}

TEST_F(GrTransformTest, FieldOfViewConversion) {
    const float fov = 1.0f;
    EXPECT_EQ(GrTransformConvertFov(fov, 2, GR_PERSPECTIVE_VERTICAL, GR_PERSPECTIVE_VERTICAL), fov);
    EXPECT_NEAR(GrTransformConvertFov(fov, 2, GR_PERSPECTIVE_VERTICAL, GR_PERSPECTIVE_HORIZONTAL), 2 * std::atan(2 * std::tan(fov / 2)), 1e-6);
    float diagonal = GrTransformConvertFov(fov, 2, GR_PERSPECTIVE_HORIZONTAL, GR_PERSPECTIVE_DIAGONAL);
    EXPECT_NEAR(GrTransformConvertFov(diagonal, 2, GR_PERSPECTIVE_DIAGONAL, GR_PERSPECTIVE_HORIZONTAL), fov, 1e-5);
    EXPECT_EQ(AssertionOf([] { GrTransformConvertFov(1, 1, (EGrPerspectiveType)3, GR_PERSPECTIVE_VERTICAL); }), "No valid case for switch variable 'EGrPerspectiveType'");
}

TEST_F(GrTransformTest, UnprojectAtTheNearAndFarDepth) {
    const float d = 512;
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -1, -1, 1, 1 }, d);
    MathVec3 p;
    GrTransformUnproject(&p, 0, 0, false);
    ExpectNear(p, { 0, 0, d / 1024 }, 1e-5f);
    GrTransformUnproject(&p, 0, 0, true);
    ExpectNear(p, { 0, 0, d }, 1e-3f);
    GrTransformUnproject(&p, 1, -1, true);
    ExpectNear(p, { 1, -1, d }, 1e-3f);
    GrTransformUnprojectDir(&p, 0, 0);
    ExpectNear(p, { 0, 0, 1 }, 0.005f);
}

TEST_F(GrTransformTest, ViewStateOfACentredFrustum) {
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -1, -1, 1, 1 }, 1024);
    GrViewState * state = IGrTransformGetCurrent();
    const GrPlane * planes;
    const float(*corners)[3];
    IGrTransformGetViewPlanes(state, &planes, &corners);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(corners[0][i], 0, 1e-4);
    EXPECT_NEAR(corners[3][0], 1, 1e-4);
    EXPECT_NEAR(corners[3][1], 1, 1e-4);
    EXPECT_NEAR(corners[3][2], 1024, 1e-2);
    EXPECT_NEAR(corners[1][0], -1, 1e-4);
    EXPECT_NEAR(planes[4].nz, 1, 0.004);
    EXPECT_NEAR(planes[4].d, -1024, 1024 * 0.004);
    uint32_t id;
    float depth;
    unsigned occluders;
    const GrPlane * occluderPlanes;
    IGrTransformGetViewCullData(state, &id, &planes, &depth, &occluders, &occluderPlanes);
    EXPECT_NEAR(depth, 1023, 0.01);
    EXPECT_EQ(occluders, 0u);
    EXPECT_TRUE(IGrIdIsValid(DDI_ID_VIEW, id));
    // Points inside lie on the inner side of all five planes.
    for (MathVec3 p : { MathVec3{ 0, 0, 500 }, MathVec3{ 0.9f, -0.9f, 1000 }, MathVec3{ 0, 0, 1 } })
        for (unsigned j = 0; j < 5; ++j)
            EXPECT_LE(GrPlaneDistance(p, planes[j]), 0) << j;
    EXPECT_GT(GrPlaneDistance({ 2, 0, 1000 }, planes[2]), 0);
    EXPECT_GT(GrPlaneDistance({ 0, 0, 1100 }, planes[4]), 0);
    EXPECT_GT(GrPlaneDistance({ 0, -3, 1000 }, planes[1]), 0);
    // The back end reads the matrices by id.
    float view[16], projection[16], eye[3];
    DdiViewGetViewProjection(id, view, projection, eye);
    EXPECT_EQ(view[0], 1);
    EXPECT_EQ(view[15], 1);
    EXPECT_EQ(projection[11], 1);
    EXPECT_EQ(projection[15], 0);
    // Depth 0 at d/1024 and 1 at d: row vector (0, 0, z, 1).
    for (float z : { 1.0f, 1024.0f }) {
        float zz = z * projection[10] + projection[14];
        float w = z * projection[11] + projection[15];
        EXPECT_NEAR(zz / w, z == 1 ? 0 : 1, 1e-5);
    }
}

// The view state's planes and depth cull bounds as the visibility test
// expects them, with a camera that is moved and turned.
TEST_F(GrTransformTest, ViewStateCullsBoundsSeenByTheCamera) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 200, 1.5f, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, { 10, 20, 5 }, { 10, 120, 5 }, { 0, 0, 1 });
    uint32_t id;
    const GrPlane * planes;
    float depth;
    unsigned n;
    const GrPlane * occ;
    IGrTransformGetViewCullData(IGrTransformGetCurrent(), &id, &planes, &depth, &n, &occ);
    EXPECT_NEAR(depth, 200 - 200.0f / 1024, 0.05);
    static const struct {
        MathVec3 centre;
        bool visible;
    } s_cases[] = {
        { { 10, 70, 5 }, true },
        { { 10, 210, 5 }, true },
        { { 10, 240, 5 }, false },
        { { 10, 0, 5 }, false },
        { { 200, 70, 5 }, false },
        { { 10, 70, 90 }, false },
        { { 40, 70, 5 }, true },
    };
    float previous = 0;
    for (const auto & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << " " << c.centre.y << " " << c.centre.z);
        GrBound b;
        GrBoundFromBox(&b, { c.centre.x - 1, c.centre.y - 1, c.centre.z - 1 }, { c.centre.x + 1, c.centre.y + 1, c.centre.z + 1 });
        float sort = -1;
        EXPECT_EQ(GrBoundIsVisible(b, planes, depth, n, occ, &sort), c.visible);
        if (c.visible) {
            EXPECT_GT(sort, 0);
            EXPECT_LE(sort, 1);
        }
        // Farther along the same line of sight sorts deeper.
        if (c.centre.y == 210) {
            EXPECT_GT(sort, previous);
        }
        previous = sort;
    }
}

TEST_F(GrTransformTest, ViewStatesAreDroppedAndRecycled) {
    GrViewState * first = IGrTransformGetCurrent();
    EXPECT_EQ(IGrTransformGetView(), first);
    uint32_t id;
    const GrPlane * planes;
    float depth;
    unsigned n;
    const GrPlane * occ;
    IGrTransformGetViewCullData(first, &id, &planes, &depth, &n, &occ);
    // A holder keeps the state it bound.
    IGrTransformAddViewRef(first);
    GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, 1 });
    GrViewState * second = IGrTransformGetCurrent();
    EXPECT_NE(second, first);
    EXPECT_TRUE(IGrIdIsValid(DDI_ID_VIEW, id));
    // Its last release gives the id back and keeps the record for reuse.
    IGrTransformReleaseView(first);
    EXPECT_FALSE(IGrIdIsValid(DDI_ID_VIEW, id));
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 0, 1 });
    EXPECT_EQ(IGrTransformGetCurrent(), second);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    EXPECT_EQ(IGrTransformGetCurrent(), first);
}

TEST_F(GrTransformTest, OccludersReplaceThoseOfTheLastCall) {
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -1, -1, 1, 1 }, 100);
    const MathVec3 quads[2][4] = {
        { { -1, -1, 10 }, { 1, -1, 10 }, { 1, 1, 10 }, { -1, 1, 10 } },
        { { -1, -1, 20 }, { -1, 1, 20 }, { 1, 1, 20 }, { 1, -1, 20 } },
    };
    GrTransformAddOccluders(2, quads);
    GrTransformAddOccluders(1, &quads[1]);
    uint32_t id;
    const GrPlane * planes;
    float depth;
    unsigned n;
    const GrPlane * occ;
    IGrTransformGetViewCullData(IGrTransformGetCurrent(), &id, &planes, &depth, &n, &occ);
    ASSERT_EQ(n, 5u);
    // The eye lies on the positive side of the quad's plane; a point
    // behind the centre of the quad lies inside all five.
    EXPECT_NEAR(occ[0].d, 20 * std::fabs(occ[0].nz), 0.1);
    EXPECT_GT(GrPlaneDistance({ 0, 0, 0 }, occ[0]), 0);
    for (unsigned j = 0; j < 5; ++j)
        EXPECT_LT(GrPlaneDistance({ 0, 0, 30 }, occ[j]), 0) << j;
    EXPECT_GT(GrPlaneDistance({ 0, 0, 10 }, occ[0]), 0);
}

// Over seeded chains of operations the mirror stays the projection's
// inverse: mapping a point and mapping it back returns it.
TEST_F(GrTransformTest, MirrorIsTheInverseOverSeededChains) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        IGrTransformResetStacks();
        TestRng rng{ seed };
        unsigned level = 0;
        for (unsigned step = 0; step < 10; ++step) {
            unsigned op = (unsigned)rng.Next(0, 13);
            MathVec3 v{ rng.Next(-3, 3), rng.Next(-3, 3), rng.Next(-3, 3) };
            // Kept well conditioned, so that single precision holds.
            MathVec3 s{ rng.Next(0.7f, 1.5f), rng.Next(0.7f, 1.5f), rng.Next(0.7f, 1.5f) };
            switch (op) {
                case 0:
                    GrTransformTranslate(GR_TRANSFORM_PROJECTION, v);
                    break;
                case 1: {
                    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                    MathVec3 axis = len > 0.1f ? MathVec3{ v.x / len, v.y / len, v.z / len } : MathVec3{ 0, 0, 1 };
                    GrTransformRotate(GR_TRANSFORM_PROJECTION, rng.Next(-3, 3), axis);
                    break;
                }
                case 2:
                    GrTransformScale(GR_TRANSFORM_PROJECTION, s.x);
                    break;
                case 3:
                    GrTransformScale3(GR_TRANSFORM_PROJECTION, s);
                    break;
                case 4:
                    GrTransformScaleTranslate(GR_TRANSFORM_PROJECTION, s, v);
                    break;
                case 5:
                    GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -s.x, -s.y, s.z, s.x }, rng.Next(1, 2));
                    break;
                case 6:
                    GrTransformOrtho(GR_TRANSFORM_PROJECTION, { -s.x, -s.y, s.z, s.x }, rng.Next(1, 2));
                    break;
                case 7:
                    GrTransformMapRect(GR_TRANSFORM_PROJECTION, { 0, 0, s.x, s.y }, { -1, -1, 1, 1 }, { v.x, v.y }, { 1, s.z }, rng.Next(0, 1) > 0.5f);
                    break;
                case 8:
                    GrTransformLookAt(GR_TRANSFORM_PROJECTION, v, { v.x + 1, v.y + 2, v.z + 3 }, { 0, 0, 1 });
                    break;
                case 9: {
                    // A basis of a rotation with a translation.
                    GrMatrix r = RandomRigid(rng, 1);
                    GrTransformSetBasis(GR_TRANSFORM_PROJECTION, r.m[0], r.m[1], r.m[2]);
                    break;
                }
                case 10:
                    if (level < 5) {
                        GrTransformPush(GR_TRANSFORM_PROJECTION);
                        ++level;
                    }
                    break;
                case 11:
                    if (level) {
                        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
                        --level;
                    }
                    break;
                default:
                    if (level) {
                        GrTransformPopInverse(GR_TRANSFORM_PROJECTION);
                        --level;
                    }
                    break;
            }
        }
        GrTransformMultiplyViewInverse(GR_TRANSFORM_PROJECTION);
        for (unsigned k = 0; k < 4; ++k) {
            MathVec3 p{ rng.Next(-2, 2), rng.Next(-2, 2), rng.Next(-2, 2) };
            MathVec3 back = Map(GR_TRANSFORM_PROJECTION, Map(GR_TRANSFORM_PROJECTION, p), true);
            ExpectNear(back, p, 1e-3f);
        }
    }
}

TEST_F(GrTransformTest, PopInverseOnAnotherStack) {
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 1, 0, 0 });
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformRotate(GR_TRANSFORM_WORLD, 0.5f, { 0, 0, 1 });
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 2, 0 });
    GrMatrix c = *IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformPopInverse(GR_TRANSFORM_WORLD);
    // C^-1 . S with S the saved translation.
    Ref4 s{};
    s.m[0][0] = s.m[1][1] = s.m[2][2] = s.m[3][3] = 1;
    s.m[0][3] = 1;
    Ref4 expected = RefMul(RefInverse(RefFrom(c)), s);
    EXPECT_LT(RefDiff(*IGrTransformGetMatrix(GR_TRANSFORM_WORLD), expected), 1e-5);
    EXPECT_EQ(AssertionOf([] { GrTransformPopInverse(GR_TRANSFORM_WORLD); }), "m_pushIndex >= popCount");
}

TEST_F(GrTransformTest, MapRectAndNormalize) {
    GrTransformMapRect(GR_TRANSFORM_TEXTURE, { 0, 0, 2, 2 }, { 0, 0, 1, 1 }, { 0, 0 }, { 1, 1 }, false);
    const GrMatrix * m = IGrTransformGetMatrix(GR_TRANSFORM_TEXTURE);
    EXPECT_EQ(m->m[0][0], 0.5f);
    EXPECT_EQ(m->m[0][3], -0.5f);
    EXPECT_EQ(m->flags, GR_MATRIX_SCALE);
    ExpectNear(Map(GR_TRANSFORM_TEXTURE, { 2, 2, 0 }), { 0.5f, 0.5f, 0 }, 0);
    GrTransformMapRect(GR_TRANSFORM_PROJECTION, { 0, 0, 1, 1 }, { 0, 0, 1, 1 }, { 0.5f, 0 }, { 1, 1 }, true);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_PROJECTION)->flags, GR_MATRIX_SHEAR);
    // Normalizing the saved matrix appends a copy first.
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    const GrMatrix * saved = IGrTransformGetMatrix(GR_TRANSFORM_TEXTURE);
    GrTransformNormalize(GR_TRANSFORM_TEXTURE, GR_NORMALIZE_TRANSLATION);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_TEXTURE), saved + 1);
    EXPECT_EQ(saved->m[0][3], -0.5f);
    EXPECT_EQ(saved[1].m[0][3], 0);
}

TEST_F(GrTransformTest, ProjectionToFourByFourRefusesAProjectiveThirdRow) {
    GrMatrix p;
    const float r0[4] = { 1, 0, 0, 0 };
    const float r1[4] = { 0, 1, 0, 0 };
    const float r2[4] = { 0, 0, 0, 1 };
    GrMatrixFromRows(&p, r0, r1, r2);
    float out[16];
    EXPECT_EQ(AssertionOf([&] { GrProjectionTo4x4(out, p); }), "m[2][3]");
    GrMatrix t;
    GrMatrixIdentity(&t);
    t.m[0][3] = 4;
    GrMatrixTranspose4x4(out, t);
    EXPECT_EQ(out[12], 4);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[15], 1);
    float points[1][4] = { { 0, 0, 1, 1 } };
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -1, -1, 1, 1 }, 1024);
    GrTransformPoints4(1, points);
    EXPECT_NEAR(points[0][2] / points[0][3], 0, 1e-6);
}

} // namespace
