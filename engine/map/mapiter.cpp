/*
 * Builds tiled sample grids and positions row iterators in them. All tiles live in one zero-filled
 * block, and the pointer array lets full and edge tiles be addressed by the same rule. An iterator
 * borrows the grid and its tiles, so sizing or freeing the grid leaves earlier iterators dangling.
 */
#include "engine/map/mapiter.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

namespace {

template <class TIter, class TSample>
void Seek (TIter * it, unsigned x, unsigned y) {
    const TileGrid & grid = *it->grid;
    unsigned index = x / TILE_GRID_TILE + (y / TILE_GRID_TILE) * grid.tilesX;
    // The index alone is not enough: with w = 64 there are 3 tiles a row, and x = 96, y = 0 would
    // give index 3, the first tile of the next row.
    if (index >= grid.tiles.Count() || x > grid.w || y > grid.h) {
        x = 0;
        y = 0;
        index = 0;
    }
    ASSERT(grid.tiles.Count());
    it->x = x;
    it->y = y;
    it->tile = static_cast<const TSample *>(grid.tiles[index]);
    it->cur = it->tile + (y % TILE_GRID_TILE) * TILE_GRID_TILE + x % TILE_GRID_TILE;
    // The run stops at the nearer edge, and runLast is inclusive. With w = 64, x = 40 has 25
    // samples to the grid's edge and 24 to the tile's, so it ends at x = 63.
    const unsigned toGridEdge = grid.w + 1 - x;
    const unsigned toTileEdge = TILE_GRID_TILE - x % TILE_GRID_TILE;
    it->runLast = it->cur + (toGridEdge < toTileEdge ? toGridEdge : toTileEdge) - 1;
}

} // namespace

void TileGridIterSeek (TileGridIter * it, unsigned x, unsigned y) {
    Seek<TileGridIter, float>(it, x, y);
}

void TileGridByteIterSeek (TileGridByteIter * it, unsigned x, unsigned y) {
    Seek<TileGridByteIter, uint8_t>(it, x, y);
}

void TileGridInit (TileGrid * grid, unsigned w, unsigned h, unsigned sampleBytes) {
    ASSERT(w && h && !(w % TILE_GRID_TILE) && !(h % TILE_GRID_TILE));
    ASSERT(sampleBytes == 1 || sampleBytes == 4);
    TileGridFree(grid);
    const unsigned tileSamples = TILE_GRID_TILE * TILE_GRID_TILE;
    const unsigned fullX = w / TILE_GRID_TILE;
    const unsigned fullY = h / TILE_GRID_TILE;
    // Up to 32 edge tiles share a page, and the row count includes the corner tile. A 64 x 64 grid
    // takes 4 + 1 + 1 = 6 pages.
    const unsigned columnPages = (fullY + TILE_GRID_TILE - 1) / TILE_GRID_TILE;
    const unsigned rowPages = (fullX + 1 + TILE_GRID_TILE - 1) / TILE_GRID_TILE;
    const unsigned pages = fullX * fullY + columnPages + rowPages;
    grid->w = w;
    grid->h = h;
    grid->tilesX = fullX + 1;
    grid->tilesY = fullY + 1;
    auto * block = static_cast<uint8_t *>(ALLOCZERO(pages * tileSamples * sampleBytes));
    grid->block = block;
    grid->tiles.ArraySetCount(grid->tilesX * grid->tilesY);
    const unsigned page = tileSamples * sampleBytes;
    uint8_t * columnBase = block + fullX * fullY * page;
    uint8_t * rowBase = columnBase + columnPages * page;
    for (unsigned ty = 0; ty < grid->tilesY; ++ty) {
        for (unsigned tx = 0; tx < grid->tilesX; ++tx) {
            uint8_t * tile;
            if (ty < fullY && tx < fullX)
                tile = block + (ty * fullX + tx) * page;
            else if (ty < fullY)
                tile = columnBase + (ty / TILE_GRID_TILE) * page + (ty % TILE_GRID_TILE) * sampleBytes;
            else
                tile = rowBase + (tx / TILE_GRID_TILE) * page + (tx % TILE_GRID_TILE) * TILE_GRID_TILE * sampleBytes;
            grid->tiles[ty * grid->tilesX + tx] = tile;
        }
    }
}

void TileGridFree (TileGrid * grid) {
    FREE(grid->block);
    grid->block = nullptr;
    grid->tiles.ArraySetCount(0);
    grid->w = grid->h = grid->tilesX = grid->tilesY = 0;
}
