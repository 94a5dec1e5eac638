// For the map's tests: the description of a map with every kind the client
// reads, written at the stripped or the bloated stage.
#pragma once

#include "engine/map/maplocal.h"
#include "engine/map/pathex/pathex.h"
#include "engine/map/services/msprogress.h"
#include "engine/map/writer/mapwriter.h"

#include "engine/gr/writer/grwriter.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/prop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

inline MapBytes TestCubeDds () {
    std::vector<uint8_t> pixels(64, 0x80);
    return GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 1, 2, {}, pixels });
}

// The test map's terrain: flat at 25 (heights grow downwards) over the map.
constexpr int32_t TEST_MAP_HEIGHT = 25;
// The test map's collision: a triangle whose corners lie at (1000, 1000),
// (1400, 1000) and (1400, 1400), its ring closed at its first corner, an
// obstacle on the ground.
inline MapBytes TestMapCollision () {
    return MapWriteCollision({ { { { 1000, 1000, 0 }, { 1400, 1000, 0 }, { 1400, 1400, 0 }, { 1000, 1000, 0 } } } });
}

inline std::vector<MapWriterChunk> TestMapChunks (unsigned stage, const MapRect & rect = { -3072, -3072, 3072, 3072 }) {
    std::vector<MapWriterLocation> locations[2] = { { { 10, 20, 64, 65535 } }, { { -5, 5, 0, 1 }, { 7, 8, 128, 2 } } };
    const uint32_t flags = 2u << MAP_LEVEL_SHIFT;
    // Tiles of flags 0x43 on the terrain's upper row of chunks, 0x18 below.
    TrnWriterTerrain terrain = MapWriterTerrain(rect, TEST_MAP_HEIGHT);
    terrain.tileTypes = { 0, 0 };
    terrain.tileFlags = { 0x43, 0x18 };
    const size_t across = terrain.w / 32;
    for (size_t i = 0; i < terrain.tileIds.size(); ++i)
        terrain.tileIds[i] = i / 1024 / across ? 1 : 0;
    const MapBytes collision = TestMapCollision();
    const MapBytes path = MapWritePathStripped({ { -2000, -2000 } });
    std::vector<MapWriterChunk> chunks;
    chunks.push_back({ MAP_CHUNK_HEADER, true, MapWriteHeader(), {} });
    chunks.push_back({ MAP_CHUNK_PARAMS, true, MapWriteParams(rect, flags), {} });
    chunks.push_back({ MAP_CHUNK_COLLISION, true, collision, {} });
    chunks.push_back({ MAP_CHUNK_CUBEMAP, true, MapWriteCubeMaps({ { 1, 2, 3, 1, TestCubeDds() } }), {} });
    chunks.push_back({ MAP_CHUNK_TERRAIN, true, MapWriteTerrain(stage, terrain), { L"terrain.tex", L"shine.tex" } });
    chunks.push_back({ MAP_CHUNK_MISSION, true, MapWriteMission({ 1, 2, 3 }, { 4, 5, 6 }, { { 100, 200, 127, 7 } }, {}, { { 1, 2 } }), {} });
    chunks.push_back({ MAP_CHUNK_PATH, true, stage == MAP_STAGE_BLOAT ? MapWritePathBloated(rect, flags, path, terrain, collision) : path, {} });
    chunks.push_back({ MAP_CHUNK_LOCATIONS, true, MapWriteLocations(stage, locations), {} });
    chunks.push_back({ MAP_CHUNK_LIGHT, true, MapWriteLights({ { 1, 2, 3, 10, 20, { 1, 2, 3 }, 128 }, { 4, 5, 6, 10, 20, { 4, 5, 6 }, 255 } }), {} });
    chunks.push_back({ MAP_CHUNK_VISDATA, true, MapWriteVisData(240, { { 0, 1, { 0, 0, 254 } }, { 0, 0, {} }, { 0, 0, {} }, { 0, 0, {} } }), {} });
    chunks.push_back({ MAP_CHUNK_OCCLUDERS, true, MapWriteOccluders({ { 5, { { 0, 0, 0 }, { 10, 0, 0 }, { 10, 0, -10 }, { 0, 0, -10 } } } }), {} });
    chunks.push_back({ MAP_CHUNK_PATHEX, true, { 'P', 'E', 'X', '1' }, {} });
    return chunks;
}

inline MapBytes TestMapFile (unsigned stage) {
    return MapWriteFile(MAP_RIFF_TYPE_CLIENT, stage, TestMapChunks(stage));
}

// The bloated test map loaded as the program's map, its outside path
// library without a mesh (a test that wants one loads it); null when the
// load failed.
inline MapRecord * TestMapLoad () {
    const MapBytes file = TestMapFile(MAP_STAGE_BLOAT);
    MsProgress progress;
    MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"test.map", 0, (unsigned)file.size(), file.data(), &progress);
    if (!map)
        return nullptr;
    PeDestroy(map->pathex);
    map->pathex = PeCreate();
    PropSet(MAP_PROP_SLOT, map);
    return map;
}

// The outside path library is the test tree's Pathex.dll (pathex_double
// beside the test program): the only way to give the bridge a mesh. The
// double's runtime takes a thread-local slot at every load and never gives
// it back, so it stays loaded for the test program: a run of thousands of
// maps, each loaded and destroyed, would load it thousands of times.
inline void TestMapUsePathexDouble () {
    static bool s_added = false;
    if (s_added)
        return;
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    dir = dir.substr(0, dir.find_last_of(L"\\/") + 1) + L"pathex_double";
    s_added = AddDllDirectory(dir.c_str()) != nullptr;
    if (s_added)
        (void)LoadLibraryExW(L"Pathex.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

// Every test of the map starts and ends without a map.
class MapTest : public testing::Test {
protected:
    void SetUp () override { TestMapUsePathexDouble(); }
    void TearDown () override {
        if (MapIsCreated())
            MapDestroy();
    }
};
