// For the map's tests: the description of a map with every kind the client
// reads, written at the stripped or the bloated stage.
#pragma once

#include "engine/map/test/mapdouble.h"
#include "engine/map/test/mapwriter.h"

#include "engine/gr/grtest/grtestfiles.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <cstring>

inline MapBytes TestCubeDds () {
    std::vector<uint8_t> pixels(64, 0x80);
    return GrTestImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 1, 2, {}, pixels });
}

inline std::vector<MapWriterChunk> TestMapChunks (unsigned stage, const MapRect & rect = { -3072, -3072, 3072, 3072 }) {
    std::vector<MapWriterLocation> locations[2] = { { { 10, 20, 64, 65535 } }, { { -5, 5, 0, 1 }, { 7, 8, 128, 2 } } };
    std::vector<MapWriterChunk> chunks;
    chunks.push_back({ MAP_CHUNK_HEADER, true, MapWriteHeader(), {} });
    chunks.push_back({ MAP_CHUNK_PARAMS, true, MapWriteParams(rect, 2u << MAP_LEVEL_SHIFT), {} });
    chunks.push_back({ MAP_CHUNK_COLLISION, true, MapWriteCollision({ { { { 0, 0, 1 }, { 100, 0, 0 }, { 100, 100, 0 } } } }), {} });
    chunks.push_back({ MAP_CHUNK_CUBEMAP, true, MapWriteCubeMaps({ { 1, 2, 3, 1, TestCubeDds() } }), {} });
    chunks.push_back({ MAP_CHUNK_TERRAIN, true, MapWriteTerrain(stage, { 1, 2, 3, 4, 5 }), { L"terrain.tex", L"shine.tex" } });
    chunks.push_back({ MAP_CHUNK_MISSION, true, MapWriteMission({ 1, 2, 3 }, { 4, 5, 6 }, { { 100, 200, 127, 7 } }, {}, { { 1, 2 } }), {} });
    chunks.push_back({ MAP_CHUNK_PATH, true, MapWritePath(stage, { 9, 8, 7 }), {} });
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

// Every test of the map starts and ends without a map and with the
// double's defaults.
class MapTest : public testing::Test {
protected:
    void SetUp () override { MapDoubleReset(); }
    void TearDown () override {
        if (MapIsCreated())
            MapDestroy();
        EXPECT_EQ(MapDouble().liveTerrains, 0u);
        EXPECT_EQ(MapDouble().livePaths, 0u);
        EXPECT_EQ(MapDouble().livePathex, 0u);
        MapDoubleReset();
    }
};
