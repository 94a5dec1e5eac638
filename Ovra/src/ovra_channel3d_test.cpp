/*
 * Checks the 3D channel arithmetic against values worked out by hand, plus one pass over a ring
 * taken from a real SystemI. Most cases sit on an edge: a clamp, an empty curve, a zero distance,
 * or the wrap past 360 degrees. Exact comparison is kept for results that come from a clamp, an
 * early return or a plain constant, and a tolerance is used where rounding enters.
 */
#include "Ovra/src/ovra_channel3d.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace ovra;

namespace {

TEST(Channel3d, RolloffLaws) {
    const RolloffPoint curve[] = { { 0.0f, 1.0f }, { 10.0f, 0.5f }, { 20.0f, 0.0f } };
    struct Case {
        uint32_t mode;
        float d, minDistance, maxDistance, scale;
        float expected;
    };
    // All rows share the three-point curve and a previous value of 0.3, which none of them should
    // return. In the third row 20000 is clamped to 10000, giving 1 / 10000; in the sixth an empty
    // distance range gives full gain.
    const Case cases[] = {
        { 0, 2.0f, 1.0f, 10000.0f, 1.0f, 0.5f },
        { ModeRolloffInverse, 0.5f, 1.0f, 10000.0f, 1.0f, 1.0f },
        { 0, 20000.0f, 1.0f, 10000.0f, 1.0f, 0.0001f },
        { 0, 3.0f, 1.0f, 10000.0f, 0.5f, 0.5f },
        { ModeRolloffLinear, 5.5f, 1.0f, 10.0f, 1.0f, 0.5f },
        { ModeRolloffLinear, 50.0f, 4.0f, 4.0f, 1.0f, 1.0f },
        { ModeRolloffCustom, 5.0f, 1.0f, 10.0f, 1.0f, 0.75f },
        { ModeRolloffCustom, 25.0f, 1.0f, 10.0f, 1.0f, 0.0f },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.d);
        EXPECT_NEAR(Channel3dAttenuation(c.d, c.minDistance, c.maxDistance, c.mode, c.scale, curve, 3, 0.3f), c.expected, 1e-6f);
    }
    EXPECT_EQ(Channel3dAttenuation(5.0f, 1.0f, 10.0f, ModeRolloffCustom, 1.0f, nullptr, 0, 0.3f), 1.0f);
    // The curve starts at 4, so distance 2 lies in no segment and the previous value comes back
    // unchanged.
    const RolloffPoint late[] = { { 4.0f, 0.8f }, { 8.0f, 0.4f } };
    EXPECT_EQ(Channel3dAttenuation(2.0f, 1.0f, 10.0f, ModeRolloffCustom, 1.0f, late, 2, 0.3f), 0.3f);
}

TEST(Channel3d, ConeAndDoppler) {
    const Vector3 facing = { 0.0f, 0.0f, 1.0f };
    // The listener in front of the cone sees it from straight ahead.
    EXPECT_EQ(Channel3dCone(90.0f, 180.0f, 0.2f, facing, { 0.0f, 0.0f, -1.0f }, 5.0f), 1.0f);
    // A direction square to the facing one has cosine 0 and measures 180, which already counts as
    // outside.
    EXPECT_FLOAT_EQ(Channel3dCone(90.0f, 180.0f, 0.2f, facing, { 1.0f, 0.0f, 0.0f }, 5.0f), 0.2f);
    // c is 0.25, which measures 135, halfway between 90 and 180: 0.5 + 0.5 * 0.2 = 0.6.
    float c = 1.0f - 135.0f / 180.0f;
    EXPECT_NEAR(Channel3dCone(90.0f, 180.0f, 0.2f, facing, { 0.0f, std::sqrt(1.0f - c * c), -c }, 5.0f), 0.6f, 1e-5f);
    // At distance 0 the direction is ignored and the source counts as inside its cone.
    EXPECT_EQ(Channel3dCone(90.0f, 180.0f, 0.2f, facing, { 1.0f, 0.0f, 0.0f }, 0.0f), 1.0f);
    EXPECT_EQ(Channel3dCone(360.0f, 360.0f, 0.2f, facing, { 1.0f, 0.0f, 0.0f }, 5.0f), 1.0f);
    // 34 m/s towards the listener over a tenth of a second.
    EXPECT_NEAR(Channel3dDoppler(100.0f - 3.4f, 100.0f, 0.1f, 1.0f, 1.0f), 1.1f, 1e-5f);
    // Receding at exactly 340 m/s brings the factor to 0, so the floor is returned.
    EXPECT_EQ(Channel3dDoppler(100.0f + 340.0f, 100.0f, 1.0f, 1.0f, 1.0f), 1e-6f);
}

TEST(Channel3d, OcclusionTakesHalfASecondAndAnglesStayFinite) {
    float occlusion = 0.0f;
    // Each 20 ms step adds 0.04, so 24 steps reach about 0.96 and the 25th completes the half
    // second.
    for (int i = 0; i < 24; ++i)
        occlusion = Channel3dSmooth(occlusion, 1.0f, 20);
    EXPECT_LT(occlusion, 1.0f);
    occlusion = Channel3dSmooth(occlusion, 1.0f, 20);
    EXPECT_EQ(occlusion, 1.0f);
    // A step of 2 would overshoot, so the result stops at the target.
    EXPECT_EQ(Channel3dSmooth(0.9f, 0.0f, 1000), 0.0f);
    EXPECT_EQ(Channel3dForwardAngle(1.005f), 0.0f);
    EXPECT_NEAR(Channel3dForwardAngle(-1.01f), 180.0f, 1e-3f);
    EXPECT_NEAR(Channel3dForwardAngle(0.0f), 90.0f, 1e-4f);
}

TEST(Channel3d, ThePannerSharesPowerBetweenNeighbouringSpeakers) {
    Speaker left = { 0, -0.5f, 0.0f, 1.0f, 330, true };
    Speaker right = { 1, 0.5f, 0.0f, 1.0f, 30, true };
    // The ring must rise by angle, so the speaker at 30 comes before the one at 330. Angle 0 then
    // falls in the closing span, 30 degrees into 60.
    const Speaker * ring[] = { &right, &left, nullptr };
    float levels[OVRA_SPEAKERS];
    Channel3dPan(ring, 2, 0, levels);
    EXPECT_NEAR(levels[0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(levels[1], std::sqrt(0.5f), 1e-6f);
    // Angle 15 is 45 degrees into the 60 from left to right, so t is 0.75 and the right speaker
    // gets the larger share.
    Channel3dPan(ring, 2, 15, levels);
    EXPECT_NEAR(levels[0], std::sqrt(0.25f), 1e-6f);
    EXPECT_NEAR(levels[1], std::sqrt(0.75f), 1e-6f);
    Channel3dPan(ring, 2, 180, levels);
    EXPECT_NEAR(levels[1], std::sqrt(0.5f), 1e-6f);
    // A lone speaker takes the full level whatever the angle.
    const Speaker * one[] = { &left, nullptr };
    Channel3dPan(one, 1, 90, levels);
    EXPECT_EQ(levels[0], 1.0f);
    EXPECT_EQ(levels[1], 0.0f);

    // Quad's ring from the system's own ordering.
    SystemI system;
    ASSERT_EQ(system.setSpeakerMode(OVRA_SPEAKERMODE_QUAD), ResultOk);
    const Speaker * quad[OVRA_SPEAKERS] = {};
    for (int i = 0; i < OVRA_SPEAKERS; ++i)
        quad[i] = system.orderedSpeaker(i);
    Channel3dPan(quad, 4, 90, levels);
    EXPECT_NEAR(levels[1], std::sqrt(0.5f), 1e-6f); // front right at 45
    EXPECT_NEAR(levels[5], std::sqrt(0.5f), 1e-6f); // back right at 135
    EXPECT_EQ(levels[0], 0.0f);
}

} // namespace
