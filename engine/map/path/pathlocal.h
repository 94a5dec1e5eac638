// The in-memory path maps shared by the import, the obstacle grid, the
// point location, the search and the direction walk.
#pragma once

#include "engine/map/path/path.h"

#include "engine/event/event.h"
#include "engine/gr/grmodel.h"

#include "base/rtl/priq.h"
#include "base/rtl/prop.h"
#include "base/services/idcache.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

constexpr uint32_t PATH_MAGIC = 0xEEFE704C;
constexpr uint32_t PATH_VERSION = 12;
constexpr uint32_t PATH_SEQUENCE_FAST_SAVE = 0xFFFFFFFF;
constexpr uint16_t PATH_NO_PORTAL = 0xFFFF;

// Bounds of what the import accepts (each a limit of the stored form or a
// sanity bound on one chunk).
constexpr unsigned PATH_MAX_MAPS = 0xFFFF;
constexpr unsigned PATH_MAX_PER_MAP = 0x3FFFFFFF;
constexpr unsigned PATH_MAX_PORTAL_RUN = 1024;
constexpr unsigned PATH_MAX_CELL_CIRCLES = 255;
constexpr unsigned PATH_MAX_CIRCLES = 0xFFFF;
// The obstacle grid's side in 1024-unit cells: the largest terrain, 4096
// cells of 96 units.
constexpr unsigned PATH_MAX_GRID_SIDE = 4096 * 96 / 1024;
// The walkable-tile map: at most 2^26 tiles of 96 units.
constexpr uint64_t PATH_MAX_TILES = 1u << 26;

enum PathNodeType : uint32_t {
    X_NODE = 0,
    Y_NODE = 1,
    SINK_NODE = 2
};
constexpr uint32_t FIRST_X_NODE_INDEX = 0;
constexpr uint32_t FIRST_Y_NODE_INDEX = 0x40000000;
constexpr uint32_t FIRST_SINK_NODE_INDEX = 0x80000000;
constexpr uint32_t PATH_NO_NODE = 0xFFFFFFFF;

enum PathSide : uint8_t {
    SIDE_LEFT = 0,
    SIDE_RIGHT = 1
};
constexpr uint8_t PATH_SIDE_NO_CROSS = 4;

struct PathTrapezoid {
    uint32_t id;
    PathTrapezoid * above[2];
    PathTrapezoid * below[2];
    uint16_t portalLeft;
    uint16_t portalRight;
    float topLeft;
    float topRight;
    float topY;
    float bottomLeft;
    float bottomRight;
    float bottomY;
};

// A point-location node: X nodes carry a segment (upper end, lower end
// minus upper end), Y nodes a vertex, sink nodes a trapezoid.
struct PathLocNode {
    uint32_t type;
    uint32_t id;
    float x;
    float y;
    float dx;
    float dy;
    PathLocNode * child[2];
    PathTrapezoid * trapezoid;
};

struct PathPortal {
    uint16_t ownMap;
    uint16_t targetMap;
    uint8_t side;
    PathPortal * pair;
    uint32_t trapezoidCount;
    PathTrapezoid ** first;
};

struct PathMap {
    uint32_t propIndex = 0xFFFFFFFF;
    uint32_t layer = 0xFFFFFFFF;
    std::vector<MathVec2> seeds;
    std::vector<PathTrapezoid> trapezoids;
    // X nodes, then Y nodes, then sink nodes.
    std::vector<PathLocNode> nodes;
    uint32_t xNodeCount = 0;
    uint32_t yNodeCount = 0;
    uint32_t sinkNodeCount = 0;
    std::vector<PathTrapezoid *> portalTrapezoids;
    std::vector<PathPortal> portals;
    PathLocNode * root = nullptr;
};

struct PathCircle {
    float x;
    float y;
    float radius;
};

struct PathCell {
    uint32_t count;
    uint32_t first;
};

struct PathObstacleGrid {
    uint32_t columns = 0;
    uint32_t rows = 0;
    std::vector<PathCell> cells;
    std::vector<PathCircle> circles;
};

struct PathStaticData {
    uint32_t mapId[4] = {};
    unsigned refCount = 0;
    std::vector<PathMap> map;
    PathObstacleGrid grid;
    // prop index << 16 | layer -> path map number.
    std::unordered_map<uint32_t, uint32_t> propMap;
    std::vector<MathVec2> startPoints;
    uint32_t trapezoidCount = 0;
    uint32_t stale = 0;
};

namespace IPath {
struct PathNode {
    uint32_t closed = 0;
    float g = 0;
    TBasePriorityLink<PathNode> link;
    float priority = 0;
    AgentPoint crossing = {};
    PathTrapezoid * trapezoid = nullptr;
    PathNode * parent = nullptr;
    PathNode * child = nullptr;
};
} // namespace IPath

// The search's open set puts the greatest priority first. The queue's
// order function (set at creation) says the same; the heap's walks compare
// here, inline, as they do for every node they pass.
template <>
inline bool TPriq<IPath::PathNode>::Before(const IPath::PathNode * a, const IPath::PathNode * b) const {
    return a->priority > b->priority;
}

struct PathCrossing {
    float x;
    float y;
    float dx;
    float dy;
    uint32_t map;
    PathTrapezoid * trapezoid;
};

struct PathState {
    PathStaticData * staticData = nullptr;
    std::vector<uint32_t> mapFlags;
    std::vector<IPath::PathNode *> nodeTable;
    IdCache nodeCache;
    TPriq<IPath::PathNode> open;
    std::vector<IPath::PathNode *> pool;
    std::vector<IPath::PathNode *> nodeList;
    // The nodes taken from the open set in the current search, in order:
    // the trapezoid nearest the goal is looked for among them only when
    // the search ends without reaching it.
    std::vector<IPath::PathNode *> closedList;
    std::vector<PathCrossing> crossings;
    std::vector<PathLocNode *> stack;
    std::vector<uint8_t> marks;
    uint32_t perturbCounter = 0;
    HGrModel debugModel = nullptr;
};

// The point and the trapezoid found for it.
struct PathPoint {
    float x;
    float y;
    uint32_t plane;
    PathTrapezoid * trapezoid;
};

PathStaticData * PathStaticDataCreate (const uint32_t mapId[4]);
void PathStaticDataDestroy (PathStaticData * data);
PathState * PathStateCreate (PathStaticData * data);
void PathStateDestroy (PathState * state);
void PathStateAllocMarks (PathState * state);

PathState * PathDataImport (const uint32_t mapId[4], const void * data, unsigned bytes, MsProgress * progress);

// The grid of the circles (radius 0: none) over the rectangle; false,
// logged, when a cell would hold more than 255 circles or the grid more
// than 65535.
bool PathObstacleGridBuild (const MapRect & rect, unsigned count, const PathCircle placements[], PathObstacleGrid * grid);
bool PathObstacleGridRead (PathObstacleGrid * grid, const uint8_t ** cursor, const uint8_t * end);
void PathObstacleGridWrite (const PathObstacleGrid & grid, TArray<uint8_t> * buffer);
bool PathObstacleTestPoint (const PathObstacleGrid & grid, const MapRect & rect, const MathVec2 & point);
float PathObstacleSweep (const PathObstacleGrid & grid, const MapRect & rect, const MathVec2 & start, const MathVec2 & direction, float radius, const MapRect & bounds, MathVec2 * centre, float * obstacleRadius);

bool PathTrapezoidContains (const MathVec2 & point, const PathTrapezoid & trapezoid);
float PathTrapezoidDistSq (const MathVec2 & point, const PathTrapezoid & trapezoid);
PathTrapezoid * FindTrapezoid (PathState * state, const AgentPoint & point);
PathTrapezoid * FindBufferTrapezoid (PathState * state, const AgentPoint & point);
// The search's start trapezoid: FindBufferTrapezoid's answer, found by the
// exact look-up when the point lies well inside a trapezoid.
PathTrapezoid * PathStartTrapezoid (PathState * state, const AgentPoint & point);
PathTrapezoid * PathLocatePoint (PathState * state, const AgentPoint & point, PathPoint * located);
void PathFloodTileMap (PathState * state, const MathVec2 & origin, const uint32_t tileDims[2], uint8_t tileMap[]);
struct PathDebugLine {
    MathVec2 a;
    MathVec2 b;
};
// The visible edges of a path map's trapezoids, as the overlay draws them.
void PathDebugCollectLines (const PathMap & map, std::vector<PathDebugLine> * lines);
void PathSearch (PathState * state, const AgentPoint & start, const AgentPoint & goal, float maxDist, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]);
void PathDir (PathState * state, const AgentPoint & start, const MathVec2 & direction, float distance, bool stopAtBarrier, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]);

// The trapezoid that a path point's reserved word names, packed as its id + 1.
inline uint32_t PathPackTrapezoid (const PathTrapezoid * trapezoid) {
    return trapezoid ? trapezoid->id + 1 : 0;
}

// Whether the event system replays a recording; outside any event context
// (tools, tests) nothing is replayed.
inline bool PathIsReplaying () {
    return PropContextGet() && EventContextGetActive() && EventIsPlayback();
}

// The map's answers as the map core gave them (PathSetMapQuery); each
// answers for no map without one.
const PathMapQuery * PathGetMapQuery ();
void PathMapGetRect (MapRect * rect);
uint32_t PathMapGetMissionId ();
float PathMapGetAltitude (const AgentPoint & point, float height);
