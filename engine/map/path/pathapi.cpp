// The path API: the entry points the map core calls over its path state.
#include "engine/map/path/pathlocal.h"

#include "base/rtl/log.h"

// Connects the map core with the path code in both directions. Inwards, the entry points forward
// to the search, walk, locate and obstacle functions, or read the state's static data: its path
// maps, prop table and obstacle grid. Outwards, the path code asks about its map through one table
// shared by all states, and gets empty or zero answers while none is set. A state comes from
// PathCreate or PathImport, must not be null in the later calls that read it, and ends in
// PathDestroy.
static const PathMapQuery * s_mapQuery = nullptr;

// Keeps the pointer, not a copy, so the table must stay valid until another is set. Null brings
// back the default answers.
void PathSetMapQuery (const PathMapQuery * query) {
    s_mapQuery = query;
}

// Can be null, so a caller that uses the table's members directly has to check first.
const PathMapQuery * PathGetMapQuery () {
    return s_mapQuery;
}

void PathMapGetRect (MapRect * rect) {
    if (s_mapQuery)
        s_mapQuery->getRect(rect);
    else
        *rect = {};
}

uint32_t PathMapGetMissionId () {
    return s_mapQuery ? s_mapQuery->getMissionId() : 0;
}

float PathMapGetAltitude (const AgentPoint & point, float height) {
    return s_mapQuery ? s_mapQuery->getAltitude(point, height) : 0.0f;
}

// The start points are filled in before the state is made over the data, and the marks are
// allocated last, once there is a state to hold them. A count without an array gives no start
// points.
PathState * PathCreate (const uint32_t mapId[4], unsigned startCount, const MathVec2 startPoints[]) {
    PathStaticData * data = PathStaticDataCreate(mapId);
    if (startCount && startPoints)
        data->startPoints.assign(startPoints, startPoints + startCount);
    PathState * state = PathStateCreate(data);
    PathStateAllocMarks(state);
    return state;
}

PathState * PathImport (const uint32_t mapId[4], const void * data, unsigned bytes, MsProgress * progress) {
    if (!data)
        return nullptr;
    return PathDataImport(mapId, data, bytes, progress);
}

void PathDestroy (PathState * state) {
    PathStateDestroy(state);
}

bool PathIsEmpty (const PathState * state) {
    return state->staticData->map.empty();
}

bool PathIsCurrent (const PathState * state) {
    return !state->staticData->stale;
}

unsigned PathGetMapCount (const PathState * state) {
    return (unsigned)state->staticData->map.size();
}

// Bit 0 of a map's flags means switched off; the other bits are kept. A plane out of range is
// ignored.
void PathDisableMap (PathState * state, uint32_t plane) {
    if (plane < state->mapFlags.size())
        state->mapFlags[plane] |= 1;
}

void PathEnableMap (PathState * state, uint32_t plane) {
    if (plane < state->mapFlags.size())
        state->mapFlags[plane] &= ~1u;
}

uint32_t PathGetMapForProp (PathState * state, uint32_t propIndex, uint32_t layer) {
    const auto & propMap = state->staticData->propMap;
    // The key packs the prop index into the upper 16 bits and the layer into the lower: prop 3,
    // layer 2 is 0x30002. The layer must stay below 65536 to keep clear of the prop's bits.
    auto found = propMap.find(propIndex << 16 | layer);
    return found == propMap.end() ? 0 : found->second;
}

void PathGetProp (PathState * state, uint32_t plane, uint32_t * propIndex, uint32_t * layer) {
    const PathStaticData & data = *state->staticData;
    if (plane >= data.map.size()) {
        LogMsg(1, "PathGetProp: Map=%d (guid=%08x-%08x-%08x-%08x)", (int)plane, data.mapId[0], data.mapId[1], data.mapId[2], data.mapId[3]);
        LogMsg(1, "PathGetProp: mission=%d map=%d", (int)PathMapGetMissionId(), (int)plane);
        // An unknown path map stands on the ground.
        *propIndex = 0xFFFFFFFF;
        *layer = 0xFFFFFFFF;
        return;
    }
    *propIndex = data.map[plane].propIndex;
    *layer = data.map[plane].layer;
}

void PathFindPath (PathState * state, const AgentPoint & from, const AgentPoint & to, float maxDistance, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    PathSearch(state, from, to, maxDistance, maxCount, count, points);
}

void PathWalk (PathState * state, const AgentPoint & start, const MathVec2 & direction, float distance, unsigned stopFlag, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    PathDir(state, start, direction, distance, stopFlag != 0, maxCount, count, points);
}

// Locating may move a point into a nearby trapezoid, so the point itself is walkable only if it
// comes back with exactly the same coordinates. Obstacles are tested after that.
bool PathIsPointWalkable (PathState * state, const MapRect & rect, const AgentPoint & point) {
    PathPoint located;
    if (!PathLocatePoint(state, point, &located) || located.x != point.x || located.y != point.y)
        return false;
    return !PathObstacleTestPoint(state->staticData->grid, rect, { point.x, point.y });
}

// On success the position, plane and packed trapezoid are all replaced; on failure the point is
// left as it was.
bool PathIsOnMap (PathState * state, AgentPoint * point) {
    PathPoint located;
    if (!PathLocatePoint(state, *point, &located))
        return false;
    *point = { located.x, located.y, located.plane, PathPackTrapezoid(located.trapezoid) };
    return true;
}

float PathSweepObstacles (PathState * state, const MapRect & rect, const MathVec2 & start, const MathVec2 & movement, float radius, const MapRect & bounds, MathVec2 * obstacleCenter, float * obstacleRadius) {
    return PathObstacleSweep(state->staticData->grid, rect, start, movement, radius, bounds, obstacleCenter, obstacleRadius);
}

void PathGetTileMap (PathState * state, uint32_t dims[2], TArray<uint8_t> * tiles) {
    MapRect rect;
    PathMapGetRect(&rect);
    // A tile is 96 units wide, so a rectangle 3072 units across gives 32 tiles. The product is
    // then checked in 64 bits, because 65536 x 65536 would wrap to 0 in 32.
    dims[0] = MathRoundPositive((rect.x1 - rect.x0) / 96);
    dims[1] = MathRoundPositive((rect.y1 - rect.y0) / 96);
    // The rectangle comes from the map file: a tile map past the bound is
    // refused.
    if ((uint64_t)dims[0] * dims[1] > PATH_MAX_TILES) {
        LogMsg(1, "PathGetTileMap: %u x %u tiles exceed the bound", dims[0], dims[1]);
        // With zero dimensions the caller gets an empty map rather than an oversized allocation.
        dims[0] = dims[1] = 0;
    }
    tiles->ArraySetAlloc(dims[0] * dims[1], dims[0] * dims[1]);
    // Each tile starts as not walkable, leaving the flood to clear those a trapezoid covers.
    for (uint8_t & tile : *tiles)
        tile = 1;
    // The tile grid starts at the corner of lowest x and highest y.
    PathFloodTileMap(state, { rect.x0, rect.y1 }, dims, tiles->Ptr());
}
