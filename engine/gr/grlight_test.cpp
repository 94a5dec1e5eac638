/*
 * Drives light selection through a recording back end: a test makes lights and zones, selects for
 * a box, and compares the light commands that come out with the slots and masks expected. The
 * fixture owns the device and the light handles and turns one selection into a list of payloads.
 * Slot owners and the current zone outlive a single selection, so several tests release the slots
 * or go back to the default zone before the next step. An empty list can mean that no light
 * reached the box or that its slot already held it; releasing the slots or reading the mask tells
 * the two apart.
 */
#include "engine/gr/grlight.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/rtl/math.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const uint8_t WHITE[3] = { 255, 255, 255 };

GrBound BoxBound (const MathVec3 & min, const MathVec3 & max) {
    GrBound bound;
    GrBoundFromBox(&bound, min, max);
    return bound;
}

class GrLightTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    uint32_t m_deviceId = 0;
    // Handles that TearDown closes; a light made without Add has to be closed by its test.
    std::vector<HGrLight> m_lights;

    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        m_deviceId = IGrDeviceGetDefaultId();
        // The slot table is not part of the device, so owners left by an earlier test are
        // forgotten here. The second reset then drops what creating the device recorded.
        IGrLightReleaseAll();
        GrRecordReset();
    }
    void TearDown () override {
        // Lights are closed while the device still exists.
        for (HGrLight light : m_lights)
            HandleClose(light);
        HandleClose(m_device);
        EXPECT_EQ(GrRecordSizeErrors(), 0u);
        GrRecordReset();
    }
    HGrLight Add (HGrLight light) {
        m_lights.push_back(light);
        return light;
    }
    // Selects for a bound and returns the light commands the selection
    // queued, in order, each as its payload words.
    std::vector<std::vector<uint32_t>> Select (CIGrLightZone * zone, const GrBound & bound, bool * ok = nullptr, uint32_t * mask = nullptr) {
        // Starting from an empty used mask offers all 32 slots to each selection, so calls through
        // this helper do not compete with each other.
        uint32_t lightMask = 0;
        uint32_t used = 0;
        bool result = IGrLightSelect(m_deviceId, zone, bound, true, &lightMask, &used);
        if (ok)
            *ok = result;
        if (mask)
            *mask = lightMask;
        return SentLights();
    }
    // Submits what is queued and keeps only the light commands. The reset at the end makes the
    // next call report later commands alone.
    std::vector<std::vector<uint32_t>> SentLights () {
        // Submitting without closing the sub-frame keeps the slot owners.
        (void)IGrDeviceSubmit(IGrDeviceFromHandle(m_device));
        std::vector<std::vector<uint32_t>> out;
        for (const GrRecordedCmd & cmd : GrRecordCommands()) {
            if (cmd.type == DDI_CMD_SET_LIGHT)
                out.push_back(cmd.payload);
        }
        GrRecordReset();
        return out;
    }
};

TEST_F(GrLightTest, ThreeLightsAreSentOnceAndAChangedOneAgainIntoItsSlot) {
    // At intensity 2 this becomes 255 x 2 / 255 = 2.0, then 0.0, then 51 x 2 / 255 = 0.4, three
    // values that can be told apart in the payload.
    const uint8_t red[3] = { 255, 0, 51 };
    HGrLight a = Add(GrLightCreate(GR_LIGHT_DIRECTIONAL, red, 2.0f));
    HGrLight b = Add(GrLightCreate(GR_LIGHT_DIRECTIONAL, WHITE, 1.0f));
    HGrLight c = Add(GrLightCreate(GR_LIGHT_OMNI, WHITE, 1.0f));
    GrLightSetDirection(a, { 0, 0, -2 }, false);
    GrBound bound = BoxBound({ -1, -1, -1 }, { 1, 1, 1 });

    uint32_t mask = 0;
    auto first = Select(nullptr, bound, nullptr, &mask);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(__builtin_popcount(mask), 3);
    // Directional lights come first; the payload is slot, type, colour,
    // second colour, vector, near and far.
    const std::vector<uint32_t> & sentA = first[1][2] == MathFloatBits(2.0f) ? first[1] : first[0];
    // Slot and type take words 0 and 1, the two colours 2 to 4 and 5 to 7, the vector 8 to 10,
    // near and far 11 and 12, which makes 13.
    ASSERT_EQ(sentA.size(), 13u);
    EXPECT_EQ(sentA[0], IGrLightGetSlot(a));
    EXPECT_EQ(sentA[1], GR_LIGHT_DIRECTIONAL);
    EXPECT_EQ(sentA[2], MathFloatBits(2.0f));
    EXPECT_EQ(sentA[3], MathFloatBits(0.0f));
    EXPECT_EQ(sentA[4], MathFloatBits(0.4f));
    EXPECT_EQ(sentA[5], 0u);
    // The direction (0, 0, -2) is stored normalised, so its z arrives as -1.
    EXPECT_EQ(sentA[10], MathFloatBits(-1.0f));
    EXPECT_EQ(sentA[11], MathFloatBits(UNATTENUATING_NEAR_DIST));
    EXPECT_EQ(first[2][1], GR_LIGHT_OMNI);

    // Nothing changed since the last selection, so the lights are bound again without being sent.
    EXPECT_TRUE(Select(nullptr, bound).empty());

    // The slot is read before the change, because the change drops the light's hold on it and the
    // test wants the same slot to be chosen again.
    unsigned slotB = IGrLightGetSlot(b);
    GrLightSetColor(b, red, 1.0f);
    auto again = Select(nullptr, bound);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0][0], slotB);
    EXPECT_EQ(again[0][2], MathFloatBits(1.0f));

    // Closing the sub-frame forgets every owner.
    IGrLightReleaseAll();
    EXPECT_EQ(Select(nullptr, bound).size(), 3u);
    (void)c;
}

TEST_F(GrLightTest, ThirtyThreeLightsFailTheSelection) {
    for (unsigned i = 0; i < 32; ++i)
        Add(GrLightCreate(GR_LIGHT_DIRECTIONAL, WHITE, 1.0f));
    GrBound bound = BoxBound({ 0, 0, 0 }, { 1, 1, 1 });
    bool ok = false;
    uint32_t mask = 0;
    EXPECT_EQ(Select(nullptr, bound, &ok, &mask).size(), 32u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(mask, 0xffffffffu);
    // The frame maximum counts lights bound by one selection, not the number sent.
    EXPECT_EQ(IGrLightGetFrameMax(), 32u);
    Add(GrLightCreate(GR_LIGHT_DIRECTIONAL, WHITE, 1.0f));
    (void)Select(nullptr, bound, &ok);
    EXPECT_FALSE(ok);
    IGrLightEndFrame();
    EXPECT_EQ(IGrLightGetFrameMax(), 0u);
}

TEST_F(GrLightTest, OmniOnlySettersRefuseDirectionalLightsAndTypesAreChecked) {
    HGrLight sun = Add(GrLightCreate(GR_LIGHT_DIRECTIONAL, WHITE, 1.0f));
    HGrLight lamp = Add(GrLightCreate(GR_LIGHT_OMNI, WHITE, 1.0f));
    EXPECT_EQ(AssertionOf([&] { GrLightSetRange(sun, 1, 2); }), "m_type != GR_LIGHT_DIRECTIONAL");
    EXPECT_EQ(AssertionOf([&] { GrLightSetPosition(sun, { 1, 2, 3 }, false); }), "m_type != GR_LIGHT_DIRECTIONAL");
    EXPECT_EQ(AssertionOf([&] { GrLightSetDirection(lamp, { 1, 0, 0 }, false); }), "m_type == GR_LIGHT_DIRECTIONAL");
    // Types run from 0 to GR_LIGHTTYPES - 1, so 2 is the first value refused.
    EXPECT_EQ(AssertionOf([&] { (void)GrLightCreate(2, WHITE, 1.0f); }), "type < GR_LIGHTTYPES");
}

// An attenuated light reaches a bound only when the box of its far range
// overlaps the bound's box; disabled lights reach nothing.
TEST_F(GrLightTest, RangesAndEnablingDecideWhatIsLit) {
    HGrLight lamp = Add(GrLightCreate(GR_LIGHT_OMNI, WHITE, 1.0f));
    GrLightSetPosition(lamp, { 10, 0, 0 }, false);
    // With the lamp at x = 10 and a far range of 5 its box spans x from 5 to 15. The bound from -1
    // to 1 misses it; the one from 4 to 6 overlaps it between 5 and 6.
    GrLightSetRange(lamp, 1, 5);
    EXPECT_TRUE(Select(nullptr, BoxBound({ -1, -1, -1 }, { 1, 1, 1 })).empty());
    EXPECT_EQ(Select(nullptr, BoxBound({ 4, -1, -1 }, { 6, 1, 1 })).size(), 1u);
    GrLightDisable(lamp);
    // Without this the lamp would still own its slot, and an empty list would not prove that
    // disabling it had any effect.
    IGrLightReleaseAll();
    EXPECT_TRUE(Select(nullptr, BoxBound({ 4, -1, -1 }, { 6, 1, 1 })).empty());
    GrLightEnable(lamp);
    EXPECT_EQ(Select(nullptr, BoxBound({ 4, -1, -1 }, { 6, 1, 1 })).size(), 1u);
    // Omni lights may be left out of a selection.
    IGrLightReleaseAll();
    uint32_t lightMask = 0;
    uint32_t used = 0;
    // Called directly because the Select helper always allows omni lights.
    EXPECT_TRUE(IGrLightSelect(m_deviceId, nullptr, BoxBound({ 4, -1, -1 }, { 6, 1, 1 }), false, &lightMask, &used));
    EXPECT_EQ(lightMask, 0u);
}

TEST_F(GrLightTest, ZonesAddTheDefaultLightsUnlessTheySayNot) {
    Add(GrLightCreate(GR_LIGHT_DIRECTIONAL, WHITE, 1.0f));
    HGrLightZone shared = GrLightZoneCreate(0);
    HGrLightZone own = GrLightZoneCreate(GR_LIGHTZONE_NO_DEFAULT);
    Add(GrLightCreateInZone(shared, GR_LIGHT_DIRECTIONAL, WHITE, 1.0f));
    Add(GrLightCreateInZone(own, GR_LIGHT_DIRECTIONAL, WHITE, 1.0f));
    GrBound bound = BoxBound({ 0, 0, 0 }, { 1, 1, 1 });
    EXPECT_EQ(Select(IGrLightZoneFromHandle(shared), bound).size(), 2u);
    IGrLightReleaseAll();
    EXPECT_EQ(Select(IGrLightZoneFromHandle(own), bound).size(), 1u);
    // The zone's light was just sent; forgetting its slot lets the selection through the current
    // zone send it again and be counted.
    IGrLightReleaseAll();
    // Without a zone of its own a model takes the current one.
    GrLightZoneSelect(own);
    EXPECT_EQ(IGrLightZoneGetCurrent(), IGrLightZoneFromHandle(own));
    EXPECT_EQ(Select(nullptr, bound).size(), 1u);
    // The current zone is shared by all tests, so it is put back before this one ends.
    IGrLightZoneSelectDefault();
    EXPECT_EQ(IGrLightZoneGetCurrent(), IGrLightZoneGetDefault());
    // The lights hold their zones; closing the handles keeps them alive.
    HandleClose(shared);
    HandleClose(own);
}

// Attenuated omni lights of a zone with a partition are found by area.
TEST_F(GrLightTest, PartitionedLightsAreFoundByAreaOnceEach) {
    HGrLightZone zone = GrLightZoneCreate(GR_LIGHTZONE_NO_DEFAULT);
    CIGrLightZone * zonePtr = IGrLightZoneFromHandle(zone);
    HGrLight near = Add(GrLightCreateInZone(zone, GR_LIGHT_OMNI, WHITE, 1.0f));
    GrLightSetPosition(near, { 100, 100, 0 }, false);
    // The box spans -200 to 400 on x and y, which covers the bound below and crosses cell borders.
    GrLightSetRange(near, 10, 300);
    HGrLight far = Add(GrLightCreateInZone(zone, GR_LIGHT_OMNI, WHITE, 1.0f));
    GrLightSetPosition(far, { 3000, 3000, 0 }, false);
    GrLightSetRange(far, 10, 100);
    // It gets no range, so it is not filed by area and is expected in every selection of the zone.
    HGrLight everywhere = Add(GrLightCreateInZone(zone, GR_LIGHT_OMNI, WHITE, 1.0f));
    // Set after the lights exist, so this also checks that lights already in the zone are moved
    // into the partition.
    GrLightZoneSetPartition(zone, { 0, 0, 4096, 4096 }, 2);
    GrBound bound = BoxBound({ 150, 150, -10 }, { 250, 250, 10 });
    uint32_t mask = 0;
    auto sent = Select(zonePtr, bound, nullptr, &mask);
    // The filed light spans several cells but is bound once.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(mask, (1u << IGrLightGetSlot(near)) | (1u << IGrLightGetSlot(everywhere)));
    // A move refiles it.
    GrLightSetPosition(far, { 200, 200, 0 }, false);
    // Its box is now 100 to 300 and meets the bound. The other two still hold their slots, so the
    // moved light is the only one sent.
    EXPECT_EQ(Select(zonePtr, bound).size(), 1u);
    HandleClose(zone);
}

// A zone given a new partition (the next map) keeps the lights filed in
// the old one.
TEST_F(GrLightTest, ANewPartitionKeepsTheFiledLights) {
    HGrLightZone zone = GrLightZoneCreate(GR_LIGHTZONE_NO_DEFAULT);
    CIGrLightZone * zonePtr = IGrLightZoneFromHandle(zone);
    GrLightZoneSetPartition(zone, { 0, 0, 4096, 4096 }, 2);
    // Made after the partition, so the range set below files the light in the first partition.
    HGrLight light = Add(GrLightCreateInZone(zone, GR_LIGHT_OMNI, WHITE, 1.0f));
    GrLightSetPosition(light, { 100, 100, 0 }, false);
    GrLightSetRange(light, 10, 300);
    GrBound bound = BoxBound({ 150, 150, -10 }, { 250, 250, 10 });
    uint32_t mask = 0;
    EXPECT_EQ(Select(zonePtr, bound, nullptr, &mask).size(), 1u);
    EXPECT_EQ(mask, 1u << IGrLightGetSlot(light));
    GrLightZoneSetPartition(zone, { -2048, -2048, 2048, 2048 }, 4);
    mask = 0;
    (void)Select(zonePtr, bound, nullptr, &mask);
    // The mask is compared and not the number sent, since the light may still hold its slot from
    // the first selection.
    EXPECT_EQ(mask, 1u << IGrLightGetSlot(light));
    HandleClose(zone);
}

} // namespace
