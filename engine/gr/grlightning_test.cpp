/*
 * Exercises the lightning effect from creation to the drawn strip: how many bolts an update
 * starts, which targets they reach, how they follow moved ends, and how flicker, age and unusable
 * data affect them. A test creates an effect, adds targets and a source, steps GrLightningUpdate,
 * then reads the bolts back or draws them and looks at the vertices. Most shapes have an extent of
 * 0, so the end points are exact. A step of 0.5001 s against the usual period of 0.5 s brings a
 * strike, and a source mask of 0 afterwards ages the bolts without starting new ones.
 */
#include "engine/gr/grlightning.h"

#include "engine/gr/grfxtest.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// An extent of 0 shrinks a shape to its position, so a bolt's ends can be compared with exact
// coordinates.
const GrEffectRange NONE{ 0, 0 };

class GrLightningTest : public GrFxTest {
protected:
    GrMatrix m_identity;
    void SetUp () override {
        GrFxTest::SetUp();
        GrMatrixIdentity(&m_identity);
    }
    // Sources at the origin, targets along x; bolts live 10 s.
    static HGrLightning Effect (unsigned segments, float flickerRate = 0, GrEffectRange lifetime = { 10, 10 }) {
        // Texture length 4, half width 0.5 and jitter 0.2 are the numbers behind the expected
        // vertices below; a bolt 8 long therefore shows two texture repeats.
        return GrLightningCreate(0, lifetime, flickerRate, segments, 0, 4, 0.5f, 0.2f, 0);
    }
    static uint32_t Source (HGrLightning l, uint32_t targetMask, float period = 0.5f) { return GrLightningAddSource(l, GR_LIGHTNING_BALL, period, NONE, { 0, 0, 0 }, targetMask); }
    static GrLightningBoltState Bolt (HGrLightning l, unsigned i) {
        GrLightningBoltState b;
        IGrLightningGetBolt(l, i, &b);
        return b;
    }
    GrFxDrawn Draw (HGrLightning l, uint32_t materialFlags = 0) { return GrFxDraw(m_cb, l, ViewId(), &m_identity, materialFlags); }
};

const GrEffectVertex & Vertex (const GrFxDrawn & d, unsigned i) {
    return ((const GrEffectVertex *)d.vertices.data())[i];
}

// The first step may bring one or two strikes because a source starts at a random point of its
// period. The second step has no source in its mask, so the bolts only age: 5 s are cut to 1 s,
// and an age of exactly 1 also shows that a bolt is not aged in the update that starts it.
TEST_F(GrLightningTest, AnUpdateAdvancesAtMostOneSecond) {
    HGrLightning l = Effect(3);
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, 0, 0 });
    EXPECT_EQ(Source(l, 1), 0u);
    // One second of a 0.5 s period: two strikes, whatever the start.
    EXPECT_TRUE(GrLightningUpdate(l, 5, 1, 1));
    unsigned n = IGrLightningGetBoltCount(l);
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, 2u);
    GrLightningUpdate(l, 5, 0, 1);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(Bolt(l, i).age, 1);
    HandleClose(l);
}

TEST_F(GrLightningTest, OneSegmentIsFourVerticesAndSixIndices) {
    HGrLightning l = Effect(1);
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, 0, 0 });
    (void)Source(l, 1);
    GrLightningUpdate(l, 0.5001f, 1, 1);
    ASSERT_EQ(IGrLightningGetBoltCount(l), 1u);
    // Seen from the side (-y): the strip spreads up and down.
    GrTransformLookAt(GR_TRANSFORM_VIEW, { 4, -10, 0 }, { 4, 0, 0 }, { 0, 0, 1 });
    GrFxDrawn d = Draw(l);
    EXPECT_EQ(d.fvf, GR_EFFECT_FVF);
    ASSERT_EQ(d.vertexCount, 4u);
    ASSERT_EQ(d.indexCount, 6u);
    EXPECT_TRUE(d.inBounds);
    EXPECT_FALSE(d.preTransformed);
    // Vertices 0 and 3 are the two ends and 1 and 2 the pair between them; both triangles share
    // the edge from 1 to 2.
    const uint16_t want[6] = { 0, 2, 1, 1, 2, 3 };
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(d.indices[i], want[i]);
    // Start and end with v = 0.5; the end's u is the length over the
    // texture length.
    EXPECT_EQ(Vertex(d, 0).x, 0);
    EXPECT_EQ(Vertex(d, 0).v, 0.5f);
    EXPECT_EQ(Vertex(d, 3).x, 8);
    EXPECT_NEAR(Vertex(d, 3).u, 2, 1e-6f);
    // The pair half way, half a width to either side.
    EXPECT_NEAR(Vertex(d, 1).u, 1, 1e-6f);
    EXPECT_EQ(Vertex(d, 1).v, 0);
    EXPECT_EQ(Vertex(d, 2).v, 1);
    EXPECT_NEAR(Vertex(d, 1).y - Vertex(d, 2).y, 0, 1e-6f);
    EXPECT_NEAR(std::fabs(Vertex(d, 1).z - Vertex(d, 2).z), 1, 0.01f);
    EXPECT_EQ(Vertex(d, 1).color, 0xFFFFFFFFu);
    HandleClose(l);
}

// Per strike: the candidate, the end point's shape, the lifetime, the
// start point's shape, then the midpoint displacement (y before x, left
// half before right) and the bolt's own random value. A run computed the
// same way from the same seed gives the same bolt.
TEST_F(GrLightningTest, StrikesDrawFromRandInAFixedOrder) {
    const float jitter = 0.2f;
    HGrLightning l = GrLightningCreate(0, { 1, 3 }, 0, 2, 0, 4, 0.5f, jitter, 0);
    GrLightningAddTarget(l, GR_LIGHTNING_RING, { 2, 2 }, { 8, 0, 0 });
    // The seed is set before the source is added, because adding it already takes a value from
    // rand().
    std::srand(99);
    (void)Source(l, 1);
    GrLightningUpdate(l, 0.5001f, 1, 1);
    ASSERT_EQ(IGrLightningGetBoltCount(l), 1u);
    GrLightningBoltState b = Bolt(l, 0);

    std::srand(99);
    (void)std::rand(); // the source's accumulator
    (void)std::rand(); // the only candidate
    // The ring takes a single value for its angle, as its extent runs from 2 to 2. The start point
    // takes none at all: its ball has an extent of 0.
    float angle = 6.2831853f * std::rand() / 32767.0f;
    float lifetime = 1 + std::rand() * 2 / 32767.0f;
    // Maps 0 to -1 and 32767 to 1.
    auto r = [] { return std::rand() * 6.103702e-05f - 1; };
    // The declarators of one declaration are evaluated from left to right, so y1 takes its random
    // value before x1, in the order the effect uses.
    float y1 = r() * 1.5f * jitter, x1 = r() * 1.5f * jitter;
    // Two segments have four points. The first midpoint is point 1, moved by up to 1.5 times the
    // jitter; point 2 lies between it and the end, whose offset is 0, so it starts from half of
    // point 1's offset and moves by up to 1 times the jitter.
    float y2 = y1 / 2 + r() * jitter, x2 = x1 / 2 + r() * jitter;
    float random = std::rand() / 32767.0f;
    EXPECT_NEAR(b.end.x, 8 + 2 * std::cos(angle), 1e-5f);
    EXPECT_NEAR(b.end.y, 2 * std::sin(angle), 1e-5f);
    EXPECT_NEAR(b.lifetime, lifetime, 1e-6f);
    EXPECT_EQ(b.start.x, 0);
    const float want[8] = { 0, 0, x1, y1, x2, y2, 0, 0 };
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_NEAR(b.offsets[i], want[i], 1e-6f) << i;
    EXPECT_NEAR(b.random, random, 1e-6f);
    HandleClose(l);
}

// The source may strike target 1 alone. The first update offers it just target 0 and the second
// switches the source off, so neither starts a bolt; the third has both the source and target 1 in
// its masks.
TEST_F(GrLightningTest, TargetsOutsideTheMasksGetNoBolt) {
    HGrLightning l = Effect(2);
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, 0, 0 });
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 0, 8, 0 });
    (void)Source(l, 2);
    EXPECT_FALSE(GrLightningUpdate(l, 1, 1, 1));
    EXPECT_FALSE(GrLightningUpdate(l, 1, 0, 3));
    EXPECT_EQ(IGrLightningGetBoltCount(l), 0u);
    GrLightningUpdate(l, 1, 1, 3);
    ASSERT_GE(IGrLightningGetBoltCount(l), 1u);
    EXPECT_EQ(Bolt(l, 0).target, 1u);
    EXPECT_EQ(Bolt(l, 0).end.y, 8);
    HandleClose(l);
}

TEST_F(GrLightningTest, MovedEndsDragTheirBoltsAlong) {
    HGrLightning l = Effect(4);
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, 0, 0 });
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 0, 8, 0 });
    (void)Source(l, 1);
    GrLightningUpdate(l, 0.5001f, 1, 3);
    ASSERT_EQ(IGrLightningGetBoltCount(l), 1u);
    GrLightningBoltState before = Bolt(l, 0);
    // Four segments have 4 + 2 points of two floats, 12 in all. They are copied because offsets
    // points at memory the test does not own.
    std::vector<float> shape(before.offsets, before.offsets + 12);
    GrLightningSetTarget(l, 0, GR_LIGHTNING_BALL, NONE, { 9, 0, 0 });
    // The bolt is aimed at target 0, so moving target 1 must leave it alone; the check that end.z
    // stays 0 would catch a bolt that follows the wrong target.
    GrLightningSetTarget(l, 1, GR_LIGHTNING_BALL, NONE, { 0, 0, 5 });
    GrLightningSetSource(l, 0, GR_LIGHTNING_BALL, 0.5f, NONE, { 0, 0, -2 }, 1);
    GrLightningBoltState after = Bolt(l, 0);
    EXPECT_EQ(after.end.x, 9);
    EXPECT_EQ(after.end.z, 0);
    EXPECT_EQ(after.start.z, -2);
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(after.offsets[i], shape[i]);
    HandleClose(l);
}

TEST_F(GrLightningTest, BoltsKeepTheirShapeWithoutFlicker) {
    // At 100 redraws a second a step of 0.1 s holds ten redraws, so the shape must have changed;
    // at rate 0 it must stay the same float for float.
    for (float rate : { 0.0f, 100.0f }) {
        SCOPED_TRACE(rate);
        HGrLightning l = Effect(4, rate);
        GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, 0, 0 });
        (void)Source(l, 1);
        GrLightningUpdate(l, 0.5001f, 1, 1);
        ASSERT_EQ(IGrLightningGetBoltCount(l), 1u);
        std::vector<float> shape(Bolt(l, 0).offsets, Bolt(l, 0).offsets + 12);
        GrLightningUpdate(l, 0.1f, 0, 1);
        GrLightningUpdate(l, 0.1f, 0, 1);
        std::vector<float> now(Bolt(l, 0).offsets, Bolt(l, 0).offsets + 12);
        EXPECT_EQ(now == shape, rate == 0);
        HandleClose(l);
    }
}

TEST_F(GrLightningTest, TheColourRampFollowsTheBoltsAge) {
    HGrLightning l = Effect(1, 0, { 1, 1 });
    const float times[2] = { 0, 1 };
    const uint32_t colors[2] = { 0xFF0000FF, 0x00FF0000 };
    GrLightningSetColorRamp(l, 2, times, colors);
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, 0, 0 });
    (void)Source(l, 1);
    GrLightningUpdate(l, 0.5001f, 1, 1);
    GrFxDrawn d = Draw(l);
    EXPECT_EQ(Vertex(d, 0).color, 0xFF0000FFu);
    // Half way through its life: entry 8 of 16 (rate 15 a second), the
    // colour at 8/15 s.
    GrLightningUpdate(l, 0.5f, 0, 1);
    d = Draw(l);
    uint32_t c = Vertex(d, 0).color;
    EXPECT_EQ(c >> 24, (uint32_t)std::lround(255 * (1 - 8 / 15.0)));
    EXPECT_EQ((c >> 16) & 0xff, (uint32_t)std::lround(255 * (8 / 15.0)));
    // With material flag 0x2000 the draw halves all four channels. The mask removes the bit that
    // the shift moves from one channel into the top of the next.
    d = Draw(l, 0x2000);
    EXPECT_EQ(Vertex(d, 0).color, (c >> 1) & 0x7f7f7f7f);
    HandleClose(l);
}

TEST_F(GrLightningTest, SourcePeriodsHaveAFloorWhereverTheyAreSet) {
    HGrLightning l = Effect(1);
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, 0, 0 });
    uint32_t s = Source(l, 1, 0);
    EXPECT_FLOAT_EQ(IGrLightningGetSourcePeriod(l, s), GR_LIGHTNING_MIN_PERIOD);
    GrLightningSetSource(l, s, GR_LIGHTNING_BALL, 0, NONE, { 0, 0, 0 }, 1);
    EXPECT_FLOAT_EQ(IGrLightningGetSourcePeriod(l, s), GR_LIGHTNING_MIN_PERIOD);
    GrLightningSetSource(l, s, GR_LIGHTNING_BALL, -3, NONE, { 0, 0, 0 }, 1);
    EXPECT_FLOAT_EQ(IGrLightningGetSourcePeriod(l, s), GR_LIGHTNING_MIN_PERIOD);
    // A second at the floor: about 100 strikes, and the loop ends.
    GrLightningUpdate(l, 1, 1, 1);
    EXPECT_GE(IGrLightningGetBoltCount(l), 99u);
    EXPECT_LE(IGrLightningGetBoltCount(l), 101u);
    GrFxDrawn d = Draw(l);
    EXPECT_TRUE(d.inBounds);
    EXPECT_EQ(d.vertexCount, 4 * IGrLightningGetBoltCount(l));
    HandleClose(l);
}

TEST_F(GrLightningTest, CorruptLightningDataIsRefused) {
    EXPECT_EQ(AssertionOf([&] {
        EXPECT_FALSE(Effect(0));
        EXPECT_FALSE(Effect(GR_LIGHTNING_MAX_SEGMENTS + 1));
        EXPECT_FALSE(GrLightningCreate(0, { 2, 1 }, 0, 2, 0, 4, 0.5f, 0.2f, 0));
        EXPECT_FALSE(GrLightningCreate(0, { 1, 1 }, 0, 2, 0, 0, 0.5f, 0.2f, 0));
    }),
        "");
    HGrLightning l = Effect(2, 30, { 0, 0 });
    EXPECT_EQ(AssertionOf([&] {
        // Targets 0 to 31 fit and the 33rd is refused. They all have x = 8, so the end point can
        // be checked whichever target the strike picks.
        for (unsigned i = 0; i < 33; ++i)
            GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, (float)i, 0 });
        GrLightningAddTarget(l, 3, NONE, { 0, 0, 0 });
        EXPECT_EQ(GrLightningAddSource(l, 3, 0.5f, NONE, { 0, 0, 0 }, 1), GR_LIGHTNING_INVALID);
        EXPECT_EQ(GrLightningAddSource(l, GR_LIGHTNING_RING, 0.5f, { 2, 1 }, { 0, 0, 0 }, 1), GR_LIGHTNING_INVALID);
        uint32_t s = Source(l, 0xFFFFFFFF);
        // Refused changes must leave the old values: had this one or the next been taken, the bolt
        // would start or could end at x = 5 instead of 0 and 8.
        GrLightningSetSource(l, s, 9, 0.5f, NONE, { 5, 5, 5 }, 1);
        GrLightningSetTarget(l, 0, GR_LIGHTNING_BALL, { 3, 2 }, { 5, 5, 5 });
        GrLightningSetColorRamp(l, 0, nullptr, nullptr);
        // A lifetime of 0 leaves a ramp of one entry to divide by.
        const float times[2] = { 0, 1 };
        const uint32_t colors[2] = { 0xFF0000FF, 0x00FF0000 };
        GrLightningSetColorRamp(l, 2, times, colors);
        GrLightningUpdate(l, 0.5001f, 0xFFFFFFFF, 0xFFFFFFFF);
    }),
        "");
    EXPECT_EQ(IGrLightningGetTargetCount(l), 32u);
    // A bolt with a lifetime of 0 still exists after the update that started it, so it can be
    // drawn once.
    ASSERT_EQ(IGrLightningGetBoltCount(l), 1u);
    GrLightningBoltState b = Bolt(l, 0);
    EXPECT_EQ(b.start.x, 0);
    EXPECT_EQ(b.end.x, 8);
    GrFxDrawn d;
    EXPECT_EQ(AssertionOf([&] { d = Draw(l); }), "");
    EXPECT_EQ(d.vertexCount, 6u);
    EXPECT_EQ(d.indexCount, 12u);
    EXPECT_TRUE(d.inBounds);
    EXPECT_EQ(Vertex(d, 0).color, 0xFF0000FFu);
    HandleClose(l);
}

TEST_F(GrLightningTest, BoltsStopWhereSixteenBitIndicesEnd) {
    // 1024 segments: 2050 vertices a bolt, 31 bolts at most.
    HGrLightning l = GrLightningCreate(0, { 100, 100 }, 0, GR_LIGHTNING_MAX_SEGMENTS, 0, 4, 0.5f, 0.2f, 0);
    GrLightningAddTarget(l, GR_LIGHTNING_BALL, NONE, { 8, 0, 0 });
    (void)Source(l, 1, 0);
    GrLightningUpdate(l, 1, 1, 1);
    // About 100 strikes fall due in this second, but 31 bolts use 31 * 2050 = 63550 vertices and
    // one more would make 65600, beyond the 65536 that 16-bit indices can reach.
    EXPECT_EQ(IGrLightningGetBoltCount(l), 31u);
    GrFxDrawn d = Draw(l);
    EXPECT_EQ(d.vertexCount, 31u * 2050);
    EXPECT_TRUE(d.inBounds);
    EXPECT_EQ(d.indices.back(), 31u * 2050 - 1);
    HandleClose(l);
}

} // namespace
