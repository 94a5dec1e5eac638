// The worlds of the world map and the files of their parchment and
// satellite tiles. The tile file
// ids are made-up content of the right shape, numbered by world and cell,
// standing in for the game's own until those are compiled in.
#include "zq/const/const.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"

#include <iterator>

namespace {

const ConstWorldData s_worldData[CONST_WORLDS] = {
    { 16, 32, 4, 8, 512, 2, 4, 0, 0, 8192, 9216 },
    { 4, 8, 1, 2, 512, 1, 2, 286, 190, 1536, 1440 },
    { 16, 12, 4, 3, 512, 2, 2, 0, 0, 6144, 4608 },
    { 4, 8, 2, 4, 512, 1, 2, 416, 256, 1632, 1280 },
    { 16, 12, 4, 3, 512, 2, 2, 0, 0, 6144, 4608 },
    { 4, 8, 2, 4, 512, 1, 2, 384, 0, 1664, 960 },
    { 8, 16, 2, 4, 512, 2, 4, 0, 0, 4096, 3072 },
    { 16, 32, 4, 8, 512, 2, 4, 0, 0, 8192, 9216 },
    { 4, 8, 2, 4, 512, 1, 2, 416, 256, 1632, 1280 },
};

// Worlds with parchment and satellite files; each kind numbers its files
// from its base, 1000 ids a world, row by row.
constexpr unsigned TILED_WORLDS = 7;
constexpr uint32_t PARCHMENT_FILES = 330000;
constexpr uint32_t SATELLITE_FILES = 340000;
constexpr uint32_t FILES_PER_WORLD = 1000;

uint32_t TileFileId (uint32_t base, unsigned world, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    if (world >= TILED_WORLDS || x < 0 || y < 0 || x >= cx || y >= cy)
        return 0;
    return base + world * FILES_PER_WORLD + (uint32_t)(y * cx + x);
}

// The paths of one kind of tile, made on first use.
struct TilePaths {
    wchar_t paths[TILED_WORLDS][FILES_PER_WORLD][FILE_ID_PATH_CHARS];
    explicit TilePaths(uint32_t base) {
        for (unsigned w = 0; w < TILED_WORLDS; ++w)
            for (uint32_t i = 0; i < FILES_PER_WORLD; ++i)
                FileMakeIdPath(base + w * FILES_PER_WORLD + i, paths[w][i]);
    }
    const wchar_t * Get (uint32_t base, uint32_t fileId) const {
        if (!fileId)
            return nullptr;
        const uint32_t offset = fileId - base;
        return paths[offset / FILES_PER_WORLD][offset % FILES_PER_WORLD];
    }
};

} // namespace

const ConstWorldData & ConstWorldGetData (unsigned world) {
    ASSERT(world < CONST_WORLDS);
    return s_worldData[world < CONST_WORLDS ? world : CONST_WORLDS - 1];
}

uint32_t ConstWorldMapParchmentFileId (unsigned world, int32_t x, int32_t y) {
    if (world >= CONST_WORLDS)
        return 0;
    const ConstWorldData & row = s_worldData[world];
    return TileFileId(PARCHMENT_FILES, world, x, y, row.parchmentCX, row.parchmentCY);
}

uint32_t ConstWorldMapSatelliteFileId (unsigned world, int32_t x, int32_t y) {
    if (world >= CONST_WORLDS)
        return 0;
    const ConstWorldData & row = s_worldData[world];
    return TileFileId(SATELLITE_FILES, world, x, y, row.satelliteCX, row.satelliteCY);
}

const wchar_t * ConstWorldMapGetParchmentFile (unsigned world, int32_t x, int32_t y) {
    static const TilePaths s_paths(PARCHMENT_FILES);
    return s_paths.Get(PARCHMENT_FILES, ConstWorldMapParchmentFileId(world, x, y));
}

const wchar_t * ConstWorldMapGetSatelliteFile (unsigned world, int32_t x, int32_t y) {
    static const TilePaths s_paths(SATELLITE_FILES);
    return s_paths.Get(SATELLITE_FILES, ConstWorldMapSatelliteFileId(world, x, y));
}
