// The path maps of a map as the map core calls them: the Path chunk's
// state, its bloat, and the path, walk, placement and obstacle queries.
#pragma once

#include "engine/agent/agentpoint.h"
#include "engine/gr/grmodel.h"
#include "engine/map/map.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

struct PathState;

struct CollisionPathVertex;
struct CollisionPathPoint;
struct ZonePlacement;

// What the path maps ask of the map that holds them: its rectangle, its
// mission, the ground's altitude under a point, and the outlines a Path
// chunk's bloat gathers from the map's collision, props and zones. The
// map core gives it when it makes a map's records (the path maps sit
// below the map and call it only through this); without it the rectangle
// is empty, the mission 0, the altitude 0 and there are no outlines.
struct PathMapQuery {
    void (*getRect)(MapRect * rect);
    uint32_t (*getMissionId)();
    float (*getAltitude)(const AgentPoint & point, float height);
    void (*collisionToPathInput)(const MapCollision * collision, TArray<CollisionPathVertex> * points, TArray<CollisionPathPoint> * portalPoints);
    void (*propsGetCollision)(Props * props, TArray<CollisionPathVertex> * points, TArray<CollisionPathPoint> * portalPoints);
    const uint16_t * (*propsGetGroupTable)(Props * props, unsigned * count);
    void (*zonesGetPlacements)(Zones * zones, unsigned kind, bool skipZeroRadius, TArray<ZonePlacement> * placements);
};
void PathSetMapQuery (const PathMapQuery * query);

// A state without path maps over the map identifier (four words) and the
// start points.
[[nodiscard]] PathState * PathCreate (const uint32_t mapId[4], unsigned startCount, const MathVec2 startPoints[]);
// The largest magnitude of a trapezoid's coordinates the import accepts:
// far past any map, and small enough that a step of a tile always moves a
// float on.
constexpr float PATH_COORD_MAX = 1048576.0f;

// The bloated chunk; null for a corrupt one or no data.
[[nodiscard]] PathState * PathImport (const uint32_t mapId[4], const void * data, unsigned bytes, MsProgress * progress);
[[nodiscard]] bool PathBloat (uint8_t terrainClass, uint32_t flags, const MapRect & rect, unsigned bytes, const void * data, ITerrain::Terrain * terrain, Props * props, Zones * zones, MapCollision * collision, MsProgress * progress, TArray<uint8_t> * buffer);
void PathDestroy (PathState * state);
// Whether the state holds no path map.
bool PathIsEmpty (const PathState * state);
// False when the bloat found the chunk's stored checksum stale.
bool PathIsCurrent (const PathState * state);
unsigned PathGetMapCount (const PathState * state);
// Switch a path map off (the search and the walk do not enter it) and on.
void PathDisableMap (PathState * state, uint32_t plane);
void PathEnableMap (PathState * state, uint32_t plane);
// The path map of a prop's layer, 0 (the ground) when it has none.
uint32_t PathGetMapForProp (PathState * state, uint32_t propIndex, uint32_t layer);

// The prop index and layer of a path map (0xFFFFFFFF for the ground).
void PathGetProp (PathState * state, uint32_t plane, uint32_t * propIndex, uint32_t * layer);
void PathFindPath (PathState * state, const AgentPoint & from, const AgentPoint & to, float maxDistance, unsigned maxCount, unsigned * count, AgentPoint points[]);
void PathWalk (PathState * state, const AgentPoint & start, const MathVec2 & direction, float distance, unsigned stopFlag, unsigned maxCount, unsigned * count, AgentPoint points[]);
bool PathIsPointWalkable (PathState * state, const MapRect & rect, const AgentPoint & point);
// Places the point in a trapezoid, possibly moving it.
bool PathIsOnMap (PathState * state, AgentPoint * point);
// The walkable-tile map of the ground: dims[0] x dims[1] bytes, 0 where a
// trapezoid covers the tile.
void PathGetTileMap (PathState * state, uint32_t dims[2], TArray<uint8_t> * tiles);
// The overlay of the ground path map and the obstacles: built or dropped.
void PathSetDebugDraw (PathState * state, bool on, uint32_t color);
void PathToggleDebugDraw (PathState * state, uint32_t color);
// Appends the overlay's model to the list when it is shown.
void PathAddDebugModel (PathState * state, TArray<HGrModel> * models);
float PathSweepObstacles (PathState * state, const MapRect & rect, const MathVec2 & start, const MathVec2 & movement, float radius, const MapRect & bounds, MathVec2 * obstacleCenter, float * obstacleRadius);
