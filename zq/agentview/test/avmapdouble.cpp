// The map core's queries over a plane, for the agent view's tests.
#include "zq/agentview/test/avmapdouble.h"

#include <cmath>

namespace {

struct Surface {
    MapRect rect;
    uint32_t kind;
};

MapRect s_rect = { 0, 0, 12288, 12288 };
float s_a, s_b, s_c;
Surface s_surfaces[AV_MAP_DOUBLE_SURFACES];
unsigned s_surfaceCount;
unsigned s_altitudeQueries;
bool s_failPlanes;
bool s_visible;
float s_terrainHit;
float s_waterLevel;
float s_ridge;
uint32_t s_visBits[4096];

} // namespace

// Leaves s_visBits as they are, since MapGetVisList does not hand them out while s_visible is
// false.
void AvMapDoubleReset (const MapRect & rect) {
    s_rect = rect;
    s_a = s_b = s_c = 0;
    s_surfaceCount = 0;
    s_altitudeQueries = 0;
    s_failPlanes = false;
    s_visible = false;
    s_terrainHit = 0;
    s_waterLevel = 0;
    s_ridge = 0;
}

void AvMapDoubleSetRidge (float z) {
    s_ridge = z;
}

bool MapQueryTerrainLine (const MathVec3 & from, const MathVec3 & to, TArray<MathVec3> * points) {
    for (unsigned i = 0; i < 8; ++i) {
        // Dividing by 7 makes the eight points include both ends: from x = 0 to x = 700 they fall
        // at 0, 100, 200 and so on to 700.
        const float f = i / 7.0f;
        MathVec3 p = { from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, 0 };
        // The height comes from the plane alone; the z of either end is ignored.
        p.z = s_a * p.x + s_b * p.y + s_c;
        // The ridge replaces the plane's height at the fourth and fifth points and is not added to
        // it. Up is negative z, so over a flat plane at 0 a ridge of -50 stands above the ground.
        if (s_ridge != 0 && (i == 3 || i == 4))
            p.z = s_ridge;
        points->ArrayAdd(p);
    }
    return true;
}

void AvMapDoubleSetWaterLevel (float level) {
    s_waterLevel = level;
}

float MapGetWaterLevel () {
    return s_waterLevel;
}

void AvMapDoubleSetTerrainHit (float distance) {
    s_terrainHit = distance;
}

bool MapIntersectTerrain (const MathVec3 &, const MathVec3 &, float * distance) {
    // Zero means no hit, and the caller's distance is then left unwritten.
    if (!s_terrainHit)
        return false;
    *distance = s_terrainHit;
    return true;
}

void AvMapDoubleFailPlanes (bool fail) {
    s_failPlanes = fail;
}

void AvMapDoubleSetVisible (bool all) {
    s_visible = all;
    // The words are filled for either argument; s_visible alone decides whether they are seen.
    for (uint32_t & w : s_visBits)
        w = 0xffffffff;
}

bool MapQueryAltitude (const AgentPoint & point, float, float * altitude, MathVec3 * normal) {
    ++s_altitudeQueries;
    // The query is already counted here, so failed ones show in the total too, while altitude and
    // normal keep the caller's values.
    if (s_failPlanes && point.plane)
        return false;
    *altitude = s_a * point.x + s_b * point.y + s_c;
    MapGetSurfaceNormal(point, 0, normal);
    return true;
}

const uint32_t * MapGetVisList (unsigned, unsigned, const uint32_t ** end) {
    *end = s_visible ? s_visBits + 4096 : nullptr;
    // With visibility off, start and end are both null, which reads as an empty range.
    return s_visible ? s_visBits : nullptr;
}

void AvMapDoubleSetSlope (float a, float b, float c) {
    s_a = a;
    s_b = b;
    s_c = c;
}

void AvMapDoubleAddSurface (const MapRect & rect, uint32_t kind) {
    // Once the table is full, further surfaces are dropped without a report.
    if (s_surfaceCount < AV_MAP_DOUBLE_SURFACES)
        s_surfaces[s_surfaceCount++] = { rect, kind };
}

unsigned AvMapDoubleAltitudeQueries () {
    return s_altitudeQueries;
}

void MapGetRect (MapRect * rect) {
    *rect = s_rect;
}

float MapGetAltitude (const AgentPoint & point, float) {
    // Shares its count with MapQueryAltitude, so a test sees the sum of both.
    ++s_altitudeQueries;
    return s_a * point.x + s_b * point.y + s_c;
}

uint32_t MapGetSurfaceType (const AgentPoint & point) {
    // The answer for a point that no rectangle holds.
    uint32_t kind = 4;
    for (unsigned i = 0; i < s_surfaceCount; ++i) {
        const MapRect & r = s_surfaces[i].rect;
        // The upper edges are exclusive, so of two rectangles meeting at x = 100 only the right
        // one holds a point there. The loop runs on after a match, which lets the later surface
        // win.
        if (point.x >= r.x0 && point.x < r.x1 && point.y >= r.y0 && point.y < r.y1)
            kind = s_surfaces[i].kind;
    }
    return kind;
}

void MapGetSurfaceNormal (const AgentPoint &, float, MathVec3 * normal) {
    // The plane z = a x + b y + c with up toward negative z.
    MathVec3 n = { s_a, s_b, -1 };
    // The z of -1 keeps the length at 1 or more, so the division is defined for a flat plane too.
    // A slope of a = 0.75, b = 0 has length 1.25 and gives the normal (0.6, 0, -0.8).
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    *normal = { n.x / length, n.y / length, n.z / length };
}

// The sound engine's occlusion test, through the models: a map is loaded
// and nothing stands between two points.
bool MapIsCreated () {
    return true;
}

bool MapIntersectLine (const float[3], const float[3], unsigned, float *, float) {
    return false;
}
