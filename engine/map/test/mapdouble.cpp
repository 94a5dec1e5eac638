/*
 * Answers the terrain, path and pathex calls from one shared script, so that a test can choose
 * results and inspect what was called. The script holds the answers to give, the recorded calls
 * and arguments, and counts of live objects. The bloat functions for terrain and path data put a
 * four-byte mark before their input, and the matching create functions refuse data without it,
 * which shows whether data went through the bloat first. Tests set the script through MapDouble
 * before the calls under test and clear it with MapDoubleReset.
 */
#include "engine/map/test/mapdouble.h"

#include "engine/map/path/path.h"
#include "engine/map/pathex/pathex.h"
#include "engine/map/terrain/terrain.h"

#include "base/rtl/mem.h"

#include <cmath>
#include <cstring>

namespace ITerrain {
struct Terrain {
    MapRect rect;
    uint32_t flags;
    TileGrid grid;
    // Owns the heights that the grid's tile pointers refer to, so it must not be resized once they
    // are set.
    std::vector<float> samples;
};
} // namespace ITerrain

struct PathState {
    uint32_t keys[4];
};

struct PeObject {
    bool loaded;
};

namespace {

// Shared by every function below, with no locking.
MapDoubleScript s_script;

// Checks the length before comparing, so null or short data is a plain mismatch.
bool HasPrefix (unsigned bytes, const void * data, const char prefix[4]) {
    return data && bytes >= 4 && !std::memcmp(data, prefix, 4);
}

// Cells along one side, rounded up to whole chunks of 32: 33 cells become 64. An extent that
// rounds to no cells gets 64.
unsigned Dim (float extent) {
    unsigned cells = (unsigned)std::lround(extent / MAP_CELL_DIMS);
    if (!cells)
        cells = 64;
    return (cells + 31) / 32 * 32;
}

// Builds a terrain whose heights are zero unless the script supplies a height function. A non-zero
// cell count in the script replaces both dimensions and is taken without rounding.
ITerrain::Terrain * MakeTerrain (const MapRect & rect, uint32_t flags) {
    auto * terrain = new ITerrain::Terrain();
    terrain->rect = rect;
    terrain->flags = flags;
    TileGrid & grid = terrain->grid;
    grid.w = s_script.cells ? s_script.cells : Dim(rect.x1 - rect.x0);
    grid.h = s_script.cells ? s_script.cells : Dim(rect.y1 - rect.y0);
    // There is one more vertex than cells along a side. The extra tile gives vertex w a place even
    // when w is a multiple of the tile size.
    grid.tilesX = grid.w / TILE_GRID_TILE + 1;
    grid.tilesY = grid.h / TILE_GRID_TILE + 1;
    // Sized in full before the loop below takes addresses into it.
    terrain->samples.assign((size_t)grid.tilesX * grid.tilesY * TILE_GRID_TILE * TILE_GRID_TILE, 0.0f);
    for (unsigned t = 0; t < grid.tilesX * grid.tilesY; ++t)
        grid.tiles.ArrayAdd(terrain->samples.data() + (size_t)t * TILE_GRID_TILE * TILE_GRID_TILE);
    if (s_script.height) {
        // Runs up to and including h and w, as it visits vertices, not cells. The quotient picks
        // the tile and the remainder the sample within it.
        for (unsigned y = 0; y <= grid.h; ++y) {
            for (unsigned x = 0; x <= grid.w; ++x) {
                float * tile = static_cast<float *>(grid.tiles[x / TILE_GRID_TILE + (y / TILE_GRID_TILE) * grid.tilesX]);
                tile[(y % TILE_GRID_TILE) * TILE_GRID_TILE + x % TILE_GRID_TILE] = s_script.height(x, y);
            }
        }
    }
    ++s_script.liveTerrains;
    return terrain;
}

// Gives at most maxCount points and reports how many were written, not how many the script holds:
// 5 scripted points with room for 3 report 3.
void Copy (const std::vector<AgentPoint> & from, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    unsigned n = 0;
    for (const AgentPoint & p : from)
        if (n < maxCount)
            points[n++] = p;
    *count = n;
}

} // namespace

// Hands out the script itself, so changes take effect at the next call. The reference stays good
// across MapDoubleReset, which assigns to the same object.
MapDoubleScript & MapDouble () {
    return s_script;
}

// Restores default answers and empties the record, but carries the live counts over: objects made
// before the reset still exist, and their later destruction lowers these counts.
void MapDoubleReset () {
    const unsigned terrains = s_script.liveTerrains;
    const unsigned paths = s_script.livePaths;
    const unsigned pathex = s_script.livePathex;
    s_script = MapDoubleScript();
    s_script.liveTerrains = terrains;
    s_script.livePaths = paths;
    s_script.livePathex = pathex;
}

void TerrainInitTables () {}

ITerrain::Terrain * TerrainCreate (const MapRect & rect, uint32_t flags) {
    s_script.calls.push_back("TerrainCreate");
    return MakeTerrain(rect, flags);
}

ITerrain::Terrain * TerrainCreateFromData (const MapRect & rect, uint32_t flags, unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress) {
    ASSERT(bytes && data && names && progress);
    s_script.calls.push_back("TerrainCreateFromData");
    // Refused data is recorded as a call but creates nothing, so the live count stays as it was.
    if (!HasPrefix(bytes, data, "TRNB"))
        return nullptr;
    return MakeTerrain(rect, flags);
}

void TerrainDestroy (ITerrain::Terrain * terrain) {
    s_script.calls.push_back("TerrainDestroy");
    // Pairs with the increment in MakeTerrain; a count above zero at the end of a test means a
    // terrain was not destroyed.
    --s_script.liveTerrains;
    delete terrain;
}

bool TerrainDataBloat (const MapBloatState &, unsigned bytes, const void * data, MsProgress *, TArray<uint8_t> * buffer) {
    s_script.calls.push_back("TerrainDataBloat");
    // A scripted failure returns before the buffer is touched, though the call is already
    // recorded.
    if (s_script.terrainBloatFails)
        return false;
    // This mark is what TerrainCreateFromData looks for. The input follows unchanged, appended
    // after anything the buffer already holds.
    buffer->ArrayAppend(reinterpret_cast<const uint8_t *>("TRNB"), 4);
    if (bytes)
        buffer->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
    return true;
}

// Passes the bytes through without a mark; empty input counts as failure.
bool TerrainTextureBloat (unsigned bytes, const void * data, TArray<uint8_t> * buffer) {
    s_script.calls.push_back("TerrainTextureBloat");
    if (bytes)
        buffer->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
    return bytes != 0;
}

// Keeps the query for the test to inspect. On a miss the altitude is still written, as 0, and the
// normal does not come from the script, unlike in TerrainQueryNormal.
bool TerrainQueryAltitude (ITerrain::Terrain *, const TerrainCircle & circle, float * altitude, MathVec3 * normal) {
    ASSERT(circle.radius >= 0);
    s_script.lastQueryX = circle.x;
    s_script.lastQueryY = circle.y;
    s_script.lastQueryRadius = circle.radius;
    if (normal)
        *normal = { 0, 0, -1 };
    *altitude = s_script.altitudeFound ? s_script.altitude : 0.0f;
    return s_script.altitudeFound;
}

void TerrainQueryNormal (ITerrain::Terrain *, const MathVec2 &, MathVec3 * normal) {
    *normal = s_script.normal;
}

void TerrainQueryNormalCircle (ITerrain::Terrain *, const TerrainCircle &, MathVec3 * normal) {
    *normal = { 0, 0, -1 };
}

bool TerrainIntersectRay (ITerrain::Terrain *, const MathVec3 &, const MathVec3 &, float * distance) {
    // The distance is the limit on entry and the hit on return. With a limit of 100, a scripted
    // hit of 100 counts and one of 101 does not; a miss leaves the limit unchanged. Zero or less
    // means no hit.
    if (s_script.rayHit <= 0 || s_script.rayHit > *distance)
        return false;
    *distance = s_script.rayHit;
    return true;
}

// Unlike the ray query, the fraction is output only: a miss overwrites it with 0.
bool TerrainIntersectSegment (ITerrain::Terrain *, const MathVec3 &, const MathVec3 &, float * fraction) {
    *fraction = s_script.segmentHit > 0 ? s_script.segmentHit : 0.0f;
    return s_script.segmentHit > 0;
}

bool TerrainQueryLine (ITerrain::Terrain *, const MathVec3 &, const MathVec3 &, TArray<MathVec3> *) {
    return false;
}

// Element 0 is a chunk of 32 cells, any other a single cell of 96.
void TerrainGetElementSize (MathVec2 * size, unsigned element) {
    *size = element ? MathVec2{ 96, 96 } : MathVec2{ 3072, 3072 };
}

bool TerrainGetNearestVertex (ITerrain::Terrain * terrain, const MathVec2 & point, uint32_t coord[2]) {
    const float dx = point.x - terrain->rect.x0;
    // Vertex rows count downward from the top edge y1, so a larger y gives a smaller row.
    const float dy = terrain->rect.y1 - point.y;
    // Points slightly outside still belong to an edge vertex. A dx just under w * 96 + 48 rounds
    // to w, the last column.
    if (dx < -48 || dy < -48 || dx >= terrain->grid.w * 96.0f + 48 || dy >= terrain->grid.h * 96.0f + 48)
        return false;
    coord[0] = (uint32_t)std::lround(dx / 96);
    coord[1] = (uint32_t)std::lround(dy / 96);
    return true;
}

uint32_t TerrainGetTileFlagsAt (ITerrain::Terrain *, uint32_t, uint32_t) {
    return s_script.tileFlags;
}

// The upper ends are exclusive, and w cells have w + 1 vertices.
void TerrainGetVertexBounds (TerrainVertexRect * rect, ITerrain::Terrain * terrain) {
    *rect = { 0, 0, terrain->grid.w + 1, terrain->grid.h + 1 };
}

TileGridIter TerrainGetHeightIter (ITerrain::Terrain * terrain, const TerrainVertexRect & rect) {
    TileGridIter it{};
    // The seek gets only the iterator, so the grid must be set first. The iterator points into the
    // terrain and must not outlive it.
    it.grid = &terrain->grid;
    TileGridIterSeek(&it, rect.x0, rect.y0);
    return it;
}

// Converts map units to vertices with exclusive upper ends. On a terrain starting at x = 0, a
// range of 96 to 288 gives 1 to 4, covering vertices 1, 2 and 3. The y ends swap, as rows run down
// from y1.
bool TerrainGetVertexRect (ITerrain::Terrain * terrain, const MapRect & rect, unsigned, TerrainVertexRect * vertexRect, uint32_t[2], uint32_t[2]) {
    const float x0 = std::fmax(0.0f, (rect.x0 - terrain->rect.x0) / 96);
    const float y0 = std::fmax(0.0f, (terrain->rect.y1 - rect.y1) / 96);
    *vertexRect = { (uint32_t)std::lround(x0), (uint32_t)std::lround(y0), (uint32_t)std::lround((rect.x1 - terrain->rect.x0) / 96) + 1, (uint32_t)std::lround((terrain->rect.y1 - rect.y0) / 96) + 1 };
    return vertexRect->x0 < vertexRect->x1 && vertexRect->y0 < vertexRect->y1;
}

void TerrainSetOverlayTexture (ITerrain::Terrain *, HGrTexture texture) {
    s_script.overlaySet = texture != nullptr;
}

void TerrainSetDisplayMode (ITerrain::Terrain *, unsigned mode) {
    s_script.displayMode = mode;
}

void TerrainSetBudget (ITerrain::Terrain *, unsigned budget) {
    // The argument is part of the recorded text, so a test has to match the whole string, such as
    // "TerrainSetBudget 5".
    s_script.calls.push_back("TerrainSetBudget " + std::to_string(budget));
}

void TerrainEnableUpdates (ITerrain::Terrain *, bool enable) {
    s_script.calls.push_back(enable ? "TerrainEnableUpdates 1" : "TerrainEnableUpdates 0");
}

// Does not read back what TerrainSetPref was given; that is found only in the record.
uint32_t TerrainGetPref (unsigned) {
    return 0;
}

void TerrainSetPref (unsigned pref, uint32_t value) {
    s_script.calls.push_back("TerrainSetPref " + std::to_string(pref) + " " + std::to_string(value));
}

void TerrainApplyPrefs (ITerrain::Terrain *) {
    s_script.calls.push_back("TerrainApplyPrefs");
}

void TerrainSetRadiusScale (uint32_t multiplier) {
    s_script.calls.push_back("TerrainSetRadiusScale " + std::to_string(multiplier));
}

void TerrainSetLodScale (ITerrain::Terrain *, float value) {
    // The cast drops the fraction: 1.75 is recorded as 1.
    s_script.calls.push_back("TerrainSetLodScale " + std::to_string((int)value));
}

// Copies the four map id words into the new state. The start points are checked for presence but
// not kept.
PathState * PathCreate (const uint32_t mapId[4], unsigned startCount, const MathVec2 startPoints[]) {
    ASSERT(!startCount || startPoints);
    s_script.calls.push_back("PathCreate");
    auto * state = new PathState();
    std::memcpy(state->keys, mapId, sizeof(state->keys));
    ++s_script.livePaths;
    return state;
}

PathState * PathImport (const uint32_t mapId[4], const void * data, unsigned bytes, MsProgress *) {
    s_script.calls.push_back("PathImport");
    // Accepts only what PathBloat has marked; a refusal leaves the live count alone.
    if (!HasPrefix(bytes, data, "PTHB"))
        return nullptr;
    auto * state = new PathState();
    std::memcpy(state->keys, mapId, sizeof(state->keys));
    ++s_script.livePaths;
    return state;
}

bool PathBloat (uint8_t, uint32_t, const MapRect &, unsigned bytes, const void * data, ITerrain::Terrain * terrain, Props *, Zones *, MapCollision *, MsProgress *, TArray<uint8_t> * buffer) {
    // The terrain must exist before path data is bloated, although nothing is read from it here.
    ASSERT(terrain);
    s_script.calls.push_back("PathBloat");
    if (s_script.pathBloatFails)
        return false;
    buffer->ArrayAppend(reinterpret_cast<const uint8_t *>("PTHB"), 4);
    if (bytes)
        buffer->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
    return true;
}

void PathDestroy (PathState * state) {
    s_script.calls.push_back("PathDestroy");
    --s_script.livePaths;
    delete state;
}

bool PathIsEmpty (const PathState *) {
    return s_script.pathEmpty;
}

// Planes are numbered from 1 for props: plane 3 is prop 2, layer 0. Plane 0 belongs to no prop and
// sets both outputs to 0xFFFFFFFF.
void PathGetProp (PathState *, uint32_t plane, uint32_t * propIndex, uint32_t * layer) {
    *propIndex = plane ? plane - 1 : 0xFFFFFFFF;
    *layer = plane ? 0 : 0xFFFFFFFF;
}

void PathFindPath (PathState *, const AgentPoint &, const AgentPoint &, float maxDistance, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    ++s_script.finds;
    s_script.lastFindDistance = maxDistance;
    // Shared with PathWalk, so it shows the limit of whichever ran last.
    s_script.lastMaxCount = maxCount;
    Copy(s_script.find, maxCount, count, points);
}

void PathWalk (PathState *, const AgentPoint &, const MathVec2 &, float, unsigned, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    ++s_script.walks;
    s_script.lastMaxCount = maxCount;
    Copy(s_script.walk, maxCount, count, points);
}

bool PathIsPointWalkable (PathState *, const MapRect &, const AgentPoint &) {
    return s_script.walkable;
}

// The point is left as it was; only the scripted answer is returned.
bool PathIsOnMap (PathState *, AgentPoint *) {
    return s_script.onMap;
}

void PathGetTileMap (PathState *, uint32_t dims[2], TArray<uint8_t> * tiles) {
    dims[0] = s_script.tileDims[0];
    dims[1] = s_script.tileDims[1];
    // Replaces the caller's old contents, unlike the bloat functions, which append.
    tiles->ArraySetCount(0);
    if (!s_script.tiles.empty())
        tiles->ArrayAppend(s_script.tiles.data(), (unsigned)s_script.tiles.size());
}

void PathToggleDebugDraw (PathState *, uint32_t) {
    s_script.calls.push_back("PathToggleDebugDraw");
}

// Reports no obstacle: an infinite distance, with centre and radius zeroed so that the caller
// reads defined values.
float PathSweepObstacles (PathState *, const MapRect &, const MathVec2 &, const MathVec2 &, float, const MapRect &, MathVec2 * obstacleCenter, float * obstacleRadius) {
    *obstacleCenter = { 0, 0 };
    *obstacleRadius = 0;
    return INFINITY;
}

PeObject * PeCreate () {
    s_script.calls.push_back("PeCreate");
    ++s_script.livePathex;
    return new PeObject{ false };
}

// No bytes is a valid case that yields an object which reports itself as not loaded. Bytes without
// the expected mark yield null and are not counted.
PeObject * PeCreateFromData (unsigned bytes, const void * data) {
    s_script.calls.push_back("PeCreateFromData");
    if (bytes && !HasPrefix(bytes, data, "PEX1"))
        return nullptr;
    ++s_script.livePathex;
    return new PeObject{ bytes != 0 };
}

void PeDestroy (PeObject * object) {
    s_script.calls.push_back("PeDestroy");
    --s_script.livePathex;
    delete object;
}

bool PeIsLoaded (const PeObject * object) {
    return object->loaded;
}

// On a miss the altitude is still set, to 0, so the return value must be used to tell it from a
// real height of 0.
bool PeQueryHeight (PeObject *, const MathVec2 &, float * altitude) {
    *altitude = s_script.pathexHeightFound ? s_script.pathexHeight : 0.0f;
    return s_script.pathexHeightFound;
}

// Gives the same scripted points as PathFindPath but leaves the find counter and the last limits
// alone, so those reflect the path calls only.
void PeFindPath (PeObject *, const AgentPoint &, const AgentPoint &, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    Copy(s_script.find, maxCount, count, points);
}

// Shares the walk points with PathWalk, likewise without counting the call.
void PeWalk (PeObject *, const AgentPoint &, const MathVec2 &, bool, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    Copy(s_script.walk, maxCount, count, points);
}
