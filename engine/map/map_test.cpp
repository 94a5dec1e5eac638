#include "engine/map/environment/env.h"
#include "engine/map/maplocal.h"
#include "engine/map/sound/mapsound.h"
#include "engine/map/test/maptestmaps.h"

#include "engine/map/path/pathlocal.h"
#include "engine/map/pathex/pathex.h"
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/trntex.h"
#include "engine/map/zones/znlocal.h"

#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A loaded map of the test file, 6144 units square centred on 0.
class MapQueryTest : public MapTest {
protected:
    void SetUp () override {
        MapTest::SetUp();
        const MapBytes file = TestMapFile(MAP_STAGE_BLOAT);
        MsProgress progress;
        MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"test.map", 0, (unsigned)file.size(), file.data(), &progress);
        ASSERT_TRUE(map);
        // The outside library's mesh is loaded only where a test asks.
        PeDestroy(map->pathex);
        map->pathex = PeCreate();
        PropSet(MAP_PROP_SLOT, map);
    }
};

AgentPoint Point (float x, float y, uint32_t plane = 0) {
    return { x, y, plane, 0 };
}

} // namespace

TEST_F(MapQueryTest, AltitudeClampsPointsIntoTheMapAndRefusesBadInput) {
    CLogCapture log;
    float altitude = 0;
    MathVec3 normal{};
    EXPECT_TRUE(MapQueryAltitude(Point(-3082, -3072), 3, &altitude, &normal));
    EXPECT_EQ(altitude, (float)TEST_MAP_HEIGHT);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("MapQueryAltitude() invalid params point=(-3082.000000,-3072.000000,0) mapRect=(-3072.000000,-3072.000000,3072.000000,3072.000000)"));
    EXPECT_NEAR(normal.z, -1.0f, 1e-6f);
    // A negative or NaN radius counts as 0; a point not finite answers 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float radius : { -5.0f, nan }) {
        EXPECT_TRUE(MapQueryAltitude(Point(0, 0), radius, &altitude, nullptr));
        EXPECT_EQ(altitude, (float)TEST_MAP_HEIGHT);
    }
    for (float bad : { nan, std::numeric_limits<float>::infinity() }) {
        altitude = 7;
        EXPECT_FALSE(MapQueryAltitude(Point(bad, 0), 1, &altitude, nullptr));
        EXPECT_EQ(altitude, 0.0f);
        EXPECT_EQ(MapGetTerrainAltitude({ 0, bad }, 1), 0.0f);
    }
    EXPECT_EQ(MapGetAltitude(Point(0, 0), 1), (float)TEST_MAP_HEIGHT);
    EXPECT_EQ(MapGetTerrainAltitude({ 0, 0 }, -1), (float)TEST_MAP_HEIGHT);
    // On a prop plane whose props do not answer, 0 though the terrain did.
    EXPECT_FALSE(MapQueryAltitude(Point(0, 0, 2), 1, &altitude, &normal));
    EXPECT_EQ(altitude, (float)TEST_MAP_HEIGHT);
}

TEST_F(MapQueryTest, TheOutsideLibraryAnswersWhenItsMeshIsLoaded) {
    // The test tree's library: height x + 2y over [-1000, 1000] square,
    // points taken at whole units.
    PeDestroy(MapGetRecord()->pathex);
    MapGetRecord()->pathex = PeCreateFromData(4, "PEX1");
    ASSERT_TRUE(PeIsLoaded(MapGetRecord()->pathex));
    float altitude = 0;
    MathVec3 normal{};
    EXPECT_TRUE(MapQueryAltitude(Point(100, 50), 1, &altitude, &normal));
    EXPECT_EQ(altitude, -200.0f);
    // Its walk, not the path map's: the target rounded.
    AgentPoint path[4];
    unsigned count = 0;
    MapFindPath(Point(0, 0), { 100.4f, 50.6f }, 1, 2, &count, path);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(path[0].x, 100.0f);
    EXPECT_EQ(path[0].y, 51.0f);
}

TEST_F(MapQueryTest, PathsAndDistances) {
    // The ground is open but for the collision's triangle, (1000, 1000),
    // (1400, 1000), (1400, 1400).
    AgentPoint path[8];
    unsigned count = 9;
    MapFindPath(Point(5, 6), { 0, 0 }, 1, 4, &count, path);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(path[0].x, 5.0f);
    // maxCount 0 gives no point at all.
    path[0] = Point(-1, -1);
    MapFindPath(Point(5, 6), { 0, 0 }, 1, 0, &count, path);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(path[0].x, -1.0f);
    MapFindPathTrack(Point(5, 6), Point(5, 6), 100, 0, &count, path);
    EXPECT_EQ(count, 0u);
    MapFindPathTrack(Point(5, 6), Point(5, 6), 100, 4, &count, path);
    EXPECT_EQ(count, 1u);
    // A walk over open ground reaches the target and ends exactly on it.
    MapFindPathTrack(Point(0, 0), Point(100, 0), 500, 4, &count, path);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(path[count - 1].x, 100.0f);
    EXPECT_EQ(path[count - 1].y, 0.0f);
    // One that the triangle stops short searches round it.
    MapFindPathTrack(Point(1300, 900), Point(1300, 1500), 5000, 8, &count, path);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(path[count - 1].x, 1300.0f);
    EXPECT_EQ(path[count - 1].y, 1500.0f);
    // Distances: near points need no search, the limit bounds the answer,
    // the order of the points does not matter.
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(0.9f, 0), 100, false), 0.9f);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(0.9f, 0), 0.5f, false), 0.9f);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(0, 3), 0.5f, true), 1.5f);
    EXPECT_NEAR(MapGetPathDistance(Point(0, 0), Point(30, 40), 1000, false), 50.0f, 0.01f);
    const float round = MapGetPathDistance(Point(1300, 900), Point(1300, 1500), 5000, false);
    EXPECT_GT(round, 600.0f + 1);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(1300, 1500), Point(1300, 900), 5000, false), round);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(30, 80), 10, false), 11.0f);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(30, 40), 1000, true), 50.0f);
}

TEST_F(MapQueryTest, PreferencesSurfacesAndModes) {
    MapSetPref(MAP_PREF_FULL_DETAIL, 1);
    MapSetPref(MAP_PREF_FULL_DETAIL, 2);
    // The full-detail switch is read back rather than refused.
    EXPECT_EQ(MapGetPref(MAP_PREF_FULL_DETAIL), 1u);
    MapSetPref(MAP_PREF_FULL_DETAIL, 0);
    EXPECT_EQ(MapGetPref(MAP_PREF_FULL_DETAIL), 0u);
    MapSetPref(MAP_PREF_REFLECTION, 2);
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTION), 2u);
    EXPECT_EQ(AssertionOf([] { (void)MapGetPref(4); }), "No valid case for switch variable 'pref'");
    // The terrain's tile flags: 0x43 on its upper half (0x40 reads as 4),
    // 0x18 on its lower.
    EXPECT_EQ(MapGetSurfaceType(Point(0, 1500)), 4u);
    EXPECT_EQ(MapGetSurfaceType(Point(0, -1500)), 0x18u);
    EXPECT_EQ(MapGetSurfaceType(Point(99999, 0)), 0u);
    EXPECT_EQ(MapGetSurfaceType(Point(0, 0, 3)), 0u);
    // A cinematic runs the terrain at the second budget; its end goes back
    // to the first with updates on (0x2: suspended).
    const ITerrain::UpdateState & update = *MapGetRecord()->terrain->update;
    // The zones' props stop fading when they hide the target meanwhile.
    const Zones * zones = MapGetRecord()->zones;
    ASSERT_TRUE(zones);
    MapCinematicBegin();
    EXPECT_EQ(MapGetRecord()->cinematic, 1u);
    EXPECT_EQ(update.m_budget, 5000u);
    EXPECT_TRUE(zones->map.targetFadeDisabled);
    MapCinematicEnd();
    EXPECT_EQ(update.m_budget, 3000u);
    EXPECT_FALSE(update.flags & 0x2);
    EXPECT_FALSE(zones->map.targetFadeDisabled);
    MathVec2 size;
    MapGetElement(&size, 1);
    EXPECT_EQ(size.x, 96.0f);
    EXPECT_EQ(AssertionOf([&] { MapGetElement(&size, 2); }), "element < MAP_ELEMENTS");
    MapSetMissionId(77);
    EXPECT_EQ(MapGetMissionId(), 77u);
    MathVec3 eye, target;
    MapGetLoadingCamera(&eye, &target);
    EXPECT_EQ(target.x, 4.0f);
    EXPECT_EQ(MapGetStartPointCount(0), 1u);
    EXPECT_FALSE(MapGetStartPoint(0, 1));
    EXPECT_EQ(AssertionOf([] { (void)MapGetStartPointCount(3); }), "type < MAP_MISSION_START_TYPES");
    EXPECT_TRUE(MapGetCubeMapAt({ 0, 0, 0 }));
    HGrTextureCube global = MapGetCubeMapByIndex(1);
    EXPECT_TRUE(global);
    HandleClose(global);
    const float from[3] = { 1, 2, 3 };
    float distance = 1;
    EXPECT_FALSE(MapIntersectLine(from, from, 0x10, &distance, 0));
}

TEST_F(MapQueryTest, RaysAndLinesMeetTheTerrain) {
    // The terrain lies flat at 25: a ray down from -100 meets it there.
    MathVec3 hit{};
    uint32_t plane = 9;
    EXPECT_FALSE(MapIntersectRay({ 0, 0, -100 }, { 0, 0, -1 }, &hit, &plane));
    EXPECT_EQ(plane, 0u);
    EXPECT_TRUE(MapIntersectRay({ 0, 0, -100 }, { 0, 0, 1 }, &hit, &plane));
    EXPECT_NEAR(hit.z, (float)TEST_MAP_HEIGHT, 0.01f);
    EXPECT_EQ(plane, 0u);
    // Past the ray's reach of 25000: no hit.
    EXPECT_FALSE(MapIntersectRay({ 0, 0, -30000 }, { 0, 0, 1 }, &hit, &plane));
    const float from[3] = { 0, 0, -100 };
    const float to[3] = { 0, 0, 100 };
    float fraction = 1;
    EXPECT_FALSE(MapIntersectLine(from, to, 4, &fraction, 0));
    EXPECT_TRUE(MapIntersectLine(from, to, 0x10, &fraction, 0));
    EXPECT_NEAR(fraction, (100.0f + TEST_MAP_HEIGHT) / 200, 1e-4f);
}

TEST(MapNoMap, OnlyTheMapFreeCallsWork) {
    EXPECT_FALSE(MapIsCreated());
    EXPECT_FALSE(MapGetCubeMapByIndex(1));
    MapCinematicEnd();
    MapApplyTerrainPrefs();
    MapDestroy();
    EXPECT_EQ(AssertionOf([] { (void)MapGetMissionId(); }), "map");
    // The game's environment switches wait for a map.
    EnvFade(1, 2, 0.5f);
    EnvSwitchOn(0);
    EnvSwitchOff();
}

TEST(MapPathOverlay, GridCellsBecomeRedTexels) {
    const uint8_t grid[4] = { 1, 0, 0, 1 };
    uint16_t same[4];
    IMapPathGridToTexture(grid, 2, 2, same, 2, 2);
    EXPECT_EQ(same[0], 0x7800u);
    EXPECT_EQ(same[1], 0u);
    // A 3 x 1 grid on 4 texels: each texel the covered cells' weighted mean.
    const uint8_t row[3] = { 1, 0, 1 };
    uint16_t wide[4];
    IMapPathGridToTexture(row, 3, 1, wide, 4, 1);
    EXPECT_EQ(wide[0], 15u << 11);
    EXPECT_EQ(wide[1], (unsigned)std::lround(15 * (1.0f / 3)) << 11);
    EXPECT_EQ(wide[3], 15u << 11);
}

TEST_F(MapQueryTest, ThePathOverlayIsShownAndHidden) {
    const ITerrain::TexState & tex = *MapGetRecord()->terrain->tex;
    MapTogglePathOverlay();
    EXPECT_EQ(MapGetRecord()->pathOverlay, 1u);
    EXPECT_EQ(tex.m_displayMode, 1u);
    EXPECT_TRUE(tex.m_overlayTexture);
    MapTogglePathOverlay();
    EXPECT_EQ(MapGetRecord()->pathOverlay, 0u);
    EXPECT_EQ(tex.m_displayMode, 0u);
    MapTogglePathDebug();
    EXPECT_TRUE(MapGetRecord()->path->debugModel);
    MapTogglePathDebug();
    EXPECT_FALSE(MapGetRecord()->path->debugModel);
}

TEST_F(MapQueryTest, TheGameReachesTheEnvironmentThroughTheMap) {
    MapRecord * map = MapGetRecord();
    ASSERT_TRUE(map->environment);
    EnvLighting blended, global;
    MapGetLighting(MAP_LIGHTING_BLENDED, &blended);
    MapGetLighting(MAP_LIGHTING_GLOBAL, &global);
    EXPECT_EQ(blended.sunAngle, global.sunAngle);
    EXPECT_EQ(AssertionOf([&] { MapGetLighting(2, &blended); }), "No valid case for switch variable 'type'");
    EXPECT_EQ(MapGetWaterKind(), EnvGetWaterKind(map->environment));

    const float bloom = map->environment->global.settings.comp.post.bloom;
    EnvSwitchOn(1);
    EXPECT_TRUE(map->environment->fireworks);
    EXPECT_FLOAT_EQ(map->environment->global.settings.comp.post.bloom, 0.6f);
    EnvSwitchOff();
    EXPECT_FALSE(map->environment->fireworks);
    EXPECT_EQ(map->environment->global.settings.comp.post.bloom, bloom);
    // An unknown tag is logged and changes nothing.
    EnvFade(1, 2, 0.5f);
    EXPECT_EQ(map->environment->global.settings.comp.post.bloom, bloom);

    // The full-detail preference scales the fog; a cinematic silences the
    // music and keeps the ambience.
    MapSetPref(MAP_PREF_FULL_DETAIL, 1);
    EXPECT_FLOAT_EQ(EnvGetFogScale(), MAP_FULL_DETAIL_FOG_SCALE);
    MapSetPref(MAP_PREF_FULL_DETAIL, 0);
    EXPECT_FLOAT_EQ(EnvGetFogScale(), 1.0f);
    ASSERT_TRUE(map->sound);
    MapCinematicBegin();
    EXPECT_EQ(map->sound->music.enabled, 0u);
    EXPECT_EQ(map->sound->ambient.enabled, 1u);
    MapCinematicEnd();
    EXPECT_EQ(map->sound->music.enabled, 1u);
    // The test map has no water chunk: the created water stands at 0.
    EXPECT_EQ(MapGetWaterLevel(), 0.0f);
}
