// Shadows: the detail clamped, large models as blobs, the sun's range,
// fading, the strength by distance and the proximity transitions.
#include "zq/agentview/avshadow.h"

#include "zq/agentview/test/avmodels.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace avtest;

namespace {

class Shadow : public testing::Test {
protected:
    std::vector<HModel> m_models;
    std::vector<HShadow> m_shadows;

    void TearDown () override {
        for (HShadow s : m_shadows)
            ShadowDestroy(s);
        ShadowShutdown();
        for (HModel m : m_models)
            HandleClose(m);
        EXPECT_EQ(ModelLiveCount(), 0u);
    }
    HShadow Make (const MathVec3 & position, float width = 20, bool focus = false) {
        TestModel file;
        file.radius = width;
        HModel m = ModelFileCreate(file);
        m_models.push_back(m);
        HShadow s = ShadowCreate(m, position, focus);
        m_shadows.push_back(s);
        return s;
    }
    // Runs frames of seconds each, the update step's finish after them.
    static void Frames (const std::vector<HShadow> & shadows, float seconds, int n) {
        for (int i = 0; i < n; ++i) {
            for (HShadow s : shadows)
                ShadowUpdate(s, s->position, seconds, 0);
            ShadowProximityFinish();
        }
    }
};

TEST_F(Shadow, DetailIsClampedToItsValues) {
    const struct {
        int level;
        int stored;
        unsigned slots;
    } cases[] = { { 2, 2, 1 }, { 3, 3, 9 }, { 4, 4, 32 }, { 7, 4, 32 }, { 1, 1, 0 }, { -3, 0, 0 }, { 1000000, 4, 32 } };
    for (const auto & c : cases) {
        ShadowSetDetail(c.level);
        EXPECT_EQ(ShadowGetDetail(), c.stored) << c.level;
        EXPECT_EQ(ShadowGetGroupCapacity(), c.slots) << c.level;
    }
}

TEST_F(Shadow, TheSunStaysBetween40And85Degrees) {
    const float degree = 3.14159265f / 180;
    EXPECT_FLOAT_EQ(ShadowClampSunElevation(20 * degree), SHADOW_SUN_MIN);
    EXPECT_FLOAT_EQ(ShadowClampSunElevation(60 * degree), 60 * degree);
    EXPECT_FLOAT_EQ(ShadowClampSunElevation(90 * degree), SHADOW_SUN_MAX);
}

TEST_F(Shadow, ALargeModelIsABlobAtEveryDetail) {
    for (int level = 0; level <= SHADOW_DETAIL_MAX; ++level) {
        ShadowSetDetail(level);
        HShadow wide = Make({ 0, 0, 0 }, 160, true);
        EXPECT_FALSE(ShadowIsProjected(wide)) << level;
        ShadowAssignGroups({ 0, 0, 0 });
        EXPECT_FALSE(ShadowIsProjected(wide)) << level;
    }
    // A normal one beside them takes the slot.
    ShadowSetDetail(2);
    HShadow small = Make({ 500, 0, 0 });
    ShadowAssignGroups({ 0, 0, 0 });
    EXPECT_TRUE(ShadowIsProjected(small));
}

TEST_F(Shadow, FadeOutAndStrengthByDistance) {
    ShadowSetDetail(2);
    HShadow s = Make({ 0, 0, 0 });
    ShadowFadeOut(s, 5);
    EXPECT_FLOAT_EQ(ShadowUpdate(s, s->position, 2.5f, 0), 0.5f);
    EXPECT_FLOAT_EQ(ShadowUpdate(s, s->position, 2.5f, 0), 0);
    ShadowFadeOut(s, 0);
    EXPECT_FLOAT_EQ(ShadowUpdate(s, s->position, 1, 0), 1);
    const struct {
        int detail;
        float distance;
        float strength;
    } cases[] = { { 2, 1000, 1 }, { 2, 1250, 0.5f }, { 2, 1500, 0 }, { 2, 4000, 0 }, { 4, 1750, 0.5f }, { 4, 2500, 0 } };
    for (const auto & c : cases) {
        ShadowSetDetail(c.detail);
        EXPECT_FLOAT_EQ(ShadowUpdate(s, s->position, 0, c.distance), c.strength) << c.detail << " " << c.distance;
    }
}

TEST_F(Shadow, ANearerCharacterSwapsKindsThroughAFade) {
    ShadowSetDetail(2);
    HShadow a = Make({ 100, 0, 0 });
    HShadow b = Make({ 400, 0, 0 });
    ShadowFocusStep(0);
    EXPECT_TRUE(a->m_inProximityTransition == false);
    EXPECT_TRUE(ShadowIsProjected(a));
    EXPECT_FALSE(ShadowIsProjected(b));
    // b comes nearer than a: both fade out over 0.25 s.
    b->position = { 10, 0, 0 };
    ShadowFocusStep(0);
    EXPECT_TRUE(a->m_inProximityTransition);
    EXPECT_TRUE(b->m_inProximityTransition);
    Frames({ a, b }, 0.125f, 1);
    EXPECT_FLOAT_EQ(a->alpha, 0.5f);
    EXPECT_TRUE(ShadowIsProjected(a));
    // No second transition starts while this one runs.
    ShadowFocusStep(0);
    Frames({ a, b }, 0.125f, 1);
    EXPECT_FALSE(ShadowIsProjected(a));
    EXPECT_TRUE(ShadowIsProjected(b));
    EXPECT_FLOAT_EQ(b->alpha, 0);
    // Then fade back in over 0.25 s.
    Frames({ a, b }, 0.125f, 2);
    EXPECT_FLOAT_EQ(a->alpha, 1);
    EXPECT_FLOAT_EQ(b->alpha, 1);
    EXPECT_FLOAT_EQ(b->fadeRate, 0);
}

TEST_F(Shadow, ADetailChangeMakesEveryShadowABlob) {
    ShadowSetDetail(3);
    std::vector<HShadow> all;
    for (int i = 0; i < 12; ++i)
        all.push_back(Make({ 100.0f * i, 0, 0 }));
    ShadowAssignGroups({ 0, 0, 0 });
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ShadowIsProjected(all[i]), i < 9) << i;
    ShadowSetDetail(4);
    for (HShadow s : all)
        EXPECT_FALSE(ShadowIsProjected(s));
    ShadowAssignGroups({ 0, 0, 0 });
    for (HShadow s : all)
        EXPECT_TRUE(ShadowIsProjected(s));
    // A destroyed shadow gives its slot back.
    ShadowSetDetail(2);
    ShadowAssignGroups({ 0, 0, 0 });
    EXPECT_TRUE(ShadowIsProjected(all[0]));
    ShadowDestroy(all[0]);
    m_shadows.erase(m_shadows.begin());
    ShadowAssignGroups({ 0, 0, 0 });
    EXPECT_TRUE(ShadowIsProjected(all[1]));
}

} // namespace

namespace {

TEST_F(Shadow, DestroyingATransitioningShadowLeaksNoSlot) {
    ShadowSetDetail(2);
    HShadow a = Make({ 100, 0, 0 });
    HShadow b = Make({ 10, 0, 0 });
    ShadowAssignGroups({ 500, 0, 0 });
    ASSERT_TRUE(ShadowIsProjected(a));
    ShadowFocusStep(0);
    ASSERT_TRUE(b->m_inProximityTransition);
    ShadowDestroy(b);
    m_shadows.pop_back();
    Frames({ a }, 0.25f, 1);
    EXPECT_FALSE(ShadowIsProjected(a));
    // Alone, a wins the slot back through the next transition.
    Frames({ a }, 0.25f, 1);
    ShadowFocusStep(0);
    Frames({ a }, 0.25f, 1);
    EXPECT_TRUE(ShadowIsProjected(a));
}

} // namespace
