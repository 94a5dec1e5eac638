// The camera's terrain clearance: the first contact of a sphere dropped
// straight down (+z) onto the terrain's triangles, found as the first hit
// of its centre's path on the triangle grown by the radius (its face
// moved out along the normal, a cylinder round each edge, a ball round
// each corner).
#include "zq/ui/game/gmcam.h"

#include "engine/map/map.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest root t >= 0 of a t² + 2 b t + c = 0, or -1.
float FirstRoot (float a, float b, float c) {
    if (a <= 0.0f)
        return -1.0f;
    const float disc = b * b - a * c;
    if (disc < 0.0f)
        return -1.0f;
    const float root = std::sqrt(disc);
    const float t0 = (-b - root) / a;
    if (t0 >= 0.0f)
        return t0;
    const float t1 = (-b + root) / a;
    // Inside already at the start: no first contact on this piece.
    (void)t1;
    return -1.0f;
}

// The travel of a sphere of radius r, centre c moving along +z, to its
// first contact with the triangle; -1 when none.
float SweepTriangle (const MathVec3 & c, float r, const MathVec3 & a, const MathVec3 & b, const MathVec3 & cc) {
    float best = -1.0f;
    auto take = [&] (float t) {
        if (t >= 0.0f && (best < 0.0f || t < best))
            best = t;
    };
    // The face, moved out by r along the normal that faces the sphere.
    MathVec3 n = MathCross3(MathSub3(cc, b), MathSub3(a, b));
    const float length = std::sqrt(MathDot3(n, n));
    if (!(length > 0.0f))
        return -1.0f;
    n = MathScale3(n, 1.0f / length);
    if (n.z > 0.0f)
        n = MathScale3(n, -1.0f);
    const float gap = MathDot3(n, MathSub3(c, a));
    if (gap >= r && n.z < 0.0f) {
        const float t = (gap - r) / -n.z;
        const MathVec3 q = { c.x - r * n.x, c.y - r * n.y, c.z + t - r * n.z };
        // Barycentric weights of q in the triangle.
        const MathVec3 e0 = MathSub3(b, a);
        const MathVec3 e1 = MathSub3(cc, a);
        const MathVec3 w = MathSub3(q, a);
        const float d00 = MathDot3(e0, e0);
        const float d01 = MathDot3(e0, e1);
        const float d11 = MathDot3(e1, e1);
        const float d20 = MathDot3(w, e0);
        const float d21 = MathDot3(w, e1);
        const float denom = d00 * d11 - d01 * d01;
        if (denom != 0.0f) {
            const float u = (d11 * d20 - d01 * d21) / denom;
            const float v = (d00 * d21 - d01 * d20) / denom;
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f)
                return t;
        }
    }
    // The corners: |c + t z - p|² = r².
    const MathVec3 corners[3] = { a, b, cc };
    for (const MathVec3 & p : corners) {
        const MathVec3 m = MathSub3(c, p);
        take(FirstRoot(1.0f, m.z, MathDot3(m, m) - r * r));
    }
    // The edges: the centre's path against the cylinder round each edge.
    for (unsigned i = 0; i < 3; ++i) {
        const MathVec3 & p = corners[i];
        const MathVec3 & q = corners[(i + 1) % 3];
        const MathVec3 e = MathSub3(q, p);
        const float ee = MathDot3(e, e);
        if (!(ee > 0.0f))
            continue;
        const MathVec3 m = MathSub3(c, p);
        // Components across the edge: of the direction (0, 0, 1) and of m.
        const MathVec3 dPerp = { -e.x * e.z / ee, -e.y * e.z / ee, 1.0f - e.z * e.z / ee };
        const float me = MathDot3(m, e) / ee;
        const MathVec3 mPerp = { m.x - e.x * me, m.y - e.y * me, m.z - e.z * me };
        const float t = FirstRoot(MathDot3(dPerp, dPerp), MathDot3(dPerp, mPerp), MathDot3(mPerp, mPerp) - r * r);
        if (t < 0.0f)
            continue;
        const float along = (MathDot3(m, e) + t * e.z) / ee;
        if (along >= 0.0f && along <= 1.0f)
            take(t);
    }
    return best;
}

struct MapGridParam {
    float x0, y1;
};

float MapVertexHeight (unsigned i, unsigned j, void * param) {
    const MapGridParam & grid = *static_cast<const MapGridParam *>(param);
    return MapGetTerrainAltitude({ grid.x0 + CAM_TERRAIN_CELL * (float)i, grid.y1 - CAM_TERRAIN_CELL * (float)j }, 0.0f);
}

} // namespace

MathVec3 CamTerrainClearance (const MathVec3 & point, float radius, const CamTerrainGrid & grid, unsigned * contacts) {
    if (contacts)
        *contacts = 0;
    if (!(point.x > grid.x0 && point.x < grid.x1 && point.y > grid.y0 && point.y < grid.y1) || grid.iMax == 0 || grid.jMax == 0)
        return point;
    auto cellIndex = [] (float value, bool up) {
        const float cells = std::fmax(value, 0.0f) / CAM_TERRAIN_CELL;
        return (unsigned)(up ? std::ceil(cells) : std::floor(cells));
    };
    const unsigned i0 = cellIndex(point.x - grid.x0 - radius, false);
    const unsigned i1 = std::min(cellIndex(point.x - grid.x0 + radius, true), grid.iMax);
    const unsigned j0 = cellIndex(grid.y1 - point.y - radius, false);
    const unsigned j1 = std::min(cellIndex(grid.y1 - point.y + radius, true), grid.jMax);
    const MathVec3 start = { point.x, point.y, point.z - CAM_CLEARANCE_DROP };
    float best = -1.0f;
    auto vertex = [&] (unsigned i, unsigned j) {
        return MathVec3{ grid.x0 + CAM_TERRAIN_CELL * (float)i, grid.y1 - CAM_TERRAIN_CELL * (float)j, grid.height(i, j, grid.param) };
    };
    for (unsigned j = j0; j < j1; ++j)
        for (unsigned i = i0; i < i1; ++i) {
            const MathVec3 v00 = vertex(i, j);
            const MathVec3 v10 = vertex(i + 1, j);
            const MathVec3 v01 = vertex(i, j + 1);
            const MathVec3 v11 = vertex(i + 1, j + 1);
            const float t0 = SweepTriangle(start, radius, v00, v10, v01);
            const float t1 = SweepTriangle(start, radius, v01, v10, v11);
            for (float t : { t0, t1 })
                if (t >= 0.0f && t < CAM_CLEARANCE_DROP && (best < 0.0f || t < best))
                    best = t;
        }
    if (best < 0.0f)
        return point;
    if (contacts)
        *contacts = 1;
    return { point.x, point.y, start.z + best };
}

MathVec3 CamMapClearance (const MathVec3 & point, float radius) {
    if (!MapIsCreated())
        return point;
    MapRect rect = {};
    MapGetRect(&rect);
    MapGridParam param = { rect.x0, rect.y1 };
    const float width = rect.x1 - rect.x0;
    const float height = rect.y1 - rect.y0;
    if (!(width > 0.0f && height > 0.0f))
        return point;
    const CamTerrainGrid grid = { rect.x0, rect.y0, rect.x1, rect.y1, (unsigned)(width / CAM_TERRAIN_CELL), (unsigned)(height / CAM_TERRAIN_CELL), MapVertexHeight, &param };
    return CamTerrainClearance(point, radius, grid, nullptr);
}
