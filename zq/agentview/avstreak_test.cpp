// Streaks: the emission rate and its stop, the curve between samples,
// reuse of dead segments, the detached streak, the refused ones and the
// source losing its points.
#include "zq/agentview/avstreak.h"

#include "zq/agentview/test/avmodels.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <limits>

using namespace avtest;

namespace {

class Streak : public testing::Test {
protected:
    HModel m_model = nullptr;

    void SetUp () override {
        ModelDoubleReset();
        IGrTransformResetStacks();
        m_model = ModelFileCreate();
        SetPoints({ 0, 0, 0 }, { 0, 0, 10 });
    }
    void TearDown () override {
        StreakShutdown();
        if (m_model)
            HandleClose(m_model);
        EXPECT_EQ(ModelLiveCount(), 0u);
        IGrTransformResetStacks();
    }
    void SetPoints (const MathVec3 & a, const MathVec3 & b) { ModelDoubleSetAttachPoints(m_model, STREAK_TRAIL_KEY, { a, b }); }
    // Drains the list the way the draw step does.
    bool Step (float seconds) {
        TArray<HGrModel> list;
        bool appended = StreakUpdateAll(seconds, &list);
        EXPECT_EQ(appended, list.Count() > 0);
        return appended;
    }
};

TEST_F(Streak, RefusedCreations) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        unsigned cls;
        float duration;
        bool points;
    };
    const Case cases[] = {
        { 1, 0, true }, // no duration
        { 1, -1, true },
        { 1, 60, true }, // an attack interval of a minute
        { 1, 90, true },
        { 12, 1, true }, // no such class
        { 0, 1, true }, // the empty class
        { 1, 1, false }, // no trail points
    };
    for (const Case & c : cases) {
        if (!c.points)
            SetPoints({ 0, 0, 0 }, { inf, 0, 0 });
        EXPECT_EQ(StreakCreate(c.cls, m_model, c.duration, 0), nullptr) << c.cls << " " << c.duration;
    }
    EXPECT_EQ(StreakCreate(1, nullptr, 1, 0), nullptr);
    ModelDoubleClearAttachPoints(m_model);
    EXPECT_EQ(StreakCreate(1, m_model, 1, 0), nullptr);
    EXPECT_EQ(StreakLiveCount(), 0u);
}

TEST_F(Streak, EmitsAtItsRateAndStopsAtTheClassMaximum) {
    // 128 segments over 0.5 s: 256 a second.
    HStreak s = StreakCreate(3, m_model, 0.5f, 0);
    ASSERT_TRUE(s);
    EXPECT_TRUE(Step(0.1f));
    EXPECT_EQ(StreakGetEmitted(s), 25u);
    EXPECT_TRUE(Step(0.1f));
    EXPECT_EQ(StreakGetEmitted(s), 51u);
    EXPECT_TRUE(Step(1));
    EXPECT_EQ(StreakGetEmitted(s), 128u);
    // Everything emitted fades (class 3: 128 alpha over 0.3 s), then the
    // streak leaves the list; the handle still holds it.
    EXPECT_FALSE(Step(0.31f));
    EXPECT_EQ(StreakLiveCount(), 0u);
    EXPECT_EQ(StreakGetEmitted(s), 128u);
    StreakClose(s);
}

TEST_F(Streak, ASingleFrameSpreadsSegmentsAlongTheCurve) {
    const MathVec3 a = { 0, 0, 0 }, b = { 8, 0, 0 }, c = { 16, 16, 0 };
    const MathVec3 mid = StreakCurvePoint(a, b, c, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, -0.09375f * 0 + 0.6875f * 8 + 0.40625f * 16);
    EXPECT_FLOAT_EQ(mid.y, 0.40625f * 16);
    const MathVec3 at0 = StreakCurvePoint(a, b, c, 0), at1 = StreakCurvePoint(a, b, c, 1);
    EXPECT_FLOAT_EQ(at0.x, 8);
    EXPECT_FLOAT_EQ(at1.y, 16);

    // 128 over 1 s: one frame of 1/64 s emits two segments, the first
    // ending half way along the curve, the second at the sampled points.
    HStreak s = StreakCreate(1, m_model, 1, 0);
    ASSERT_TRUE(s);
    SetPoints({ 100, 0, 0 }, { 100, 0, 10 });
    Step(1.0f / 64);
    ASSERT_EQ(StreakGetEmitted(s), 2u);
    const std::vector<StreakVertex> & v = StreakGetVertices(s);
    ASSERT_EQ(v.size(), 12u);
    const MathVec3 half = StreakCurvePoint({ 0, 0, 0 }, { 0, 0, 0 }, { 100, 0, 0 }, 0.5f);
    EXPECT_FLOAT_EQ(v[5].x, half.x); // end of side 1
    EXPECT_FLOAT_EQ(v[2].z, 10); // side 2 keeps its height
    EXPECT_FLOAT_EQ(v[6 + 0].x, v[5].x); // the second starts where the first ended
    EXPECT_FLOAT_EQ(v[6 + 5].x, 100);
    // Side 1 at v = 0, side 2 at v = 1; u steps by 0.1 per segment.
    EXPECT_FLOAT_EQ(v[0].v, 0);
    EXPECT_FLOAT_EQ(v[1].v, 1);
    EXPECT_FLOAT_EQ(v[6].u, 0.1f);
    EXPECT_FLOAT_EQ(v[11].u, 0.2f);
    EXPECT_EQ(v[5].color >> 24, 32u);
    StreakClose(s);
}

TEST_F(Streak, DeadSegmentsAreReusedBeforeTheSetGrows) {
    // Class 1 fades in 0.1 s; 128 segments over 50 s emit one every
    // 0.39 s, so each is dead before the next is due.
    HStreak s = StreakCreate(1, m_model, 50, 0);
    ASSERT_TRUE(s);
    for (int i = 0; i < 6; ++i)
        Step(0.4f);
    EXPECT_GE(StreakGetEmitted(s), 5u);
    EXPECT_LE(StreakGetVertices(s).size(), 2u * STREAK_SEGMENT_VERTICES);
    StreakClose(s);
}

TEST_F(Streak, ADetachedStreakDrawsUntilItFinishes) {
    EXPECT_EQ(StreakCreate(3, m_model, 0.5f, STREAK_FLAG_DETACHED), nullptr);
    EXPECT_EQ(StreakLiveCount(), 1u);
    EXPECT_TRUE(Step(0.25f));
    EXPECT_TRUE(Step(0.25f));
    EXPECT_FALSE(Step(0.5f));
    EXPECT_EQ(StreakLiveCount(), 0u);
}

TEST_F(Streak, ASourceThatLosesItsPointsEndsTheStreak) {
    HStreak s = StreakCreate(3, m_model, 0.5f, 0);
    ASSERT_TRUE(s);
    Step(0.1f);
    ModelDoubleClearAttachPoints(m_model);
    // It stops at the next segment due, with its segments out.
    EXPECT_FALSE(Step(0.1f));
    EXPECT_EQ(StreakLiveCount(), 0u);
    EXPECT_EQ(StreakGetEmitted(s), 25u);
    StreakClose(s);
}

} // namespace

namespace {

// Every class draws, those with a texture file that does not load with the
// solid colour, its model carrying the render flags word 2.
TEST_F(Streak, EveryClassDrawsWithItsRenderFlags) {
    for (unsigned c = 1; c < STREAK_CLASSES; ++c) {
        HStreak s = StreakCreate(c, m_model, 1, 0);
        ASSERT_TRUE(s) << c;
        TArray<HGrModel> list;
        ASSERT_TRUE(StreakUpdateAll(0.1f, &list)) << c;
        ASSERT_EQ(list.Count(), 1u) << c;
        EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(list[0])), 2u) << c;
        StreakClose(s);
        StreakShutdown();
    }
}

} // namespace
