#include "engine/map/writer/znwriter.h"
#include "engine/map/zones/znlocal.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "engine/map/map.h"
#include "engine/map/mapvistest.h"
#include "engine/map/services/msprogress.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/writer/trnwriter.h"
#include "engine/map/writer/mapwriter.h"
#include "engine/model/mdltestmodel.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace znwriter;

namespace {

const MathRect MAP_RECT = { 0, 0, 6144, 6144 };
// Height code of a reference height of 5517: above the flat double terrain.
constexpr uint16_t HIGH = 40000;

std::wstring Names (unsigned count) {
    std::wstring run;
    for (unsigned i = 0; i < count; ++i) {
        run += L"m" + std::to_wstring(i) + L".mdl";
        run.push_back(0);
    }
    run.push_back(0);
    return run;
}

// Zones of one definition over the given zones; the definition's layers
// use 2 models each, named by names (a run of names) when given.
Zones * Make (const std::vector<LayerDesc> & layers, const std::vector<ZoneDescT> & zones, const std::vector<uint32_t> & flags = {}, const MathRect & rect = MAP_RECT, const std::wstring & modelNames = {}) {
    DefDesc def{ 1, layers, {}, {} };
    for (const LayerDesc & l : layers)
        for (uint32_t i = 0; i < l.models; ++i) {
            def.weights.push_back(i + 1 == l.models ? 1.0f : 0.5f);
            def.flags.push_back(flags.empty() ? 0 : flags[def.flags.size() % flags.size()]);
        }
    const std::vector<uint8_t> stripped = Stripped({ def }, zones, { 0 });
    TArray<uint8_t> bloated;
    if (!ZonesBloat(rect, 0, (unsigned)stripped.size(), stripped.data(), &bloated))
        return nullptr;
    const std::wstring names = modelNames.empty() ? Names((unsigned)def.weights.size()) : modelNames;
    return ZonesLoad(rect, 0, bloated.Count(), bloated.Ptr(), names.c_str());
}

std::vector<ZoneProp> ChunkProps (const Zones * zones, unsigned level, int32_t x, int32_t y, unsigned * mask = nullptr) {
    unsigned count, used;
    const ZoneProp * p = ZoneMapGetChunkProps(&zones->map, level, x, y, &count, &used);
    if (mask)
        *mask = used;
    return std::vector<ZoneProp>(p, p + count);
}

void Centre (Zones * zones, float x, float y) {
    ZonesUpdate(zones, { x, y, 0 }, { x + 1, y, 0 });
}

const ZoneDescT WHOLE = { 1, 7, HIGH, Square(0, 0, 6144, 6144) };

} // namespace

TEST(ZoneMap, WindowSizesByLevelAndFactor) {
    const int32_t one[ZONE_LEVEL_COUNT] = { 24, 24, 20, 17, 11 };
    const int32_t two[ZONE_LEVEL_COUNT] = { 84, 47, 39, 33, 21 };
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        EXPECT_EQ(ZoneWindowHalf(level, 1), one[level]) << level;
        EXPECT_EQ(ZoneWindowHalf(level, 2), two[level]) << level;
    }
}

TEST(ZonePopulation, PatternFourFillsEverySlotAtTheFixedOffset) {
    // Spacing 20: level 2, chunks of 384.
    Zones * zones = Make({ { 0, 20, 0, 1, 0, 4, 2 } }, { WHOLE });
    ASSERT_TRUE(zones);
    Centre(zones, 3000, 3000);
    const float w = 384;
    const float offset = 0.4f * w - 20;
    unsigned mask = 0;
    const std::vector<ZoneProp> props = ChunkProps(zones, 2, 8, 8, &mask);
    ASSERT_EQ(props.size(), 5u);
    EXPECT_EQ(mask, 0x1Fu);
    const float corners[5][2] = { { 0.6f, 0.8f }, { 0.8f, 0.2f }, { 0.4f, 0.4f }, { 0.0f, 0.6f }, { 0.2f, 0.0f } };
    for (unsigned s = 0; s < 5; ++s) {
        EXPECT_FLOAT_EQ(props[s].position.x, 8 * w + w * corners[s][0] + offset) << s;
        EXPECT_FLOAT_EQ(props[s].position.y, 8 * w + w * corners[s][1] + offset) << s;
        EXPECT_EQ(props[s].level, 2u);
    }
    ZonesDestroy(zones);
}

TEST(ZonePopulation, AChunkIsRepopulatedIdentically) {
    // Random densities and jitter, two layers sharing the slots.
    Zones * zones = Make({ { 0, 20, 0, 0.7f, 0.3f, 0, 2 }, { 0, 25, 0, 0.9f, 0.2f, 1, 2 } }, { WHOLE });
    ASSERT_TRUE(zones);
    Centre(zones, 3000, 3000);
    std::vector<std::vector<ZoneProp>> before;
    for (int32_t y = 4; y < 12; ++y)
        for (int32_t x = 4; x < 12; ++x)
            before.push_back(ChunkProps(zones, 2, x, y));
    size_t placed = 0;
    for (const auto & c : before)
        placed += c.size();
    EXPECT_GT(placed, 20u);
    // Far away (a jump re-centres every level) and back.
    Centre(zones, 100000, 100000);
    EXPECT_TRUE(ChunkProps(zones, 2, 8, 8).empty());
    Centre(zones, 3000, 3000);
    size_t i = 0;
    for (int32_t y = 4; y < 12; ++y) {
        for (int32_t x = 4; x < 12; ++x, ++i) {
            const std::vector<ZoneProp> after = ChunkProps(zones, 2, x, y);
            ASSERT_EQ(after.size(), before[i].size()) << x << "," << y;
            for (size_t k = 0; k < after.size(); ++k) {
                EXPECT_EQ(after[k].position.x, before[i][k].position.x);
                EXPECT_EQ(after[k].position.y, before[i][k].position.y);
                EXPECT_EQ(after[k].forward.x, before[i][k].forward.x);
                EXPECT_EQ(after[k].scale, before[i][k].scale);
                EXPECT_EQ(after[k].layer, before[i][k].layer);
            }
        }
    }
    ZonesDestroy(zones);
}

TEST(ZoneMap, WindowsFollowTheCameraByTiles) {
    const MathRect big = { -30720, -30720, 30720, 30720 };
    Zones * zones = Make({ { 0, 20, 0, 1, 0, 4, 2 } }, { WHOLE }, {}, big);
    ASSERT_TRUE(zones);
    const auto active = [&] (unsigned level) { return zones->map.levels[level].active; };
    const auto toTile = [&] (int32_t u) { Centre(zones, (float)u * 96 + 10, 200); };
    // Tile 35: level 0 centres on 32, level 2 on 8.
    toTile(35);
    EXPECT_EQ(active(0).x0, 32 - 24);
    EXPECT_EQ(active(2).x0, 8 - 20);
    EXPECT_EQ(active(2).x1, 8 + 20);
    // One tile on crosses a boundary of levels 0, 1 and 2, not 3.
    const ZoneChunkRect level1 = active(1);
    const ZoneChunkRect level3 = active(3);
    toTile(36);
    EXPECT_EQ(active(2).x1, 9 + 20);
    EXPECT_EQ(active(1).x1, level1.x1 + 1);
    EXPECT_EQ(active(3).x1, level3.x1);
    EXPECT_EQ(active(0).x0, 36 - 24);
    // Level 0 centres round toward zero: tiles -3 to 3 share centre 0.
    toTile(10);
    toTile(-3);
    EXPECT_EQ(active(0).x1, 24);
    toTile(3);
    EXPECT_EQ(active(0).x1, 24);
    // A jump of more than 32 tiles centres level 0 on u & ~3 (-40, not -36).
    toTile(-37);
    EXPECT_EQ(active(0).x1, -40 + 24);
    // A camera that is not a number, or past what a tile number counts,
    // leaves every window as it is.
    for (const float x : { NAN, INFINITY, 3e9f }) {
        Centre(zones, x, 200);
        EXPECT_EQ(active(0).x1, -40 + 24) << x;
        EXPECT_EQ(zones->map.camera.x, -37.0f * 96 + 10) << x;
    }
    ZonesDestroy(zones);
    // The windows clip to the map's chunks.
    zones = Make({ { 0, 20, 0, 1, 0, 4, 2 } }, { WHOLE });
    ASSERT_TRUE(zones);
    Centre(zones, 3000, 3000);
    EXPECT_EQ(zones->map.levels[4].active.x0, 0);
    EXPECT_EQ(zones->map.levels[4].active.x1, 4);
    ZonesDestroy(zones);
}

TEST(ZonePopulation, KeepOutAtEqualityKeepsTheCandidate) {
    // A level-4 layer (spacing 80, keep-out k) places slot props at fixed
    // points; a level-3 layer (spacing 40) tries its own fixed points.
    const float slot4x = 1536 * 0.6f + (0.4f * 1536 - 80);
    const float slot4y = 1536 * 0.8f + (0.4f * 1536 - 80);
    const float slot3x = 768 * 1 + 768 * 0.6f + (0.4f * 768 - 40);
    const float slot3y = 768 * 1 + 768 * 0.8f + (0.4f * 768 - 40);
    const float d = std::hypot(slot4x - slot3x, slot4y - slot3y);
    for (const auto & c : { std::pair<float, bool>{ 0, true }, { 1, false } }) {
        // Keep-out radius so that spacing + radius equals the distance, or
        // a little over it.
        const float keepOut = d - 40 + c.first;
        Zones * zones = Make({ { 0, 80, keepOut, 1, 0, 4, 1 }, { 0, 40, 0, 1, 0, 4, 1 } }, { WHOLE });
        ASSERT_TRUE(zones);
        Centre(zones, 1000, 1000);
        unsigned mask = 0;
        ChunkProps(zones, 3, 1, 1, &mask);
        EXPECT_EQ((mask & 1) != 0, c.second) << c.first;
        ZonesDestroy(zones);
    }
}

namespace {

// A real terrain over the map's rectangle from the terrain's test writer:
// every tile of one type with the given flags, the ground flat or rising
// along x by slope units a unit.
// A flat or sloping terrain of one tile texture; a shadow of 0 or 1 makes
// every cell of every chunk lit or wholly in shadow (else the writer's
// own).
ITerrain::Terrain * WrittenTerrain (uint32_t tileFlags, float slope, int shadow = -1) {
    TrnWriterTerrain t = TrnWriterMake(7, 64, 64, true);
    if (shadow >= 0) {
        // Per chunk: the packed bitmap's size and bytes, then the mask.
        for (size_t at = 0; at + 4 <= t.shadows.size();) {
            uint32_t n;
            std::memcpy(&n, &t.shadows[at], 4);
            at += 4 + n;
            std::fill_n(t.shadows.begin() + (ptrdiff_t)at, TERRAIN_SHADOW_MASK_BYTES, shadow ? 0xFF : 0);
            at += TERRAIN_SHADOW_MASK_BYTES;
        }
    }
    t.tileTypes.assign(1, 1);
    t.tileFlags.assign(1, (uint8_t)tileFlags);
    t.tileIds.assign(t.tileIds.size(), 0);
    std::vector<float> heights = TrnWriterHeights(t);
    const unsigned chunks = (t.w / 32) * (t.h / 32);
    const unsigned perChunk = (unsigned)(heights.size() / chunks);
    const unsigned side = (unsigned)std::lround(std::sqrt((float)perChunk));
    float r[4];
    TrnWriterRect(t, r);
    const float chunkSize = (r[2] - r[0]) / (float)(t.w / 32);
    for (unsigned c = 0; c < chunks; ++c)
        for (unsigned v = 0; v < perChunk; ++v) {
            // Samples a cell apart, the ramp running on across the chunks.
            const float x = (float)(c % (t.w / 32)) * chunkSize + (float)(v % side) * chunkSize / (float)side;
            heights[(size_t)c * perChunk + v] = -slope * x;
        }
    t.heights = heights;
    const std::vector<uint8_t> bloated = TrnWriterWriteBloated(t);
    const MapRect rect = { r[0], r[1], r[2], r[3] };
    MsProgress progress;
    ITerrain::Terrain * terrain = TerrainCreateFromData(rect, 0, (unsigned)bloated.size(), bloated.data(), L"\0", &progress);
    if (!terrain)
        return nullptr;
    // Normals come from the drawn mesh: build it around the map's middle.
    TerrainSetViewRange(terrain, 9216.0f);
    for (unsigned i = 0; i < 40; ++i) {
        TerrainUpdate(terrain, { (r[0] + r[2]) / 2, (r[1] + r[3]) / 2, -400 }, {}, true);
        TerrainFlushTasks(terrain);
    }
    return terrain;
}

} // namespace

TEST(ZonePopulation, TerrainTestsAndHeights) {
    struct Case {
        const char * what;
        uint32_t tileFlags;
        uint32_t modelFlags;
        uint16_t code;
        float slope; // rise along x a unit: 0 flat, 1 at 45 degrees
        bool placed;
    };
    const Case cases[] = {
        { "flat terrain below the zone", 0, 0, HIGH, 0, true },
        { "terrain above the reference height", 0, 0, 32768, 0, false },
        { "no height test", 0, 0x1, 32768, 0, true },
        { "terrain at or under the zone height", 0, 0x80, 32768, 0, true },
        { "blocked tiles", 0x2, 0, HIGH, 0, false },
        { "blocked tiles allowed", 0x2, 0x200, HIGH, 0, true },
        { "growing tiles wanted", 0, 0x400, HIGH, 0, false },
        { "growing tiles found", 0x40, 0x400, HIGH, 0, true },
        { "flat wanted and found", 0, 0x10, HIGH, 0.3f, true },
        { "steep wanted on flat ground", 0, 0x8, HIGH, 0, false },
    };
    for (const Case & c : cases) {
        ITerrain::Terrain * terrain = WrittenTerrain(c.tileFlags, c.slope);
        ASSERT_NE(terrain, nullptr) << c.what;
        Zones * zones = Make({ { 0, 80, 0, 1, 0, 4, 1 } }, { { 1, 7, c.code, Square(0, 0, 6144, 6144) } }, { c.modelFlags });
        ASSERT_TRUE(zones);
        ZonesSetTerrain(zones, terrain);
        Centre(zones, 3000, 3000);
        const std::vector<ZoneProp> props = ChunkProps(zones, 4, 1, 1);
        EXPECT_EQ(!props.empty(), c.placed) << c.what;
        if (!props.empty()) {
            // The prop stands on the terrain.
            float z = 0;
            ASSERT_TRUE(TerrainQueryAltitude(terrain, { props[0].position.x, props[0].position.y, 0 }, &z, nullptr));
            EXPECT_NEAR(props[0].position.z, z, 0.01f) << c.what;
        }
        ZonesDestroy(zones);
        TerrainDestroy(terrain);
    }
    // With model flag 0x40 the prop stands at the zone's height.
    ITerrain::Terrain * terrain = WrittenTerrain(0, 0);
    ASSERT_NE(terrain, nullptr);
    Zones * zones = Make({ { 0, 80, 0, 1, 0, 4, 1 } }, { { 1, 7, HIGH, Square(0, 0, 6144, 6144) } }, { 0x41 });
    ASSERT_TRUE(zones);
    ZonesSetTerrain(zones, terrain);
    Centre(zones, 3000, 3000);
    const std::vector<ZoneProp> props = ChunkProps(zones, 4, 1, 1);
    ASSERT_FALSE(props.empty());
    EXPECT_EQ(props[0].position.z, zones->set.zones.Ptr()[0]->refHeight);
    ZonesDestroy(zones);
    TerrainDestroy(terrain);
}

// Props of a spacing up to 76.8 where the terrain's light map is full
// are lit.
TEST(ZonePopulation, FinePropsAreLitWhereTheLightMapIsFull) {
    const struct {
        int shadow;
        float spacing;
        unsigned level;
        bool lit;
    } cases[] = { { 1, 20, 2, true }, { 1, 76.8f, 4, true }, { 1, 80, 4, false }, { 0, 20, 2, false } };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadow << " " << c.spacing);
        ITerrain::Terrain * terrain = WrittenTerrain(0, 0, c.shadow);
        ASSERT_NE(terrain, nullptr);
        Zones * zones = Make({ { 0, c.spacing, 0, 1, 0, 4, 1 } }, { WHOLE });
        ASSERT_TRUE(zones);
        ZonesSetTerrain(zones, terrain);
        Centre(zones, 3000, 3000);
        const int32_t chunk = (int32_t)(3000 / ZONE_CHUNK[c.level]);
        std::vector<ZoneProp> props = ChunkProps(zones, c.level, chunk, chunk);
        ASSERT_FALSE(props.empty());
        for (const ZoneProp & p : props)
            EXPECT_EQ(p.lit, c.lit);
        ZonesDestroy(zones);
        TerrainDestroy(terrain);
    }
}

// A prop that wants flat ground is kept off a 45-degree ramp.
TEST(ZonePopulation, FlatWantedOnASlope) {
    ITerrain::Terrain * terrain = WrittenTerrain(0, 1);
    ASSERT_NE(terrain, nullptr);
    Zones * zones = Make({ { 0, 80, 0, 1, 0, 4, 1 } }, { { 1, 7, HIGH, Square(0, 0, 6144, 6144) } }, { 0x10 });
    ASSERT_TRUE(zones);
    ZonesSetTerrain(zones, terrain);
    Centre(zones, 3000, 3000);
    EXPECT_TRUE(ChunkProps(zones, 4, 1, 1).empty());
    ZonesDestroy(zones);
    TerrainDestroy(terrain);
}

TEST(ZonePlacements, AQueryListsTheMapAndLeavesTheWindows) {
    Zones * zones = Make({ { 0, 80, 0, 1, 0, 4, 1 }, { 0, 20, 0, 1, 0, 4, 1 } }, { { 1, 7, HIGH, Square(100, 100, 2000, 2000) } });
    ASSERT_TRUE(zones);
    Centre(zones, 3000, 3000);
    const ZoneChunkRect before = zones->map.levels[2].active;
    const std::vector<ZoneProp> kept = ChunkProps(zones, 2, 2, 2);
    TArray<ZonePlacement> all;
    ZonesGetPlacements(zones, 2, false, &all);
    // Every chunk once: level-4 chunks 0 and 1 hold 5 slot points each,
    // and the finer props keep their distance.
    unsigned level4 = 0;
    for (const ZonePlacement & p : all)
        level4 += std::wstring(p.modelFile) == L"m0.mdl";
    EXPECT_GT(all.Count(), level4);
    EXPECT_GT(level4, 0u);
    TArray<ZonePlacement> again;
    ZonesGetPlacements(zones, 2, false, &again);
    EXPECT_EQ(again.Count(), all.Count());
    // Radii come with the model files: none are listed while skipping 0.
    TArray<ZonePlacement> sized;
    ZonesGetPlacements(zones, 4, true, &sized);
    EXPECT_EQ(sized.Count(), 0u);
    const ZoneChunkRect after = zones->map.levels[2].active;
    EXPECT_EQ(after.x0, before.x0);
    EXPECT_EQ(after.y1, before.y1);
    const std::vector<ZoneProp> restored = ChunkProps(zones, 2, 2, 2);
    ASSERT_EQ(restored.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(restored[i].position.x, kept[i].position.x);
    EXPECT_TRUE(zones->map.propsInvalid);
    ZonesDestroy(zones);
}

// The layer's models read their entries on first use: a query lists a
// prop with its entry's radius times its scale, and each model's fade
// distance is its entry's draw distance within the layer's fade start. A
// model without collision data has radius 0 and the least draw distance.
TEST(ZonePlacements, RadiiAndFadeDistancesComeFromTheModelsShapes) {
    CFileTestDir dir(L"zoneradii");
    const std::wstring a = dir.Path(L"a.mdl"), b = dir.Path(L"b.mdl");
    ASSERT_TRUE(MapWriteBytesToFile(a, MapWriteModelCylinders({ { 1, 30, 80, 0 }, { 0, 500, 40, 0 } })));
    Zones * zones = Make({ { 0, 80, 0, 1, 0.5f, 4, 2 } }, { WHOLE }, {}, MAP_RECT, a + L'\0' + b + L'\0' + L'\0');
    ASSERT_TRUE(zones);
    TArray<ZonePlacement> sized, all;
    ZonesGetPlacements(zones, 4, true, &sized);
    ZonesGetPlacements(zones, 4, false, &all);
    ASSERT_GT(sized.Count(), 0u);
    EXPECT_GT(all.Count(), sized.Count()) << "the second model's props have radius 0";
    for (const ZonePlacement & p : sized) {
        EXPECT_EQ(std::wstring(p.modelFile), a);
        EXPECT_FLOAT_EQ(p.radius, 30 * p.scale);
    }
    const ZoneLayer & layer = zones->set.zones.Ptr()[0]->def->layers[0];
    EXPECT_EQ(layer.fadeStart, 14860);
    EXPECT_NEAR(layer.fadeDistances[0], 1000 * 5.2083335f / 0.767327f, 0.01f);
    EXPECT_EQ(layer.fadeDistances[1], 3000);
    ZonesDestroy(zones);
}

TEST(ZoneMap, VisibleListsFollowTheNormalAndReflectionMasks) {
    // Level-2 props (chunks of 384) are seen through visibility level 1:
    // 8 bits per map chunk, 200 bits in 7 words per row. With the camera at
    // (3000, 3000) on the 2 x 2-chunk map the viewer's chunk is column 0,
    // row 1 from the top; chunk (8, 8) is row 7 from the extent's top, so
    // its bit is row 7 + 11 * 8 = 95, column 0 + 13 * 8 = 104.
    uint32_t * masks[2] = { IMapVisGetLevel(0, 1), IMapVisGetLevel(1, 1) };
    const uint32_t * end = nullptr;
    MapGetVisList(0, 1, &end);
    const size_t words = (size_t)(end - masks[0]);
    const std::vector<uint32_t> saved[2] = { { masks[0], masks[0] + words }, { masks[1], masks[1] + words } };
    const auto clear = [&] {
        for (uint32_t * m : masks)
            std::fill(m, m + words, 0u);
    };
    const auto set = [&] (unsigned type, unsigned row, unsigned column) {
        masks[type][row * 7 + column / 32] |= 1u << (column & 31);
    };
    // The list holds exactly the props of chunks (x0..x1 - 1, 8) in order.
    const auto within = [&] (Zones * z, const TArray<ZoneProp *> & list, int32_t x0, int32_t x1) {
        std::vector<float> want, got;
        for (int32_t x = x0; x < x1; ++x)
            for (const ZoneProp & p : ChunkProps(z, 2, x, 8))
                want.push_back(p.position.x + 10000 * p.position.y);
        for (const ZoneProp * p : list)
            got.push_back(p->position.x + 10000 * p->position.y);
        return want == got;
    };
    clear();
    set(0, 95, 104);
    Zones * zones = Make({ { 0, 20, 0, 1, 0, 4, 2 } }, { WHOLE });
    ASSERT_TRUE(zones);
    Centre(zones, 3000, 3000);
    EXPECT_FALSE(zones->map.propsInvalid);
    const size_t here = ChunkProps(zones, 2, 8, 8).size();
    ASSERT_EQ(here, 5u);
    EXPECT_EQ(zones->map.visibleProps[0].Count(), here);
    EXPECT_TRUE(within(zones, zones->map.visibleProps[0], 8, 9));
    EXPECT_EQ(zones->map.visibleProps[1].Count(), 0u);
    // A moved target rebuilds the lists: the reflection sees the chunk and
    // its east neighbour.
    set(1, 95, 104);
    set(1, 95, 105);
    ZonesUpdate(zones, { 3000, 3000, 0 }, { 3000, 3010, 0 });
    EXPECT_EQ(zones->map.visibleProps[0].Count(), here);
    EXPECT_EQ(zones->map.visibleProps[1].Count(), here + ChunkProps(zones, 2, 9, 8).size());
    EXPECT_TRUE(within(zones, zones->map.visibleProps[1], 8, 10));
    // Nothing seen, nothing listed; the camera standing still keeps the
    // lists.
    clear();
    ZonesUpdate(zones, { 3000, 3000, 0 }, { 3000, 3010, 0 });
    EXPECT_EQ(zones->map.visibleProps[1].Count(), here + ChunkProps(zones, 2, 9, 8).size());
    ZonesUpdate(zones, { 3000, 3000, 0 }, { 3000, 3020, 0 });
    EXPECT_EQ(zones->map.visibleProps[0].Count(), 0u);
    EXPECT_EQ(zones->map.visibleProps[1].Count(), 0u);
    ZonesDestroy(zones);
    std::copy(saved[0].begin(), saved[0].end(), masks[0]);
    std::copy(saved[1].begin(), saved[1].end(), masks[1]);
}

TEST(ZoneMap, PropsFadeByDistanceAndComeBackOncePerStamp) {
    // Level 2 draws to 384 x 19 = 7296; a camera west of the map sees props
    // from 3000 to past that distance.
    uint32_t * mask = IMapVisGetLevel(0, 1);
    const uint32_t * end = nullptr;
    MapGetVisList(0, 1, &end);
    const std::vector<uint32_t> saved(mask, mask + (end - mask));
    std::fill(mask, mask + saved.size(), ~0u);
    Zones * zones = Make({ { 0, 20, 0, 1, 0, 4, 2 } }, { WHOLE });
    ASSERT_TRUE(zones);
    const MathVec3 camera = { -3000, 3000, 0 };
    ZonesUpdate(zones, camera, { 0, 3000, 0 });
    EXPECT_FLOAT_EQ(ZoneDrawRadius(2, 1), 7296);
    unsigned nearby = 0, between = 0, beyond = 0;
    const ZoneLevelWindow & w = zones->map.levels[2];
    for (int32_t y = w.active.y0; y < w.active.y1; ++y)
        for (int32_t x = w.active.x0; x < w.active.x1; ++x)
            for (const ZoneProp & p : ChunkProps(zones, 2, x, y)) {
                const float d = std::hypot(p.position.x - camera.x, p.position.y - camera.y);
                const float f = p.layer->fadeStart;
                if (d <= f) {
                    EXPECT_EQ(p.opacity, 1) << d;
                    ++nearby;
                } else if (d >= 7296) {
                    EXPECT_EQ(p.opacity, 0) << d;
                    ++beyond;
                } else {
                    EXPECT_NEAR(p.opacity, (7296 - d) / (7296 - f), 1e-4f) << d;
                    ++between;
                }
            }
    EXPECT_GT(nearby, 0u);
    EXPECT_GT(between, 0u);
    EXPECT_GT(beyond, 0u);
    // A nearby prop half faded: its timer runs up to 0.5, then the opacity
    // rises by 4 dt; a second pass with the same stamp changes nothing.
    ASSERT_FALSE(zones->map.visibleProps[0].Count() == 0);
    ZoneProp * nearest = zones->map.visibleProps[0].Ptr()[0];
    for (ZoneProp * p : zones->map.visibleProps[0])
        if (std::hypot(p->position.x - camera.x, p->position.y - camera.y) < std::hypot(nearest->position.x - camera.x, nearest->position.y - camera.y))
            nearest = p;
    nearest->opacity = 0.5f;
    nearest->fadeTimer = 0.2f;
    TArray<HGrModel> drawn;
    ZoneMapRenderProps(&zones->map, 0, 0.2f, 1, &drawn);
    EXPECT_FLOAT_EQ(nearest->fadeTimer, 0.4f);
    EXPECT_FLOAT_EQ(nearest->opacity, 0.5f);
    ZoneMapRenderProps(&zones->map, 0, 0.2f, 1, &drawn);
    EXPECT_FLOAT_EQ(nearest->fadeTimer, 0.4f);
    ZoneMapRenderProps(&zones->map, 0, 0.2f, 2, &drawn);
    EXPECT_FLOAT_EQ(nearest->fadeTimer, 0.5f);
    ZoneMapRenderProps(&zones->map, 0, 0.1f, 3, &drawn);
    EXPECT_FLOAT_EQ(nearest->opacity, 0.9f);
    ZoneMapRenderProps(&zones->map, 0, 0.1f, 4, &drawn);
    EXPECT_FLOAT_EQ(nearest->opacity, 1);
    EXPECT_FLOAT_EQ(nearest->fadeTimer, 1.5f);
    ZonesDestroy(zones);
    std::copy(saved.begin(), saved.end(), mask);
}

TEST(ZoneMap, RenderBeforeAnyUpdateGathersAndTheSwayPhaseWraps) {
    Zones * zones = Make({ { 0, 20, 0, 1, 0, 4, 2 } }, { WHOLE });
    ASSERT_TRUE(zones);
    ASSERT_TRUE(zones->map.propsInvalid);
    TArray<HGrModel> models;
    ZonesRender(zones, 0, 1, 4, 1, &models);
    EXPECT_FALSE(zones->map.propsInvalid);
    EXPECT_FLOAT_EQ(zones->map.swayPhase, 4);
    ZonesRender(zones, 1, 1, 4, 1, &models);
    EXPECT_NEAR(zones->map.swayPhase, 8 - 6.2831855f, 1e-5f);
    ZonesDestroy(zones);
}

namespace {

// Zones whose props are real models: the model test's archive, device
// and writer.
class ZoneModelTest : public MdlModelTest {};

} // namespace

// Props get a model of their layer's file when first drawn in the normal
// view, none past the draw radius, with their opacity as the model's
// alpha; a second pass of the same stamp makes no more; the models close
// when their chunks leave the windows and with the zones.
TEST_F(ZoneModelTest, PropModelsAreMadeWhenFirstDrawnAndClosedWithTheirChunks) {
    Store(0x7601, ModelFile());
    const std::wstring file = IdPath(0x7601);
    uint32_t * mask = IMapVisGetLevel(0, 1);
    const uint32_t * end = nullptr;
    MapGetVisList(0, 1, &end);
    const std::vector<uint32_t> saved(mask, mask + (end - mask));
    std::fill(mask, mask + saved.size(), ~0u);
    Zones * zones = Make({ { 0, 20, 0, 1, 0, 4, 2 } }, { WHOLE }, {}, MAP_RECT, file + L'\0' + file + L'\0' + L'\0');
    ASSERT_TRUE(zones);
    const MathVec3 camera = { -3000, 3000, 0 };
    const MathVec3 target = { 0, 3000, 0 };
    ZonesUpdate(zones, camera, target);
    EXPECT_EQ(IModelCount(), 0u) << "no model before the props are drawn";
    TArray<HGrModel> drawn;
    const auto render = [&] (uint32_t stamp) {
        drawn.ArrayTruncate(0);
        ZonesRender(zones, 0, 0.1f, 1, stamp, &drawn);
        unsigned made = 0, beyond = 0;
        for (const ZoneProp * p : zones->map.visibleProps[0]) {
            const float d = std::hypot(p->position.x - camera.x, p->position.y - camera.y);
            if (d >= ZoneDrawRadius(p->level, 1)) {
                EXPECT_FALSE(p->model) << d;
                ++beyond;
                continue;
            }
            EXPECT_TRUE(p->model) << d;
            if (!p->model)
                continue;
            ++made;
            EXPECT_EQ(IModelFromHandle(p->model)->m_requestedAlpha, (uint32_t)MathRound(p->opacity * 255)) << d;
        }
        EXPECT_GT(beyond, 0u);
        return made;
    };
    const unsigned made = render(1);
    ASSERT_GT(made, 0u);
    EXPECT_EQ(IModelCount(), made);
    EXPECT_GE(drawn.Count(), made) << "each model draws";
    EXPECT_EQ(render(1), made);
    EXPECT_EQ(IModelCount(), made) << "the same stamp makes no more";

    // Off the map every chunk leaves the windows; back again the same
    // props are made anew.
    ZonesUpdate(zones, { 100000, 100000, 0 }, { 100001, 100000, 0 });
    EXPECT_EQ(IModelCount(), 0u);
    ZonesUpdate(zones, camera, target);
    EXPECT_EQ(render(2), made);
    EXPECT_EQ(IModelCount(), made);
    ZonesDestroy(zones);
    EXPECT_EQ(IModelCount(), 0u);
    std::copy(saved.begin(), saved.end(), mask);
}

// Near the camera a prop hiding the target holds its opacity for 1.5 s,
// then fades by 2 a second down to 0.2; clear again, it waits until its
// timer is back at 0.5 and comes back by 4 a second, the timer then 1.5.
TEST(ZoneMap, APropHidingTheTargetHoldsThenFades) {
    ZoneLayer layer = {};
    layer.fadeStart = 5000;
    ZoneProp prop = {};
    prop.level = 2;
    prop.layer = &layer;
    prop.opacity = 1;
    prop.fadeTimer = 1.5f;
    const MathVec3 camera = { 100, 0, 0 };
    const struct {
        bool hides;
        float dt, opacity, timer;
    } steps[] = {
        { true, 1.0f, 1, 0.5f },
        { true, 0.5f, 1, 0 },
        { true, 0.25f, 0.5f, 0 },
        { true, 0.15f, 0.2f, 0 },
        { true, 1.0f, 0.2f, 0 }, //
        { false, 0.25f, 0.2f, 0.25f },
        { false, 0.25f, 0.2f, 0.5f },
        { false, 0.1f, 0.6f, 0.5f },
        { false, 0.1f, 1, 1.5f },
        { false, 0.1f, 1, 1.5f },
    };
    unsigned i = 0;
    for (const auto & s : steps) {
        SCOPED_TRACE(i++);
        prop.opacity = ZonePropOpacity(prop, camera, 1, false, s.dt, s.hides);
        EXPECT_NEAR(prop.opacity, s.opacity, 1e-6);
        EXPECT_NEAR(prop.fadeTimer, s.timer, 1e-6);
    }
}

// A prop hides the target when one of its models meets the line from the
// camera to the target inside the circle of its layer's spacing; props of
// level 1, of height 36 or less, of entries that never fade, or with
// target fading off never do.
TEST_F(ZoneModelTest, APropHidesTheTargetWhenItsModelMeetsTheLine) {
    const uint32_t white = 0xFFFFFFFF;
    HGrMaterial material = GrMaterialCreateSolid(&white);
    HGrModel model = GrModelCreateCylinder({ 1000, 1000 }, 20, { -100, 0 }, 4, material);
    ASSERT_TRUE(model);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
    ZoneLayer layer = {};
    layer.spacing = 20;
    ZonePropEntry entry = { nullptr, 0, 80, 3000, false };
    struct Case {
        const char * what;
        unsigned level;
        float height;
        bool noFade, disabled;
        MathVec3 camera, target;
        unsigned count;
        bool hides;
    };
    const MathVec3 west = { 500, 1000, -50 }, east = { 1500, 1000, -50 };
    const Case cases[] = {
        { "through the prop", 2, 80, false, false, west, east, 1, true },
        { "level 4", 4, 80, false, false, east, west, 1, true },
        { "level 1", 1, 80, false, false, west, east, 1, false },
        { "low", 2, 36, false, false, west, east, 1, false },
        { "never fading", 2, 80, true, false, west, east, 1, false },
        { "fading off", 2, 80, false, true, west, east, 1, false },
        { "no models drawn", 2, 80, false, false, west, east, 0, false },
        { "the target before the prop", 2, 80, false, false, west, { 900, 1000, -50 }, 1, false },
        { "the line beside the circle", 2, 80, false, false, { 500, 1100, -50 }, { 1500, 1100, -50 }, 1, false },
        { "over the prop", 2, 80, false, false, { 500, 1000, -300 }, { 1500, 1000, -300 }, 1, false },
        { "the camera on the target", 2, 80, false, false, west, west, 1, false },
    };
    ZoneMap map;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        entry.height = c.height;
        entry.noFade = c.noFade;
        map.targetFadeDisabled = c.disabled;
        map.camera = c.camera;
        map.target = c.target;
        ZoneProp prop = {};
        prop.level = (uint8_t)c.level;
        prop.position = { 1000, 1000, 0 };
        prop.layer = &layer;
        prop.entry = &entry;
        EXPECT_EQ(ZonePropHidesTarget(&map, prop, c.count, &model), c.hides);
    }
    HandleClose(model);
    HandleClose(material);
}

namespace {

// Ground cover: one geoset of one binary material, its texture by name.
class ZoneClusterTest : public ZoneModelTest {
protected:
    std::vector<uint32_t> m_saved[2];
    uint32_t * m_masks[2] = { IMapVisGetLevel(0, 1), IMapVisGetLevel(1, 1) };
    size_t m_words = 0;

    void SetUp () override {
        ZoneModelTest::SetUp();
        const uint32_t * end = nullptr;
        MapGetVisList(0, 1, &end);
        m_words = (size_t)(end - m_masks[0]);
        for (unsigned t = 0; t < 2; ++t) {
            m_saved[t].assign(m_masks[t], m_masks[t] + m_words);
            std::fill(m_masks[t], m_masks[t] + m_words, t == 0 ? ~0u : 0u);
        }
    }
    void TearDown () override {
        for (unsigned t = 0; t < 2; ++t)
            std::copy(m_saved[t].begin(), m_saved[t].end(), m_masks[t]);
        ZoneModelTest::TearDown();
    }
    void Cover (FileId id, unsigned grid = 1) {
        ModelFile file;
        file.geometry.layeredLayers = {};
        file.geometry.binary = { { 0, 0, 0 } };
        mdlwriter::Geoset g = mdlwriter::Grid(grid, grid);
        g.material = 0;
        file.geometry.geosets = { g };
        file.textures = { L"grass.dds" };
        Store(id, file);
    }
    // Zones of one level-0 layer over the map; the first model is the
    // chunk's one ground cover, the second is in no list.
    Zones * MakeCover (const std::wstring & first) {
        const std::wstring other = IdPath(0x7699);
        return Make({ { 0, 5, 0, 1, 0, 4, 2 } }, { WHOLE }, {}, MAP_RECT, first + L'\0' + other + L'\0' + L'\0');
    }
    static unsigned Vertices (HGrModel model) { return IGrGeosetGetVertexCount(IGrModelGetSubmodel(IGrModelFromHandle(model), 0)->geoset); }
    static unsigned Built (const Zones * zones) {
        unsigned n = 0;
        for (const ZoneCluster & c : zones->map.clusters)
            n += c.model != nullptr;
        return n;
    }
};

// The ground cover of each block's chunks, in ground-cover props.
unsigned BlockProps (const Zones * zones, int32_t bx, int32_t by) {
    unsigned n = 0;
    for (int32_t y = 4 * by; y < 4 * by + 4; ++y)
        for (int32_t x = 4 * bx; x < 4 * bx + 4; ++x)
            for (const ZoneProp & p : ChunkProps(zones, 0, x, y))
                n += p.groundCover != 0;
    return n;
}

} // namespace

// Each 4 x 4 block of level-0 chunks is one model merging an instance of
// its entry's geoset per ground-cover prop; the clusters seen and within
// their range are drawn with the sway constant set, and they close as
// their blocks leave the window and with the zones.
TEST_F(ZoneClusterTest, BlocksMergeTheirGroundCoverAndFollowTheCamera) {
    Cover(0x7611);
    Zones * zones = MakeCover(IdPath(0x7611));
    ASSERT_TRUE(zones);
    ZoneMap & map = zones->map;
    ASSERT_EQ(map.atlasEntries.Count(), 2u);
    ASSERT_TRUE(map.atlasEntries.Ptr()[1].geoset);
    EXPECT_TRUE(map.atlas);
    EXPECT_TRUE(map.clusterMaterial);
    const unsigned perInstance = IGrGeosetGetVertexCount(IGrGeosetFromHandle(map.atlasEntries.Ptr()[1].geoset));
    ASSERT_GT(perInstance, 0u);

    const MathVec3 camera = { 3000, 3000, 0 };
    ZonesUpdate(zones, camera, { 3010, 3000, 0 });
    const ZoneChunkRect & a = map.levels[0].active;
    ASSERT_EQ(a.x1 - a.x0, 48);
    unsigned clusters = 0, others = 0;
    for (int32_t by = a.y0 / 4; by < a.y1 / 4; ++by)
        for (int32_t bx = a.x0 / 4; bx < a.x1 / 4; ++bx) {
            const ZoneCluster * c = nullptr;
            for (const ZoneCluster & k : map.clusters)
                if (k.model && k.blockX == bx && k.blockY == by)
                    c = &k;
            const unsigned props = BlockProps(zones, bx, by);
            if (!props) {
                EXPECT_FALSE(c) << bx << "," << by;
                continue;
            }
            ASSERT_TRUE(c) << bx << "," << by;
            ++clusters;
            EXPECT_EQ(Vertices(c->model), props * perInstance) << bx << "," << by;
            EXPECT_FLOAT_EQ(c->x, (float)bx * 384 + 192);
            EXPECT_FLOAT_EQ(c->y, (float)by * 384 + 192);
            EXPECT_EQ(c->opacity, 255);
            for (int32_t y = 4 * by; y < 4 * by + 4; ++y)
                for (int32_t x = 4 * bx; x < 4 * bx + 4; ++x)
                    for (const ZoneProp & p : ChunkProps(zones, 0, x, y))
                        others += p.groundCover == 0;
        }
    EXPECT_GT(clusters, 0u);
    EXPECT_GT(others, 0u) << "props of a model in no list are left out";
    EXPECT_EQ(map.visibleClusters[0].Count(), clusters);
    EXPECT_EQ(map.visibleClusters[1].Count(), 0u);

    // Drawn: the clusters within 2208 of the camera, once each; the sway
    // constant carries the phase.
    TArray<HGrModel> drawn;
    ZonesRender(zones, 0, 0.5f, 2, 1, &drawn);
    unsigned inRange = 0;
    for (const ZoneCluster * c : map.visibleClusters[0]) {
        const bool within = std::hypot(c->x - camera.x, c->y - camera.y) < 2208;
        inRange += within;
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), c->model), within ? 1 : 0);
        EXPECT_EQ(c->opacity, ZoneClusterOpacity(*c, camera, 1));
    }
    EXPECT_GT(inRange, 0u);
    EXPECT_LT(inRange, clusters);
    EXPECT_EQ(drawn.Count(), inRange);
    const TArray<GrShaderConstant> & all = IGrDeviceFromHandle(m_device)->m_shaderConstants;
    const uint32_t id = GrMaterialConstantGetId("znAfs");
    ASSERT_LT(id, all.Count());
    float afs[4];
    std::memcpy(afs, all[id].v, sizeof afs);
    EXPECT_FLOAT_EQ(afs[0], 16);
    EXPECT_FLOAT_EQ(afs[1], 0.2f);
    EXPECT_FLOAT_EQ(afs[2], 0);
    EXPECT_FLOAT_EQ(afs[3], 1);

    // A step of one block keeps the clusters that stay; off the map none
    // is left.
    const std::vector<ZoneCluster> before(map.clusters.begin(), map.clusters.end());
    ZonesUpdate(zones, { camera.x + 384, camera.y, 0 }, { camera.x + 394, camera.y, 0 });
    unsigned kept = 0;
    for (const ZoneCluster & k : before)
        for (const ZoneCluster & c : map.clusters)
            kept += k.model && c.model == k.model && c.blockX == k.blockX && c.blockY == k.blockY;
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(Built(zones), clusters) << "the window's blocks on a whole-map zone";
    // A placement query from level 0 leaves the blocks' ground cover as
    // it was.
    std::vector<unsigned> vertices;
    for (const ZoneCluster & c : map.clusters)
        vertices.push_back(c.model ? Vertices(c.model) : 0);
    TArray<ZonePlacement> placements;
    ZonesGetPlacements(zones, 0, false, &placements);
    EXPECT_GT(placements.Count(), 0u);
    std::vector<unsigned> after;
    for (const ZoneCluster & c : map.clusters)
        after.push_back(c.model ? Vertices(c.model) : 0);
    EXPECT_EQ(after, vertices);
    ZonesUpdate(zones, { 100000, 100000, 0 }, { 100001, 100000, 0 });
    EXPECT_EQ(Built(zones), 0u);
    ZonesUpdate(zones, camera, { 3010, 3000, 0 });
    EXPECT_EQ(Built(zones), clusters);
    ZonesDestroy(zones);
}

// A ground-cover model that does not load stands in as a white quad of
// its texture's size, logged; its props still draw.
TEST_F(ZoneClusterTest, AMissingGroundCoverModelGetsAPlaceholder) {
    CLogCapture log;
    Zones * zones = MakeCover(IdPath(0x7612));
    ASSERT_TRUE(zones);
    EXPECT_TRUE(log.Contains("placeholder")) << [&] { std::string s; for (const std::string & l : log.Lines()) s += l + "\n"; return s; }();
    ASSERT_EQ(zones->map.atlasEntries.Count(), 2u);
    EXPECT_TRUE(zones->map.atlasEntries.Ptr()[1].geoset);
    ZonesUpdate(zones, { 3000, 3000, 0 }, { 3010, 3000, 0 });
    EXPECT_GT(Built(zones), 0u);
    ZonesDestroy(zones);
}

// The clusters' material by the device's shader capabilities: programs
// that sway the blades where the device runs them, over the light map
// when the props ask a second pass; fixed stages of the atlas and light
// map without programs; the atlas alone without a light map or shaders.
// A refused program material leaves the programs off for good.
TEST_F(ZoneClusterTest, TheMaterialFollowsTheDevicesShaders) {
    Cover(0x7613);
    Zones * zones = MakeCover(IdPath(0x7613));
    ASSERT_TRUE(zones);
    ZoneMap & map = zones->map;
    ASSERT_TRUE(map.atlas);
    HGrTexture light = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 8, 8 }, 0, 0);
    ASSERT_TRUE(light);
    GrDeviceSetDefault(m_device);
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    constexpr uint32_t PROGRAM = 0x20000000;
    const auto kind = [] (HGrMaterial material, unsigned * layers) {
        uint32_t shader, flags, collage, materialFlags;
        unsigned sort;
        CIGrMaterial * m = IGrMaterialResolve(material);
        IGrMaterialGetDrawInfo(m, &shader, &flags, &collage, &materialFlags, &sort);
        uint32_t ops[4], texFlags[4];
        *layers = IGrMaterialGetLayers(m, 4, ops, texFlags);
        return flags & PROGRAM;
    };
    const struct Case {
        const char * what;
        uint32_t caps;
        bool light, second;
        uint8_t flags;
        uint32_t generators;
        bool program;
        unsigned layers;
    } cases[] = {
        { "no shaders", 0, true, true, 0, 0, false, 1 },
        { "shaders without programs", 0x808000, true, true, 3, 0x10, false, 2 },
        { "no second pass asked", 0x808000, true, false, 0, 0, false, 1 },
        { "programs over the light map", 0x808200, true, true, 3, 0x310, true, 0 },
        { "programs over the atlas alone", 0x808200, true, false, 0, 0x310, true, 0 },
        { "no light map", 0x808200, false, true, 0, 0, false, 1 },
        { "no vertex programs", 0x8200, true, true, 0, 0, false, 1 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, 19, c.caps);
        (void)GrDeviceValidate(m_device);
        uint8_t flags = 0xFF;
        uint32_t generators = 0xFF;
        HGrMaterial material = ZoneGroundCoverMaterial(&map, c.light ? light : nullptr, c.second, &flags, &generators);
        ASSERT_TRUE(material);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(generators, c.generators);
        unsigned layers = 0;
        EXPECT_EQ(kind(material, &layers) != 0, c.program);
        if (!c.program) {
            EXPECT_EQ(layers, c.layers);
        }
        HandleClose(material);
    }
    // The first program material that validated set the series constants.
    EXPECT_EQ(map.programFlags, ZONE_PROGRAM_FLAG_UNTRIED | ZONE_PROGRAM_FLAG_VALIDATED);
    const TArray<GrShaderConstant> & all = IGrDeviceFromHandle(m_device)->m_shaderConstants;
    const uint32_t id = GrMaterialConstantGetId("znConst1");
    ASSERT_LT(id, all.Count());
    float k[4];
    std::memcpy(k, all[id].v, sizeof k);
    EXPECT_FLOAT_EQ(k[0], 6.2831855f);
    EXPECT_FLOAT_EQ(k[1], -3.1415927f);
    EXPECT_FLOAT_EQ(k[3], -0.5f);

    // Refused: logged, the atlas alone, and the programs stay off.
    map.programFlags = ZONE_PROGRAM_FLAG_UNTRIED;
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, 19, 0x808200);
    (void)GrDeviceValidate(m_device);
    CLogCapture log;
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, -1);
    uint8_t flags;
    uint32_t generators;
    HGrMaterial material = ZoneGroundCoverMaterial(&map, light, true, &flags, &generators);
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
    ASSERT_TRUE(material);
    unsigned layers = 0;
    EXPECT_FALSE(kind(material, &layers));
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(map.programFlags, 0u);
    EXPECT_TRUE(log.Contains("refuses"));
    HandleClose(material);
    material = ZoneGroundCoverMaterial(&map, light, true, &flags, &generators);
    EXPECT_FALSE(kind(material, &layers));
    HandleClose(material);
    HandleClose(light);
    ZonesDestroy(zones);
    GrDeviceSetDefault(nullptr);
}

// The programs sway a blade point by min(0.2 h, 16) cos(a) along x and y,
// h its height above its prop's base and a = 0.001 (x + y) + phase, the
// cosine from the constants' series after the angle is brought into
// [-pi, pi): worked through here as the device runs it.
TEST(ZoneGroundCoverPrograms, TheSeriesSwaysByTheCosineOfThePlace) {
    const float k1[4] = { 6.2831855f, -3.1415927f, 1, -0.5f };
    const float k2[4] = { -2.524e-7f, 2.47609e-5f, -0.00138884f, 0.0416666f };
    const float k3[4] = { 0.15915494f, 0.25f, 0.001f, 0 };
    const auto sway = [&] (float x, float y, float h, float phase) {
        float angle = (x + y) * k3[2] + phase;
        angle = angle * k3[0] + k3[1];
        const float a = (angle - std::floor(angle)) * k1[0] + k1[1];
        const float a2 = a * a;
        const float c = ((((a2 * k2[0] + k2[1]) * a2 + k2[2]) * a2 + k2[3]) * a2 + k1[3]) * a2 + k1[2];
        return std::fmin(std::fmax(h * 0.2f, 0.0f), 16.0f) * c;
    };
    for (float phase : { 0.0f, 1.0f, 3.0f, 6.0f })
        for (float place : { 0.0f, 1234.0f, 40000.0f }) {
            const float angle = place * 0.001f + phase;
            // The quarter turn the angle takes makes the series a sine.
            EXPECT_NEAR(sway(place, 0, 10, phase), 2 * std::sin(angle), 2e-3) << phase << " " << place;
        }
    EXPECT_NEAR(sway(0, 0, 200, 1.5707964f), 16, 1e-2) << "at most 16";
    EXPECT_EQ(sway(0, 0, -5, 1), 0) << "points below the base stay";
    unsigned bytes, count;
    const char * const * names;
    const uint32_t * code = ZoneGroundCoverProgramCode(ZONE_PROGRAM_VERTEX_LIT, &bytes, &count, &names);
    EXPECT_EQ(code[0], 0xFFFE0101u);
    EXPECT_EQ(code[bytes / 4 - 1], 0x0000FFFFu);
    ASSERT_EQ(count, 11u);
    EXPECT_STREQ(names[8], "znAfs");
    code = ZoneGroundCoverProgramCode(ZONE_PROGRAM_PIXEL_LIT, &bytes, &count, &names);
    EXPECT_EQ(code[0], 0xFFFF0101u);
    EXPECT_EQ(count, 0u);
}

TEST(ZoneCluster, OpacityFadesOverTheLastEightTiles) {
    const struct {
        float factor, distance;
        unsigned opacity;
    } cases[] = {
        { 1, 0, 255 },
        { 1, 1440, 255 },
        { 1, 1824, 128 },
        { 1, 2208, 0 },
        { 1, 5000, 0 },
        // Factor 2 takes level 0's long range: (7680 / 96 + 3) x 96.
        { 2, 7200, 255 },
        { 2, 7584, 128 },
        { 2, 7968, 0 },
    };
    for (const auto & c : cases) {
        ZoneCluster cluster = {};
        cluster.x = 100 + c.distance;
        cluster.y = 50;
        EXPECT_EQ(ZoneClusterOpacity(cluster, { 100, 50, 7 }, c.factor), c.opacity) << c.factor << " " << c.distance;
    }
}

// A block whose ground cover would pass the 16-bit indices of one merged
// geoset ends its cluster there, logged.
TEST_F(ZoneClusterTest, ABlockStopsBeforeItsVerticesPassSixteenBitIndices) {
    Cover(0x7613, 60);
    CLogCapture log;
    Zones * zones = MakeCover(IdPath(0x7613));
    ASSERT_TRUE(zones);
    ASSERT_EQ(zones->map.atlasEntries.Count(), 2u);
    const unsigned perInstance = zones->map.atlasEntries.Ptr()[1].vertices;
    ASSERT_EQ(perInstance, 61u * 61u);
    ZonesUpdate(zones, { 3000, 3000, 0 }, { 3010, 3000, 0 });
    unsigned built = 0;
    for (const ZoneCluster & c : zones->map.clusters) {
        if (!c.model)
            continue;
        ++built;
        const unsigned props = BlockProps(zones, c.blockX, c.blockY);
        EXPECT_EQ(Vertices(c.model), std::min(props, ZONE_CLUSTER_VERTICES_MAX / perInstance) * perInstance);
    }
    EXPECT_GT(built, 0u);
    EXPECT_TRUE(log.Contains("passes 65536 vertices"));
    ZonesDestroy(zones);
}
