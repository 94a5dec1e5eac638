#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr MathVec3 s_flatNormal = { 0.0f, 0.0f, -1.0f };

void CheckTerrain (const ITerrain::Terrain * terrain) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
}

// The unit vector of v, or the flat normal when v has no length (or is not
// finite).
MathVec3 UnitOrFlat (const MathVec3 & v) {
    const float len = std::sqrt(MathDot3(v, v));
    if (!(len > 0.0f) || !std::isfinite(len))
        return s_flatNormal;
    return MathScale3(v, 1.0f / len);
}

} // namespace

void TerrainQueryNormal (ITerrain::Terrain * terrain, const MathVec2 & point, MathVec3 * normal) {
    CheckTerrain(terrain);
    const MapRect & rect = terrain->mapRect;
    // Points off the terrain (or not finite) lie on flat ground; a point on
    // the far edges belongs to the last cell.
    if (!(point.x >= rect.x0 && point.x <= rect.x1 && point.y >= rect.y0 && point.y <= rect.y1)) {
        *normal = s_flatNormal;
        return;
    }
    const float ox = point.x - rect.x0;
    const float oy = rect.y1 - point.y;
    const unsigned col = std::min((unsigned)(ox / TERRAIN_XY_DIST), terrain->dims[0] - 1);
    const unsigned row = std::min((unsigned)(oy / TERRAIN_XY_DIST), terrain->dims[1] - 1);
    const float fx = ox - (float)col * TERRAIN_XY_DIST;
    const float fy = oy - (float)row * TERRAIN_XY_DIST;
    const ITerrain::MapMgr & map = terrain->mapMgr;
    const float tl = TerrainMapHeight(map, col, row);
    const float tr = TerrainMapHeight(map, col + 1, row);
    const float bl = TerrainMapHeight(map, col, row + 1);
    const float br = TerrainMapHeight(map, col + 1, row + 1);
    const float d = TERRAIN_XY_DIST;
    MathVec3 n;
    if (fx + fy <= d)
        n = { d * (tr - tl), d * (tl - bl), -d * d };
    else
        n = { d * (br - bl), d * (tr - br), -d * d };
    *normal = UnitOrFlat(n);
}

void TerrainQueryNormalCircle (ITerrain::Terrain * terrain, const TerrainCircle & circle, MathVec3 * normal) {
    CheckTerrain(terrain);
    const float r = circle.radius;
    // A negative or NaN radius counts as a point, like any radius below a cell.
    if (!(r >= TERRAIN_XY_DIST)) {
        TerrainQueryNormal(terrain, { circle.x, circle.y }, normal);
        return;
    }
    *normal = s_flatNormal;
    if (!std::isfinite(circle.x) || !std::isfinite(circle.y))
        return;
    MapRect bounds;
    TerrainRectIntersect(&bounds, { circle.x - r, circle.y - r, circle.x + r, circle.y + r }, terrain->mapRect);
    // A circle off the terrain has flat ground under it.
    if (!(bounds.x0 < bounds.x1 && bounds.y0 < bounds.y1))
        return;
    const MapRect & rect = terrain->mapRect;
    const unsigned w = terrain->dims[0];
    const unsigned h = terrain->dims[1];
    const auto index = [] (float v, unsigned hi, bool up) {
        const float q = (up ? std::ceil(v / TERRAIN_XY_DIST) : std::floor(v / TERRAIN_XY_DIST));
        return q <= 0.0f ? 0u : std::min((unsigned)q, hi);
    };
    const unsigned c0 = std::max(index(bounds.x0 - rect.x0, w, false), 1u);
    unsigned c1 = index(bounds.x1 - rect.x0, w, true);
    const unsigned r0 = std::max(index(rect.y1 - bounds.y1, h, false), 1u);
    unsigned r1 = index(rect.y1 - bounds.y0, h, true);
    if (c1 == w)
        --c1;
    if (r1 == h)
        --r1;
    const ITerrain::MapMgr & map = terrain->mapMgr;
    const double r2 = (double)r * r;
    MathVec3 sum = {};
    for (unsigned y = r0; y < r1; ++y) {
        const double dy = (double)(rect.y1 - (float)y * TERRAIN_XY_DIST) - circle.y;
        for (unsigned x = c0; x < c1; ++x) {
            const double dx = (double)(rect.x0 + (float)x * TERRAIN_XY_DIST) - circle.x;
            const float wgt = (float)(1.0 - (dx * dx + dy * dy) / r2);
            if (wgt < 0.0f)
                continue;
            const MathVec3 n = { TerrainMapHeight(map, x + 1, y) - TerrainMapHeight(map, x - 1, y), TerrainMapHeight(map, x, y - 1) - TerrainMapHeight(map, x, y + 1), -2.0f * TERRAIN_XY_DIST };
            sum = MathAdd3(sum, MathScale3(UnitOrFlat(n), wgt));
        }
    }
    *normal = UnitOrFlat(sum);
}
