/*
 * Checks the water on a recording graphics back end, so a test can choose the back buffer,
 * capabilities and video memory and then read back the commands and shader constants. The fixture
 * makes one device and one water. Tests fill a settings record, run an update and look at the
 * water's fields. A water remembers refused techniques and a lowered quality between updates, so
 * tests that need a clean start make a new one. The disc, the target size and the generated images
 * are plain functions, checked directly against worked numbers.
 */
#include "engine/map/mapwater.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/img/img.h"

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The version goes into the first four bytes in the machine's own byte order, and the quality into
// a fifth. A negative quality leaves that byte out, giving a chunk that ends right after its
// version.
std::vector<uint8_t> Chunk (uint32_t version, int quality) {
    std::vector<uint8_t> c(4);
    std::memcpy(c.data(), &version, 4);
    if (quality >= 0)
        c.push_back((uint8_t)quality);
    return c;
}

// Each name carries its own zero and one more zero ends the list, so a count of 0 gives a list
// that starts with the empty name.
std::wstring Names (unsigned count) {
    std::wstring list;
    for (unsigned i = 0; i < count; ++i)
        list += L"noise" + std::to_wstring(i) + L".tex" + L'\0';
    list += L'\0';
    return list;
}

// Perturbation, fresnel and specular stay 0, so an unchanged record asks for technique 1. The
// amplitude is 0 too, which keeps the level at exactly minus the base height, and both alphas are
// nonzero, so the water is shown.
WaterSettings Settings () {
    WaterSettings s = {};
    s.baseHeight = 120.0f;
    s.radius = 33941.0f;
    s.noiseScale = 1.0f;
    s.patternScale = 1.0f;
    s.directionX = 1.0f;
    const uint8_t color[4] = { 0xD0, 0xB0, 0x80, 0xC0 };
    const uint8_t model[4] = { 0x80, 0x80, 0x80, 0x60 };
    std::memcpy(s.color, color, 4);
    std::memcpy(s.modelColor, model, 4);
    return s;
}

const uint8_t SUN[3] = { 255, 255, 255 };

// The recording back end as the default device with a back buffer,
// capabilities and video memory of the test's choosing.
class MapWaterTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    MapWater * m_water = nullptr;
    // The device must be the default before the water is made and updated, because none of the
    // water's functions takes a device. The starting memory, 0x8000000, is twice what the high
    // quality needs, and the fresnel bits are absent.
    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        GrDeviceSetDefault(m_device);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        Device(1024, 768, MAP_WATER_CAP_REFLECT, 0x8000000);
        m_water = MapWaterCreate();
    }
    // The water goes first, while its device is still open and the default; the device is closed
    // after that.
    void TearDown () override {
        MapWaterDestroy(m_water);
        GrDeviceSetDefault(nullptr);
        HandleClose(m_device);
        GrRecordReset();
    }
    // Can be called again in the middle of a test: the metrics are rewritten and the device
    // validated anew, and the next update sees the new values.
    void Device (uint32_t width, uint32_t height, uint32_t caps, uint32_t memory) {
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, width);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, height);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, 19, caps);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, 25, memory);
        (void)GrDeviceValidate(m_device);
    }
    uint32_t Update (const WaterSettings & s, float dt = 0.02f) {
        // Starts as neither 0 nor 1, so comparing the result with either also shows that the
        // update wrote it.
        uint32_t reflect = 7;
        // Up is negative z here: a base height of 120 puts the surface at -120, and the viewer at
        // -500 is above it.
        MapWaterUpdate(m_water, dt, { 0, 0, -500 }, { 0, 0, 1 }, SUN, s, &reflect);
        return reflect;
    }
};

} // namespace

TEST_F(MapWaterTest, ChunksOfAnyShapeLoadAndKeepWhatTheyHold) {
    struct Case {
        const char * name;
        std::vector<uint8_t> bytes;
        unsigned names;
        unsigned quality;
    };
    // The quality byte counts for version 1 alone: 9 is taken as high, and the 0 under version 2
    // is ignored. With forty names the last eight find no layer and are dropped.
    const Case cases[] = {
        { "empty", {}, 32, MAP_WATER_QUALITY_HIGH },
        { "version only", Chunk(1, -1), 32, MAP_WATER_QUALITY_HIGH },
        { "low", Chunk(1, 0), 32, MAP_WATER_QUALITY_LOW },
        { "high", Chunk(1, 9), 32, MAP_WATER_QUALITY_HIGH },
        { "other version", Chunk(2, 0), 32, MAP_WATER_QUALITY_HIGH },
        { "no names", Chunk(1, 0), 0, MAP_WATER_QUALITY_LOW },
        { "five names", Chunk(1, 0), 5, MAP_WATER_QUALITY_LOW },
        { "forty names", Chunk(1, 1), 40, MAP_WATER_QUALITY_HIGH },
    };
    for (const Case & c : cases) {
        const std::wstring names = Names(c.names);
        MapWater * water = MapWaterImport((unsigned)c.bytes.size(), c.bytes.data(), names.c_str());
        ASSERT_TRUE(water) << c.name;
        EXPECT_EQ(water->m_reflectQuality, c.quality) << c.name;
        for (unsigned i = 0; i < MAP_WATER_LAYERS; ++i) {
            // Layers past the end of the list must hold an empty name, as after MapWaterCreate.
            const std::wstring expect = i < c.names ? L"noise" + std::to_wstring(i) + L".tex" : L"";
            EXPECT_EQ(std::wstring(water->noiseNames[i]), expect) << c.name << " " << i;
        }
        EXPECT_EQ(water->technique, MAP_WATER_NONE);
        MapWaterDestroy(water);
    }
    // A null name list, and a name too long for the layer.
    MapWater * water = MapWaterImport(0, nullptr, nullptr);
    EXPECT_EQ(water->noiseNames[0][0], 0);
    MapWaterDestroy(water);
    // 260 characters need 261 with their zero, one more than a layer's array holds. The name must
    // be refused whole, not cut short, so the layer's first character stays 0.
    std::wstring longName(MAP_WATER_NAME_CHARS, L'n');
    longName += L'\0';
    longName += L'\0';
    water = MapWaterImport(0, nullptr, longName.c_str());
    EXPECT_EQ(water->noiseNames[0][0], 0);
    MapWaterDestroy(water);
}

TEST_F(MapWaterTest, TheReflectionTargetFollowsTheBackBufferAndQuality) {
    struct Case {
        unsigned quality, width, height, w, h;
    };
    // The nonzero sizes are powers of two no larger than the back buffer. At 64 x 1024 the height
    // is brought down to the width, 64; at 4096 x 64 the width stops at 8 * 64 = 512.
    const Case cases[] = {
        { MAP_WATER_QUALITY_LOW, 1024, 768, 512, 256 },
        { MAP_WATER_QUALITY_HIGH, 1600, 1200, 1024, 512 },
        { MAP_WATER_QUALITY_HIGH, 1024, 768, 1024, 512 },
        { MAP_WATER_QUALITY_HIGH, 640, 480, 512, 256 },
        // The height is at most the width, the width at most 8 heights.
        { MAP_WATER_QUALITY_HIGH, 64, 1024, 64, 64 },
        { MAP_WATER_QUALITY_HIGH, 4096, 64, 512, 64 },
        { MAP_WATER_QUALITY_LOW, 1, 768, 0, 0 },
        { MAP_WATER_QUALITY_HIGH, 1024, 0, 0, 0 },
    };
    for (const Case & c : cases) {
        // Starting from 1 shows that the 0 x 0 cases are really written and not just left alone.
        unsigned w = 1, h = 1;
        IMapWaterReflectionSize(c.quality, c.width, c.height, &w, &h);
        EXPECT_EQ(w, c.w) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.h) << c.width << "x" << c.height;
    }
}

TEST_F(MapWaterTest, LittleVideoMemoryGivesAHighQualityMapTheLowTarget) {
    // One byte less than MAP_WATER_HIGH_MEMORY, the largest amount that still forces the low
    // quality.
    Device(1024, 768, MAP_WATER_CAP_REFLECT, 0x3FFFFFF);
    EXPECT_EQ(Update(Settings()), 1u);
    EXPECT_EQ(m_water->technique, 1u);
    // The update overwrites the stored quality itself instead of choosing a smaller target for one
    // build, which is why more memory later does not bring the high quality back.
    EXPECT_EQ(m_water->m_reflectQuality, MAP_WATER_QUALITY_LOW);
    EXPECT_EQ(m_water->reflectionWidth, 512u);
    EXPECT_EQ(m_water->reflectionHeight, 256u);
    // For good, also with more memory later.
    Device(1600, 1200, MAP_WATER_CAP_REFLECT, 0x8000000);
    (void)Update(Settings());
    // The high quality would give 1024 x 512 for a 1600 x 1200 back buffer, so a width of 512
    // shows that the low quality still holds.
    EXPECT_EQ(m_water->reflectionWidth, 512u);
    EXPECT_EQ(m_water->m_reflectQuality, MAP_WATER_QUALITY_LOW);
}

TEST_F(MapWaterTest, TheDeviceChoosesTheTechnique) {
    // Without the reflection capability only the pattern is drawn, whatever
    // the settings ask for.
    Device(1024, 768, 0, 0x8000000);
    WaterSettings s = Settings();
    // Fresnel and specular together ask for technique 4, the furthest from what this device can
    // do.
    s.fresnel = 1.0f;
    s.specular = 1.0f;
    EXPECT_EQ(Update(s), 0u);
    EXPECT_EQ(m_water->technique, 0u);
    EXPECT_FALSE(m_water->reflectionTarget);
    EXPECT_FALSE(m_water->colourTexture);
    EXPECT_TRUE(m_water->patternTexture);
    // A missing capability is noted as a refusal of all four reflecting techniques, so later
    // updates do not try them again.
    for (unsigned t = 1; t < MAP_WATER_TECHNIQUES; ++t)
        EXPECT_EQ(m_water->techniqueAllowed[t], 0u) << t;
    // The settings still ask for technique 4 on the second update. An unchanged model handle shows
    // that a wanted technique which was refused does not cause a rebuild.
    HGrModel model = m_water->model;
    ASSERT_TRUE(model);
    (void)Update(s);
    EXPECT_EQ(m_water->model, model);
}

TEST_F(MapWaterTest, ARefusedTechniqueFallsBackOnceAndStaysRefused) {
    // Material validation fails until the type is set back to 0, so technique 1 is refused. The
    // pattern is still built under the same failure, which makes it the fallback that remains.
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, -1);
    (void)Update(Settings());
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
    EXPECT_EQ(m_water->technique, 0u);
    EXPECT_EQ(m_water->techniqueAllowed[1], 0u);
    HGrModel model = m_water->model;
    ASSERT_TRUE(model);
    // The wanted technique failed: later frames keep the fallback.
    for (int i = 0; i < 3; ++i)
        (void)Update(Settings());
    // Validation would succeed again by now, yet technique 1 is not retried: the refusal recorded
    // in techniqueAllowed lasts as long as the water does.
    EXPECT_EQ(m_water->model, model);
}

TEST_F(MapWaterTest, TechniqueOneKeepsItsTexturesAndCyclesItsLayers) {
    WaterSettings s = Settings();
    EXPECT_EQ(Update(s), 1u);
    EXPECT_EQ(m_water->technique, 1u);
    EXPECT_TRUE(m_water->reflectionTarget);
    EXPECT_TRUE(m_water->colourTexture);
    for (unsigned i = 0; i < MAP_WATER_LAYERS; ++i) {
        EXPECT_TRUE(m_water->noiseTextures[i]) << i;
        EXPECT_TRUE(m_water->materials[i]) << i;
    }
    // The settings hold blue, green, red, alpha as 0xD0, 0xB0, 0x80, 0xC0; the packed colour has
    // alpha in its top byte and blue in its lowest.
    EXPECT_EQ(m_water->colour, 0xC080B0D0u);
    HGrModel model = m_water->model;

    // Three seconds cycle the 32 layers once.
    (void)Update(s, 0.1f);
    // At 32 / 3 layers a second, 0.1 s moves 1.07 layers, and the 0.02 s of the first update can
    // add no more than 0.21, so the whole part is 1. The next 1.5 s add 16 layers and give 17.
    EXPECT_EQ(m_water->layer, 1u);
    (void)Update(s, 1.5f);
    EXPECT_EQ(m_water->layer, 17u);

    // A new colour refreshes the colour texture, not the model; full
    // alpha is kept below 255.
    s.color[3] = 255;
    // The texture handle is compared as well as the model: the new colour has to reach the
    // existing texture, since the materials built on it are kept.
    const HGrTexture colourTexture = m_water->colourTexture;
    const HGrMaterial material = m_water->materials[0];
    (void)Update(s);
    EXPECT_EQ(m_water->model, model);
    EXPECT_EQ(m_water->colourTexture, colourTexture);
    EXPECT_EQ(m_water->materials[0], material);
    EXPECT_EQ(m_water->colour >> 24, 254u);

    // A new pattern name drops everything until the next update.
    MapWaterSetPattern(m_water, L"pattern.tex");
    // The drop happens inside the setter, so between it and the next update there is no model to
    // add or draw.
    EXPECT_FALSE(m_water->model);
    EXPECT_EQ(m_water->technique, MAP_WATER_NONE);
    (void)Update(s);
    EXPECT_EQ(m_water->technique, 1u);
}

TEST_F(MapWaterTest, TheLevelFollowsTheWaves) {
    WaterSettings s = Settings();
    // With an amplitude of 0 the wave sum is multiplied away, so the level is exact for any step,
    // even while the phases move on.
    for (float t : { 0.0f, 0.3f, 1.7f, 12.0f }) {
        (void)Update(s, t);
        EXPECT_EQ(MapWaterGetLevel(m_water), -120.0f) << t;
    }
    // A new water is needed because the phases of the fixture's water have already advanced; here
    // they start at 0 and after one second equal the wave speeds.
    MapWater * water = MapWaterCreate();
    s.amplitude = 10.0f;
    uint32_t reflect;
    MapWaterUpdate(water, 1.0f, {}, {}, SUN, s, &reflect);
    // The first wave is missing from the sum because its weight is 0. The rest gives 2 * 0.7954 *
    // 10 - 120, about -104.09.
    const float expect = 2.0f * (0.25f * std::sin(2.3271058f) + 0.5f * std::sin(0.9336085f) + 0.75f * std::sin(0.2861196f)) * 10.0f - 120.0f;
    EXPECT_NEAR(MapWaterGetLevel(water), expect, 1e-4f);
    // The first phase wraps once it reaches a full turn.
    MapWaterUpdate(water, 0.4f, {}, {}, SUN, s, &reflect);
    // After 1.4 s the phase has run to 6.4208. One full turn is subtracted, leaving 0.1376, so the
    // remainder is carried on and the wave does not jump. The phase has no weight in the level, so
    // it is read directly.
    EXPECT_NEAR(water->phases[0], 1.4f * 4.586267f - 6.2831855f, 1e-4f);
    MapWaterDestroy(water);
}

TEST_F(MapWaterTest, OnlyAShownBuiltWaterAddsItsModel) {
    TArray<HGrModel> models;
    // A new water counts as enabled but has no model yet, so nothing may be appended before the
    // first update.
    MapWaterAddModels(m_water, &models);
    EXPECT_EQ(models.Count(), 0u);
    WaterSettings s = Settings();
    (void)Update(s);
    MapWaterAddModels(m_water, &models);
    ASSERT_EQ(models.Count(), 1u);
    EXPECT_EQ(models[0], m_water->model);
    // Both alphas 0: hidden, and no reflection.
    s.color[3] = 0;
    s.modelColor[3] = 0;
    EXPECT_EQ(Update(s), 0u);
    EXPECT_EQ(m_water->enabled, 0u);
    // AddModels appends to what is there, so the list is emptied to let the count speak for the
    // hidden water alone.
    models.ArrayTruncate(0);
    MapWaterAddModels(m_water, &models);
    EXPECT_EQ(models.Count(), 0u);
}

TEST_F(MapWaterTest, TheReflectionIsDrawnIntoItsTargetClippedUnderTheSurface) {
    (void)Update(Settings());
    ASSERT_TRUE(m_water->reflectionTarget);
    // The flush sends the commands of the build to the recorder before it is reset; otherwise they
    // would be mixed with those of the reflection pass.
    ASSERT_TRUE(GrDeviceFlush(m_device));
    GrRecordReset();
    // The map's drawing binds the models to the view first.
    GrModelBindTransforms(1, &m_water->model);
    MapWaterRenderReflection(m_water, 1, &m_water->model);
    ASSERT_TRUE(GrDeviceFlush(m_device));
    std::vector<uint32_t> types = GrRecordTypes();
    // Gives the position of the first command of a type, so the comparisons below are about where
    // each kind of command first appears.
    auto at = [&] (uint32_t type) { return std::find(types.begin(), types.end(), type) - types.begin(); };
    // The target has to be bound before the planes are set and the clear is issued, so that both
    // belong to the reflection pass and the clear hits the reflection target.
    EXPECT_LT(at(DDI_CMD_SET_RENDER_TARGET), at(DDI_CMD_SET_CLIP_PLANES));
    EXPECT_LT(at(DDI_CMD_SET_CLIP_PLANES), at(DDI_CMD_CLEAR));
    // The plane (0, 0, -1, level + 1) and later none.
    const float plane[4] = { 0.0f, 0.0f, -1.0f, -120.0f + 1.0f };
    std::vector<std::vector<uint32_t>> planes;
    for (const GrRecordedCmd & c : GrRecordCommands())
        if (c.type == DDI_CMD_SET_CLIP_PLANES)
            planes.push_back(c.payload);
    // One command sets the plane and a second takes it away, so that drawing after the reflection
    // is not clipped.
    ASSERT_EQ(planes.size(), 2u);
    uint32_t words[4];
    std::memcpy(words, plane, sizeof(words));
    // The plane is searched for as four raw words, so the match is exact to the bit and does not
    // depend on where in the payload it lies.
    EXPECT_NE(std::search(planes[0].begin(), planes[0].end(), words, words + 4), planes[0].end());
    // Immediate flag, then the count.
    ASSERT_GE(planes[1].size(), 2u);
    EXPECT_EQ(planes[1][1], 0u);
}

TEST(MapWaterDisc, RingsOfTheDiscAndItsTriangles) {
    std::vector<WaterVertex> v(MAP_WATER_VERTICES);
    std::vector<uint16_t> idx(MAP_WATER_INDICES);
    IMapWaterDisc(1000.0f, v.data(), idx.data());
    // One centre vertex and 16 rings of 24 make 385. The indices are 23 fan triangles and a
    // closing one, 72 in all, and 15 bands of 23 quads with 6 indices each, 2070 more.
    EXPECT_EQ(MAP_WATER_VERTICES, 385u);
    EXPECT_EQ(MAP_WATER_INDICES, 2142u);
    for (uint16_t i : idx)
        EXPECT_LT(i, MAP_WATER_VERTICES);
    // The outer ring lies on the radius; its first and last vertex meet.
    const WaterVertex & first = v[1 + 15 * 24];
    const WaterVertex & last = v[1 + 15 * 24 + 23];
    EXPECT_NEAR(first.position.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(last.position.x, first.position.x, 1e-2f);
    EXPECT_NEAR(last.position.y, first.position.y, 1e-2f);
    // Ring a lies at (a / 15)^2 of the radius.
    EXPECT_NEAR(v[1 + 5 * 24].position.x, 1000.0f / 9.0f, 1e-3f);
    // The surface faces up, which is negative z.
    EXPECT_EQ(v[7].normal.z, -1.0f);
    // The fan around the centre runs 0, i + 2, i + 1. Its 23 triangles fill indices 0 to 68, and
    // the closing triangle 0, 1, 24 follows at 69.
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(idx[2], 1);
    EXPECT_EQ(idx[69], 0);
    EXPECT_EQ(idx[70], 1);
    EXPECT_EQ(idx[71], 24);
    // The first quad between ring 0, which starts at vertex 1, and ring 1, which starts at vertex
    // 25, split along the diagonal from 1 to 26.
    const uint16_t quad[6] = { 1, 2, 26, 1, 26, 25 };
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(idx[72 + i], quad[i]);
}

TEST_F(MapWaterTest, WithoutABackBufferTheReflectionWaits) {
    // A 0 x 0 back buffer gives a 0 x 0 target, so no reflecting technique can be built for now
    // and the pattern is drawn instead.
    Device(0, 0, MAP_WATER_CAP_REFLECT, 0x8000000);
    EXPECT_EQ(Update(Settings()), 0u);
    EXPECT_EQ(m_water->technique, 0u);
    EXPECT_FALSE(m_water->reflectionTarget);
    // Not refused: once there is a back buffer the water reflects.
    EXPECT_EQ(m_water->techniqueAllowed[1], 1u);
    Device(800, 600, MAP_WATER_CAP_REFLECT, 0x8000000);
    EXPECT_EQ(Update(Settings()), 1u);
    EXPECT_EQ(m_water->technique, 1u);
    EXPECT_EQ(m_water->reflectionWidth, 512u);
    EXPECT_EQ(m_water->reflectionHeight, 512u);
}

namespace {

constexpr uint32_t ALL_CAPS = MAP_WATER_CAP_REFLECT | MAP_WATER_CAP_FRESNEL_A | MAP_WATER_CAP_FRESNEL_B;

// Reads a constant's four floats from the device's own table. An id past the table's end leaves
// -99 in all four, which none of the expected values matches.
std::vector<float> Constant (HGrDevice device, const char name[]) {
    const TArray<GrShaderConstant> & all = IGrDeviceFromHandle(device)->m_shaderConstants;
    const uint32_t id = GrMaterialConstantGetId(name);
    std::vector<float> v(4, -99.0f);
    if (id < all.Count())
        std::memcpy(v.data(), all[id].v, 16);
    return v;
}

} // namespace

TEST_F(MapWaterTest, ShaderTechniquesKeepTheirTexturesByTheDevice) {
    struct Case {
        const char * name;
        float perturbation, fresnel, specular;
        uint32_t caps;
        unsigned technique;
    };
    // The last two rows ask for fresnel techniques on a device without both fresnel bits. They end
    // at technique 2 although its own setting is 0, so the fallback steps down one technique at a
    // time and does not skip those nobody asked for.
    const Case cases[] = {
        { "perturbation", 1, 0, 0, ALL_CAPS, 2 },
        { "fresnel", 0, 1, 0, ALL_CAPS, 3 },
        { "specular", 0, 1, 1, ALL_CAPS, 4 },
        { "fresnel on a reflecting device", 0, 1, 1, MAP_WATER_CAP_REFLECT, 2 },
        { "fresnel with one of its bits", 0, 1, 0, MAP_WATER_CAP_REFLECT | MAP_WATER_CAP_FRESNEL_A, 2 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Refusals stay with a water, so those from one row's device would carry over into the
        // next row without a new one.
        MapWaterDestroy(m_water);
        m_water = MapWaterCreate();
        Device(1024, 768, c.caps, 0x8000000);
        WaterSettings s = Settings();
        s.perturbation = c.perturbation;
        s.fresnel = c.fresnel;
        s.specular = c.specular;
        EXPECT_EQ(Update(s), 1u);
        ASSERT_EQ(m_water->technique, c.technique);
        const unsigned t = c.technique;
        EXPECT_TRUE(m_water->reflectionTarget);
        // Technique 2 takes the water colour from a texture. The fresnel techniques get it as
        // shader constants and need the fresnel table in its place.
        EXPECT_EQ(m_water->colourTexture != nullptr, t == 2);
        EXPECT_EQ(m_water->perturbationTexture != nullptr, true);
        EXPECT_EQ(m_water->fresnelTexture != nullptr, t >= 3);
        EXPECT_EQ(m_water->specularTexture != nullptr, t == 4);
        // The 32 noise layers with a material each belong to technique 1; a shader technique is
        // drawn with the single material 0.
        EXPECT_FALSE(m_water->noiseTextures[0]);
        EXPECT_TRUE(m_water->materials[0]);
        EXPECT_FALSE(m_water->materials[1]);
        ASSERT_TRUE(m_water->model);
        // Later frames keep what was built.
        HGrModel model = m_water->model;
        (void)Update(s);
        EXPECT_EQ(m_water->model, model);
    }
}

TEST_F(MapWaterTest, RefusedShaderTechniquesFallBackInOrder) {
    Device(1024, 768, ALL_CAPS, 0x8000000);
    WaterSettings s = Settings();
    s.fresnel = 1.0f;
    s.specular = 1.0f;
    s.perturbation = 1.0f;
    // The device refuses technique 4's material and takes technique 3's.
    unsigned validations = 0;
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, -1);
    // The hook counts validations and lifts the failure at the second one, so technique 4 is
    // refused and technique 3, the next in line, is accepted.
    GrRecordSetHook([&validations] (uint32_t, const GrDdiCommand * cmd) {
        if (cmd->type == DDI_CMD_VALIDATE_MATERIAL && ++validations == 2)
            GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
    });
    (void)Update(s);
    // The hook refers to the local counter, so it is removed before the test goes on and long
    // before the counter is gone.
    GrRecordSetHook(nullptr);
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
    EXPECT_EQ(validations, 2u);
    EXPECT_EQ(m_water->technique, 3u);
    EXPECT_EQ(m_water->techniqueAllowed[4], 0u);
    // The refused attempt must let go of what it had made: the highlight texture is of no use to
    // technique 3.
    EXPECT_FALSE(m_water->specularTexture);
    HGrModel model = m_water->model;
    ASSERT_TRUE(model);
    // Technique 4 stays wanted but refused: no rebuild every frame.
    for (int i = 0; i < 3; ++i)
        (void)Update(s);
    EXPECT_EQ(m_water->model, model);

    // Everything refused: each wanted technique once, then the pattern.
    MapWaterDestroy(m_water);
    m_water = MapWaterCreate();
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, -1);
    EXPECT_EQ(Update(s), 0u);
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
    EXPECT_EQ(m_water->technique, 0u);
    for (unsigned t = 1; t < MAP_WATER_TECHNIQUES; ++t)
        EXPECT_EQ(m_water->techniqueAllowed[t], 0u) << t;
    // Nothing built for the refused techniques may remain once the pattern is in place.
    EXPECT_FALSE(m_water->reflectionTarget);
    EXPECT_FALSE(m_water->perturbationTexture);
    EXPECT_FALSE(m_water->fresnelTexture);
}

TEST_F(MapWaterTest, TheFresnelTechniquesSetTheirConstants) {
    Device(1024, 768, ALL_CAPS, 0x8000000);
    WaterSettings s = Settings();
    s.fresnel = 0.75f;
    s.specular = 2.0f;
    s.reflectStage = 0.25f;
    // Ordered blue, green, red like the water colour. The three values differ, so a mix-up of
    // channels would show: they are 0.2, 0.4 and 1.0 of full.
    const uint8_t light[3] = { 51, 102, 255 };
    uint32_t reflect = 0;
    MapWaterUpdate(m_water, 0.02f, { 0, 0, -500 }, { 0, 0.6f, 0.8f }, light, s, &reflect);
    ASSERT_EQ(m_water->technique, 4u);
    // Colour bytes 0xD0, 0xB0, 0x80, alpha 0xC0; model 0x80, 0x80, 0x80, 0x60.
    const std::vector<float> absorption = Constant(m_device, "waterAbsorption");
    // Shader constants run red, green, blue, alpha, so the settings' bytes appear here with blue
    // and red exchanged.
    EXPECT_FLOAT_EQ(absorption[0], 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(absorption[1], 0xB0 / 255.0f);
    EXPECT_FLOAT_EQ(absorption[2], 0xD0 / 255.0f);
    EXPECT_FLOAT_EQ(absorption[3], 0xC0 / 255.0f);
    EXPECT_FLOAT_EQ(Constant(m_device, "waterPattern")[3], 0x60 / 255.0f);
    EXPECT_EQ(Constant(m_device, "waterFresnel"), (std::vector<float>{ 0.75f, 0.75f, 0.75f, 0.75f }));
    const std::vector<float> specular = Constant(m_device, "waterSpecularColor");
    // Each channel is the specular scale times the light: 2 * 255 / 255 = 2 for red, 0.8 for green
    // and 0.4 for blue. The results are not limited to 1, and the fourth value is fixed at 1.
    EXPECT_FLOAT_EQ(specular[0], 2.0f);
    EXPECT_FLOAT_EQ(specular[1], 2.0f * 102 / 255.0f);
    EXPECT_FLOAT_EQ(specular[2], 2.0f * 51 / 255.0f);
    EXPECT_EQ(specular[3], 1.0f);
    EXPECT_FLOAT_EQ(Constant(m_device, "waterSun")[2], 2.0f);
    // Technique 3 has no highlight.
    s.specular = 0.0f;
    MapWaterUpdate(m_water, 0.02f, { 0, 0, -500 }, { 0, 0.6f, 0.8f }, light, s, &reflect);
    ASSERT_EQ(m_water->technique, 3u);
    // The constant is written as black and not skipped; otherwise the highlight colour of
    // technique 4 would still be on the device.
    EXPECT_EQ(Constant(m_device, "waterSpecularColor"), (std::vector<float>{ 0, 0, 0, 1 }));
}

TEST(MapWaterImages, FresnelPerturbationAndSpecularTexels) {
    // Fresnel: 255 / (1 + j / W)^8 by level width.
    EXPECT_EQ(IMapWaterFresnelTexel(0, 256), 255u);
    // 1.5 to the 8th is 25.63, and 255 / 25.63 = 9.95 is cut down to 9. Texel 1 of a level 2 wide
    // lies at the same half and gives the same value.
    EXPECT_EQ(IMapWaterFresnelTexel(128, 256), 9u);
    EXPECT_EQ(IMapWaterFresnelTexel(1, 2), 9u);
    // Perturbation at the centre: the cosines' amplitudes, 0.75 a level.
    int8_t vu[2];
    IMapWaterPerturbTexel(128, 128, 256, 256, 0, vu);
    EXPECT_EQ(vu[0], 112);
    EXPECT_EQ(vu[1], 0);
    IMapWaterPerturbTexel(64, 64, 128, 128, 1, vu);
    // Level 1 at its own centre: 112 * 0.75 = 84, so the perturbation grows weaker in the smaller
    // levels.
    EXPECT_EQ(vu[0], 84);
    // Specular: full at the centre, nothing from 0.6 out.
    EXPECT_EQ(IMapWaterSpecularTexel(128, 128, 256, 256), 255u);
    // The middle of the edge is 0.5 from the centre, where the formula still leaves 255 * (1/6)^8,
    // far below 1, and rounding down makes it 0. The corner, at 0.707, is past the 0.6 limit.
    EXPECT_EQ(IMapWaterSpecularTexel(0, 128, 256, 256), 0u);
    EXPECT_EQ(IMapWaterSpecularTexel(0, 0, 256, 256), 0u);
    // 26 texels are 0.1016 of the width, so the base is 0.8307, its 8th power 0.2268 and the texel
    // 57.
    EXPECT_EQ(IMapWaterSpecularTexel(128 + 26, 128, 256, 256), (uint8_t)std::floor(255.0 * std::pow(1.0 - (26.0 / 256) / 0.6, 8.0)));

    // The images with all their levels; the fresnel table down to 1 x 1.
    struct Case {
        unsigned kind;
        uint32_t format;
        unsigned width, height, levels;
    };
    // Halving 256 down to 1 takes 9 levels. The fresnel table is 4 high, reaches height 1 after
    // two halvings and stays there while its width goes on shrinking.
    const Case cases[] = {
        { MAP_WATER_IMAGE_FRESNEL, GR_FORMAT_A8, 256, 4, 9 },
        { MAP_WATER_IMAGE_PERTURBATION, GR_FORMAT_VU88, 256, 256, 9 },
        { MAP_WATER_IMAGE_SPECULAR, GR_FORMAT_L8, 256, 256, 9 },
    };
    for (const Case & c : cases) {
        GrDims dims;
        uint32_t format;
        unsigned levels;
        void ** bits = IMapWaterMakeImage(c.kind, &dims, &format, &levels);
        ASSERT_TRUE(bits);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(dims.x, c.width);
        EXPECT_EQ(dims.y, c.height);
        EXPECT_EQ(levels, c.levels);
        const auto * last = static_cast<const uint8_t *>(bits[levels - 1]);
        if (c.kind == MAP_WATER_IMAGE_FRESNEL) {
            EXPECT_EQ(static_cast<const uint8_t *>(bits[0])[128], 9u);
            // The same column in the last of the four rows: the fresnel value depends on the
            // column and not on the row.
            EXPECT_EQ(static_cast<const uint8_t *>(bits[0])[3 * 256 + 128], 9u);
            EXPECT_EQ(last[0], 255u);
        }
        if (c.kind == MAP_WATER_IMAGE_PERTURBATION) {
            // A texel has two signed bytes, so the index is doubled and the byte read as signed to
            // meet the first component at the centre.
            EXPECT_EQ((int8_t) static_cast<const uint8_t *>(bits[0])[2 * (128 * 256 + 128)], 112);
        }
        // No texture takes over this image, so the test frees it itself, after the last read from
        // its levels.
        MemFree(bits);
    }
}
