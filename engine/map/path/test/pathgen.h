// For the path tests: path maps generated from a grid of free and blocked
// cells, and bloated Path chunks written from path maps.
#pragma once

#include "engine/map/path/pathbuild.h"
#include "engine/map/path/pathlocal.h"

#include <vector>

// A grid map: cells row by row from the bottom (y grows upward), 1 free.
struct PathGenGrid {
    unsigned columns = 0;
    unsigned rows = 0;
    float cell = 100;
    MathVec2 origin = { 0, 0 };
    std::vector<uint8_t> free;

    bool IsFree (int column, int row) const { return column >= 0 && row >= 0 && column < (int)columns && row < (int)rows && free[(size_t)row * columns + column]; }
};

// A grid of the given size whose cells are blocked with the chance in
// percent, from a seed.
PathGenGrid PathGenRandomGrid (unsigned columns, unsigned rows, unsigned blockedPercent, uint32_t seed);

// The path map of a grid: one rectangle per run of free cells in a row.
// Cells are blocked first where a run would touch more than two runs of a
// neighbouring row (a trapezoid has at most two neighbours on each side).
void PathGenBuildMap (PathGenGrid * grid, PathMap * map);

// One path map to write.
struct PathGenMap {
    PathMap * map;
    std::vector<uint16_t> pairIds;
};

struct PathGenChunk {
    std::vector<PathGenMap> maps;
    std::vector<uint16_t> propTable;
    PathObstacleGrid obstacles;
    uint32_t checksum = 0;
    uint8_t stale = 0;
    uint32_t sequence = 1;
};

void PathGenWrite (const PathGenChunk & chunk, TArray<uint8_t> * out);

// Whether the segment from a to b stays out of every blocked cell (and
// inside the grid), with the cells' sides moved inward by slack.
bool PathGenSegmentFree (const PathGenGrid & grid, MathVec2 a, MathVec2 b, float slack);
// The length of the shortest route from a to b through the free cells.
float PathGenShortest (const PathGenGrid & grid, MathVec2 a, MathVec2 b);

// Frees cells where two free cells touch only at a corner (the path maps
// have no passage there; a grid walker might pass).
void PathGenOpenCorners (PathGenGrid * grid);
// The outline of the free cells as path map 0's segments, in an order
// shuffled from the seed: every cell side between a free cell and a
// blocked one or the grid's edge, runs along one line merged.
void PathGenOutline (const PathGenGrid & grid, uint32_t seed, std::vector<PathBuildSegment> * segments);
