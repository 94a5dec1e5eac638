// Projectiles: refused shots, the curvature kept on short flights and
// raised over a ridge, the end below the terrain, and the flight's end.
#include "zq/agentview/avproj.h"

#include "zq/agentview/test/avmapdouble.h"
#include "zq/agentview/test/avmodels.h"
#include "zq/agentview/test/avsoundrecord.h"

#include "zq/agentview/avsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace avtest;

namespace {

// Runs projectiles against a stand-alone map double whose terrain each test shapes, and checks the
// solved arc, the model's state and the recorded sounds. SetUp resets the map for each test;
// TearDown clears the projectile lists before it counts live models, so a model that a projectile
// failed to close shows up there. Arrow stores one shared model file on first use, with the flying
// sequence in its second row. Tests that step the flight call AvProjectileUpdateAll by hand, so
// the elapsed times are exact sums of their steps.
class Projectile : public testing::Test {
protected:
    void SetUp () override { AvMapDoubleReset({ 0, 0, 12288, 12288 }); }
    void TearDown () override {
        AvProjectileClear();
        EXPECT_EQ(ModelLiveCount(), 0u);
    }
    // An arrow's file, flying by its sequence.
    static const wchar_t * Arrow () {
        static const std::wstring s_name = [] {
            TestModel arrow;
            arrow.sequences = { { 1, 1 }, { PROJ_SEQUENCE_FLY, 1 } };
            return ModelFileStore(arrow);
        }();
        return s_name.c_str();
    }
};

// Each case breaks one condition of AvProjectileCreate and otherwise resembles an ordinary shot.
// The live count afterwards shows that refusals leave no model behind, and a shot of exactly 12
// units shows that the lower range limit itself is accepted.
TEST_F(Projectile, RefusedShots) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const wchar_t * file;
        MathVec3 start;
        MathVec3 end;
        float time;
    };
    const Case cases[] = {
        { Arrow(), { 0, 0, 0 }, { 11, 0, 0 }, 1 }, // too short
        { Arrow(), { 0, 0, 0 }, { 5001, 0, 0 }, 1 }, // too long
        { Arrow(), { 0, 0, 0 }, { 100, 0, 0 }, 0 }, // no time
        { L"missing", { 0, 0, 0 }, { 100, 0, 0 }, 1 },
        { Arrow(), { inf, 0, 0 }, { 100, 0, 0 }, 1 },
        { Arrow(), { 0, nan, 0 }, { 100, 0, 0 }, 1 },
        { Arrow(), { 0, 0, 0 }, { 100, 0, nan }, 1 },
        { Arrow(), { 0, 0, 0 }, { 100, -inf, 0 }, 1 },
        { Arrow(), { 0, 0, 0 }, { 100, 0, 0 }, inf },
        { Arrow(), { 50, 50, 0 }, { 50, 50, -400 }, 1 }, // vertical: shorter than the least range
    };
    for (const Case & c : cases)
        EXPECT_EQ(AvProjectileCreate(c.file, c.start, c.end, c.time, 0), nullptr);
    EXPECT_EQ(ModelLiveCount(), 0u);
    EXPECT_NE(AvProjectileCreate(Arrow(), { 0, 0, 0 }, { 12, 0, 0 }, 1, 0), nullptr);
}

TEST_F(Projectile, AShortFlightKeepsTheCurvatureALongOneClearsARidge) {
    AvMapDoubleSetRidge(-300); // 300 above the flat ground
    AvProjectile * quick = AvProjectileCreate(Arrow(), { 0, 0, 0 }, { 1000, 0, 0 }, 0.2f, 0);
    ASSERT_NE(quick, nullptr);
    // A flight of 0.2 seconds is under the 0.25 at which Arc starts to look at the terrain, so the
    // ridge does not matter.
    EXPECT_FLOAT_EQ(quick->curvature, 720);
    AvProjectile * slow = AvProjectileCreate(Arrow(), { 0, 0, 0 }, { 1000, 0, 0 }, 1, 0);
    ASSERT_NE(slow, nullptr);
    // With the default curvature the arc would pass 3/7 and 4/7 of the way at 720 * (3/7) *
    // (-4/7), about -176, below a ridge at -300. Clearing it takes about 1225.
    EXPECT_GT(slow->curvature, 720);
    // The arc passes over the ridge's points and lands on the end.
    for (float f : { 3 / 7.0f, 4 / 7.0f })
        EXPECT_LE(AvProjectilePoint(slow, f).z, -300 + 0.5f);
    EXPECT_NEAR(AvProjectilePoint(slow, 1).x, 1000, 0.01f);
    EXPECT_NEAR(AvProjectilePoint(slow, 1).z, 0, 0.01f);
}

// The ground lies at -50 and the start at -60. Relative to the start the end asks for 160 and the
// terrain gives 10; the smaller is taken, so the arc ends at -60 + 10 = -50.
TEST_F(Projectile, AnEndBelowTheTerrainIsRaisedToIt) {
    AvMapDoubleSetSlope(0, 0, -50);
    AvProjectile * p = AvProjectileCreate(Arrow(), { 0, 0, -60 }, { 800, 0, 100 }, 0.5f, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(AvProjectilePoint(p, 0.5f).z, -50, 0.01f);
}

TEST_F(Projectile, FliesFacingItsPathThenReturnsToThePool) {
    AvProjectile * p = AvProjectileCreate(Arrow(), { 0, 0, 0 }, { 1000, 0, 0 }, 1, 0);
    ASSERT_NE(p, nullptr);
    HModel model = p->model;
    IModel * m = ModelRecordOf(model);
    EXPECT_EQ(m->m_mainSeq.row, 1);
    TArray<HGrModel> list;
    // At 0.25 seconds the vertical speed is -720 + 2 * 720 * 0.25 = -360, still upward.
    AvProjectileUpdateAll(0.25f, &list);
    // Rising at first: the forward vector points up (toward smaller z).
    EXPECT_TRUE(m->m_flags & MODEL_FLAG_ORIENTED);
    EXPECT_LT(m->m_forward.z, 0);
    EXPECT_NEAR(MathDot3(m->m_forward, m->m_forward), 1, 1e-4f);
    // The elapsed time becomes 1.05, past the flight time of 1, so the projectile lands and its
    // model is closed.
    AvProjectileUpdateAll(0.8f, &list);
    EXPECT_EQ(AvProjectileActiveCount(), 0u);
    EXPECT_EQ(ModelLiveCount(), 0u);
    // The record is reused.
    EXPECT_EQ(AvProjectileCreate(Arrow(), { 0, 0, 0 }, { 1000, 0, 0 }, 1, 0), p);
}

} // namespace

namespace {

TEST_F(Projectile, ItsImpactSoundsWhereItLandsUnlessTheUpdateJumpsPastIt) {
    TestModel file;
    file.sequences = { { 1, 1 }, { PROJ_SEQUENCE_FLY, 1 } };
    // The model's sound of index 0.
    file.soundFiles = { { 0x300f0aa8, 2 } };
    const std::wstring arrow = ModelFileStore(file);
    const struct {
        float step;
        bool sounds;
    } cases[] = { { 0.25f, true }, { 1.9f, true }, { 2.1f, false } };
    for (const auto & c : cases) {
        // Drops the sounds of the previous case, since the count below is per case.
        PlayedSounds().clear();
        AvProjectile * p = AvProjectileCreate(arrow.c_str(), { 0, 0, 0 }, { 600, 0, 0 }, 1, 0);
        ASSERT_NE(p, nullptr);
        TArray<HGrModel> list;
        for (float t = 0; t < 3 && AvProjectileActiveCount(); t += c.step)
            AvProjectileUpdateAll(c.step, &list);
        EXPECT_EQ(AvProjectileActiveCount(), 0u);
        ASSERT_EQ(PlayedSounds().size(), c.sounds ? 1u : 0u) << c.step;
        if (c.sounds) {
            EXPECT_NEAR(PlayedSounds()[0].position.x, 600, 1);
            EXPECT_EQ(PlayedSounds()[0].flags, AV_SOUND_FLAGS);
        }
    }
}

} // namespace
