/*
 * Checks the environment lights through the light commands that reach a recording graphics layer.
 * The fixture creates a device, and the lights from one fixed block; Select makes a zone current,
 * submits it and hands back the light records sent since the last reset. A light already in its
 * slot is not sent again, so the order of the Select calls in a test is part of what it checks.
 */
#include "engine/map/environment/envlight.h"

#include "engine/map/environment/env.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/rtl/math.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

const MathRect RECT = { -6144, -6144, 6144, 6144 };

// The channels differ within each colour, so that a mixed-up channel shows: the secondary colour's
// 51 is 51 / 255 = 0.2 before intensity.
EnvLighting Block () {
    EnvLighting b = {};
    b.secondaryColor = { 255, 0, 51 };
    b.secondaryIntensity = 0.5f;
    b.sunColor = { 0, 255, 255 };
    b.sunIntensity = 2.0f;
    b.sunAngle = std::numbers::pi_v<float> / 4;
    return b;
}

// The light records a zone selection sends: slot, type, colour, second
// colour, vector, near and far.
class EnvLightsTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    EnvLights m_lights;
    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        EnvLightsInit(&m_lights);
        EnvLightsCreate(&m_lights, RECT, Block());
        IGrLightReleaseAll();
    }
    void TearDown () override {
        EnvLightsDestroy(&m_lights);
        IGrLightZoneSelectDefault();
        HandleClose(m_device);
        GrRecordReset();
    }
    std::vector<std::vector<uint32_t>> Select (unsigned zone) {
        EnvLightsSelectZone(&m_lights, zone);
        GrBound bound;
        GrBoundFromBox(&bound, { -1, -1, -1 }, { 1, 1, 1 });
        uint32_t mask = 0, used = 0;
        EXPECT_TRUE(IGrLightSelect(IGrDeviceGetDefaultId(), IGrLightZoneGetCurrent(), bound, true, &mask, &used));
        (void)IGrDeviceSubmit(IGrDeviceFromHandle(m_device));
        std::vector<std::vector<uint32_t>> out;
        for (const GrRecordedCmd & cmd : GrRecordCommands()) {
            if (cmd.type == DDI_CMD_SET_LIGHT)
                out.push_back(cmd.payload);
        }
        // Without this reset the next call would return this zone's records again.
        GrRecordReset();
        return out;
    }
};

} // namespace

TEST_F(EnvLightsTest, TheSunLightsTheDefaultAndSunZonesAndTheViewLightItsOwn) {
    const MathVec3 & sun = EnvLightsGetSunDirection(&m_lights);
    EXPECT_NEAR(sun.x, 0.70710677f, 1e-6f);
    EXPECT_EQ(sun.y, 0.0f);
    EXPECT_NEAR(sun.z, 0.70710677f, 1e-6f);

    auto sunZone = Select(ENV_LIGHT_ZONE_SUN);
    ASSERT_EQ(sunZone.size(), 1u);
    const std::vector<uint32_t> & s = sunZone[0];
    // One slot, one type, three words each for colour, second colour and vector, then near and
    // far: 13. The colour starts at word 2, the second colour at 5 and the vector at 8.
    ASSERT_EQ(s.size(), 13u);
    // Colours go as the bytes stand (blue, green, red), times the
    // intensity / 255.
    EXPECT_FLOAT_EQ(MathBitsFloat(s[2]), 0.0f);
    EXPECT_FLOAT_EQ(MathBitsFloat(s[3]), 2.0f);
    EXPECT_FLOAT_EQ(MathBitsFloat(s[4]), 2.0f);
    EXPECT_FLOAT_EQ(MathBitsFloat(s[5]), 0.5f);
    EXPECT_FLOAT_EQ(MathBitsFloat(s[6]), 0.0f);
    // Red of the second colour: 51 / 255 * 0.5 = 0.1.
    EXPECT_FLOAT_EQ(MathBitsFloat(s[7]), 0.1f);
    EXPECT_NEAR(MathBitsFloat(s[8]), 0.70710677f, 1e-6f);
    EXPECT_NEAR(MathBitsFloat(s[10]), 0.70710677f, 1e-6f);

    // The view zone holds the white view light and also takes the
    // default zone's sun.
    auto viewZone = Select(ENV_LIGHT_ZONE_VIEW);
    ASSERT_EQ(viewZone.size(), 2u);
    bool sawView = false;
    for (const auto & l : viewZone) {
        // Equal channels mark the white light; the sun has blue 0 against green 2.
        if (MathBitsFloat(l[2]) == MathBitsFloat(l[3]) && MathBitsFloat(l[3]) == MathBitsFloat(l[4])) {
            EXPECT_FLOAT_EQ(MathBitsFloat(l[2]), 0.7f);
            sawView = true;
        }
    }
    EXPECT_TRUE(sawView);
    // The view selection has already sent the default zone's sun, so nothing is left to send.
    EXPECT_EQ(Select(ENV_LIGHT_ZONE_DEFAULT).size(), 0u);
}

TEST_F(EnvLightsTest, TheViewLightLeansSixtyDegreesFromTheEye) {
    struct Case {
        MathVec3 view;
        MathVec3 light;
    };
    // Each expected light has a dot product of 0.5, the cosine of 60 degrees, with the reversed
    // view.
    const Case cases[] = {
        { { 0, -1, 0 }, { 0, 0.5f, 0.8660254f } },
        { { 1, 0, 0 }, { -0.5f, 0, 0.8660254f } },
        // Straight down: the axis is the x axis.
        { { 0, 0, 1 }, { 0, -0.8660254f, -0.5f } },
    };
    for (const Case & c : cases) {
        MathVec3 d = IEnvViewLightDirection(c.view);
        EXPECT_NEAR(d.x, c.light.x, 1e-6f) << c.view.x << c.view.y << c.view.z;
        EXPECT_NEAR(d.y, c.light.y, 1e-6f);
        EXPECT_NEAR(d.z, c.light.z, 1e-6f);
    }
}

// The two selections at the start use up the first sending of both zones, so later records come
// from the updates.
TEST_F(EnvLightsTest, AnUpdateSendsOnlyWhatChanged) {
    (void)Select(ENV_LIGHT_ZONE_SUN);
    (void)Select(ENV_LIGHT_ZONE_VIEW);
    const MathVec3 view = { 0, -1, 0 };
    EnvLighting before = Block();
    EnvLightsUpdate(&m_lights, view, before, before);
    // Unchanged: the sun zone's light keeps its slot; the view light is
    // aimed every frame.
    EXPECT_EQ(Select(ENV_LIGHT_ZONE_SUN).size(), 0u);
    auto aimed = Select(ENV_LIGHT_ZONE_VIEW);
    ASSERT_EQ(aimed.size(), 1u);
    // Word 9 is the vector's y: a view along -y gives (0, 0.5, 0.866).
    EXPECT_NEAR(MathBitsFloat(aimed[0][9]), 0.5f, 1e-6f);

    EnvLighting after = before;
    after.secondaryIntensity = 1.0f;
    EnvLightsUpdate(&m_lights, view, before, after);
    auto secondary = Select(ENV_LIGHT_ZONE_SUN);
    ASSERT_EQ(secondary.size(), 1u);
    EXPECT_FLOAT_EQ(MathBitsFloat(secondary[0][5]), 1.0f);
    EXPECT_FLOAT_EQ(MathBitsFloat(secondary[0][7]), 0.2f);
    // The record carries the whole light, so the untouched sun colour and direction are in it too.
    EXPECT_FLOAT_EQ(MathBitsFloat(secondary[0][3]), 2.0f);
    EXPECT_NEAR(MathBitsFloat(secondary[0][8]), 0.70710677f, 1e-6f);

    EnvLighting turned = after;
    turned.sunAngle = 0;
    turned.sunIntensity = 1.0f;
    EnvLightsUpdate(&m_lights, view, after, turned);
    auto sun = Select(ENV_LIGHT_ZONE_SUN);
    ASSERT_EQ(sun.size(), 1u);
    EXPECT_FLOAT_EQ(MathBitsFloat(sun[0][3]), 1.0f);
    // Compared bit for bit, as cos 0 and sin 0 are exactly 1 and 0.
    EXPECT_EQ(sun[0][8], MathFloatBits(1.0f));
    EXPECT_EQ(sun[0][10], MathFloatBits(0.0f));
    auto viewed = Select(ENV_LIGHT_ZONE_VIEW);
    bool sawView = false;
    // The sun fails this condition with blue 0 against red 1, which leaves the view light at 1 *
    // 0.35.
    for (const auto & l : viewed)
        if (MathBitsFloat(l[4]) == MathBitsFloat(l[2]) && MathBitsFloat(l[2]) > 0.0f && MathBitsFloat(l[2]) < 0.5f) {
            EXPECT_FLOAT_EQ(MathBitsFloat(l[2]), 0.35f);
            sawView = true;
        }
    EXPECT_TRUE(sawView);
}

TEST_F(EnvLightsTest, AZoneOutsideTheThreeIsRefused) {
    // 3 is the first value past the zone constants 0 to 2.
    EXPECT_EQ(AssertionOf([&] { EnvLightsSelectZone(&m_lights, 3); }), "No valid case for switch variable 'zone'");
}
