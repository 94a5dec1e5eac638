#include "engine/gr/grstreak.h"

#include "engine/gr/grfxtest.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const MathVec3 STILL{ 0, 0, 0 };

class GrStreakTest : public GrFxTest {
protected:
    GrMatrix m_identity;
    void SetUp () override {
        GrFxTest::SetUp();
        GrMatrixIdentity(&m_identity);
    }
    static std::vector<GrStreakPoint> Points (HGrStreak s, uint32_t emitter, unsigned * capacity = nullptr) {
        GrStreakPoint out[64];
        unsigned cap;
        unsigned n = IGrStreakGetPoints(s, emitter, &cap, out, 64);
        if (capacity)
            *capacity = cap;
        return std::vector<GrStreakPoint>(out, out + (n < 64 ? n : 64));
    }
    // Edge A at (x, 0, 0), edge B above it.
    static void Move (HGrStreak s, uint32_t e, float dt, float x) { GrStreakUpdateEmitter(s, e, dt, { x, 0, 0 }, STILL, { x, 0, 1 }, STILL); }
    GrFxDrawn Draw (HGrStreak s, uint32_t materialFlags = 0) { return GrFxDraw(m_cb, s, ViewId(), &m_identity, materialFlags); }
};

const GrEffectVertex & Vertex (const GrFxDrawn & d, unsigned i) {
    return ((const GrEffectVertex *)d.vertices.data())[i];
}

TEST_F(GrStreakTest, TheRingHoldsALifetimeOfPairsAndThree) {
    HGrStreak s = GrStreakCreate(0);
    EXPECT_EQ(GrStreakAddEmitter(s, 0.5f, 0.1f, 1, 0), 0u);
    unsigned capacity;
    Points(s, 0, &capacity);
    EXPECT_EQ(capacity, 8u);
    // However long it runs, the trail stays within the ring.
    for (unsigned i = 0; i < 40; ++i)
        Move(s, 0, 0.07f, (float)i);
    EXPECT_LE(Points(s, 0).size(), 8u);
    GrFxDrawn d = Draw(s);
    EXPECT_TRUE(d.inBounds);
    HandleClose(s);
}

TEST_F(GrStreakTest, TheFirstUpdateKeepsOnlyTheLivePair) {
    HGrStreak s = GrStreakCreate(0);
    uint32_t e = GrStreakAddEmitter(s, 0.5f, 0.1f, 1, 0);
    Move(s, e, 0.05f, 3);
    std::vector<GrStreakPoint> p = Points(s, e);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].fade, 1);
    GrFxDrawn d = Draw(s);
    EXPECT_EQ(d.vertexCount, 2u);
    EXPECT_EQ(d.indexCount, 0u);
    EXPECT_EQ(Vertex(d, 0).x, 3);
    EXPECT_EQ(Vertex(d, 1).z, 1);
    // The head of the trail is at u = 1.
    EXPECT_EQ(Vertex(d, 0).u, 1);
    EXPECT_EQ(Vertex(d, 0).v, 0);
    EXPECT_EQ(Vertex(d, 1).v, 1);
    HandleClose(s);
}

TEST_F(GrStreakTest, PairsAreDroppedOnTheCurveThroughTheLastPositions) {
    HGrStreak s = GrStreakCreate(0);
    uint32_t e = GrStreakAddEmitter(s, 1, 0.1f, 1, 0);
    // Edge A moves 1 per update of 0.1 s: a pair each update, on the
    // straight path (the curve of evenly spaced points is the line).
    Move(s, e, 0.1f, 0);
    Move(s, e, 0.1f, 1);
    Move(s, e, 0.1f, 2);
    std::vector<GrStreakPoint> p = Points(s, e);
    ASSERT_EQ(p.size(), 4u);
    for (const GrStreakPoint & q : p)
        EXPECT_EQ(q.a.z, 0);
    EXPECT_NEAR(p[p.size() - 2].a.x, 2, 1e-4f);
    EXPECT_EQ(p.back().a.x, 2);
    GrFxDrawn d = Draw(s);
    ASSERT_EQ(d.vertexCount, 8u);
    ASSERT_EQ(d.indexCount, 18u);
    EXPECT_TRUE(d.inBounds);
    const uint16_t quad[6] = { 0, 2, 3, 0, 3, 1 };
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(d.indices[i], quad[i]);
        EXPECT_EQ(d.indices[12 + i], quad[i] + 4);
    }
    // Older pairs fade: the alpha follows the fade.
    EXPECT_LT(Vertex(d, 2).color >> 24, 0xffu);
    EXPECT_EQ(Vertex(d, 6).color >> 24, 0xffu);
    HandleClose(s);
}

TEST_F(GrStreakTest, DistanceDropsWaitForEdgeAToMove) {
    HGrStreak s = GrStreakCreate(0);
    uint32_t e = GrStreakAddEmitter(s, 1, 0.1f, 1, GR_STREAK_DROP_BY_DISTANCE);
    Move(s, e, 0.1f, 0);
    Move(s, e, 0.1f, 0.25f);
    std::vector<GrStreakPoint> before = Points(s, e);
    // 0.25 travelled at a period of 0.1: two pairs and the live one,
    // after the first update's pair.
    ASSERT_EQ(before.size(), 4u);
    for (unsigned i = 0; i < 5; ++i)
        Move(s, e, 0.3f, 0.25f);
    std::vector<GrStreakPoint> after = Points(s, e);
    ASSERT_EQ(after.size(), before.size());
    for (unsigned i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].fade, before[i].fade) << i;
        EXPECT_EQ(after[i].a.x, before[i].a.x) << i;
    }
    HandleClose(s);
}

TEST_F(GrStreakTest, FullAlphaPairsNeverFade) {
    for (uint32_t flags : { 0u, (uint32_t)GR_STREAK_FULL_ALPHA }) {
        SCOPED_TRACE(flags);
        HGrStreak s = GrStreakCreate(0);
        uint32_t e = GrStreakAddEmitter(s, 1, 0.1f, 1, flags);
        GrStreakSetEmitterColor(s, e, 0x80123456);
        for (unsigned i = 0; i < 6; ++i)
            Move(s, e, 0.1f, (float)i);
        GrFxDrawn d = Draw(s);
        ASSERT_GE(d.vertexCount, 6u);
        for (unsigned i = 0; i < d.vertexCount; ++i) {
            uint32_t c = Vertex(d, i).color;
            EXPECT_EQ(c & 0xffffff, 0x123456u);
            EXPECT_EQ(c >> 24 == 0xff, flags != 0);
            EXPECT_LE(c >> 24, flags ? 0xffu : 0x80u);
        }
        EXPECT_EQ(Vertex(d, 0).color >> 24 < 0x80, flags == 0);
        d = Draw(s, 0x2000);
        EXPECT_EQ(Vertex(d, d.vertexCount - 1).color & 0xffffff, (0x123456u >> 1) & 0x7f7f7f);
        HandleClose(s);
    }
}

TEST_F(GrStreakTest, BoundsAreTheUnionOfTheTrails) {
    HGrStreak s = GrStreakCreate(0);
    const GrBound & b = IGrDynamicFromHandle(s)->m_bound;
    GrStreakUpdateBounds(s);
    EXPECT_EQ(b.m_sphereRadius, 0);
    uint32_t e0 = GrStreakAddEmitter(s, 1, 0.1f, 1, 0);
    uint32_t e1 = GrStreakAddEmitter(s, 1, 0.1f, 1, 0);
    Move(s, e0, 0.05f, -2);
    Move(s, e1, 0.05f, 4);
    GrStreakUpdateBounds(s);
    EXPECT_EQ(b.centre.x, 1);
    EXPECT_EQ(b.m_boxExtent.x, 3);
    EXPECT_EQ(b.centre.z, 0.5f);
    // Both emitters draw, one after the other.
    GrFxDrawn d = Draw(s);
    EXPECT_EQ(d.vertexCount, 4u);
    EXPECT_EQ(Vertex(d, 2).x, 4);
    HandleClose(s);
}

TEST_F(GrStreakTest, EmittersThatCannotBeKeptAreRefused) {
    HGrStreak s = GrStreakCreate(0);
    EXPECT_EQ(AssertionOf([&] {
        EXPECT_EQ(GrStreakAddEmitter(s, 1, 0, 1, 0), GR_STREAK_INVALID);
        EXPECT_EQ(GrStreakAddEmitter(s, 1, -0.1f, 1, 0), GR_STREAK_INVALID);
        EXPECT_EQ(GrStreakAddEmitter(s, 0, 0.1f, 1, 0), GR_STREAK_INVALID);
        // A million pairs for one ring, and rings past 16-bit indices.
        EXPECT_EQ(GrStreakAddEmitter(s, 1e6f, 1, 1, 0), GR_STREAK_INVALID);
        EXPECT_EQ(GrStreakAddEmitter(s, 1, 1e-9f, 1, 0), GR_STREAK_INVALID);
        EXPECT_EQ(GrStreakAddEmitter(s, 20000, 1, 1, 0), 0u);
        EXPECT_EQ(GrStreakAddEmitter(s, 20000, 1, 1, 0), GR_STREAK_INVALID);
    }),
        "");
    HandleClose(s);
}

} // namespace
