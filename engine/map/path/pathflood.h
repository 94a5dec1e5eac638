// The terrain flood: the outline of the walkable ground as segments.
#pragma once

#include "engine/map/path/pathbuild.h"

// Floods the walkable triangles of the height grid (dims[0] x dims[1]
// vertices, row by row from the top-left corner origin, 96 units apart)
// from each seed and appends the traced, simplified outlines as segments
// of path map 0, shuffled in a fixed order. Portal points come in pairs,
// each a line that stays walkable.
void PathFlood (uint8_t terrainClass, const uint32_t dims[2], const float heights[], const MathVec2 & origin, int flag, unsigned seedCount, const MathVec2 seeds[], unsigned pointCount, const MathVec2 portalPoints[], std::vector<PathBuildSegment> * segments);
