// The map interface: the loaded map of the calling thread and its queries.
#include "engine/map/maplocal.h"

#include "engine/map/cubemap/cubemap.h"
#include "engine/map/environment/env.h"
#include "engine/map/occluders/occluders.h"
#include "engine/map/path/path.h"
#include "engine/map/pathex/pathex.h"
#include "engine/map/props/props.h"
#include "engine/map/sight/sight.h"
#include "engine/map/sound/mapsound.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/zones.h"

#include "engine/gr/grimage.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"
#include "engine/sound/snd.h"

#include "base/rtl/log.h"
#include "base/rtl/prop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr unsigned MAP_STOP_FADE_MS = 500;
constexpr float MAP_RAY_DISTANCE = 25000.0f;
// MapGetPathDistance adds this to the caller's limit for its search, while the distance it returns
// is still capped at limit + 1.
constexpr float MAP_PATH_SEARCH_MARGIN = 500.0f;
constexpr unsigned MAP_PATH_DISTANCE_POINTS = 20;
// This is a squared distance: points up to about 0.000345 units apart count as one place.
constexpr float MAP_SAME_POINT_DIST_SQ = 1.1920929e-7f;
constexpr unsigned MAP_WALK_FLAGS_TRACK = 1;
// Altitudes grow downwards, so straight up is negative z.
const MathVec3 s_up = { 0, 0, -1 };
constexpr uint32_t MAP_PATH_DEBUG_COLOR = 0xFFFF0000;

// These are statics shared by all threads, unlike the map, which is found through a property slot.
// That lets a preference be set before a map is loaded.
uint32_t s_prefs[MAP_PREFS];

bool IsFinite (float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

// A radius from outside counts as 0 when it is negative or not a number.
float SafeRadius (float radius) {
    // NaN fails the comparison as well, so a single test catches both bad cases.
    return radius >= 0 ? radius : 0.0f;
}

// When this holds, height queries, walks and tracked path searches go to the pathex object instead
// of the terrain and the path map.
bool PathexReady (const MapRecord * map) {
    return map->pathex && PeIsLoaded(map->pathex);
}

} // namespace

// Returns null without a map. Functions that may be called in that state use this one and test the
// result; the others go through IMapGet.
MapRecord * MapGetRecord () {
    return static_cast<MapRecord *>(PropGet(MAP_PROP_SLOT));
}

MapRecord * IMapGet () {
    MapRecord * map = MapGetRecord();
    ASSERT(map);
    return map;
}

bool MapIsCreated () {
    return MapGetRecord() != nullptr;
}

// May be called without a map: the visibility data and the sounds are released all the same. The
// slot is cleared last, so MapGetRecord still finds the record while its modules are being
// destroyed.
void MapDestroy () {
    MapVisRelease();
    SndStopAll(MAP_STOP_FADE_MS);
    if (MapRecord * map = MapGetRecord())
        MapDataDestroy(map);
    PropSet(MAP_PROP_SLOT, nullptr);
}

void MapGetRect (MapRect * rect) {
    *rect = IMapGet()->params.rect;
}

uint32_t MapGetMissionId () {
    return IMapGet()->missionId;
}

void MapSetMissionId (uint32_t missionId) {
    IMapGet()->missionId = missionId;
}

void MapGetLoadingCamera (MathVec3 * eye, MathVec3 * target) {
    MapMissionGetCamera(IMapGet()->mission, eye, target);
}

const MapStartPoint * MapGetStartPoint (unsigned type, unsigned index) {
    return MapMissionGetStart(IMapGet()->mission, type, index);
}

unsigned MapGetStartPointCount (unsigned type) {
    return MapMissionGetStartCount(IMapGet()->mission, type);
}

// Uses the pathex object when it is loaded, otherwise the terrain, and for a plane other than 0
// the surface of the prop behind that plane too. Either out pointer may be null.
bool MapQueryAltitude (const AgentPoint & point, float radius, float * altitude, MathVec3 * normal) {
    MapRecord * map = IMapGet();
    float found = 0;
    bool result = false;
    if (PathexReady(map)) {
        // The pathex branch gives no slope: the normal is straight up, even when the height query
        // then fails.
        if (normal)
            *normal = s_up;
        result = IsFinite(point.x, point.y) && PeQueryHeight(map->pathex, { point.x, point.y }, &found);
        if (altitude)
            *altitude = result ? found : 0.0f;
        return result;
    }
    // A point that is not finite (server data) is nowhere on the map.
    if (!IsFinite(point.x, point.y)) {
        // The altitude is zeroed here, but the normal keeps whatever the caller had in it.
        if (altitude)
            *altitude = 0;
        return false;
    }
    const MapRect & r = map->params.rect;
    float x = point.x;
    float y = point.y;
    if (!(r.x0 <= x && x <= r.x1 && r.y0 <= y && y <= r.y1)) {
        LogMsg(2, "MapQueryAltitude() invalid params point=(%f,%f,%u) mapRect=(%f,%f,%f,%f)", (double)x, (double)y, point.plane, (double)r.x0, (double)r.y0, (double)r.x1, (double)r.y1);
        // An outside point is moved to one unit inside the edge, or by the map's width or height
        // if that is less than one unit. With x from -3072 to 3072, a point at 5000 is queried at
        // 3071.
        const float mx = std::fmin(1.0f, r.x1 - r.x0);
        const float my = std::fmin(1.0f, r.y1 - r.y0);
        x = std::fmin(std::fmax(x, r.x0 + mx), r.x1 - mx);
        y = std::fmin(std::fmax(y, r.y0 + my), r.y1 - my);
    }
    float terrainAltitude = 0;
    if (map->terrain)
        result = TerrainQueryAltitude(map->terrain, { x, y, SafeRadius(radius) }, &terrainAltitude, normal);
    // A failed terrain query counts as ground at 0, and that value also enters the comparison with
    // a prop surface below.
    if (!result)
        terrainAltitude = 0;
    if (altitude)
        *altitude = terrainAltitude;
    // Plane 0 is the ground, so the terrain's answer is final.
    if (point.plane == 0)
        return result;
    // No normal is taken from a prop surface; straight up replaces the terrain's slope.
    if (normal)
        *normal = s_up;
    // Without an altitude to fill in, the prop is not looked up, and the result speaks for the
    // terrain only.
    if (!altitude)
        return result;
    // A prop surface: the path map names its prop and layer; the higher of
    // the terrain and the surface (z grows downward) is the altitude.
    uint32_t propIndex = 0xFFFFFFFF, layer = 0xFFFFFFFF;
    // Both indexes start as 0xFFFFFFFF, so if there is no path map, or it names no prop for the
    // plane, the test below rejects the point.
    if (map->path)
        PathGetProp(map->path, point.plane, &propIndex, &layer);
    float surface = 0;
    // On this failure *altitude already holds the terrain's value, so a caller that ignores the
    // result still gets the ground height.
    if (!map->props || propIndex == 0xFFFFFFFF || !PropsQueryAltitude(map->props, propIndex, layer, { x, y, terrainAltitude }, SafeRadius(radius), &surface))
        return false;
    *altitude = std::fmin(terrainAltitude, surface);
    // The surface alone is enough for success, even where the terrain query failed. With ground at
    // -100 and a surface at -150 the altitude is -150, the higher of the two.
    return true;
}

// The result flag is dropped: a failure gives 0, or the terrain's height when only the prop
// surface is missing.
float MapGetAltitude (const AgentPoint & point, float radius) {
    float altitude = 0;
    (void)MapQueryAltitude(point, radius, &altitude, nullptr);
    return altitude;
}

// Asks the terrain alone, ignoring props and the pathex object. Unlike MapQueryAltitude it does
// not pull a point outside the map rectangle back in.
float MapGetTerrainAltitude (const MathVec2 & point, float radius) {
    MapRecord * map = IMapGet();
    float altitude = 0;
    // The default map has no terrain data: its ground is at 0.
    if (!map->terrain || !IsFinite(point.x, point.y))
        return 0;
    if (!TerrainQueryAltitude(map->terrain, { point.x, point.y, SafeRadius(radius) }, &altitude, nullptr))
        return 0;
    return altitude;
}

void MapGetElement (MathVec2 * size, unsigned element) {
    if (element >= MAP_ELEMENTS) {
        *size = { 0, 0 };
        FATAL("element < MAP_ELEMENTS");
        return;
    }
    TerrainGetElementSize(size, element);
}

// Walks from start along the displacement. The count is zeroed first, so every early way out
// reports an empty path; without a path map a displacement of normal length gives no points.
void MapFindPath (const AgentPoint & start, const MathVec2 & displacement, unsigned flags, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]) {
    ASSERT(pathCount && pathArray);
    MapRecord * map = IMapGet();
    *pathCount = 0;
    if (!maxCount)
        return;
    if (PathexReady(map)) {
        // The pathex walk takes the flags only as a yes or no, whereas PathWalk gets the whole
        // word.
        PeWalk(map->pathex, start, displacement, flags != 0, maxCount, pathCount, pathArray);
    } else {
        const float len = std::sqrt(displacement.x * displacement.x + displacement.y * displacement.y);
        // This keeps the division below from dividing by zero. A huge displacement lands here too:
        // 1e20 squared overflows a float to infinity. In both cases the path is just the start
        // point.
        if (len == 0 || !std::isfinite(len)) {
            pathArray[0] = start;
            *pathCount = 1;
        } else if (map->path) {
            const MathVec2 dir = { displacement.x / len, displacement.y / len };
            PathWalk(map->path, start, dir, len + 0.5f, flags, maxCount, pathCount, pathArray);
        }
    }
    // Callers index pathArray by this count, so it must not exceed the room they gave.
    if (*pathCount > maxCount)
        *pathCount = maxCount;
}

// Tries a straight walk to the target first and runs the full search only when that walk does not
// arrive. The limit applies to the full search alone.
void MapFindPathTrack (const AgentPoint & from, const AgentPoint & to, float limit, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]) {
    ASSERT(pathCount && pathArray);
    MapRecord * map = IMapGet();
    *pathCount = 0;
    if (!maxCount)
        return;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float d2 = dx * dx + dy * dy;
    // Also guards the division by dist further down. A NaN distance fails this test and goes on;
    // without pathex the isfinite check then leaves the path empty.
    if (d2 <= MAP_SAME_POINT_DIST_SQ) {
        pathArray[0] = to;
        *pathCount = 1;
        return;
    }
    if (PathexReady(map)) {
        PeFindPath(map->pathex, from, to, maxCount, pathCount, pathArray);
    } else if (map->path && std::isfinite(d2)) {
        const float dist = std::sqrt(d2);
        // The walk counts into a local, so *pathCount stays 0 until one of the two results is
        // accepted.
        unsigned count = 0;
        // The extra half unit lets the walk end at or beyond the target, which the distance test
        // below requires.
        PathWalk(map->path, from, { dx / dist, dy / dist }, dist + 0.5f, MAP_WALK_FLAGS_TRACK, maxCount, &count, pathArray);
        if (count > maxCount)
            count = maxCount;
        bool done = false;
        if (count) {
            const AgentPoint & last = pathArray[count - 1];
            const float lx = last.x - from.x;
            const float ly = last.y - from.y;
            AgentPoint placed = to;
            // The walk counts as arrived when it got at least as far as the target, ended on the
            // target's plane, and the target itself lies on the path map. PathIsOnMap works on a
            // copy, and the comparison makes sure it did not shift the point.
            if (lx * lx + ly * ly >= d2 && last.plane == to.plane && PathIsOnMap(map->path, &placed) && placed.x == to.x && placed.y == to.y) {
                // The overshoot is replaced by the exact target. From (0, 0) to (30, 40) d2 is
                // 2500 and the walk is 50.5 long; it ends near (30.3, 40.4), and (30, 40) is
                // stored.
                pathArray[count - 1] = to;
                // Points before it at the same place go; the last keeps
                // the target's plane.
                while (count > 1 && AgentPointSamePosition(pathArray[count - 2], to)) {
                    pathArray[count - 2] = pathArray[count - 1];
                    --count;
                }
                done = true;
            }
        }
        if (done)
            *pathCount = count;
        else
            PathFindPath(map->path, from, to, limit, maxCount, pathCount, pathArray);
    }
    if (*pathCount > maxCount)
        *pathCount = maxCount;
}

// The result never exceeds limit + 1, a value that stands both for a path that is too long and for
// none at all. Callers should compare it with limit.
float MapGetPathDistance (const AgentPoint & a, const AgentPoint & b, float limit, bool straight) {
    MapRecord * map = IMapGet();
    // Orders the ends by plane, then by y, so that swapping a and b usually runs the same search.
    // With planes 0 and 3 it starts from the point on plane 3 whichever argument that is; only a
    // tie in both plane and y keeps the caller's order.
    const bool aFirst = a.plane != b.plane ? a.plane > b.plane : a.y >= b.y;
    const AgentPoint & p = aFirst ? a : b;
    const AgentPoint & q = aFirst ? b : a;
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float d2 = dx * dx + dy * dy;
    float distance;
    // Within one unit on the same plane the straight line is used without a search; the straight
    // flag forces it at any distance or plane.
    if ((p.plane == q.plane && d2 <= 1) || straight) {
        distance = std::sqrt(d2);
    } else {
        AgentPoint points[MAP_PATH_DISTANCE_POINTS];
        unsigned count = 0;
        if (map->path)
            PathFindPath(map->path, p, q, limit + MAP_PATH_SEARCH_MARGIN, MAP_PATH_DISTANCE_POINTS, &count, points);
        if (count > MAP_PATH_DISTANCE_POINTS)
            count = MAP_PATH_DISTANCE_POINTS;
        if (!count) {
            distance = limit + 1;
        } else {
            distance = 0;
            AgentPoint prev = p;
            for (unsigned i = 0; i < count; ++i) {
                distance += std::hypot(points[i].x - prev.x, points[i].y - prev.y);
                prev = points[i];
            }
            // Closes the gap from the last path point to the end. It adds nothing when the path
            // already ends there, and a straight leg when it stops short or the point array was
            // too small.
            distance += std::hypot(q.x - prev.x, q.y - prev.y);
        }
    }
    // Written so that a NaN distance fails the comparison and also comes out as limit + 1.
    return distance < limit + 1 ? distance : limit + 1;
}

bool MapIsOnPathMap (const AgentPoint & point) {
    MapRecord * map = IMapGet();
    return map->path && IsFinite(point.x, point.y) && PathIsPointWalkable(map->path, map->params.rect, point);
}

bool MapCanPlacePoint (const AgentPoint & point) {
    MapRecord * map = IMapGet();
    // PathIsOnMap takes a pointer it may write through, so it gets a copy; only its yes or no is
    // used here.
    AgentPoint placed = point;
    return map->path && IsFinite(point.x, point.y) && PathIsOnMap(map->path, &placed);
}

float MapQueryObstacle (const MathVec2 & point, const MathVec2 & vector, float radius, const MapRect & bounds, MathVec2 * obstacleCenter, float * obstacleRadius) {
    ASSERT(obstacleCenter);
    ASSERT(obstacleRadius);
    MapRecord * map = IMapGet();
    if (!map->path) {
        *obstacleCenter = { 0, 0 };
        *obstacleRadius = 0;
        // Infinity means that nothing is in the way; the zero circle goes with it.
        return INFINITY;
    }
    return PathSweepObstacles(map->path, map->params.rect, point, vector, radius, bounds, obstacleCenter, obstacleRadius);
}

bool MapIsPathMapEmpty () {
    MapRecord * map = IMapGet();
    return !map->path || PathIsEmpty(map->path);
}

bool MapIsPathDataInSync () {
    // The path data's stored checksum is the server's; the bloat marked the
    // data stale when the path maps built here do not match it. Without a
    // map or its path data nothing is out of step.
    const MapRecord * map = MapGetRecord();
    return !map || !map->path || PathIsCurrent(map->path);
}

namespace {
// The cinematics' terrain display option; the terrain draws the same
// with any value.
uint32_t s_terrainOption;
} // namespace

void MapSetTerrainOption (uint32_t value) {
    s_terrainOption = value;
}

// For the sight test *distance is also an input: a hit there counts only when it is nearer than
// the fraction the caller passed in. A segment of zero length hits nothing.
bool MapIntersectLine (const float from[3], const float to[3], unsigned flags, float * distance, float) {
    MapRecord * map = IMapGet();
    if (from[0] == to[0] && from[1] == to[1] && from[2] == to[2])
        return false;
    bool hit = false;
    float fraction = 1;
    // The mask keeps other flags, such as the terrain bit 0x10, from reaching the sight data.
    if (map->sight && SightIntersectLine(map->sight, { from[0], from[1], from[2] }, { to[0], to[1], to[2] }, flags & (SIGHT_SOLID_KIND_A | SIGHT_SOLID_KIND_B), &fraction, 0) && fraction < *distance) {
        *distance = fraction;
        hit = true;
    }
    if ((flags & 0x10) && map->terrain) {
        float fraction = 0;
        if (TerrainIntersectSegment(map->terrain, { from[0], from[1], from[2] }, { to[0], to[1], to[2] }, &fraction)) {
            if (!hit || fraction < *distance) {
                *distance = fraction;
                hit = true;
            }
        }
    }
    return hit;
}

// The hit is origin plus direction times distance, so the reach of 25000 is in map units only for
// a direction of unit length.
bool MapIntersectRay (const MathVec3 & origin, const MathVec3 & direction, MathVec3 * hit, uint32_t * plane) {
    MapRecord * map = IMapGet();
    float distance = MAP_RAY_DISTANCE;
    bool found = false;
    // The props' collision layers first: a hit's path plane is its layer
    // as the path map counts it.
    if (map->props) {
        unsigned propIndex = 0;
        uint32_t layer = 0;
        const MathVec3 end = MathAdd3(origin, MathScale3(direction, distance));
        if (PropsIntersectCollision(map->props, origin, end, &distance, &propIndex, &layer)) {
            *plane = map->path ? PathGetMapForProp(map->path, propIndex, layer - 1) : 0;
            found = true;
        }
    }
    // The same distance variable is handed on, so the terrain test starts from the prop hit's
    // distance when there was one. A terrain hit replaces the prop's plane with 0, the ground.
    if (map->terrain && TerrainIntersectRay(map->terrain, origin, direction, &distance)) {
        *plane = 0;
        found = true;
    }
    if (found) {
        *hit = MathAdd3(origin, MathScale3(direction, distance));
        return true;
    }
    *hit = { 0, 0, 0 };
    *plane = 0;
    return false;
}

// The caller sets *distance to the greatest range wanted. On a miss *index is 0, which is also a
// valid prop, so only the return value tells the two apart.
bool MapIntersectProps (const MathVec3 & from, const MathVec3 & to, float * distance, unsigned * index) {
    MapRecord * map = IMapGet();
    *index = 0;
    if (!map->props)
        return false;
    const MathVec3 d = MathSub3(to, from);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The negated comparison rejects a NaN length along with zero, before the division by it.
    if (!(length > 0) || !std::isfinite(length))
        return false;
    const MathVec3 direction = MathScale3(d, 1.0f / length);
    bool found = false;
    for (unsigned i = 0, n = PropsGetCount(map->props); i < n; ++i) {
        // The bounds test gets a copy, so hitting a prop's box does not shorten *distance. Only
        // the test against the models writes to the real one, which then limits the props that
        // follow.
        float bound = *distance;
        if (PropsIntersectBounds(map->props, i, from, direction, &bound) && PropsIntersectModels(map->props, i, from, direction, distance)) {
            *index = i;
            found = true;
        }
    }
    return found;
}

// The game's prop calls: the prop id is the prop's key; an id without a
// prop does nothing.
void MapPropAnimate (unsigned propId, uint32_t sequenceId, unsigned mode) {
    MapRecord * map = MapGetRecord();
    // No map, no props and an unknown id all end up as -1, so one test covers them. The other prop
    // calls below use the same lookup.
    const int index = map && map->props ? PropsFindKey(map->props, propId) : -1;
    if (index >= 0)
        PropsPlaySequence(map->props, (unsigned)index, sequenceId, mode);
}

void MapPropResetColor (unsigned propId, unsigned channel) {
    MapRecord * map = MapGetRecord();
    const int index = map && map->props ? PropsFindKey(map->props, propId) : -1;
    if (index >= 0)
        PropsRestoreTexture(map->props, (unsigned)index, channel);
}

void MapPropSetColor (unsigned propId, const TeamColorInfo & color) {
    MapRecord * map = MapGetRecord();
    const int index = map && map->props ? PropsFindKey(map->props, propId) : -1;
    if (index < 0)
        return;
    // The row is five words holding the adjustment's floats.
    float values[MAP_TEAM_COLOR_VALUES];
    // Copies 20 bytes, so TeamColorInfo must be at least five floats long and begin with them in
    // the order the props expect.
    std::memcpy(values, &color, sizeof(values));
    PropsSetColor(map->props, (unsigned)index, values);
}

void MapPropSetTextureProc (unsigned propId, uint32_t teamToken, FMapPropTextureProc proc) {
    // The map and the props each name this callback type; the check keeps the two the same, so the
    // pointer can pass without a cast.
    static_assert(std::is_same_v<FMapPropTextureProc, FPropTextureCallback>);
    MapRecord * map = MapGetRecord();
    const int index = map && map->props ? PropsFindKey(map->props, propId) : -1;
    if (index >= 0)
        PropsSetTextureCallback(map->props, (unsigned)index, proc ? teamToken : 0, proc);
}

void MapPropSetObstacle (unsigned propId, unsigned obstacle, bool enabled) {
    // MapSetPropPassable goes through IMapGet, which asserts a map, so the check has to come
    // first. An enabled obstacle is a closed passage, hence the negation.
    if (MapGetRecord())
        MapSetPropPassable(propId, obstacle, !enabled);
}

// Does the same as MapSetSightState but may be called without a map.
void MapPropSetState (unsigned propId, unsigned state) {
    MapRecord * map = MapGetRecord();
    if (map && map->sight)
        SightSetState(map->sight, propId, state);
}

bool MapIntersectTerrain (const MathVec3 & from, const MathVec3 & direction, float * distance) {
    MapRecord * map = IMapGet();
    return map->terrain && TerrainIntersectRay(map->terrain, from, direction, distance);
}

bool MapQueryTerrainLine (const MathVec3 & from, const MathVec3 & to, TArray<MathVec3> * points) {
    MapRecord * map = IMapGet();
    return map->terrain && TerrainQueryLine(map->terrain, from, to, points);
}

// The plane is tested as a signed number, so values from 0x80000000 up are treated as terrain,
// like plane 0.
uint32_t MapGetSurfaceType (const AgentPoint & point) {
    MapRecord * map = IMapGet();
    // A prop plane: the kind of its prop's model file.
    if ((int32_t)point.plane > 0) {
        uint32_t propIndex = 0xFFFFFFFF, layer = 0xFFFFFFFF;
        if (map->path)
            PathGetProp(map->path, point.plane, &propIndex, &layer);
        HModel model = map->props && propIndex != 0xFFFFFFFF ? PropsGetModel(map->props, propIndex) : nullptr;
        if (!model)
            return 0;
        const uint32_t flags = ModelGetFileFlags(model);
        // The model handle is ours to close, but only after the flags have been read through it.
        HandleClose(model);
        // The order matters when several bits are set: flags 0x110 give 28, not 40, and 0x80
        // counts only when neither of the others is set.
        return (flags & 0x100) ? 28 : (flags & 0x10) ? 40
            : (flags & 0x80)                         ? 12
                                                     : 0;
    }
    if (!map->terrain || !IsFinite(point.x, point.y))
        return 0;
    uint32_t coord[2];
    if (!TerrainGetNearestVertex(map->terrain, { point.x, point.y }, coord))
        return 0;
    // Keeps bits 2 to 5 of the tile flags at the nearest vertex: 0x4B gives 8, while 0x43 has none
    // of them and becomes the default, 4.
    const uint32_t bits = TerrainGetTileFlagsAt(map->terrain, coord[0], coord[1]) & 0x3c;
    return bits ? bits : 4;
}

void MapGetSurfaceNormal (const AgentPoint & point, float radius, MathVec3 * normal) {
    MapRecord * map = IMapGet();
    // Only the ground has a slope here; points on a prop's plane get straight up.
    if (point.plane != 0 || !map->terrain || !IsFinite(point.x, point.y)) {
        *normal = s_up;
        return;
    }
    TerrainQueryNormalCircle(map->terrain, { point.x, point.y, SafeRadius(radius) }, normal);
}

uint32_t MapGetPref (unsigned pref) {
    switch (pref) {
        case MAP_PREF_VIS_DEBUG:
        case MAP_PREF_REFLECTION:
            return s_prefs[pref];
        case MAP_PREF_TERRAIN:
            // The terrain module is asked for this one; the copy that MapSetPref keeps in s_prefs
            // is not read back.
            return TerrainGetPref(2);
        case MAP_PREF_FULL_DETAIL:
            return s_prefs[pref];
        default:
            FATAL("No valid case for switch variable 'pref'");
            return 0;
    }
}

void MapSetPref (unsigned pref, uint32_t value) {
    switch (pref) {
        case MAP_PREF_VIS_DEBUG:
            s_prefs[pref] = value;
            break;
        case MAP_PREF_REFLECTION:
        case MAP_PREF_TERRAIN:
            s_prefs[pref] = value;
            // The preference number is passed on unchanged, so the terrain module must use the
            // same numbers, 1 and 2, for these settings.
            TerrainSetPref(pref, value);
            break;
        case MAP_PREF_FULL_DETAIL: {
            // Any nonzero value is stored as 1, so going from 1 to 5 is no change and skips the
            // updates below.
            const bool on = value != 0;
            if (on == (s_prefs[pref] != 0))
                break;
            s_prefs[pref] = on;
            // There may be no map yet; the fog, radius and prop settings are made anyway, and the
            // terrain scale is then set with a null terrain.
            MapRecord * map = MapGetRecord();
            EnvSetFogScale(on ? MAP_FULL_DETAIL_FOG_SCALE : 1.0f);
            TerrainSetRadiusScale(on ? 2 : 1);
            TerrainSetLodScale(map ? map->terrain : nullptr, on ? 10.0f : 1.0f);
            PropsSetDetail(on ? 2 : 1);
            break;
        }
        default:
            FATAL("No valid case for switch variable 'pref'");
    }
}

void MapApplyTerrainPrefs () {
    MapRecord * map = MapGetRecord();
    if (map && map->terrain)
        TerrainApplyPrefs(map->terrain);
}

void MapSetTerrainBudget (unsigned budget) {
    ASSERT(budget < MAP_TERRAIN_BUDGETS);
    MapRecord * map = IMapGet();
    if (map->terrain)
        TerrainSetBudget(map->terrain, budget);
}

void MapSetTerrainUpdating (bool updating) {
    MapRecord * map = IMapGet();
    if (map->terrain)
        TerrainEnableUpdates(map->terrain, updating);
}

// MapCinematicEnd undoes these switches; a new one added here needs its counterpart there.
void MapCinematicBegin () {
    MapRecord * map = IMapGet();
    map->cinematic = 1;
    MapSetTerrainBudget(1);
    if (map->props)
        PropsSetOcclusionFade(map->props, false);
    if (map->zones)
        ZonesSetTargetFade(map->zones, false);
    if (map->sound)
        MapSoundSetEnabled(map->sound, false, true);
}

void MapCinematicEnd () {
    MapRecord * map = MapGetRecord();
    // This must come before the terrain calls below, which assert a map. A cinematic that ends
    // after its map is gone does nothing.
    if (!map)
        return;
    map->cinematic = 0;
    MapSetTerrainBudget(0);
    // MapCinematicBegin does not stop terrain updates, but they are switched on here in case they
    // were turned off during the cinematic.
    MapSetTerrainUpdating(true);
    if (map->props)
        PropsSetOcclusionFade(map->props, true);
    if (map->zones)
        ZonesSetTargetFade(map->zones, true);
    if (map->sound)
        MapSoundSetEnabled(map->sound, true, true);
}

void MapToggleVisDebug () {
    s_prefs[MAP_PREF_VIS_DEBUG] = !s_prefs[MAP_PREF_VIS_DEBUG];
    MapVisReset();
}

void MapPrintOccluders () {
    LogMsg(0, "Occlusion plane rendering is only enabled for Dev. build versions.");
}

HGrTextureCube MapGetCubeMapAt (const MathVec3 & position) {
    MapRecord * map = IMapGet();
    return map->cubeMap ? CubeMapFindNearest(map->cubeMap, position) : nullptr;
}

HGrTextureCube MapGetCubeMapByIndex (unsigned index) {
    MapRecord * map = MapGetRecord();
    return map ? CubeMapGetGlobal(map->cubeMap, index) : nullptr;
}

// Writes the grid as RGB565 pixels with only the red channel used: a nonzero cell gives 15 of 31,
// a zero cell black. The texture must be at least as large as the grid in both directions.
void IMapPathGridToTexture (const uint8_t grid[], unsigned width, unsigned height, uint16_t pixels[], unsigned texWidth, unsigned texHeight) {
    if (width == texWidth && height == texHeight) {
        // With equal sizes each pixel is exactly one cell; 0x7800 is 15 << 11, the value the blend
        // below gives for a fully covered pixel.
        for (unsigned i = 0; i < width * height; ++i)
            pixels[i] = grid[i] ? 0x7800 : 0;
        return;
    }
    // Each pixel covers sx x sy cells (at most one), so at most 2 x 2 of
    // them: the mean of their values weighted by the area covered.
    const float sx = (float)width / (float)texWidth;
    const float sy = (float)height / (float)texHeight;
    for (unsigned py = 0; py < texHeight; ++py) {
        const float y0 = (float)py * sy;
        const float y1 = y0 + sy;
        for (unsigned px = 0; px < texWidth; ++px) {
            const float x0 = (float)px * sx;
            const float x1 = x0 + sx;
            float sum = 0;
            float area = 0;
            // The bound on height stops rounding at the far edge from reading past the grid; the
            // inner loop does the same with width.
            for (unsigned cy = (unsigned)y0; cy < height && (float)cy < y1; ++cy) {
                const float hy = std::fmin(y1, (float)cy + 1) - std::fmax(y0, (float)cy);
                for (unsigned cx = (unsigned)x0; cx < width && (float)cx < x1; ++cx) {
                    const float w = (std::fmin(x1, (float)cx + 1) - std::fmax(x0, (float)cx)) * hy;
                    area += w;
                    sum += grid[cy * width + cx] ? w : 0;
                }
            }
            // For 6 cells across 8 pixels sx is 0.75, and pixel 1 spans 0.75 to 1.5: a quarter of
            // cell 0 and half of cell 1. If only cell 1 is set in the rows covered, that is 0.5 /
            // 0.75 * 15 = 10, stored as 0x5000.
            const unsigned value = area > 0 ? (unsigned)std::lround(sum / area * 15.0f) : 0;
            pixels[py * texWidth + px] = (uint16_t)(value << 11);
        }
    }
}

void MapTogglePathOverlay () {
    MapRecord * map = IMapGet();
    // Hiding only resets the display mode. The flag is in the map record, so a new map starts with
    // the overlay off.
    if (map->pathOverlay) {
        if (map->terrain)
            TerrainSetDisplayMode(map->terrain, 0);
        map->pathOverlay = 0;
        return;
    }
    if (!map->path || !map->terrain)
        return;
    uint32_t dims[2] = {};
    TArray<uint8_t> tiles(256);
    PathGetTileMap(map->path, dims, &tiles);
    // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 and pass. The
    // count check matters because the conversion reads one byte for each cell.
    if (!dims[0] || !dims[1] || (uint64_t)dims[0] * dims[1] > tiles.Count() || dims[0] > GR_IMAGE_MAX_DIM || dims[1] > GR_IMAGE_MAX_DIM)
        return;
    auto pow2 = [] (uint32_t v) {
        // Rounds up to a power of two, at least 4: 5 becomes 8 and 96 becomes 128. The size check
        // above has to come first, since for a value over 0x80000000 p would shift to 0 and the
        // loop would never end.
        uint32_t p = 4;
        while (p < v)
            p <<= 1;
        return p;
    };
    const uint32_t texHeight = pow2(dims[1]);
    // The width is never less than the height: 100 x 200 tiles get a 256 x 256 texture, 200 x 100
    // get 256 x 128.
    const uint32_t texWidth = std::max(pow2(dims[0]), texHeight);
    void ** bits = GrImageAlloc(GR_FORMAT_RGB565, { texWidth, texHeight }, 1, nullptr);
    IMapPathGridToTexture(tiles.Ptr(), dims[0], dims[1], static_cast<uint16_t *>(bits[0]), texWidth, texHeight);
    // The transfer flag hands the pixel memory to the texture, so bits is not freed here.
    HGrTexture texture = GrTextureCreate({ bits, GR_FORMAT_RGB565, { texWidth, texHeight }, 1, GR_TEXTURE_TRANSFER_OWNERSHIP });
    TerrainSetOverlayTexture(map->terrain, texture);
    TerrainSetDisplayMode(map->terrain, 1);
    HandleClose(texture);
    map->pathOverlay = 1;
}

void MapTogglePathDebug () {
    MapRecord * map = IMapGet();
    if (map->path)
        PathToggleDebugDraw(map->path, MAP_PATH_DEBUG_COLOR);
}

void MapSetPropPassable (uint32_t propKey, unsigned passage, bool open) {
    MapRecord * map = IMapGet();
    const int index = map->props ? PropsFindKey(map->props, propKey) : -1;
    // An unknown key, a map without path data and a passage over 16 bits are all ignored silently.
    if (index < 0 || !map->path || passage > 0xFFFF)
        return;
    // The passage is the path map of one of the prop's layers; 0 is the
    // ground, which no prop switches.
    const uint32_t plane = PathGetMapForProp(map->path, (uint32_t)index, passage);
    if (!plane)
        return;
    if (open)
        PathEnableMap(map->path, plane);
    else
        PathDisableMap(map->path, plane);
}

void MapSetSightState (uint32_t key, unsigned state) {
    MapRecord * map = IMapGet();
    if (map->sight)
        SightSetState(map->sight, key, state);
}

// Without terrain *out is left untouched, so it may be used only after a true result.
bool MapGetTerrainTiles (TileGridIter * out, const TerrainVertexRect & rect) {
    MapRecord * map = IMapGet();
    if (!map->terrain)
        return false;
    *out = TerrainGetHeightIter(map->terrain, rect);
    return true;
}

// The rectangle is cleared first and so is empty when there is no terrain; centre and counts are
// not written in that case.
bool MapGetTerrainVertexRect (const MapRect & rect, unsigned alignment, TerrainVertexRect * vertexRect, uint32_t centre[2], uint32_t counts[2]) {
    ASSERT(vertexRect);
    MapRecord * map = IMapGet();
    *vertexRect = {};
    return map->terrain && TerrainGetVertexRect(map->terrain, rect, alignment, vertexRect, centre, counts);
}
