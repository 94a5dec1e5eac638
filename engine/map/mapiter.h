// Iterators over tiled grids: samples in tiles of 32 x 32, the tiles of a
// grid in a row-major array of pointers. A position is read through the
// current tile's row run, which ends at the tile's or the grid's east edge.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/err.h"

#include <cstdint>

constexpr unsigned TILE_GRID_TILE = 32;

// A grid of (w + 1) x (h + 1) samples (w and h multiples of 32), tilesX x
// tilesY tiles; sample (x, y) lies in tile (y / 32) x tilesX + x / 32 at
// (y mod 32) x 32 + x mod 32.
struct TileGrid {
    unsigned w;
    unsigned h;
    unsigned tilesX;
    unsigned tilesY;
    TArray<void *> tiles;
    // The zero-filled block that holds every tile (null when unsized).
    void * block = nullptr;
};

// Sizes the grid for w x h cells (multiples of 32, at least 32) with
// samples of sampleBytes, all zero. The full tiles are 32 x 32 samples; the
// one-sample-wide tiles of the last column and the one-sample-high tiles of
// the last row share pages of 32 x 32 samples, so the addressing rule above
// holds for every sample.
void TileGridInit (TileGrid * grid, unsigned w, unsigned h, unsigned sampleBytes);
void TileGridFree (TileGrid * grid);
// The sample (x, y), x <= w and y <= h. Inline: the terrain's per-cell
// loops call it for every sample they read.
inline void * TileGridAt (const TileGrid & grid, unsigned x, unsigned y, unsigned sampleBytes) {
    ASSERT(x <= grid.w && y <= grid.h);
    auto * tile = static_cast<uint8_t *>(grid.tiles[(y / TILE_GRID_TILE) * grid.tilesX + x / TILE_GRID_TILE]);
    return tile + ((y % TILE_GRID_TILE) * TILE_GRID_TILE + x % TILE_GRID_TILE) * sampleBytes;
}

// The f32 variant.
struct TileGridIter {
    const TileGrid * grid;
    unsigned x;
    unsigned y;
    const float * tile;
    const float * cur;
    const float * runLast;
};

struct TileGridByteIter {
    const TileGrid * grid;
    unsigned x;
    unsigned y;
    const uint8_t * tile;
    const uint8_t * cur;
    const uint8_t * runLast;
};

// Positions the iterator at (x, y); a position past the tiles restarts at
// (0, 0).
void TileGridIterSeek (TileGridIter * it, unsigned x, unsigned y);
void TileGridByteIterSeek (TileGridByteIter * it, unsigned x, unsigned y);
