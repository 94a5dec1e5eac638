/*
 * Checks an environment from the import of its chunk to the fog, wind, sky and clouds it produces.
 * Most tests take a chunk description from TwoEntryChunk or BlendChunk, alter its pools, locals,
 * tags or shapes, serialize it with MapWriteEnvironment and load it through Import. Update tests
 * then move a target with EnvUpdate and compare the blended result with sums worked out by hand.
 * The fixture's recording device keeps the graphics commands, so tests can read what was sent. Fog
 * scale, name pool and recorder outlive an environment, so the fixture resets the first and last
 * and checks the pool for leaks.
 */
#include "engine/map/environment/env.h"

#include "engine/model/mdlanim.h"

#include "engine/map/maplocal.h"
#include "engine/map/mapwater.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/test/maptestmaps.h"
#include "engine/map/writer/mapwriter.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A square of 12288 units centred on the origin. The locals placed by the tests lie well inside
// it, so each has partition cells to be filed in.
const MathRect ENV_RECT = { -6144, -6144, 6144, 6144 };
// Means "no name" where a pool entry refers to a texture, and "the global environment" where a tag
// refers to an environment.
const uint16_t NONE = 0xFFFF;

// Dependency names as the loader hands them: each zero-terminated, the
// list ending at an empty name.
std::wstring NameList (const std::vector<std::wstring> & names) {
    // The string carries embedded zeros. Its c_str() still points at the whole list, but the
    // length is lost on the way, so only the empty name at the end tells a reader where to stop.
    std::wstring list;
    for (const std::wstring & n : names)
        list += n + L'\0';
    // Adds the empty name. After the last real name there are two zeros in a row, and for an empty
    // vector the list is this zero alone.
    list += L'\0';
    return list;
}

// Pool entries refer to these by position: 0 is the cloud texture, 1 the ramp, 2 and 3 the sky
// clouds, 4 the sun, 5 and 6 the water, 7 the extra name. Index 8 is the first one past the list,
// which the corrupt-chunk test relies on. Reordering the names breaks the texture checks.
const std::wstring NAMES = NameList({ L"cloud.tex", L"ramp.tex", L"sky1.tex", L"sky2.tex", L"sun.tex", L"water1.tex", L"water2.tex", L"extra.tex" });

// Colours are stored blue first, so 10 must come back as b and 30 as r. Three different values
// make a swapped order visible.
const uint8_t BLUE_GREEN_RED[3] = { 10, 20, 30 };

// Two entries in every pool: entry 0 of plain values, entry 1 with names.
MapWriterEnvironment TwoEntryChunk (bool sixteenByteSky) {
    MapWriterEnvironment w;
    // The high version goes with the size of a sky entry. Both are set from the same flag here, so
    // the chunk agrees with itself.
    w.versionHigh = sixteenByteSky ? 1 : 0;
    const float water0[10] = { 0, 1, 1, 1, 1, 1, 1, 0.5f, 0, 0 };
    const float water1[10] = { -250, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    // Most byte fields are fractions of 256: opacity 128 reads back as 0.5, fade band 64 as 0.25
    // and drift speed 32 as 0.125. The altitude is a plain number, and the last argument is a name
    // index.
    w.pools[0] = { MapWriteEnvClouds(0, 0, 1000, 0, 0, NONE), MapWriteEnvClouds(128, 64, 2500, 255, 32, 0) };
    w.pools[1] = { MapWriteEnvPost(0, 0, 0, BLUE_GREEN_RED), MapWriteEnvPost(64, 128, 192, BLUE_GREEN_RED) };
    const uint8_t grey[3] = { 0x80, 0x80, 0x80 };
    w.pools[2] = { MapWriteEnvFog(grey, 5000, 15000, -1000, -1000), MapWriteEnvFog(BLUE_GREEN_RED, 100, 9000, 200, -300) };
    w.pools[3] = { MapWriteEnvLights(grey, 10, grey, 20), MapWriteEnvLights(BLUE_GREEN_RED, 128, BLUE_GREEN_RED, 255) };
    w.pools[4] = { MapWriteEnvName(NONE), MapWriteEnvName(7) };
    // The two 16-bit scroll speeds are centred on 32768. 49152 gives (49152 - 32768) / 32768 =
    // 0.5, 0 gives -1, and entry 0's 32768 stands still. The final 160 is the haze offset, 160 /
    // 256 = 0.625, which survives only in the sixteen-byte form.
    w.pools[5] = { MapWriteEnvSky(sixteenByteSky, 0, NONE, NONE, NONE, NONE, 0, 32768, 32768, 0, 0), MapWriteEnvSky(sixteenByteSky, 128, 1, 2, 3, 4, 64, 49152, 0, 32, 160) };
    // Entry 1 carries flags 0xFF but reads back as 7, so only the low three bits are kept. Kind 3
    // is accepted, while the corrupt-chunk test shows that 4 is refused.
    w.pools[6] = { MapWriteEnvWater(1, 7, water0, 0xC080B0D0, 0x60808080, NONE, NONE), MapWriteEnvWater(3, 0xFF, water1, 1, 2, 5, 6) };
    w.pools[7] = { MapWriteEnvWind(0, 0, 0, 0), MapWriteEnvWind(64, 64, 128, 255) };
    // The global takes entry 1 from all its pools, so by default it has named textures and values
    // that differ from entry 0. BlendChunk turns this round.
    for (uint16_t & i : w.global)
        i = 1;
    // Angles are bytes with 256 steps to a full turn, so 32 is an eighth of a turn, pi / 4.
    w.sunAngle = 32;
    return w;
}

// Builds a local that uses the same entry number in all its pools; a test changes single indexes
// afterwards. The radii are plain lengths here, while the imported record holds their squares: 10
// and 20 become 100 and 400.
MapWriterEnvironment::Local Local (uint16_t index, int32_t x, int32_t y, uint32_t inner, uint32_t outer) {
    MapWriterEnvironment::Local l;
    for (uint16_t & i : l.index)
        i = index;
    l.x = x;
    l.y = y;
    l.inner = inner;
    l.outer = outer;
    return l;
}

// Loads without a terrain. A null result means that the chunk was refused; otherwise the caller
// owns the environment and must pass it to EnvDestroy, or TearDown finds its names still in the
// pool.
Environment * Import (const MapBytes & chunk, const std::wstring & names = NAMES) {
    return EnvImport(ENV_RECT, (unsigned)chunk.size(), chunk.data(), names.c_str(), nullptr, nullptr);
}

// The recording back end as the default device, so the fog commands can
// be read.
class EnvTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    // Number of pooled names before the test body ran. TearDown compares against it, so a name
    // leaked by a test, or by an import that failed halfway, fails that test.
    unsigned m_poolSize = 0;
    void SetUp () override {
        // The recorder is emptied before the device exists, so commands left by an earlier test
        // can't be taken for this one's.
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        GrDeviceSetDefault(m_device);
        m_poolSize = IEnvNamePoolSize();
    }
    void TearDown () override {
        // The fog scale belongs to no environment and would carry over into the next test.
        EnvSetFogScale(1.0f);
        EXPECT_EQ(IEnvNamePoolSize(), m_poolSize);
        // The default is cleared before the handle is closed, so it never refers to a closed
        // device.
        GrDeviceSetDefault(nullptr);
        HandleClose(m_device);
        GrRecordReset();
    }
    // The payloads of the fog and haze commands recorded since the last
    // reset.
    void FogCommands (std::vector<uint32_t> * fog, std::vector<uint32_t> * haze) {
        EXPECT_TRUE(GrDeviceFlush(m_device));
        for (const GrRecordedCmd & c : GrRecordCommands()) {
            if (c.type == DDI_CMD_SET_FOG)
                *fog = c.payload;
            if (c.type == DDI_CMD_SET_HAZE)
                *haze = c.payload;
        }
        GrRecordReset();
    }
};

} // namespace

TEST_F(EnvTest, CreateSetsTheDefaultFogAndDestroyTurnsItOff) {
    Environment * env = EnvCreate(ENV_RECT);
    std::vector<uint32_t> fog, haze;
    FogCommands(&fog, &haze);
    ASSERT_GE(fog.size(), 3u);
    // The fog payload starts with the colour, then the start and end distances as the raw bits of
    // floats, hence the comparison through MathFloatBits.
    EXPECT_EQ(fog[0], 0xFF608080u);
    EXPECT_EQ(fog[1], MathFloatBits(5000.0f));
    EXPECT_EQ(fog[2], MathFloatBits(15000.0f));
    ASSERT_GE(haze.size(), 2u);
    EXPECT_EQ(haze[0], MathFloatBits(1000.0f));
    EXPECT_EQ(haze[1], MathFloatBits(1000.0f));
    EXPECT_EQ(env->global.settings.mask, ENV_COMP_ALL);
    EXPECT_EQ(env->envArray.Count(), 0u);
    EXPECT_EQ(EnvGetWaterKind(env), 1u);
    EXPECT_EQ(EnvGetWaterFlags(env), 7u);
    EXPECT_FLOAT_EQ(EnvGetWaterLevel(env), 0.0f);
    EnvLighting light;
    EnvGetLighting(env, &light);
    // The default sun stands at pi / 4, the same angle that byte 32 gives in a written chunk.
    EXPECT_FLOAT_EQ(light.sunAngle, std::numbers::pi_v<float> / 4);
    EXPECT_EQ(light.sunColor.b, 128);
    EXPECT_FLOAT_EQ(light.secondaryIntensity, 0.7f);
    EnvDestroy(env);
    FogCommands(&fog, &haze);
    ASSERT_GE(fog.size(), 3u);
    // Only the leading words are compared, because a payload may hold more than these. Zeros for
    // colour, start and end are how the destroyed environment's fog is switched off.
    EXPECT_EQ(std::vector<uint32_t>(fog.begin(), fog.begin() + 3), (std::vector<uint32_t>{ 0, 0, 0 }));
    ASSERT_GE(haze.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(haze.begin(), haze.begin() + 2), (std::vector<uint32_t>{ 0, 0 }));
}

TEST_F(EnvTest, FogDistanceFollowsTheFogScaleAtInit) {
    struct Case {
        float scale;
        float stored;
        float distance;
    };
    // A scale of 0.05 is raised to the lower limit 0.1, hence 15000 * 0.1 = 1500. At 1.55 the
    // reported distance is 30750, which is more than the plain product.
    const Case cases[] = { { 1.0f, 1.0f, 15000.0f }, { 1.55f, 1.55f, 30750.0f }, { 0.1f, 0.1f, 1500.0f }, { 0.05f, 0.1f, 1500.0f } };
    for (const Case & c : cases) {
        EnvSetFogScale(c.scale);
        EXPECT_FLOAT_EQ(EnvGetFogScale(), c.stored);
        Environment * env = EnvCreate(ENV_RECT);
        EXPECT_FLOAT_EQ(EnvGetFogDistance(env), c.distance) << c.scale;
        // A later change waits for the next application.
        EnvSetFogScale(1.0f);
        EXPECT_FLOAT_EQ(EnvGetFogDistance(env), c.distance);
        EnvDestroy(env);
    }
    EnvSetFogScale(1.55f);
    Environment * env = EnvCreate(ENV_RECT);
    std::vector<uint32_t> fog, haze;
    FogCommands(&fog, &haze);
    // The device gets the plain product, 15000 * 1.55 = 23250, not the 30750 that
    // EnvGetFogDistance reports for the same scale. The two must not be interchanged.
    EXPECT_EQ(fog[2], MathFloatBits(15000.0f * 1.55f));
    EnvDestroy(env);
}

TEST_F(EnvTest, ImportsAWrittenChunkWithBothSkySizes) {
    // Both sky sizes must give the same values except for the haze offset, which reads as 0 in the
    // shorter form.
    for (bool sixteen : { false, true }) {
        MapWriterEnvironment w = TwoEntryChunk(sixteen);
        // Local 0 uses the plain entries and local 1 the named ones, far enough apart to land in
        // different partition cells.
        w.locals = { Local(0, 100, -200, 10, 20), Local(1, 3000, 3000, 100, 1000) };
        w.tags = { { 7, NONE, 0 }, { 9, 1, 0xFF } };
        Environment * env = Import(MapWriteEnvironment(w));
        ASSERT_TRUE(env) << sixteen;
        const EnvComponents & g = env->global.settings.comp;
        EXPECT_EQ(env->global.settings.mask, ENV_COMP_ALL);
        EXPECT_FLOAT_EQ(g.sunAngle, 32 * 0.024543693f);
        EXPECT_FLOAT_EQ(g.clouds.opacity, 0.5f);
        EXPECT_FLOAT_EQ(g.clouds.fadeBand, 0.25f);
        EXPECT_FLOAT_EQ(g.clouds.altitude, 2500.0f);
        // The tiling byte is scaled and then raised by 1, so byte 0 still tiles once and 255 gives
        // about 15.94.
        EXPECT_FLOAT_EQ(g.clouds.tiling, 255 * 0.05859375f + 1);
        EXPECT_FLOAT_EQ(g.clouds.driftSpeed, 0.125f);
        EXPECT_STREQ(g.clouds.texture, L"cloud.tex");
        EXPECT_FLOAT_EQ(g.post.tintAmount, 0.75f);
        EXPECT_EQ(g.post.tintColor.r, 30);
        EXPECT_EQ(g.fog.color.b, 10);
        EXPECT_FLOAT_EQ(g.fog.fogEnd, 9000.0f);
        EXPECT_FLOAT_EQ(g.fog.hazeEnd, -300.0f);
        EXPECT_FLOAT_EQ(g.lights.sunIntensity, 255 / 256.0f);
        EXPECT_STREQ(g.extraName, L"extra.tex");
        EXPECT_FLOAT_EQ(g.sky.domeScale2, 0.5f);
        EXPECT_STREQ(g.sky.ramp, L"ramp.tex");
        EXPECT_STREQ(g.sky.sun, L"sun.tex");
        EXPECT_FLOAT_EQ(g.sky.scrollSpeed1, 0.5f);
        EXPECT_FLOAT_EQ(g.sky.scrollSpeed2, -1.0f);
        EXPECT_FLOAT_EQ(g.sky.sunSize, 0.125f);
        EXPECT_FLOAT_EQ(g.sky.hazeOffset, sixteen ? 0.625f : 0.0f);
        EXPECT_EQ(g.water.kind, 3u);
        EXPECT_EQ(g.water.flags, 7u);
        EXPECT_FLOAT_EQ(g.water.values[0], -250.0f);
        EXPECT_FLOAT_EQ(g.water.values[9], 10.0f);
        EXPECT_STREQ(g.water.texture2, L"water2.tex");
        // Elevation byte 64 is pi / 2 and kept.
        EXPECT_FLOAT_EQ(g.wind.elevation, 64 * 0.024543693f);
        EXPECT_FLOAT_EQ(g.wind.speed, 255 * 3.90625f);
        EXPECT_FLOAT_EQ(g.wind.gustiness, 0.5f);

        ASSERT_EQ(env->envArray.Count(), 2u);
        // All-zero indexes: no component of its own, entry 0's values.
        const EnvRecord & plain = *env->envArray[0];
        EXPECT_EQ(plain.settings.mask, 0u);
        EXPECT_FLOAT_EQ(plain.settings.position.x, 100.0f);
        EXPECT_FLOAT_EQ(plain.settings.position.y, -200.0f);
        EXPECT_FLOAT_EQ(plain.settings.innerRadiusSq, 100.0f);
        EXPECT_FLOAT_EQ(plain.settings.outerRadiusSq, 400.0f);
        EXPECT_FLOAT_EQ(plain.settings.comp.clouds.altitude, 1000.0f);
        EXPECT_EQ(plain.settings.comp.clouds.texture, nullptr);
        // The sun angle is written once for the chunk and not taken from a pool, so a local with
        // no component of its own still has the global's angle.
        EXPECT_FLOAT_EQ(plain.settings.comp.sunAngle, g.sunAngle);
        EXPECT_EQ(plain.index, 0);
        EXPECT_EQ(plain.tag, nullptr);
        const EnvRecord & full = *env->envArray[1];
        EXPECT_EQ(full.settings.mask, ENV_COMP_CLOUDS | ENV_COMP_POST | ENV_COMP_FOG | ENV_COMP_LIGHTS | ENV_COMP_NAME | ENV_COMP_SKY | ENV_COMP_WATER | ENV_COMP_WIND);
        // Pooled: the same texture is the same pointer in every record.
        EXPECT_EQ(full.settings.comp.clouds.texture, g.clouds.texture);
        // The global and the second local hold one reference each. The first local names no
        // texture and adds none. The upper-case lookup shows that letter case doesn't matter.
        EXPECT_EQ(IEnvNameCount(L"CLOUD.TEX"), 2u);

        // The tags: 0xFFFF tags the global with index -1; only bit 0 of the
        // flags is kept.
        const EnvTag * t7 = env->tags.HashFind(7);
        ASSERT_TRUE(t7);
        EXPECT_EQ(t7->index, ENV_INDEX_GLOBAL);
        EXPECT_EQ(env->global.tag, t7);
        const EnvTag * t9 = env->tags.HashFind(9);
        ASSERT_TRUE(t9);
        EXPECT_EQ(t9->flags, ENV_TAG_FLAG_FADE_ONLY);
        EXPECT_EQ(full.tag, t9);

        // The locals are filed by their outer circle; the global is not.
        PartitionGatherCells(&env->partition, PartitionGetCellRect(&env->partition, { 2990, 2990, 3010, 3010 }));
        EXPECT_EQ(env->partition.m_result.Count(), 1u);
        EXPECT_TRUE(full.link.m_tags.Head());
        EXPECT_FALSE(env->global.link.m_tags.Head());
        EnvDestroy(env);
        // Destroying the environment must give back the references of the global and of the locals
        // alike. A count left here would also make the next pass of the loop fail.
        EXPECT_EQ(IEnvNameCount(L"cloud.tex"), 0u);
    }
}

TEST_F(EnvTest, WindElevationPastAQuarterTurnIsNegative) {
    MapWriterEnvironment w = TwoEntryChunk(false);
    w.pools[7][1] = MapWriteEnvWind(0, 65, 0, 0);
    Environment * env = Import(MapWriteEnvironment(w));
    ASSERT_TRUE(env);
    // 65 steps are about 1.595, just over pi / 2, so a full turn is taken off and about -4.688
    // remains. Byte 64 is exactly the quarter turn and stays positive, as the import test checks.
    EXPECT_FLOAT_EQ(env->global.settings.comp.wind.elevation, 65 * 0.024543693f - 2 * std::numbers::pi_v<float>);
    EXPECT_LT(env->global.settings.comp.wind.elevation, 0.0f);
    EnvDestroy(env);
}

TEST_F(EnvTest, ShapesSetTheCentreAndOuterRadius) {
    MapWriterEnvironment w = TwoEntryChunk(false);
    w.locals = { Local(1, 0, 0, 50, 60), Local(0, 9, 9, 1, 2) };
    // An empty shape list loads.
    w.hasShapes = true;
    Environment * env = Import(MapWriteEnvironment(w));
    ASSERT_TRUE(env);
    EXPECT_EQ(env->envArray[0]->shape.Count(), 0u);
    EnvDestroy(env);
    // Two records extend one outline; the centre is the mean of all.
    w.shapes = { { 0, { { 0, 0 }, { 400, 0 } } }, { 0, { { 400, 400 }, { 0, 400 } } }, { 1, { { 10, 10 } } }, { 1, {} } };
    env = Import(MapWriteEnvironment(w));
    ASSERT_TRUE(env);
    const EnvRecord & rec = *env->envArray[0];
    EXPECT_EQ(rec.shape.Count(), 4u);
    EXPECT_FLOAT_EQ(rec.settings.position.x, 200.0f);
    EXPECT_FLOAT_EQ(rec.settings.position.y, 200.0f);
    // The radius reaches the farthest corner from the centre (200, 200): 200 * 200 + 200 * 200 =
    // 80000. It replaces the 60 written with the local.
    EXPECT_FLOAT_EQ(rec.settings.outerRadiusSq, 80000.0f);
    // The inner radius stays: the width of the outline's edge fade.
    EXPECT_FLOAT_EQ(rec.settings.innerRadiusSq, 2500.0f);
    EXPECT_EQ(env->envArray[1]->shape.Count(), 1u);
    // With a single point the centre is that point, so the radius becomes 0 in place of the 2 that
    // was written.
    EXPECT_FLOAT_EQ(env->envArray[1]->settings.outerRadiusSq, 0.0f);
    // The global never holds an outline.
    EXPECT_EQ(env->global.shape.Count(), 0u);
    EnvDestroy(env);
}

// Each case spoils a good chunk; the import fails and frees everything.
TEST_F(EnvTest, CorruptChunksAreRefused) {
    auto good = [] {
        MapWriterEnvironment w = TwoEntryChunk(true);
        w.locals = { Local(1, 0, 0, 5, 10) };
        w.tags = { { 1, 0, 0 } };
        w.hasShapes = true;
        w.shapes = { { 0, { { 0, 0 }, { 10, 0 }, { 0, 10 } } } };
        return w;
    };
    struct Case {
        const char * what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        // Each one changes a single thing in a fresh copy of the good chunk.
        void (*spoil)(MapWriterEnvironment & w);
    };
    const Case cases[] = {
        { "version 17", [] (MapWriterEnvironment & w) { w.versionLow = 17; } },
        { "sky entries shorter than the version says", [] (MapWriterEnvironment & w) { w.versionHigh = 0; } },
        { "an empty pool", [] (MapWriterEnvironment & w) { w.pools[3].clear(); } },
        { "a pool index past its pool", [] (MapWriterEnvironment & w) { w.locals[0].index[5] = 2; } },
        { "a global index past its pool", [] (MapWriterEnvironment & w) { w.global[7] = 9; } },
        { "water kind 4", [] (MapWriterEnvironment & w) { w.pools[6][1][0] = 4; } },
        { "a name index past the names", [] (MapWriterEnvironment & w) { w.pools[4][1] = MapWriteEnvName(8); } },
        { "a tag of an environment that does not exist", [] (MapWriterEnvironment & w) { w.tags[0].index = 1; } },
        { "a shape of an environment that does not exist", [] (MapWriterEnvironment & w) { w.shapes[0].envIndex = 1; } },
        { "an empty first shape", [] (MapWriterEnvironment & w) { w.shapes[0].points.clear(); } },
    };
    // The unspoiled chunk must load first. Otherwise the refusals below could all come from a
    // mistake in the good chunk and would prove nothing.
    Environment * whole = Import(MapWriteEnvironment(good()));
    ASSERT_TRUE(whole) << "the good chunk";
    EnvDestroy(whole);
    for (const Case & c : cases) {
        MapWriterEnvironment w = good();
        c.spoil(w);
        // The import must also release what it had acquired before it met the fault. TearDown's
        // pool check covers that, since a refused import leaves nothing to destroy.
        EXPECT_EQ(Import(MapWriteEnvironment(w)), nullptr) << c.what;
    }
    const MapBytes chunk = MapWriteEnvironment(good());
    // Every truncation, a bad signature and no end tag; and no data.
    for (size_t n = 0; n < chunk.size(); ++n) {
        MapBytes cut(chunk.begin(), chunk.begin() + (long)n);
        EXPECT_EQ(Import(cut), nullptr) << n;
    }
    MapBytes bad = chunk;
    bad[0] ^= 1;
    EXPECT_EQ(Import(bad), nullptr);
    MapBytes noEnd = chunk;
    // The last byte of the chunk is the end tag, so changing it alone leaves the data before it
    // intact.
    noEnd.back() = 254;
    EXPECT_EQ(Import(noEnd), nullptr);
    // A size without data must be refused before anything is read through the null pointer.
    EXPECT_EQ(EnvImport(ENV_RECT, 100, nullptr, nullptr, nullptr, nullptr), nullptr);
    // Without dependency names every name index is past the list.
    EXPECT_EQ(EnvImport(ENV_RECT, (unsigned)chunk.size(), chunk.data(), nullptr, nullptr, nullptr), nullptr);
}

TEST_F(EnvTest, FadeCopiesTheComponentsOfTheToEnvironment) {
    MapWriterEnvironment w = TwoEntryChunk(false);
    w.locals = { Local(0, 100, 100, 10, 20), Local(1, 500, 500, 10, 20) };
    // Tags 2 and 4 both name local 1, and tag 3 names the global. Tag 2 carries the fade-only
    // flag, which doesn't stop it from being the source of a fade.
    w.tags = { { 1, 0, 0 }, { 2, 1, 1 }, { 3, NONE, 0 }, { 4, 1, 0 } };
    const MapBytes chunk = MapWriteEnvironment(w);
    Environment * env = Import(chunk);
    ASSERT_TRUE(env);
    EnvRecord & a = *env->envArray[0];
    const EnvRecord & b = *env->envArray[1];
    const unsigned cloudRefs = IEnvNameCount(L"cloud.tex");
    EXPECT_EQ(cloudRefs, 2u);

    // Tag 1's environment takes tag 2's components; where it lies, its
    // mask, index and tag stay.
    EnvFade(env, 1, 2, 3.0f);
    EXPECT_FLOAT_EQ(a.settings.comp.clouds.altitude, 2500.0f);
    EXPECT_EQ(a.settings.comp.clouds.texture, b.settings.comp.clouds.texture);
    // One reference more than before: the global, the source and now the target each hold the
    // name. A copy that took the pointer without acquiring it would release the name once too
    // often on destruction.
    EXPECT_EQ(IEnvNameCount(L"cloud.tex"), 3u);
    EXPECT_FLOAT_EQ(a.settings.position.x, 100.0f);
    EXPECT_EQ(a.settings.mask, 0u);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(a.tag, env->tags.HashFind(1));

    // Equal tags and two tags of one environment copy nothing harmful.
    EnvFade(env, 2, 2, 0);
    // Two different tags can lead to the same record, so comparing tags isn't enough to spot a
    // copy onto itself. The unchanged count shows that no reference is lost or gained.
    EnvFade(env, 2, 4, 0);
    EXPECT_EQ(IEnvNameCount(L"cloud.tex"), 3u);

    // An unknown to tag logs and changes nothing.
    {
        CLogCapture log;
        EnvFade(env, 1, 99, 0);
        EXPECT_TRUE(log.Contains("EnvFade() could not find tagged environment 99"));
    }
    EXPECT_FLOAT_EQ(a.settings.comp.clouds.altitude, 2500.0f);

    // A to tag of the global takes the global as its source.
    EnvFade(env, 1, 3, 0);
    EXPECT_FLOAT_EQ(a.settings.comp.clouds.altitude, env->global.settings.comp.clouds.altitude);
    EXPECT_EQ(a.settings.comp.sky.ramp, env->global.settings.comp.sky.ramp);

    // An unknown from tag fades the global environment.
    EnvFade(env, 77, 1, 0);
    EXPECT_FLOAT_EQ(env->global.settings.comp.clouds.altitude, a.settings.comp.clouds.altitude);
    EXPECT_EQ(env->global.settings.mask, ENV_COMP_ALL);
    EnvDestroy(env);
    // After this many copies in both directions the counts still come down to 0, so each fade
    // released what it replaced.
    EXPECT_EQ(IEnvNameCount(L"cloud.tex"), 0u);
    EXPECT_EQ(IEnvNameCount(L"ramp.tex"), 0u);
}

// Equal names share one pointer whatever their letter case, which lets other code compare textures
// by pointer. Each acquire needs one release, and the entry goes with the last. Null passes
// through both calls, but releasing a name that isn't in the pool is an assertion.
TEST_F(EnvTest, NamePoolCountsReferences) {
    const wchar_t * a = IEnvNameAcquire(L"Rock.tex");
    const wchar_t * b = IEnvNameAcquire(L"rock.TEX");
    EXPECT_EQ(a, b);
    EXPECT_EQ(IEnvNameCount(L"ROCK.tex"), 2u);
    EXPECT_EQ(IEnvNameAcquire(nullptr), nullptr);
    IEnvNameRelease(nullptr);
    IEnvNameRelease(a);
    EXPECT_EQ(IEnvNameCount(L"rock.tex"), 1u);
    IEnvNameRelease(b);
    EXPECT_EQ(IEnvNameCount(L"rock.tex"), 0u);
    EXPECT_EQ(AssertionOf([] { IEnvNameRelease(L"never.tex"); }), "entry");
}

TEST_F(EnvTest, ColourConversionRoundsAndChecksItsRange) {
    uint8_t out[4] = {};
    // The components are given in the order blue, green, red, alpha. Rounding is to the nearest
    // whole number with halves going up, so 127.5 becomes 128, and 255.4 still fits as 255.
    IEnvColorToBytes4({ 0.4f, 127.5f, 255.4f, 254.6f }, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 255);
    // The limit is 255.5 and excludes it, since that value would round to 256 and no longer fit a
    // byte. Each channel is tried on its own, so the assertion text shows that the right one is
    // checked.
    EXPECT_EQ(AssertionOf([&] { IEnvColorToBytes3({ 255.5f, 0, 0, 0 }, out); }), "color.b < 255.5");
    EXPECT_EQ(AssertionOf([&] { IEnvColorToBytes3({ 0, 300, 0, 0 }, out); }), "color.g < 255.5");
    EXPECT_EQ(AssertionOf([&] { IEnvColorToBytes3({ 0, 0, 256, 0 }, out); }), "color.r < 255.5");
    EXPECT_EQ(AssertionOf([&] { IEnvColorToBytes4({ 0, 0, 0, 999 }, out); }), "color.a < 255.5");
}

TEST_F(EnvTest, TheMapLoadsItsEnvironmentChunk) {
    MapWriterEnvironment w = TwoEntryChunk(false);
    w.locals = { Local(1, 0, 0, 5, 10) };
    std::vector<MapWriterChunk> chunks = TestMapChunks(MAP_STAGE_BLOAT);
    // The environment chunk has to stay the last element: the water is inserted just before it,
    // and the corrupt case at the end shortens chunks.back().
    chunks.push_back({ MAP_CHUNK_ENVIRONMENT, true, MapWriteEnvironment(w), { L"cloud.tex", L"ramp.tex", L"sky1.tex", L"sky2.tex", L"sun.tex", L"water1.tex", L"water2.tex", L"extra.tex" } });
    // The water: version 1, low quality, two noise layers named.
    chunks.insert(chunks.end() - 1, { MAP_CHUNK_WATER, true, { 1, 0, 0, 0, 0 }, { L"noise0.tex", L"noise1.tex" } });
    MapBytes file = MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, chunks);
    MsProgress progress;
    MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"env.map", 0, (unsigned)file.size(), file.data(), &progress);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->environment);
    // The water, loaded first, takes the global environment's texture
    // names.
    ASSERT_TRUE(map->water);
    EXPECT_EQ(map->water->m_reflectQuality, MAP_WATER_QUALITY_LOW);
    EXPECT_STREQ(map->water->noiseNames[1], L"noise1.tex");
    EXPECT_STREQ(map->water->patternName, L"water1.tex");
    EXPECT_STREQ(map->water->perturbationName, L"water2.tex");
    // An update drives it: amplitude 0 leaves the level at minus the base
    // height.
    map->environment->global.settings.comp.water.values[1] = 0.0f;
    EnvUpdate(map->environment, map->water, 0.1f, { 2000, 2000, 0 }, { 0, 1, 0 });
    EXPECT_EQ(MapWaterGetLevel(map->water), -map->environment->current.comp.water.values[0]);
    EXPECT_NE(map->water->technique, MAP_WATER_NONE);
    EXPECT_EQ(map->environment->envArray.Count(), 1u);
    EXPECT_STREQ(map->environment->global.settings.comp.sky.sun, L"sun.tex");
    // The test map's 6144 units in cells of 16 tiles.
    EXPECT_EQ(map->environment->partition.m_dims.x, 4u);
    MapDataDestroy(map);

    // Without the chunk the map makes the default environment.
    file = TestMapFile(MAP_STAGE_BLOAT);
    map = MapDataLoad(MAP_TYPE_CLIENT, L"test.map", 0, (unsigned)file.size(), file.data(), &progress);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->environment);
    EXPECT_FLOAT_EQ(map->environment->global.settings.comp.fog.fogEnd, 15000.0f);
    MapDataDestroy(map);

    // A corrupt chunk fails the load.
    chunks.back().data.resize(chunks.back().data.size() - 1);
    file = MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, chunks);
    CLogCapture log;
    EXPECT_FALSE(MapDataLoad(MAP_TYPE_CLIENT, L"env.map", 0, (unsigned)file.size(), file.data(), &progress));
}

namespace {

// A global of entry 0 everywhere; locals of entry 1 have every component.
MapWriterEnvironment BlendChunk () {
    MapWriterEnvironment w = TwoEntryChunk(false);
    for (uint16_t & i : w.global)
        i = 0;
    const uint8_t white[3] = { 250, 250, 250 };
    w.pools[2].push_back(MapWriteEnvFog(white, 300, 3000, 0, 0));
    return w;
}

} // namespace

// The weight is linear in the squared distance, not in the distance. A circle runs from 1 at the
// inner radius to 0 at the outer one, and an outline runs from 0 at its edge to 1 at the inner
// radius measured inwards.
TEST(EnvWeight, CirclesAndOutlines) {
    EnvRecord circle;
    circle.settings.position = { 1000, 1000 };
    circle.settings.innerRadiusSq = 100 * 100;
    circle.settings.outerRadiusSq = 200 * 200;
    struct Case {
        MathVec2 p;
        bool applies;
        float weight;
    };
    // At (1150, 1000) the squared distance is 22500, so the weight is (40000 - 22500) / (40000 -
    // 10000) = 0.5833. The outer circle itself still applies, with weight 0. A position that isn't
    // a number fails to apply rather than passing a NaN on into the blend.
    const Case cases[] = {
        { { 1150, 1000 }, true, 17500.0f / 30000.0f },
        { { 1000, 1050 }, true, 1.0f },
        { { 1200, 1000 }, true, 0.0f },
        { { 1201, 1000 }, false, 0.0f },
        { { NAN, 1000 }, false, 0.0f },
    };
    for (const Case & c : cases) {
        float w = -1;
        EXPECT_EQ(IEnvComputeWeight(c.p, circle, &w), c.applies) << c.p.x;
        if (c.applies) {
            EXPECT_NEAR(w, c.weight, 1e-5f) << c.p.x;
        }
    }
    float w = 0;
    ASSERT_TRUE(IEnvComputeWeight({ 1150, 1000 }, circle, &w));
    EXPECT_NEAR(w, 0.5833f, 1e-4f);
    // Equal radii: on the circle the weight is 1, not 0/0.
    circle.settings.innerRadiusSq = circle.settings.outerRadiusSq;
    ASSERT_TRUE(IEnvComputeWeight({ 1200, 1000 }, circle, &w));
    EXPECT_EQ(w, 1.0f);

    // An outline of 400 x 400 with an edge fade 50 units wide.
    EnvRecord shape;
    // No centre or outer radius is set here: the points decide whether a position is inside, and
    // the inner radius only sets the fade.
    for (MathVec2 p : { MathVec2{ 0, 0 }, MathVec2{ 400, 0 }, MathVec2{ 400, 400 }, MathVec2{ 0, 400 } })
        shape.shape.ArrayAdd(p);
    shape.settings.innerRadiusSq = 50 * 50;
    ASSERT_TRUE(IEnvComputeWeight({ 200, 200 }, shape, &w));
    EXPECT_EQ(w, 1.0f);
    ASSERT_TRUE(IEnvComputeWeight({ 25, 200 }, shape, &w));
    // The point is 25 units from the left edge, and 25 * 25 / (50 * 50) = 0.25.
    EXPECT_FLOAT_EQ(w, 0.25f);
    EXPECT_FALSE(IEnvComputeWeight({ 500, 200 }, shape, &w));
    // Without an edge fade the full weight starts just inside the outline, and again no division
    // by 0 may happen.
    shape.settings.innerRadiusSq = 0;
    ASSERT_TRUE(IEnvComputeWeight({ 1, 200 }, shape, &w));
    EXPECT_EQ(w, 1.0f);
}

TEST_F(EnvTest, UpdateBlendsTheEnvironmentsAtTheTarget) {
    MapWriterEnvironment w = BlendChunk();
    MapWriterEnvironment::Local b = Local(1, 3000, 0, 100, 200);
    b.index[2] = 2;
    // Locals 1 and 2 share one circle and differ only in fog. Local 3 stands alone at -3000, and
    // tag 5 marks it as fade-only.
    w.locals = { Local(1, 0, 0, 100, 200), Local(1, 3000, 0, 100, 200), b, Local(1, -3000, 0, 100, 200) };
    w.tags = { { 5, 3, 1 } };
    Environment * env = Import(MapWriteEnvironment(w));
    ASSERT_TRUE(env);
    const EnvComponents & g = env->global.settings.comp;
    const EnvComponents & l = env->envArray[0]->settings.comp;
    // If both fog ends were equal, the blends below would come out right whatever the weights
    // were.
    ASSERT_NE(g.fog.fogEnd, l.fog.fogEnd);

    // Outside every local environment: the global's values.
    EnvUpdate(env, nullptr, 0.1f, { 1500, 1500, 0 }, { 0, 0, 1 });
    EXPECT_EQ(env->gatherTotal, 0.0f);
    EXPECT_EQ(env->current.comp.fog.fogEnd, g.fog.fogEnd);
    EXPECT_EQ(env->current.comp.water.kind, g.water.kind);
    EXPECT_EQ(env->current.comp.lights.sunColor.r, g.lights.sunColor.r);

    // At weight 0.25: a quarter of the local and three quarters of the
    // global; unblended values from the chosen environment.
    EnvUpdate(env, nullptr, 0.1f, { std::sqrt(32500.0f), 0, 0 }, { 0, 0, 1 });
    EXPECT_NEAR(env->gatherTotal, 0.25f, 1e-5f);
    EXPECT_NEAR(env->current.comp.fog.fogEnd, 0.25f * l.fog.fogEnd + 0.75f * g.fog.fogEnd, 0.05f);
    EXPECT_NEAR(env->current.comp.post.tintAmount, 0.25f * l.post.tintAmount + 0.75f * g.post.tintAmount, 1e-5f);
    EXPECT_NEAR(env->current.comp.wind.speed, 0.25f * l.wind.speed, 1e-3f);
    EXPECT_NEAR(env->current.comp.water.values[1], 0.25f * l.water.values[1] + 0.75f * g.water.values[1], 1e-5f);
    // Kinds and textures can't be mixed, so the local supplies them even at a quarter of the
    // weight.
    EXPECT_EQ(env->current.comp.water.kind, l.water.kind);
    EXPECT_EQ(env->current.comp.clouds.texture, l.clouds.texture);
    EXPECT_EQ(env->current.comp.sky.sun, l.sky.sun);

    // Two environments at weight 1: their mean, the global takes no part;
    // the first gathered supplies the sun texture.
    EnvUpdate(env, nullptr, 0.1f, { 3000, 0, 0 }, { 0, 0, 1 });
    // A total below 1 is filled up with the global. From 1 on the global drops out and the weights
    // are divided by the total, so each of the two locals counts half and the fog ends at 6000.
    EXPECT_FLOAT_EQ(env->gatherTotal, 2.0f);
    EXPECT_FLOAT_EQ(env->current.comp.fog.fogEnd, (9000.0f + 3000.0f) / 2);
    EXPECT_FLOAT_EQ(env->current.comp.fog.fogStart, (100.0f + 300.0f) / 2);
    EXPECT_EQ(env->current.comp.fog.color.b, (10 + 250) / 2);
    EXPECT_EQ(env->current.comp.sky.sun, env->envArray[1]->settings.comp.sky.sun);

    // A fade-only environment is never weighed, even at its centre.
    EnvUpdate(env, nullptr, 0.1f, { -3000, 0, 0 }, { 0, 0, 1 });
    EXPECT_EQ(env->gatherTotal, 0.0f);
    EXPECT_EQ(env->current.comp.fog.fogEnd, g.fog.fogEnd);
    EnvDestroy(env);
}

TEST_F(EnvTest, UpdateSendsFogAndWindOnlyOnChange) {
    MapWriterEnvironment w = BlendChunk();
    w.locals = { Local(1, 0, 0, 100, 200) };
    Environment * env = Import(MapWriteEnvironment(w));
    ASSERT_TRUE(env);
    std::vector<uint32_t> fog, haze;
    // Takes the commands that the import sent out of the recording, so what follows comes from the
    // updates alone.
    FogCommands(&fog, &haze);
    // The global's wind is still and unchanged: no gusts run.
    const float windTime = IEnvGetWindTime();
    EnvUpdate(env, nullptr, 0.5f, { 1000, 1000, 0 }, { 0, 0, 1 });
    EXPECT_EQ(IEnvGetWindTime(), windTime);
    // FogCommands leaves the vectors alone when nothing was recorded, so without clearing them the
    // import's values would still be there and the checks for emptiness would fail.
    fog.clear();
    haze.clear();
    FogCommands(&fog, &haze);
    EXPECT_TRUE(fog.empty());
    EXPECT_TRUE(haze.empty());
    // Inside the local: its fog and its gusty wind.
    EnvUpdate(env, nullptr, 0.5f, { 0, 0, 0 }, { 0, 0, 1 });
    FogCommands(&fog, &haze);
    ASSERT_GE(fog.size(), 3u);
    EXPECT_EQ(fog[2], MathFloatBits(9000.0f));
    ASSERT_GE(haze.size(), 2u);
    // Haze heights are sent with their sign turned: the local's 200 arrives as -200.
    EXPECT_EQ(haze[0], MathFloatBits(-200.0f));
    // The clock moves by the time step of 0.5 as soon as a wind with gusts is current.
    EXPECT_FLOAT_EQ(IEnvGetWindTime(), windTime + 0.5f);
    const float length = std::sqrt(env->clothWind.x * env->clothWind.x + env->clothWind.y * env->clothWind.y + env->clothWind.z * env->clothWind.z);
    EXPECT_NEAR(length, 255 * 3.90625f, 255 * 3.90625f * 0.01f);
    // The models' cloths and clouds take the same wind.
    EXPECT_EQ(IModelClothWind().x, env->clothWind.x);
    EXPECT_EQ(IModelClothWind().y, env->clothWind.y);
    EXPECT_EQ(IModelClothWind().z, env->clothWind.z);
    EnvDestroy(env);
}

TEST_F(EnvTest, AFireworksNightRestoresTheGlobalEnvironment) {
    Environment * env = Import(MapWriteEnvironment(TwoEntryChunk(false)));
    ASSERT_TRUE(env);
    // A plain copy that takes no references, as the count of 1 asserted below shows. Its name
    // pointers stay usable because the environment, or the copy saved for the night, keeps the
    // names in the pool.
    const EnvSettings before = env->global.settings;
    const unsigned skyRefs = IEnvNameCount(L"sky1.tex");
    const unsigned rampRefs = IEnvNameCount(L"ramp.tex");
    ASSERT_EQ(skyRefs, 1u);
    const wchar_t * textures[4] = { L"p0.tex", L"p1.tex", L"p2.tex", L"p3.tex" };
    EnvFireworksStart(env, textures, L"night.tex", nullptr, 0);
    const EnvComponents & night = env->global.settings.comp;
    EXPECT_FLOAT_EQ(night.post.bloom, 0.6f);
    EXPECT_EQ(night.fog.color.r, 0);
    EXPECT_EQ(night.lights.sunColor.g, 127);
    EXPECT_FLOAT_EQ(night.lights.sunIntensity, 0.896094f);
    EXPECT_FLOAT_EQ(night.sky.hazeFalloff, 1.0f);
    EXPECT_EQ(night.sky.cloud1, nullptr);
    EXPECT_EQ(night.sky.cloud2, nullptr);
    // The saved copy holds its own references.
    EXPECT_EQ(IEnvNameCount(L"sky1.tex"), skyRefs);
    EXPECT_EQ(IEnvNameCount(L"ramp.tex"), rampRefs + 1);
    // A second start changes nothing.
    env->global.settings.comp.post.bloom = 0.7f;
    EnvFireworksStart(env, textures, L"night.tex", nullptr, 0);
    EXPECT_FLOAT_EQ(env->global.settings.comp.post.bloom, 0.7f);
    EnvFireworksStop(env);
    const EnvComponents & after = env->global.settings.comp;
    EXPECT_EQ(after.post.bloom, before.comp.post.bloom);
    EXPECT_EQ(after.fog.color.r, before.comp.fog.color.r);
    EXPECT_EQ(after.lights.sunIntensity, before.comp.lights.sunIntensity);
    EXPECT_EQ(after.sky.hazeFalloff, before.comp.sky.hazeFalloff);
    // Equal pointers, not just equal text: the name never left the pool, so the restored settings
    // hold the same entry as before.
    EXPECT_EQ(after.sky.cloud1, before.comp.sky.cloud1);
    EXPECT_EQ(after.sky.cloud2, before.comp.sky.cloud2);
    EXPECT_EQ(after.sky.ramp, before.comp.sky.ramp);
    EXPECT_EQ(env->global.settings.mask, ENV_COMP_ALL);
    EXPECT_EQ(IEnvNameCount(L"sky1.tex"), skyRefs);
    EXPECT_EQ(IEnvNameCount(L"ramp.tex"), rampRefs);
    // Stopping when no night is running must do nothing; a second restore would release names that
    // are no longer held.
    EnvFireworksStop(env);
    // A night still running at the end is undone with the environment.
    EnvFireworksStart(env, textures, L"night.tex", nullptr, 0);
    // Both the night's settings and the saved ones hold names at this point, and destruction has
    // to release both sets.
    EnvDestroy(env);
    EXPECT_EQ(IEnvNameCount(L"ramp.tex"), 0u);
    EXPECT_EQ(IEnvNameCount(L"sky1.tex"), 0u);
}

TEST(EnvSkyWeights, TheTwoHeaviestAreKeptAndScaledToOne) {
    TArray<EnvLayerWeight> list;
    // Additions for an index already in the list are summed, so four calls leave three entries:
    // 0.2, 0.5 and 0.3. The two heaviest are sorted downwards and divided by their sum of 0.8,
    // giving 0.625 and 0.375.
    IEnvWeightsAdd(&list, 7, 0.2f);
    IEnvWeightsAdd(&list, 3, 0.5f);
    IEnvWeightsAdd(&list, -1, 0.1f);
    IEnvWeightsAdd(&list, -1, 0.2f);
    ASSERT_EQ(list.Count(), 3u);
    IEnvWeightsKeepTwo(&list);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0].index, 3);
    EXPECT_FLOAT_EQ(list[0].weight, 0.625f);
    // The global's two additions add up.
    EXPECT_EQ(list[1].index, ENV_INDEX_GLOBAL);
    EXPECT_FLOAT_EQ(list[1].weight, 0.375f);
}

TEST(EnvSkyGeometry, DomeRingsAndTheSunQuad) {
    std::vector<EnvSkyVertex> v(ENV_SKY_VERTICES);
    std::vector<uint16_t> idx(ENV_SKY_INDICES);
    IEnvSkyBuildDome(1000.0f, v.data(), idx.data());
    // Eleven rings of 24 vertices make 264. Between them are ten bands of 23 quads with six
    // indexes each, 1380 in all.
    EXPECT_EQ(ENV_SKY_VERTICES, 264u);
    EXPECT_EQ(ENV_SKY_INDICES, 1380u);
    for (uint16_t i : idx)
        EXPECT_LT(i, ENV_SKY_VERTICES);
    EXPECT_NEAR(v[0].position.x, 1000.0f, 1e-3f);
    EXPECT_EQ(v[0].position.z, 0.0f);
    EXPECT_EQ(v[0].color, 0xFF010101u);
    EXPECT_EQ(v[0].u, 1.0f);
    // The first and last vertices of a ring carry the two ends of the texture, which is why 24
    // vertices make only 23 quads.
    EXPECT_EQ(v[23].u, 0.0f);
    // Ring 5 at the full height; the top ring closes the dome.
    EXPECT_EQ(v[5 * 24].position.z, -1000.0f);
    EXPECT_NEAR(v[10 * 24 + 7].position.x, 0.0f, 1e-3f);
    EXPECT_EQ(v[10 * 24].color, 0xFFFEFEFEu);
    EXPECT_EQ(v[10 * 24].v, 0.001953125f);
    // The first quad joins vertices 0 and 1 of the lowest ring to 24 and 25 above them, as two
    // triangles that share the diagonal from 0 to 25. The order of the corners sets the winding,
    // so it is checked exactly.
    const uint16_t first[6] = { 0, 25, 1, 0, 24, 25 };
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(idx[i], first[i]);

    EnvSkyVertex sun[4];
    // Along the x axis the quad is centred 100 units out and reaches 5 to each side and 2 up and
    // down. Corners 0 and 3 are diagonal opposites, so these two fix its whole extent.
    IEnvSkyBuildSunQuad(100.0f, 5.0f, 2.0f, { 1, 0, 0 }, sun);
    EXPECT_NEAR(sun[0].position.x, 100.0f, 1e-4f);
    EXPECT_NEAR(sun[0].position.y, 5.0f, 1e-4f);
    EXPECT_NEAR(sun[0].position.z, -2.0f, 1e-4f);
    EXPECT_NEAR(sun[3].position.y, -5.0f, 1e-4f);
    EXPECT_NEAR(sun[3].position.z, 2.0f, 1e-4f);
    EXPECT_EQ(sun[3].u, 1.0f);
    EXPECT_EQ(sun[3].v, 1.0f);
}

TEST_F(EnvTest, TheSkyDrawsThePairOfHeaviestEnvironments) {
    MapWriterEnvironment w = TwoEntryChunk(false);
    // Local 0 stands alone, so it can only be paired with the global. Locals 1 and 2 share a
    // circle, so they form a pair without it.
    w.locals = { Local(1, 3000, 0, 100, 200), Local(1, 0, 0, 100, 200), Local(1, 0, 0, 100, 200) };
    Environment * env = Import(MapWriteEnvironment(w));
    ASSERT_TRUE(env);
    const EnvSkyDome & sky = env->sky;

    // The global alone: one layer, no fade colour; the ramps of every
    // sky are cached once; the sun is built.
    EnvUpdate(env, nullptr, 0.1f, { 1500, 1500, 0 }, { 0, 1, 0 });
    EXPECT_EQ(sky.layerCount, 1u);
    EXPECT_EQ(sky.layers[0], ENV_INDEX_GLOBAL);
    EXPECT_EQ(sky.blendColor, 0u);
    // The global and the locals name the same ramp, so one cached texture serves them all.
    ASSERT_EQ(sky.ramps.Count(), 1u);
    EXPECT_STREQ(sky.ramps[0].name, L"ramp.tex");
    EXPECT_TRUE(sky.ramps[0].texture);
    EXPECT_TRUE(sky.sun);
    TArray<HGrModel> list;
    EnvRender(env, { 0, 0, -100 }, &list);
    // The cloud layer first, then the dome and the sun.
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list[0], env->clouds.models[0]);
    EXPECT_EQ(list[1], sky.dome);
    EXPECT_EQ(list[2], sky.sun);

    // Environment 0 at 0.5833 with the global: a new pair, though a
    // packed word would read both as -1.
    EnvUpdate(env, nullptr, 0.1f, { 3150, 0, 0 }, { 0, 1, 0 });
    ASSERT_EQ(sky.layerCount, 2u);
    EXPECT_EQ(sky.layers[0], 0);
    EXPECT_EQ(sky.layers[1], ENV_INDEX_GLOBAL);
    // The colour holds the second layer's weight in each of its bytes. The global's share is 1 -
    // 0.5833 = 0.4167, and 0x6B is 107 of 256, or about 0.418.
    EXPECT_EQ(sky.blendColor, 0x6B6B6B6Bu);

    // Two at weight 1: each 0.5.
    EnvUpdate(env, nullptr, 0.1f, { 0, 0, 0 }, { 0, 1, 0 });
    EXPECT_EQ(sky.layers[0], 1);
    EXPECT_EQ(sky.layers[1], 2);
    EXPECT_EQ(sky.blendColor, 0x80808080u);

    // A fireworks night invalidates the layers and caches its ramp.
    const wchar_t * textures[4] = { L"p0.tex", L"p1.tex", L"p2.tex", L"p3.tex" };
    EnvFireworksStart(env, textures, L"night.tex", nullptr, 0);
    // The invalid count matches no real set of layers, so the next update has to rebuild the sky
    // even though the target hasn't moved. Stopping the night does the same.
    EXPECT_EQ(sky.layerCount, ENV_LAYERS_INVALID);
    EXPECT_EQ(sky.ramps.Count(), 2u);
    EnvUpdate(env, nullptr, 0.1f, { 0, 0, 0 }, { 0, 1, 0 });
    EXPECT_EQ(sky.layerCount, 2u);
    EnvFireworksStop(env);
    EXPECT_EQ(sky.layerCount, ENV_LAYERS_INVALID);
    EnvDestroy(env);
}

TEST(EnvCloudMask, SizesSamplesAndAlpha) {
    struct Side {
        unsigned vertices, side;
    };
    // 256 vertices make a 128 mask, 257 (a whole number of chunks and one)
    // a 256 mask; too few vertices make none.
    for (const Side & c : { Side{ 256, 128 }, Side{ 128, 64 }, Side{ 257, 256 }, Side{ 65, 64 }, Side{ 5, 4 }, Side{ 2, 0 }, Side{ 1, 0 }, Side{ 0, 0 } })
        EXPECT_EQ(IEnvCloudMaskSide(c.vertices), c.side) << c.vertices;
    // The texels span the vertices edge to edge and never reach past them.
    EXPECT_EQ(IEnvCloudMaskVertex(0, 256, 257), 0u);
    EXPECT_EQ(IEnvCloudMaskVertex(255, 256, 257), 256u);
    EXPECT_EQ(IEnvCloudMaskVertex(127, 128, 256), 255u);
    EXPECT_EQ(IEnvCloudMaskVertex(64, 128, 256), 128u);

    struct Alpha {
        float t, altitude, band, alpha;
    };
    const Alpha alphas[] = {
        { 400, 1000, 0.25f, 1.0f },
        { 500, 1000, 0.25f, 1.0f },
        { 750, 1000, 0.25f, 0.5f },
        { 1100, 1000, 0.25f, 0.0f },
        // At altitude 0 there is no band: full up to the layer, none above.
        { -10, 0, 0.25f, 1.0f },
        { 0, 0, 0.25f, 1.0f },
        { 10, 0, 0.25f, 0.0f },
    };
    for (const Alpha & a : alphas)
        EXPECT_FLOAT_EQ(IEnvCloudMaskAlpha(a.t, a.altitude, a.band), a.alpha) << a.t << " " << a.altitude;

    // 250 units below the layer: a quarter of opacity x weight.
    EXPECT_EQ(IEnvCloudAlpha(-1350, 1600, 1.0f, 1.0f), 63u);
    EXPECT_EQ(IEnvCloudAlpha(-5000, 1600, 0.5f, 0.5f), 63u);
    EXPECT_EQ(IEnvCloudAlpha(-1600, 1600, 1.0f, 1.0f), 0u);
}

TEST(EnvCloudGeometry, TheDiscFadesToItsRim) {
    std::vector<EnvSkyVertex> v(ENV_CLOUD_VERTICES);
    std::vector<uint16_t> idx(ENV_CLOUD_INDICES);
    IEnvCloudBuildDisc(v.data(), idx.data());
    // Six bands of 23 quads with six indexes each make 828. The first ring is gathered in the
    // centre, and the seventh is the rim, where alpha reaches 0 so that no hard edge shows.
    EXPECT_EQ(ENV_CLOUD_INDICES, 828u);
    for (uint16_t i : idx)
        EXPECT_LT(i, ENV_CLOUD_VERTICES);
    EXPECT_EQ(v[3].color, 0xFFFFFFFFu);
    EXPECT_EQ(v[3].position.x, 0.0f);
    EXPECT_EQ(v[6 * 24].color >> 24, 0u);
    EXPECT_NEAR(v[6 * 24].position.x, 28072.0f, 1e-2f);
    EXPECT_NEAR(v[6 * 24].u, 0.5f, 1e-6f);
    EXPECT_EQ(v[3 * 24].color >> 24, 191u);
}

TEST_F(EnvTest, MasksAreMadePerCloudAltitudeUpToFive) {
    MapWriterEnvironment w = TwoEntryChunk(false);
    // Entries 2 to 6: five more altitudes with a band; entry 7 without one.
    for (uint32_t k = 0; k < 5; ++k)
        w.pools[0].push_back(MapWriteEnvClouds(255, 64, 3000 + 100 * k, 0, 0, 0));
    w.pools[0].push_back(MapWriteEnvClouds(255, 0, 5000, 0, 0, 0));
    for (uint16_t k = 2; k <= 7; ++k) {
        // Entry k stands at -4000 + 1000 * k and becomes local k - 2. For example, entry 6, the
        // altitude without a mask, is local 4 at x = 2000. The circles of radius 200 don't
        // overlap, so each target below meets one local at most.
        MapWriterEnvironment::Local l = Local(1, -4000 + 1000 * k, 0, 100, 200);
        l.index[0] = k;
        w.locals.push_back(l);
    }
    const MapBytes chunk = MapWriteEnvironment(w);
    ITerrain::Terrain * terrain = TerrainCreate({ ENV_RECT.x0, ENV_RECT.y0, ENV_RECT.x1, ENV_RECT.y1 }, 0);
    CLogCapture log;
    Environment * env = EnvImport(ENV_RECT, (unsigned)chunk.size(), chunk.data(), NAMES.c_str(), terrain, nullptr);
    ASSERT_TRUE(env);
    const EnvCloudLayers & c = env->clouds;
    for (unsigned i = 0; i < ENV_CLOUD_MASKS; ++i)
        EXPECT_TRUE(c.masks[i]) << i;
    EXPECT_EQ(c.maskAltitudes[0], 2500.0f);
    EXPECT_EQ(c.maskAltitudes[4], 3300.0f);
    EXPECT_TRUE(log.Contains("Maps can have a maximum of 5 cloud alpha textures."));

    // The global's layer and the first local's draw masked; the sixth
    // altitude's unmasked, and so does the layer without a band.
    struct Case {
        float x;
        int32_t layer;
        uint32_t masked;
    };
    const Case cases[] = { { 5000, ENV_INDEX_GLOBAL, 1 }, { -2000, 0, 1 }, { 2000, 4, 0 }, { 3000, 5, 0 } };
    for (const Case & k : cases) {
        EnvUpdate(env, nullptr, 0.1f, { k.x, 0, 0 }, { 0, 1, 0 });
        ASSERT_EQ(c.layerCount, 1u) << k.x;
        EXPECT_EQ(c.layers[0], k.layer) << k.x;
        EXPECT_TRUE(c.models[0]) << k.x;
        EXPECT_EQ(c.masked[0], k.masked) << k.x;
    }

    // Refused materials leave the layer without a model.
    EnvCloudsInvalidate(&env->clouds);
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, -1);
    EnvUpdate(env, nullptr, 0.1f, { -2000, 0, 0 }, { 0, 1, 0 });
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
    EXPECT_FALSE(c.models[0]);
    EXPECT_EQ(c.masked[0], 0u);
    TArray<HGrModel> list;
    EnvRender(env, { 0, 0, 0 }, &list);
    // A layer without a model must be left out of the list rather than handed on as a null handle.
    for (HGrModel m : list)
        EXPECT_NE(m, nullptr);
    EnvDestroy(env);
    // The terrain was passed to the import, so it is destroyed after the environment.
    TerrainDestroy(terrain);
}

namespace {

// How a model's first submodel is drawn: a material file, layers or a
// program.
enum class Drawn {
    FILE,
    LAYERS,
    PROGRAM
};

// Counts the material validations recorded since the calls were last cleared. The comparison adds
// 1 for a match and 0 otherwise.
unsigned Validations () {
    unsigned n = 0;
    for (uint32_t type : GrRecordTypes())
        n += type == DDI_CMD_VALIDATE_MATERIAL;
    return n;
}

// Tells the three ways apart by what the material reports. The program's type is tested first, so
// a material file counts as FILE whatever layers it has; after that, a layer count of 0 means that
// a program does the drawing. The layer count is written on all paths, so the caller can check it
// too.
Drawn DrawnBy (HGrModel model, unsigned * layerCount) {
    CIGrMaterial * material = IGrModelGetSubmodel(IGrModelFromHandle(model), 0)->material;
    uint32_t shaderId, shaderFlags, collageId, materialFlags;
    unsigned sort;
    IGrMaterialGetDrawInfo(material, &shaderId, &shaderFlags, &collageId, &materialFlags, &sort);
    uint32_t ops[8], flags[8];
    *layerCount = IGrMaterialGetLayers(material, 8, ops, flags);
    if (DdiProgramGetType(shaderId) == 1)
        return Drawn::FILE;
    return *layerCount ? Drawn::LAYERS : Drawn::PROGRAM;
}

} // namespace

TEST_F(EnvTest, TheSkyTakesItsProgrammablePathByTheDevice) {
    // One row for each kind of device. shader tells whether the second dome and the sky constants
    // are used, dome how the main dome is drawn, and validations how many material checks come on
    // top of those in the first row.
    struct Case {
        const char * name;
        uint32_t caps;
        bool validates;
        bool shader;
        Drawn dome;
        unsigned validations;
    };
    // The last two rows have equal caps and differ only in whether the validation passes. After a
    // refusal the main dome falls back to layers, while the second dome and the constants remain
    // in use.
    const Case cases[] = {
        { "no programs", 0x8000, true, false, Drawn::LAYERS, 0 },
        { "material files only", 0x808000, true, true, Drawn::FILE, 0 },
        { "program materials", 0x808200, true, true, Drawn::PROGRAM, 2 },
        { "program refused", 0x808200, false, true, Drawn::LAYERS, 2 },
    };
    // The caps below are stored for the windowed mode, so the device must be in that mode for them
    // to count.
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    unsigned others = 0;
    // Reads a shader constant back by name. An id past the device's table gives -99, which differs
    // from the -1 of a cleared constant, so "no such constant" and "not written" can be told
    // apart.
    auto constant = [&] (const char name[]) {
        const TArray<GrShaderConstant> & all = IGrDeviceFromHandle(m_device)->m_shaderConstants;
        const uint32_t id = GrMaterialConstantGetId(name);
        std::vector<float> v(4, -99.0f);
        if (id < all.Count())
            std::memcpy(v.data(), all[id].v, 16);
        return v;
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, ENV_SKY_CAPS_METRIC, c.caps);
        GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, c.validates ? 0 : 1);
        // Constants stay on the device from one row to the next. Writing -1 first makes a value
        // left by the previous row impossible to mistake for a fresh one.
        const float cleared[4] = { -1, -1, -1, -1 };
        for (const char * name : { "skyBlendWeights0", "skyBlendWeights1", "skyHazeScale", "skyCloudScroll1", "skyCloudScroll2" }) {
            uint32_t words[4];
            std::memcpy(words, cleared, 16);
            GrDeviceSetShaderConstant(m_device, GrMaterialConstantGetId(name), words);
        }
        MapWriterEnvironment w = TwoEntryChunk(false);
        w.locals = { Local(1, 3000, 0, 100, 200) };
        Environment * env = Import(MapWriteEnvironment(w));
        ASSERT_TRUE(env);
        const EnvSkyDome & sky = env->sky;
        // Drops the calls made during the import, so the validations counted at the end come from
        // this row's updates and rendering.
        GrRecordClearCalls();

        // The global alone: one layer, no blend constants.
        EnvUpdate(env, nullptr, 0.1f, { 1500, 1500, 0 }, { 0, 1, 0 });
        EXPECT_EQ(sky.shader != 0, c.shader);
        EXPECT_EQ(sky.secondDome != nullptr, c.shader);
        EXPECT_EQ(constant("skyBlendWeights0")[3], -1.0f);
        unsigned layers = 0;
        EXPECT_EQ(DrawnBy(sky.dome, &layers), c.dome);
        if (c.dome == Drawn::LAYERS) {
            EXPECT_EQ(layers, 2u);
        }

        // Environment 0 with the global: two layers, the
        // weights as constants or in the dome's colour.
        EnvUpdate(env, nullptr, 0.1f, { 3150, 0, 0 }, { 0, 1, 0 });
        ASSERT_EQ(sky.layerCount, 2u);
        // The dome must be drawn the same way with two layers as with one. In the layered form
        // each sky takes two material layers, hence 2 before and 4 now.
        EXPECT_EQ(DrawnBy(sky.dome, &layers), c.dome);
        if (c.dome == Drawn::LAYERS) {
            EXPECT_EQ(layers, 4u);
        }
        if (c.shader) {
            EXPECT_FLOAT_EQ(constant("skyBlendWeights0")[3], sky.weights[0].weight);
            EXPECT_FLOAT_EQ(constant("skyBlendWeights1")[3], sky.weights[1].weight);
            EXPECT_EQ(constant("skyBlendWeights0")[0], 0.0f);
            unsigned secondLayers = 0;
            EXPECT_EQ(DrawnBy(sky.secondDome, &secondLayers), c.caps & ENV_SKY_CAPS_PROGRAMS ? Drawn::PROGRAM : Drawn::FILE);
        } else {
            EXPECT_EQ(constant("skyBlendWeights0")[3], -1.0f);
        }
        // Only a dome drawn by a program takes the weights from the constants alone. The other two
        // ways still need the second weight in the dome's colour.
        EXPECT_EQ(sky.blendColor, c.dome == Drawn::PROGRAM ? 0u : 0x6B6B6B6Bu);
        EXPECT_EQ(sky.secondCloud, 1u);

        // The second dome is drawn at its scale, between the dome and the
        // sun; the haze and scroll constants follow the current sky.
        TArray<HGrModel> list;
        EnvRender(env, { 0, 0, -100 }, &list);
        unsigned at = 0;
        // Cloud layers come before the dome, and their number isn't fixed here, so the dome is
        // searched for. If it were missing, at would equal the count and the next assertion would
        // fail.
        while (at < list.Count() && list[at] != sky.dome)
            ++at;
        ASSERT_EQ(list.Count(), at + (c.shader ? 3u : 2u));
        EXPECT_EQ(list[list.Count() - 1], sky.sun);
        if (c.shader) {
            EXPECT_EQ(list[at + 1], sky.secondDome);
            unsigned count = 0;
            const GrMatrix * m = nullptr;
            IGrModelGetSubmodelTransforms(IGrModelFromHandle(sky.secondDome), 0, &count, &m);
            ASSERT_TRUE(m);
            // The sky's second scale is capped at 0.95 and then halved towards 1, so the second
            // dome stays inside the first. Both environments have 0.5 here, which gives 0.5 * 0.5
            // + 0.5 = 0.75.
            EXPECT_FLOAT_EQ(m->m[0][0], std::min(env->current.comp.sky.domeScale2, 0.95f) * 0.5f + 0.5f);
            const float falloff = env->current.comp.sky.hazeFalloff;
            EXPECT_FLOAT_EQ(constant("skyHazeScale")[0], 1.0f / (falloff * falloff));
            EXPECT_FLOAT_EQ(constant("skyHazeScale")[1], -env->current.comp.sky.hazeOffset);
            // The scroll is kept as an angle, while the shader takes the fraction of a turn, so
            // whole turns are removed after the division by 2 pi.
            EXPECT_FLOAT_EQ(constant("skyCloudScroll1")[0], std::fmod(sky.scroll[0] / 6.2831855f, 1.0f));
            EXPECT_FLOAT_EQ(constant("skyCloudScroll2")[0], std::fmod(sky.scroll[1] / 6.2831855f, 1.0f));
            // A haze falloff of 0 hazes nothing.
            EnvSky flat = env->current.comp.sky;
            flat.hazeFalloff = 0.0f;
            // The list is emptied because rendering appends to it. A falloff of 0 can't go through
            // 1 / (falloff * falloff), so a fixed value takes its place.
            list.ArrayTruncate(0);
            EnvSkyRender(&env->sky, flat, &list);
            EXPECT_EQ(constant("skyHazeScale")[0], ENV_SKY_HAZE_NONE);
        } else {
            EXPECT_EQ(constant("skyHazeScale")[0], -1.0f);
        }
        // The sky's validations beside those of the water and clouds,
        // which the first case counts alone.
        if (&c == cases)
            others = Validations();
        EXPECT_EQ(Validations() - others, c.validations);
        EnvDestroy(env);
    }
    // The last row leaves validation refused on the recorder, so this is put back before the test
    // ends.
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
}
