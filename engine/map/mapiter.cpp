#include "engine/map/mapiter.h"

namespace {

template <class TIter, class TSample>
void Seek (TIter * it, unsigned x, unsigned y) {
    const TileGrid & grid = *it->grid;
    unsigned index = x / TILE_GRID_TILE + (y / TILE_GRID_TILE) * grid.tilesX;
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
