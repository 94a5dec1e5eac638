// The Path chunk's bloat, with the gathering of its inputs replaceable.
#pragma once

#include "engine/map/path/pathbuild.h"
#include "engine/map/path/pathlocal.h"

#include <vector>

// What the bloat gathers before it builds: the segments, portals and seeds
// of every path map (the ground's flood outline first), the prop map
// table and the obstacle circles.
struct PathBloatGathered {
    PathBuildInput input;
    std::vector<uint16_t> propTable;
    std::vector<PathCircle> circles;
};

// Gathers from the map's sources; startPoints are the start points the
// terrain's flood starts from.
using FPathBloatGather = bool (*)(void * context, const std::vector<MathVec2> & startPoints, PathBloatGathered * out);

// The bloat over a gathering of the caller's.
[[nodiscard]] bool PathDataBloatWith (const MapRect & rect, unsigned bytes, const void * data, FPathBloatGather gather, void * context, MsProgress * progress, TArray<uint8_t> * out);
[[nodiscard]] bool PathDataBloat (uint8_t terrainClass, uint32_t flags, const MapRect & rect, unsigned bytes, const void * data, ITerrain::Terrain * terrain, Props * props, Zones * zones, MapCollision * collision, MsProgress * progress, TArray<uint8_t> * out);
