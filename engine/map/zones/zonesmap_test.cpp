/*
 * Builds client map files in memory with a zones chunk, bloats them from the strip stage and loads
 * the result, checking what reaches the map record. The data runs from a layer description through
 * the stripped bytes and the map writer to MapDataBloat, whose output buffer feeds MapDataLoad. A
 * map without the chunk and one with a damaged chunk go through the same calls.
 */
#include "engine/map/writer/znwriter.h"
#include "engine/map/zones/znlocal.h"

#include "engine/map/test/maptestmaps.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

using namespace znwriter;

namespace {

std::vector<MapWriterChunk> WithZones (unsigned stage, const MapBytes & zones) {
    std::vector<MapWriterChunk> chunks = TestMapChunks(stage);
    // The chunk goes after the stage's own chunks and carries two file names, yet the loaded map
    // is expected to hold one ground cover model, grass.mdl.
    chunks.push_back({ MAP_CHUNK_ZONES, true, zones, { L"grass.mdl", L"bush.mdl" } });
    return chunks;
}

} // namespace

TEST_F(MapTest, AZonesChunkIsBloatedAndLoadedIntoTheMap) {
    const LayerDesc layer = { 1, 5, 2, 0.5f, 0.2f, 4, 2 };
    const MapBytes stripped = Stripped({ OneLayer(1, layer) }, { { 1, 9, 100, Square(-900, -900, 900, 900) } }, { 0 });
    const MapBytes file = MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_STRIP, WithZones(MAP_STAGE_STRIP, stripped));
    MsProgress progress;
    TArray<uint8_t> bloated;
    ASSERT_TRUE(MapDataBloat(L"test.map", (unsigned)file.size(), file.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &bloated, nullptr, nullptr));
    MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"test.map", 0, bloated.Count(), bloated.Ptr(), &progress);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->zones);
    ASSERT_EQ(map->zones->set.zones.Count(), 1u);
    // The zone set must refer to the same terrain and environment as the map record, not to
    // others.
    EXPECT_EQ(map->zones->set.terrain, map->terrain);
    EXPECT_EQ(map->zones->set.environment, map->environment);
    ASSERT_EQ(map->zones->models.groundCover.Count(), 1u);
    EXPECT_STREQ(map->zones->models.groundCover.Ptr()[0].name, L"grass.mdl");
    MapDataDestroy(map);

    // Without a Zones chunk the map has an empty zones object; a corrupt
    // one names the chunk.
    const MapBytes plain = TestMapFile(MAP_STAGE_BLOAT);
    map = MapDataLoad(MAP_TYPE_CLIENT, L"test.map", 0, (unsigned)plain.size(), plain.data(), &progress);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->zones);
    EXPECT_EQ(map->zones->set.zones.Count(), 0u);
    MapDataDestroy(map);
    // Capturing starts before the failing bloat so that its message is caught.
    CLogCapture log;
    MapBytes corrupt = stripped;
    corrupt[4] = 11;
    const MapBytes bad = MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_STRIP, WithZones(MAP_STAGE_STRIP, corrupt));
    TArray<uint8_t> none;
    EXPECT_FALSE(MapDataBloat(L"test.map", (unsigned)bad.size(), bad.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &none, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("Zones"));
}
