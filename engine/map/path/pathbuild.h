// The gathering of the path map build: seeds from the map's start points,
// and segments, portals and seeds from the collision points of the map and
// its props.
#pragma once

#include "engine/map/collision/collapi.h"
#include "engine/map/services/msprogress.h"

#include "base/rtl/math.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Collision point flags.
constexpr uint32_t PATH_POINT_SEED = 0x1;
constexpr uint32_t PATH_POINT_END = 0x2;
constexpr uint32_t PATH_POINT_PORTAL = 0x4;
constexpr uint32_t PATH_POINT_SIDE_A = 0x8;
constexpr uint32_t PATH_POINT_SIDE_B = 0x10;

// Start points must lie strictly inside this bound on both axes.
constexpr float PATH_START_LIMIT = 131071;

struct PathBuildSegment {
    double ux;
    double uy;
    double lx;
    double ly;
    double dx;
    double dy;
    uint16_t map;
    // The portal's index within its path map's portals, -1 for a wall.
    int16_t portal;
};

struct PathBuildPortal {
    uint16_t map;
    uint16_t target;
    uint16_t pairId;
    uint8_t side;
};

struct PathBuildSeed {
    double x;
    double y;
    uint32_t map;
};

struct PathBuildInput {
    std::vector<PathBuildSegment> segments;
    std::vector<PathBuildPortal> portals;
    std::vector<PathBuildSeed> seeds;
};

// Adds the start points as seeds of path map 0, each rounded and then
// truncated to a multiple of 4; points outside the bound are skipped,
// logged.
void PathBuildAddStartPoints (unsigned count, const MathVec2 points[], PathBuildInput * input);
// Walks the collision points: seeds, and the segment from each point that
// starts one to the next point (zero-length ones dropped, logged).
void PathBuildAddCollision (unsigned count, const CollisionPathVertex points[], PathBuildInput * input);
// A build vertex's coordinate: truncated toward zero to a multiple of 0.01.
double PathBuildTruncate (double value);

// The extent of a finished portal into another path map, from its top
// point to its bottom point; keyed by path map << 16 | pair id.
struct PathBuildExtent {
    double topX;
    double topY;
    double bottomX;
    double bottomY;
};
using PathBuildExtents = std::unordered_map<uint32_t, PathBuildExtent>;

// Builds path map number from its runs of segments, portals and seeds and
// appends its ten sections; false, logged, when it cannot be built.
[[nodiscard]] bool PathBuildMap (uint32_t number, const PathBuildSegment segments[], size_t segmentCount, const PathBuildPortal portals[], size_t portalCount, const PathBuildSeed seeds[], size_t seedCount, PathBuildExtents * extents, MsProgress * progress, TArray<uint8_t> * out);
// The body of the path maps section: the count and every path map, built
// from the gathered lists (each ordered by path map); false, logged, when
// one fails or fewer path maps than the props' table names are built.
[[nodiscard]] bool PathBuildAllMaps (const PathBuildInput & input, unsigned propCount, MsProgress * progress, TArray<uint8_t> * out);
