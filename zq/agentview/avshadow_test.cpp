// Shadows: the detail clamped, large models as blobs, the sun's range,
// fading, the strength by distance and the proximity transitions.
#include "zq/agentview/avshadow.h"

#include "zq/agentview/test/avmodels.h"
#include "zq/agentview/test/avoverlaydouble.h"

#include "engine/gr/grdev.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <vector>

using namespace avtest;

namespace {

// The device's capability word and its render-target bit.
constexpr unsigned SHADOW_CAPS_METRIC = 19;
constexpr uint32_t SHADOW_CAP_TARGETS = 0x80000;

// Each test runs on a hidden device with simulated overlays and lighting. Make builds a model and
// its shadow, Update and Frames stand in for the frame loop, and TearDown checks that nothing
// stays alive.
class Shadow : public testing::Test {
protected:
    // Make appends to both lists, so a shadow and its model share an index, and ModelOf relies on
    // that. A test that removes a shadow must remove it from the end if it goes on calling Update
    // for the others.
    std::vector<HModel> m_models;
    std::vector<HShadow> m_shadows;

    void SetUp () override {
        GrDeviceSetMode(nullptr, GR_MODE_HIDDEN);
        // The render-target bit has to be on before a detail is set, or the capacity is 0 and no
        // shadow can be projected.
        SetCaps(SHADOW_CAP_TARGETS);
        ShadowInitialize();
    }
    static void SetCaps (uint32_t caps) { GrDeviceSetModeMetric(nullptr, GR_MODE_HIDDEN, SHADOW_CAPS_METRIC, caps); }
    void TearDown () override {
        // Shadows go first, while their models are still open. The two counts below then show that
        // destroying a shadow also removes its overlay and that closing the test's own handles is
        // enough to free the models.
        for (HShadow s : m_shadows)
            ShadowDestroy(s);
        ShadowShutdown();
        for (HModel m : m_models)
            HandleClose(m);
        EXPECT_EQ(ModelLiveCount(), 0u);
        EXPECT_EQ(AvOverlayDoubleCount(), 0u);
        // The capability word and the two lightings live outside the fixture, so they are put back
        // here to keep one test's settings from reaching the next.
        SetCaps(0);
        AvOverlayDoubleSetLighting(MAP_LIGHTING_BLENDED, {});
        AvOverlayDoubleSetLighting(MAP_LIGHTING_GLOBAL, {});
    }
    HModel ModelOf (HShadow s) const {
        for (size_t i = 0; i < m_shadows.size(); ++i)
            if (m_shadows[i] == s)
                return m_models[i];
        return nullptr;
    }
    float Update (HShadow s, float seconds, float distance, bool * drawn = nullptr) {
        // The shadow's own position is passed back in, so a test moves a character by writing
        // s->position. Plane 0 and scale 1 are fixed; a test that needs another plane calls
        // ShadowUpdate itself.
        return ShadowUpdate(s, ModelOf(s), s->position, 0, seconds, 1, distance, drawn);
    }
    // The width goes into the model file's radius. With focus set, a shadow of normal size can
    // hold a slot straight from its creation, without a call to ShadowAssignGroups.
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
    void Frames (const std::vector<HShadow> & shadows, float seconds, int n) {
        // All the shadows take their fade step before the one finish call of the frame, so those
        // in a transition reach alpha 0 together and the swap sees them all faded out.
        for (int i = 0; i < n; ++i) {
            for (HShadow s : shadows)
                Update(s, seconds, 0);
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
        // The wide shadows pile up, one for each detail, and live until TearDown. At 160 they are
        // over SHADOW_LARGE_WIDTH, and neither the focus flag nor distance 0 gets them a slot.
        HShadow wide = Make({ 0, 0, 0 }, 160, true);
        EXPECT_FALSE(ShadowIsProjected(wide)) << level;
        ShadowAssignGroups({ 0, 0, 0 });
        EXPECT_FALSE(ShadowIsProjected(wide)) << level;
    }
    // A normal one beside them takes the slot.
    ShadowSetDetail(2);
    HShadow small = Make({ 500, 0, 0 });
    // Detail 2 has a single slot and five wide shadows stand nearer, at the point itself. The
    // small one still gets it from 500 away, so large models must not use up slots.
    ShadowAssignGroups({ 0, 0, 0 });
    EXPECT_TRUE(ShadowIsProjected(small));
}

TEST_F(Shadow, FadeOutAndStrengthByDistance) {
    ShadowSetDetail(2);
    HShadow s = Make({ 0, 0, 0 });
    // Over 5 seconds alpha falls by 0.2 a second: 2.5 seconds leave 0.5 and the next 2.5 leave 0.
    // A further second must not take it below 0.
    ShadowFadeOut(s, 5);
    EXPECT_FLOAT_EQ(Update(s, 2.5f, 0), 0.5f);
    EXPECT_FLOAT_EQ(Update(s, 2.5f, 0), 0);
    // Once faded out it stays out.
    EXPECT_FLOAT_EQ(Update(s, 1, 0), 0);
    ShadowFadeOut(s, 0);
    EXPECT_FLOAT_EQ(Update(s, 1, 0), 1);
    const struct {
        int detail;
        float distance;
        float strength;
    } cases[] = { { 2, 1000, 1 }, { 2, 1250, 0.5f }, { 2, 1500, 0 }, { 2, 4000, 0 }, { 4, 1750, 0.5f }, { 4, 2500, 0 } };
    for (const auto & c : cases) {
        ShadowSetDetail(c.detail);
        // Zero seconds leave the fade where it is, at alpha 1, so the result is the distance
        // strength alone.
        EXPECT_FLOAT_EQ(Update(s, 0, c.distance), c.strength) << c.detail << " " << c.distance;
    }
}

TEST_F(Shadow, ANearerCharacterSwapsKindsThroughAFade) {
    ShadowSetDetail(2);
    HShadow a = Make({ 100, 0, 0 });
    HShadow b = Make({ 400, 0, 0 });
    // Agent 0 has no record here, so distances are taken from the origin: a at 100 beats b at 400
    // for the only slot.
    ShadowFocusStep(0);
    EXPECT_TRUE(a->m_inProximityTransition == false);
    EXPECT_TRUE(ShadowIsProjected(a));
    EXPECT_FALSE(ShadowIsProjected(b));
    // b comes nearer than a: both fade out over 0.25 s.
    b->position = { 10, 0, 0 };
    ShadowFocusStep(0);
    EXPECT_TRUE(a->m_inProximityTransition);
    EXPECT_TRUE(b->m_inProximityTransition);
    // The rate is 4 a second, so 0.125 seconds take 0.5 off alpha. The kinds must not change yet,
    // as the swap waits for 0.
    Frames({ a, b }, 0.125f, 1);
    EXPECT_FLOAT_EQ(a->alpha, 0.5f);
    EXPECT_TRUE(ShadowIsProjected(a));
    // No second transition starts while this one runs.
    ShadowFocusStep(0);
    Frames({ a, b }, 0.125f, 1);
    EXPECT_FALSE(ShadowIsProjected(a));
    EXPECT_TRUE(ShadowIsProjected(b));
    // The swap happens in the finish call at the end of the frame, so the new projected shadow is
    // still at 0 and starts to fade in with the next update.
    EXPECT_FLOAT_EQ(b->alpha, 0);
    // Then fade back in over 0.25 s.
    Frames({ a, b }, 0.125f, 2);
    EXPECT_FLOAT_EQ(a->alpha, 1);
    EXPECT_FLOAT_EQ(b->alpha, 1);
    EXPECT_FLOAT_EQ(b->fadeRate, 0);
}

TEST_F(Shadow, TheNearestTakeTheSlotsAndEqualDistancesGoInTheOrderMade) {
    // Seeded places on few distinct distances, so that many tie: the nine
    // slots go to the nearest, and among equals to the first made.
    ShadowSetDetail(3);
    std::vector<HShadow> all;
    std::vector<std::pair<float, unsigned>> want;
    uint32_t seed = 99;
    for (unsigned i = 0; i < 41; ++i) {
        // Unsigned arithmetic wraps, so the sequence is the same on every run. The top two bits
        // pick one of four distances, 0 to 300: the first seed becomes 1178692198, whose top bits
        // are 1, giving x = 100.
        seed = seed * 1664525 + 1013904223;
        const float x = 100.0f * (float)(seed >> 30);
        all.push_back(Make({ x, 0, 0 }));
        want.push_back({ x, i });
    }
    // Only the distance is compared, so the sort has to be stable to keep equal entries in the
    // order they were made.
    std::stable_sort(want.begin(), want.end(), [] (const auto & a, const auto & b) { return a.first < b.first; });
    ShadowAssignGroups({ 0, 0, 0 });
    std::vector<bool> projected(all.size(), false);
    for (unsigned i = 0; i < 9; ++i)
        projected[want[i].second] = true;
    for (unsigned i = 0; i < all.size(); ++i)
        EXPECT_EQ(ShadowIsProjected(all[i]), projected[i]) << i << " at " << all[i]->position.x;
}

TEST_F(Shadow, ADetailChangeMakesEveryShadowABlob) {
    ShadowSetDetail(3);
    std::vector<HShadow> all;
    for (int i = 0; i < 12; ++i)
        all.push_back(Make({ 100.0f * i, 0, 0 }));
    ShadowAssignGroups({ 0, 0, 0 });
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ShadowIsProjected(all[i]), i < 9) << i;
    // The change takes every slot away at once, and the shadows stay blobs until groups are
    // assigned again. The 32 slots then cover all 12, where detail 3 covered the nearest nine.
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
    // From x = 500, a is 400 away and b 490, so a gets the slot. Seen from the origin in the step
    // below, b is nearer, which puts both into a transition.
    ShadowAssignGroups({ 500, 0, 0 });
    ASSERT_TRUE(ShadowIsProjected(a));
    ShadowFocusStep(0);
    ASSERT_TRUE(b->m_inProximityTransition);
    // b goes while the slot is pending for it. The transition must still finish for a, and the
    // slot must be free again afterwards, which the last check proves.
    ShadowDestroy(b);
    m_shadows.pop_back();
    Frames({ a }, 0.25f, 1);
    EXPECT_FALSE(ShadowIsProjected(a));
    // Alone, a wins the slot back through the next transition.
    Frames({ a }, 0.25f, 1);
    // The frame before this one completed the fade-in. While a transition runs, this step would do
    // nothing.
    ShadowFocusStep(0);
    Frames({ a }, 0.25f, 1);
    EXPECT_TRUE(ShadowIsProjected(a));
}

} // namespace

// The overlays: a blob's round overlay, a projected shadow's rectangle
// showing its render target, the light's shade and the swaps of texture.
namespace {

using ShadowOverlay = Shadow;

TEST_F(ShadowOverlay, ABlobIsARoundOverlayPlacedUnderItsCharacter) {
    // 0.75 x the model's width, at most 150.
    const struct {
        float width;
        float radius;
    } cases[] = { { 20, 15 }, { 160, 120 }, { 300, 150 } };
    for (const auto & c : cases) {
        HShadow s = Make({ 5, 6, 7 }, c.width);
        const AvOverlayRecord * o = AvOverlayDoubleGet(s->overlay);
        ASSERT_TRUE(o) << c.width;
        EXPECT_FALSE(o->rect);
        EXPECT_FLOAT_EQ(o->halfSize, c.radius) << c.width;
        ASSERT_EQ(o->layerCount, 1u);
        EXPECT_EQ(o->flags[0], SHADOW_OVERLAY_LAYER_FLAGS);
        EXPECT_EQ(o->given[0], ShadowGetBlobTexture());
        s->position = { 50, 60, 0 };
        // Starts as true so that the check below shows ShadowUpdate clearing the flag for a blob.
        bool drawn = true;
        ShadowUpdate(s, ModelOf(s), s->position, 3, 0, 1, 0, &drawn);
        EXPECT_FALSE(drawn);
        EXPECT_EQ(o->position.x, 50);
        EXPECT_EQ(o->position.y, 60);
        EXPECT_EQ(o->position.plane, 3u);
        EXPECT_EQ(o->direction.x, 0);
        EXPECT_EQ(o->direction.y, 1);
    }
}

TEST_F(ShadowOverlay, TheOverlayTakesTheShadeOfTheAmbientLight) {
    EnvLighting light = {};
    light.secondaryColor = { 100, 50, 200 };
    light.sunColor = { 255, 255, 255 };
    light.sunIntensity = 0.5f;
    const struct {
        float intensity;
        float distance;
        // Each colour byte is (255 - darkness x component) x strength, rounded, and the third
        // component given above goes with the first byte. For 200 that is 255 - 0.5 x 200 = 155,
        // at half strength 77.5, so 78, and at darkness 0.75 it is 105.
        uint8_t rgba[4];
    } cases[] = {
        // Darkness 0.5 at full strength, then at half strength.
        { 0, 0, { 155, 230, 205, 255 } },
        { 0, 1250, { 78, 115, 103, 255 } },
        // The darkness stops at 0.75.
        { 1, 0, { 105, 218, 180, 255 } },
        // Twice the same light and distance keep the shade; back to the
        // first light, the first shade.
        { 1, 0, { 105, 218, 180, 255 } },
        { 0, 0, { 155, 230, 205, 255 } },
    };
    // One shadow serves all the rows, so the shade remembered from the row before is in play each
    // time.
    HShadow s = Make({ 0, 0, 0 });
    for (const auto & c : cases) {
        light.secondaryIntensity = c.intensity;
        AvOverlayDoubleSetLighting(MAP_LIGHTING_BLENDED, light);
        Update(s, 0, c.distance);
        const AvOverlayRecord * o = AvOverlayDoubleGet(s->overlay);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(o->colour[i], c.rgba[i]) << c.intensity << " " << c.distance << " " << i;
    }
}

TEST_F(ShadowOverlay, TheSunIsReadAtTheStartAndKeptWithinItsRange) {
    const float degree = 3.14159265f / 180;
    const struct {
        float sun;
        float used;
    } cases[] = { { 20 * degree, 40 * degree }, { 60 * degree, 60 * degree }, { 90 * degree, 85 * degree } };
    for (const auto & c : cases) {
        EnvLighting light = {};
        light.sunAngle = c.sun;
        AvOverlayDoubleSetLighting(MAP_LIGHTING_GLOBAL, light);
        // The light is read only in here, so it must be set first; the call in SetUp ran too early
        // to see it.
        ShadowInitialize();
        float f[3];
        ShadowGetSunFactors(f);
        EXPECT_NEAR(f[0], std::cos(c.used), 1e-5) << c.sun;
        EXPECT_NEAR(f[1], std::sin(c.used), 1e-5) << c.sun;
        EXPECT_NEAR(f[2], std::cos(c.used) / std::sin(c.used), 1e-4) << c.sun;
    }
}

TEST_F(ShadowOverlay, AProjectedShadowShowsItsTargetAndKeepsItsExtentFor500Updates) {
    ShadowSetDetail(2);
    HShadow s = Make({ 0, 0, 0 }, 20, true);
    ASSERT_TRUE(ShadowIsProjected(s));
    ASSERT_TRUE(ShadowGetTarget(s));
    ASSERT_GT(s->extentRadius, 0);
    const AvOverlayRecord * o = AvOverlayDoubleGet(s->overlay);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->rect);
    EXPECT_EQ(o->given[0], ShadowGetTarget(s));
    float f[3];
    ShadowGetSunFactors(f);
    // Copied now because the 500th update changes the fields.
    const float R = s->extentRadius, D = s->extentDepth;
    EXPECT_FLOAT_EQ(o->bounds.x0, -R);
    EXPECT_FLOAT_EQ(o->bounds.y0, -R);
    // The rectangle is longer on the +x side, where the shadow falls, by the depth times the
    // cotangent of the sun's elevation. At 40 degrees, a depth of 100 adds about 119.
    EXPECT_FLOAT_EQ(o->bounds.x1, R + D * f[2]);
    EXPECT_FLOAT_EQ(o->bounds.y1, R);
    bool drawn = false;
    // This is the first of the 500 updates, so the loop below starts at 2 and brings the count to
    // 499.
    Update(s, 0, 0, &drawn);
    EXPECT_TRUE(drawn);
    // Standing still, the grown extent (the measure and its margin) stays
    // through 499 updates; the 500th shrinks it to the largest measure seen.
    for (unsigned i = 2; i < SHADOW_EXTENT_SAMPLES; ++i)
        Update(s, 0, 0);
    EXPECT_FLOAT_EQ(s->extentRadius, R);
    Update(s, 0, 0);
    EXPECT_FLOAT_EQ(s->extentRadius, R - SHADOW_EXTENT_MARGIN);
    EXPECT_FLOAT_EQ(o->bounds.y1, R - SHADOW_EXTENT_MARGIN);
}

TEST_F(ShadowOverlay, SwapsAndDetailChangesMoveTheOverlaysTextures) {
    ShadowSetDetail(2);
    HShadow a = Make({ 100, 0, 0 });
    HShadow b = Make({ 400, 0, 0 });
    ShadowAssignGroups({ 0, 0, 0 });
    ASSERT_TRUE(ShadowIsProjected(a));
    EXPECT_EQ(AvOverlayDoubleGet(a->overlay)->given[0], ShadowGetTarget(a));
    EXPECT_EQ(AvOverlayDoubleGet(b->overlay)->given[0], ShadowGetBlobTexture());
    b->position = { 10, 0, 0 };
    ShadowFocusStep(0);
    // A quarter of a second is the whole fade-out, so this one frame also swaps. The textures
    // change with the swap, but the overlay's shape follows only in the next update.
    Frames({ a, b }, 0.25f, 1);
    ASSERT_TRUE(ShadowIsProjected(b));
    EXPECT_EQ(AvOverlayDoubleGet(b->overlay)->given[0], ShadowGetTarget(b));
    EXPECT_EQ(AvOverlayDoubleGet(a->overlay)->given[0], ShadowGetBlobTexture());
    // The blob that was a projected shadow is round again after its update,
    // and rectangular again once it is projected again.
    Frames({ a, b }, 0.25f, 1);
    EXPECT_FALSE(AvOverlayDoubleGet(a->overlay)->rect);
    EXPECT_TRUE(AvOverlayDoubleGet(b->overlay)->rect);
    a->position = { 1, 0, 0 };
    ShadowFocusStep(0);
    // The first frame fades out and swaps; the second gives the overlays their new shapes and
    // fades them in.
    Frames({ a, b }, 0.25f, 2);
    ASSERT_TRUE(ShadowIsProjected(a));
    EXPECT_TRUE(AvOverlayDoubleGet(a->overlay)->rect);
    EXPECT_EQ(AvOverlayDoubleGet(a->overlay)->given[0], ShadowGetTarget(a));
    EXPECT_FALSE(AvOverlayDoubleGet(b->overlay)->rect);
    ShadowSetDetail(3);
    EXPECT_EQ(AvOverlayDoubleGet(b->overlay)->given[0], ShadowGetBlobTexture());
    EXPECT_EQ(ShadowGetTarget(b), nullptr);
}

} // namespace

namespace {

// Without render targets on the device every shadow stays a blob.
TEST_F(Shadow, WithoutRenderTargetsEveryShadowIsABlob) {
    SetCaps(0);
    for (int level : { 2, 3, 4 }) {
        ShadowSetDetail(level);
        EXPECT_EQ(ShadowGetGroupCapacity(), 0u) << level;
        // The focus flag would give this shadow a slot at once if the detail had any.
        HShadow s = Make({ 0, 0, 0 }, 20, true);
        EXPECT_FALSE(ShadowIsProjected(s)) << level;
    }
}

} // namespace
