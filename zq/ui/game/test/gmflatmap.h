// For the game view's tests: a flat test map of two by two chunks at
// height 0, loaded into the map slot of the context it is made on while it
// lives.
#pragma once

#include "base/rtl/prop.h"
#include "engine/map/map.h"
#include "engine/map/writer/mapwriter.h"

#include <gtest/gtest.h>

class GmFlatMap {
public:
    GmFlatMap() {
        MapParams params;
        MapParamsCreate(&params, { 2 * CHUNK_DIMS, 2 * CHUNK_DIMS });
        const TrnWriterTerrain terrain = MapWriterTerrain(params.rect, 0);
        const MapBytes file = MapWriteTerrainMap({ 2 * CHUNK_DIMS, 2 * CHUNK_DIMS }, terrain);
        MsProgress progress;
        m_map = MapDataLoad(MAP_TYPE_CLIENT, L"flat.map", 0, (unsigned)file.size(), file.data(), &progress);
        EXPECT_TRUE(m_map);
        PropSet(MAP_PROP_SLOT, m_map);
    }
    ~GmFlatMap() {
        PropSet(MAP_PROP_SLOT, nullptr);
        if (m_map)
            MapDataDestroy(m_map);
    }
    GmFlatMap(const GmFlatMap &) = delete;
    GmFlatMap & operator= (const GmFlatMap &) = delete;

private:
    MapRecord * m_map = nullptr;
};
