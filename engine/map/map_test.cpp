#include "engine/map/environment/env.h"
#include "engine/map/maplocal.h"
#include "engine/map/test/maptestmaps.h"

#include "engine/map/pathex/pathex.h"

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
    MapDouble().altitude = 25;
    CLogCapture log;
    float altitude = 0;
    MathVec3 normal{};
    EXPECT_TRUE(MapQueryAltitude(Point(-3082, -3072), 3, &altitude, &normal));
    EXPECT_EQ(altitude, 25.0f);
    EXPECT_EQ(MapDouble().lastQueryX, -3071.0f);
    EXPECT_EQ(MapDouble().lastQueryY, -3071.0f);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("MapQueryAltitude() invalid params point=(-3082.000000,-3072.000000,0) mapRect=(-3072.000000,-3072.000000,3072.000000,3072.000000)"));
    EXPECT_EQ(normal.z, -1.0f);
    // A negative or NaN radius counts as 0; a point not finite answers 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float radius : { -5.0f, nan }) {
        EXPECT_TRUE(MapQueryAltitude(Point(0, 0), radius, &altitude, nullptr));
        EXPECT_EQ(MapDouble().lastQueryRadius, 0.0f);
    }
    for (float bad : { nan, std::numeric_limits<float>::infinity() }) {
        altitude = 7;
        EXPECT_FALSE(MapQueryAltitude(Point(bad, 0), 1, &altitude, nullptr));
        EXPECT_EQ(altitude, 0.0f);
        EXPECT_EQ(MapGetTerrainAltitude({ 0, bad }, 1), 0.0f);
    }
    EXPECT_EQ(MapGetAltitude(Point(0, 0), 1), 25.0f);
    EXPECT_EQ(MapGetTerrainAltitude({ 0, 0 }, -1), 25.0f);
    // On a prop plane whose props do not answer, 0 though the terrain did.
    EXPECT_FALSE(MapQueryAltitude(Point(0, 0, 2), 1, &altitude, &normal));
    EXPECT_EQ(altitude, 25.0f);
    // The terrain finds nothing: 0.
    MapDouble().altitudeFound = false;
    EXPECT_EQ(MapGetAltitude(Point(0, 0), 1), 0.0f);
    EXPECT_EQ(MapGetTerrainAltitude({ 0, 0 }, 1), 0.0f);
}

TEST_F(MapQueryTest, TheOutsideLibraryAnswersWhenItsMeshIsLoaded) {
    PeDestroy(MapGetRecord()->pathex);
    MapGetRecord()->pathex = PeCreateFromData(4, "PEX1");
    ASSERT_TRUE(PeIsLoaded(MapGetRecord()->pathex));
    MapDouble().pathexHeight = -40;
    float altitude = 0;
    MathVec3 normal{};
    EXPECT_TRUE(MapQueryAltitude(Point(99999, 0), 1, &altitude, &normal));
    EXPECT_EQ(altitude, -40.0f);
    MapDouble().walk = { Point(1, 1), Point(2, 2), Point(3, 3) };
    AgentPoint path[4];
    unsigned count = 0;
    MapFindPath(Point(0, 0), { 10, 0 }, 1, 2, &count, path);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(MapDouble().walks, 0u);
}

TEST_F(MapQueryTest, PathsAndDistances) {
    AgentPoint path[4];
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
    // A walk that reaches the target ends exactly on it.
    MapDouble().walk = { Point(50, 0), Point(100.4f, 0) };
    MapFindPathTrack(Point(0, 0), Point(100, 0), 500, 4, &count, path);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(path[1].x, 100.0f);
    EXPECT_EQ(MapDouble().finds, 0u);
    // One that stops short searches.
    MapDouble().walk = { Point(50, 0) };
    MapDouble().find = { Point(60, 60), Point(100, 0) };
    MapFindPathTrack(Point(0, 0), Point(100, 0), 500, 4, &count, path);
    EXPECT_EQ(MapDouble().finds, 1u);
    EXPECT_EQ(count, 2u);
    // Distances: near points need no search, the limit bounds the answer,
    // the order of the points does not matter.
    const unsigned finds = MapDouble().finds;
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(0.9f, 0), 100, false), 0.9f);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(0.9f, 0), 0.5f, false), 0.9f);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(0, 3), 0.5f, true), 1.5f);
    EXPECT_EQ(MapDouble().finds, finds);
    MapDouble().find = { Point(30, 40) };
    const float ab = MapGetPathDistance(Point(0, 0), Point(30, 80), 1000, false);
    EXPECT_FLOAT_EQ(ab, 90.0f);
    EXPECT_EQ(MapDouble().lastFindDistance, 1500.0f);
    EXPECT_EQ(MapDouble().lastMaxCount, 20u);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(30, 80), Point(0, 0), 1000, false), ab);
    MapDouble().find.clear();
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(30, 80), 10, false), 11.0f);
    EXPECT_FLOAT_EQ(MapGetPathDistance(Point(0, 0), Point(30, 40), 1000, true), 50.0f);
}

TEST_F(MapQueryTest, PreferencesSurfacesAndModes) {
    MapSetPref(MAP_PREF_FULL_DETAIL, 1);
    MapDouble().calls.clear();
    MapSetPref(MAP_PREF_FULL_DETAIL, 2);
    EXPECT_TRUE(MapDouble().calls.empty());
    // The full-detail switch is read back rather than refused.
    EXPECT_EQ(MapGetPref(MAP_PREF_FULL_DETAIL), 1u);
    MapSetPref(MAP_PREF_FULL_DETAIL, 0);
    const std::vector<std::string> off = { "TerrainSetRadiusScale 1", "TerrainSetLodScale 1" };
    EXPECT_EQ(MapDouble().calls, off);
    MapSetPref(MAP_PREF_REFLECTION, 2);
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTION), 2u);
    EXPECT_EQ(AssertionOf([] { (void)MapGetPref(4); }), "No valid case for switch variable 'pref'");
    MapDouble().tileFlags = 0x43;
    EXPECT_EQ(MapGetSurfaceType(Point(0, 0)), 4u);
    MapDouble().tileFlags = 0x18;
    EXPECT_EQ(MapGetSurfaceType(Point(0, 0)), 0x18u);
    EXPECT_EQ(MapGetSurfaceType(Point(99999, 0)), 0u);
    EXPECT_EQ(MapGetSurfaceType(Point(0, 0, 3)), 0u);
    MapDouble().calls.clear();
    MapCinematicBegin();
    EXPECT_EQ(MapGetRecord()->cinematic, 1u);
    MapCinematicEnd();
    const std::vector<std::string> modes = { "TerrainSetBudget 1", "TerrainSetBudget 0", "TerrainEnableUpdates 1" };
    EXPECT_EQ(MapDouble().calls, modes);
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
    MathVec3 hit{};
    uint32_t plane = 9;
    EXPECT_FALSE(MapIntersectRay({ 0, 0, -100 }, { 0, 0, 1 }, &hit, &plane));
    EXPECT_EQ(plane, 0u);
    MapDouble().rayHit = 80;
    EXPECT_TRUE(MapIntersectRay({ 0, 0, -100 }, { 0, 0, 1 }, &hit, &plane));
    EXPECT_EQ(hit.z, -20.0f);
    EXPECT_EQ(plane, 0u);
    // Past the ray's reach of 25000: no hit.
    MapDouble().rayHit = 30000;
    EXPECT_FALSE(MapIntersectRay({ 0, 0, -100 }, { 0, 0, 1 }, &hit, &plane));
    const float from[3] = { 0, 0, -100 };
    const float to[3] = { 0, 0, 100 };
    float fraction = 1;
    MapDouble().segmentHit = 0.25f;
    EXPECT_FALSE(MapIntersectLine(from, to, 4, &fraction, 0));
    EXPECT_TRUE(MapIntersectLine(from, to, 0x10, &fraction, 0));
    EXPECT_EQ(fraction, 0.25f);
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
    MapDouble().tileDims[0] = 5;
    MapDouble().tileDims[1] = 3;
    MapDouble().tiles.assign(15, 1);
    MapTogglePathOverlay();
    EXPECT_EQ(MapGetRecord()->pathOverlay, 1u);
    EXPECT_EQ(MapDouble().displayMode, 1u);
    EXPECT_TRUE(MapDouble().overlaySet);
    MapTogglePathOverlay();
    EXPECT_EQ(MapGetRecord()->pathOverlay, 0u);
    EXPECT_EQ(MapDouble().displayMode, 0u);
    // A tile map the data does not hold shows nothing.
    MapDouble().tiles.assign(3, 1);
    MapTogglePathOverlay();
    EXPECT_EQ(MapGetRecord()->pathOverlay, 0u);
    MapTogglePathDebug();
    EXPECT_EQ(MapDouble().calls.back(), "PathToggleDebugDraw");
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
}
