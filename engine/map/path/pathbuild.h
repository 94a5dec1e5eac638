// The gathering of the path map build: seeds from the map's start points,
// and segments, portals and seeds from the collision points of the map and
// its props.
#pragma once

#include "engine/map/collision/collapi.h"

#include "base/rtl/math.h"

#include <cstdint>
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
