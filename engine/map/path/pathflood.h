// The terrain flood: the outline of the walkable ground as segments.
#pragma once

#include "engine/map/path/pathbuild.h"

// Floods the walkable triangles of the height grid (dims[0] x dims[1]
// vertices, row by row from the top-left corner origin, 96 units apart)
// from each seed and appends the traced, simplified outlines as segments
// of path map 0, shuffled in a fixed order. Portal points come in pairs,
// each a line that stays walkable.
// The most outline edges one seed's flooded ground is traced into: each
// edge is a record of the chain and an entry of its start's table, and the
// ground comes from the map's terrain. Ground past it (a comb of cliffs a
// cell apart over the whole map) is left out of the outlines with a log
// line.
constexpr uint32_t PATH_FLOOD_EDGES_MAX = 1u << 21;

void PathFlood (uint8_t terrainClass, const uint32_t dims[2], const float heights[], const MathVec2 & origin, int flag, unsigned seedCount, const MathVec2 seeds[], unsigned pointCount, const MathVec2 portalPoints[], std::vector<PathBuildSegment> * segments);
