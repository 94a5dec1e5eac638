#include "engine/gr/grbound.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Table square roots are within 0.4 %.
constexpr float TABLE = 0.004f;

TEST(GrBound, FromABox) {
    GrBound b;
    GrBoundFromBox(&b, { 0, 0, 0 }, { 2, 4, 6 });
    EXPECT_EQ(b.centre.x, 1);
    EXPECT_EQ(b.centre.y, 2);
    EXPECT_EQ(b.centre.z, 3);
    EXPECT_EQ(b.m_boxExtent.z, 3);
    EXPECT_NEAR(b.m_sphereRadius, std::sqrt(14.0f), std::sqrt(14.0f) * TABLE);
}

TEST(GrBound, FromPointsTheSphereAboutTheBoxCentre) {
    // Points 16 bytes apart: the fourth float is not part of the point.
    const float points[3][4] = { { 0, 0, 0, 99 }, { 2, 0, 0, 99 }, { 1, 1, 0, 99 } };
    GrBound b;
    GrBoundFromPoints(&b, 3, points, 16);
    EXPECT_EQ(b.centre.x, 1);
    EXPECT_EQ(b.centre.y, 0.5f);
    EXPECT_EQ(b.centre.z, 0);
    EXPECT_EQ(b.m_boxExtent.x, 1);
    EXPECT_EQ(b.m_boxExtent.y, 0.5f);
    EXPECT_EQ(b.m_boxExtent.z, 0);
    EXPECT_NEAR(b.m_sphereRadius, std::sqrt(1.25f), TABLE * 1.2f);
    GrBoundFromPoints(&b, 0, nullptr, 12);
    EXPECT_EQ(b.m_sphereRadius + b.centre.x + b.m_boxExtent.x, 0);
}

TEST(GrBound, FromSpheres) {
    const GrSphere spheres[2] = { { 0, 0, 0, 1 }, { 4, 0, 0, 1 } };
    GrBound b;
    GrBoundFromSpheres(&b, 2, spheres);
    EXPECT_EQ(b.centre.x, 2);
    EXPECT_EQ(b.m_boxExtent.x, 3);
    EXPECT_EQ(b.m_boxExtent.y, 1);
    EXPECT_EQ(AssertionOf([&] { GrBoundFromSpheres(&b, 0, spheres); }), "count");
}

TEST(GrBound, BoxesThatOnlyTouchDoNotIntersect) {
    GrBound b;
    GrBoundFromBox(&b, { 0, 0, 0 }, { 2, 2, 2 });
    EXPECT_TRUE(GrBoundIntersectsBox(b, { 1, 1, 1 }, { 3, 3, 3 }));
    EXPECT_FALSE(GrBoundIntersectsBox(b, { 2, 0, 0 }, { 3, 2, 2 }));
    EXPECT_FALSE(GrBoundIntersectsBox(b, { 0, 0, 3 }, { 2, 2, 4 }));
}

TEST(GrBound, RaysAndCones) {
    GrBound b;
    GrBoundFromBox(&b, { 9, -1, -1 }, { 11, 1, 1 });
    float r = b.m_sphereRadius;
    EXPECT_NEAR(GrBoundRayDistance(b, { 0, 0, 0 }, { 1, 0, 0 }), 10 - r, 1e-5);
    // From inside, and a sphere behind the origin.
    EXPECT_EQ(GrBoundRayDistance(b, { 10, 0, 0 }, { 1, 0, 0 }), 0);
    EXPECT_EQ(GrBoundRayDistance(b, { 20, 0, 0 }, { 1, 0, 0 }), std::numeric_limits<float>::infinity());
    EXPECT_EQ(GrBoundRayDistance(b, { 0, 5, 0 }, { 1, 0, 0 }), std::numeric_limits<float>::infinity());
    // A cone widening by 0.5 per unit reaches the sphere 5 units off axis.
    EXPECT_TRUE(GrBoundIntersectsCone(b, { 0, 5, 0 }, { 1, 0, 0 }, 0.5f));
    EXPECT_FALSE(GrBoundIntersectsCone(b, { 0, 5, 0 }, { 1, 0, 0 }, 0));
}

// A view along +z from the origin with a right angle across, of depth
// 100: planes left, bottom, right, top, far.
struct View {
    GrPlane planes[5];
    float depth = 100;
    View() {
        float k = 1 / std::sqrt(2.0f);
        planes[0] = { -k, 0, -k, 0 };
        planes[1] = { 0, -k, -k, 0 };
        planes[2] = { k, 0, -k, 0 };
        planes[3] = { 0, k, -k, 0 };
        planes[4] = { 0, 0, 1, -100 };
    }
};

GrBound Box (MathVec3 min, MathVec3 max) {
    GrBound b;
    GrBoundFromBox(&b, min, max);
    return b;
}

TEST(GrBound, VisibilityAgainstTheFrustum) {
    View v;
    static const struct {
        MathVec3 min;
        MathVec3 max;
        bool visible;
    } s_cases[] = {
        { { -1, -1, 40 }, { 1, 1, 42 }, true },
        { { 60, -1, 40 }, { 62, 1, 42 }, false },
        { { -1, 45, 40 }, { 1, 47, 42 }, false },
        { { -1, -1, 120 }, { 1, 1, 122 }, false },
        { { -1, -1, -30 }, { 1, 1, -28 }, false },
        { { -1, -1, 99 }, { 1, 1, 101 }, true },
        { { -1, -1, -1 }, { 1, 1, 1 }, true },
        { { -50, -1, 50 }, { -48, 1, 52 }, true },
    };
    for (const auto & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.min.x << " " << c.min.z);
        float sort = -1;
        EXPECT_EQ(GrBoundIsVisible(Box(c.min, c.max), v.planes, v.depth, 0, nullptr, &sort), c.visible);
        if (!c.visible) {
            EXPECT_EQ(sort, 0);
        }
    }
}

TEST(GrBound, BoxCornerDecidesWhereTheSphereStraddles) {
    View v;
    // Long along y: the sphere reaches inside the left plane, the box's
    // nearest corner does not.
    GrBound thin{};
    thin.centre = { -52, 0, 50 };
    thin.m_boxExtent = { 0.5f, 30, 0.5f };
    thin.m_sphereRadius = 30.01f;
    float sort;
    EXPECT_FALSE(GrBoundIsVisible(thin, v.planes, v.depth, 0, nullptr, &sort));
    thin.centre.x = -50.9f;
    EXPECT_TRUE(GrBoundIsVisible(thin, v.planes, v.depth, 0, nullptr, &sort));
}

TEST(GrBound, SortDepthRunsFromTheNearEndToTheFarPlane) {
    View v;
    GrBound point{};
    float sort;
    point.centre = { 0, 0, 100 };
    EXPECT_TRUE(GrBoundIsVisible(point, v.planes, v.depth, 0, nullptr, &sort));
    EXPECT_FLOAT_EQ(sort, 1);
    point.centre = { 0, 0, 0 };
    EXPECT_TRUE(GrBoundIsVisible(point, v.planes, v.depth, 0, nullptr, &sort));
    EXPECT_FLOAT_EQ(sort, 0.0009765625f);
}

TEST(GrBound, OccludedOnlyWhenWhollyBehindTheQuad) {
    View v;
    // The quad at z = 10 spanning -2..2, eye at the origin: the quad's
    // plane faces the eye, the edge planes lean out from it.
    GrPlane occ[5];
    occ[0] = { 0, 0, -1, 10 };
    const float k = 1 / std::sqrt(1 + 0.04f);
    occ[1] = { 0, -k, -0.2f * k, 0 };
    occ[2] = { k, 0, -0.2f * k, 0 };
    occ[3] = { 0, k, -0.2f * k, 0 };
    occ[4] = { -k, 0, -0.2f * k, 0 };
    float sort;
    EXPECT_FALSE(GrBoundIsVisible(Box({ -1, -1, 50 }, { 1, 1, 52 }), v.planes, v.depth, 5, occ, &sort));
    // Poking out past the right edge plane (x = 0.2 z, 10.2 at z = 51).
    EXPECT_TRUE(GrBoundIsVisible(Box({ 8.4f, -1, 50 }, { 10.4f, 1, 52 }), v.planes, v.depth, 5, occ, &sort));
    // In front of the quad.
    EXPECT_TRUE(GrBoundIsVisible(Box({ -1, -1, 5 }, { 1, 1, 7 }), v.planes, v.depth, 5, occ, &sort));
}

TEST(GrBound, VisibilityRefusesASphereInsideItsBox) {
    EXPECT_EQ(AssertionOf([&] {
        GrBound bad{};
        bad.m_boxExtent = { 5, 5, 5 };
        bad.m_sphereRadius = 1;
        float sort;
        View v;
        GrBoundIsVisible(bad, v.planes, v.depth, 0, nullptr, &sort);
    }),
        "minBoxDist <= m_sphereRadius");
}

} // namespace
