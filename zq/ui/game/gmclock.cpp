// The recharge clock's geometry.
#include "zq/ui/game/gmclock.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grtrans.h"

#include <cmath>

namespace {

// Turns a clock's times and rectangle into the triangles of a shrinking pie. New times or a new
// rectangle go through Rebuild, which makes the elapsed share an angle, finds its row in the sweep
// table and writes the triangles first to the clock's points, then to its geometry. GmClockInit
// must come before the other calls on a clock and GmClockTerm after them; together they count the
// clocks that share the one material.
constexpr float PI = 3.14159265358979f;

struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
// Position takes 12 bytes, colour 4 and texture coordinates 8, the layout GM_CLOCK_FVF declares; a
// field added to one must be added to the other.
static_assert(sizeof(Vertex) == 24);

// Rows of the sweep: the angle each reaches (from twelve o'clock,
// clockwise), the ratio of its corner and the side it runs along.
struct SweepRow {
    float angleLimit;
    float cornerRatio;
    unsigned side;
};
const SweepRow s_sweep[GM_CLOCK_ROWS] = {
    { PI / 4, 1, 3 },
    { 3 * PI / 4, -1, 2 },
    { 5 * PI / 4, 1, 1 },
    { 7 * PI / 4, -1, 0 },
    { 2 * PI, 0, 3 },
};

unsigned s_count;
HGrMaterial s_material;

// Guards the division in Rebuild: isfinite turns away NaN and infinity, the comparison zero and
// negative totals.
bool Running (const GmClock & clock) {
    return std::isfinite(clock.total) && clock.total > 0;
}

// t is the tangent of the clockwise angle. Sides 0 and 2 divide by it because it grows without
// bound near three and nine o'clock, where hw / t falls to 0 and the point to mid-side. With the
// rectangle 0..20 both ways, side 2 and t = -1 give (20, 0).
MathVec2 SidePoint (const MathRect & r, unsigned side, float t) {
    const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
    const float hw = (r.x1 - r.x0) / 2, hh = (r.y1 - r.y0) / 2;
    switch (side) {
        case 0:
            return { r.x0, cy - hw / t };
        case 1:
            return { cx - hh * t, r.y0 };
        case 2:
            return { r.x1, cy + hw / t };
        case 3:
            return { cx + hh * t, r.y1 };
    }
    ASSERT(!"No valid case for switch variable 'side'");
    return {};
}

void Rebuild (GmClock * clock) {
    if (!Running(*clock)) {
        // Nothing to sweep: the geometry holds one triangle of no area.
        clock->vertexCount = 0;
        if (clock->geometry) {
            const MathRect & r = clock->rect;
            const Vertex centre = { (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, 0, 0xffffffff, 0.5f, 0.5f };
            // vertexCount is 0, yet three vertices are written so that the previous pie does not
            // stay in the geometry.
            auto * v = static_cast<Vertex *>(GrDynasetLockVertices(clock->geometry, 3));
            v[0] = v[1] = v[2] = centre;
            GrDynasetUnlockVertices(clock->geometry, { centre.x, centre.y, 0 }, { centre.x, centre.y, 0 });
        }
        return;
    }
    const float angle = clock->elapsed / clock->total * 2 * PI;
    unsigned row = 0;
    // An angle exactly on a limit belongs to the next row. 5 of 10 seconds gives PI, past 3 * PI /
    // 4 but short of 5 * PI / 4: row 2, hence three triangles.
    while (row < GM_CLOCK_ROWS && !(s_sweep[row].angleLimit > angle))
        ++row;
    // With elapsed equal to total the angle equals the last limit, so no row matches and the last
    // sweep stays in place.
    if (row == GM_CLOCK_ROWS)
        return;
    const MathRect & r = clock->rect;
    const MathVec2 centre = { (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2 };
    const MathVec2 hand = SidePoint(r, s_sweep[row].side, std::tan(angle));
    unsigned n = 0;
    MathVec2 * p = clock->points;
    MathVec2 corner = SidePoint(r, s_sweep[row].side, s_sweep[row].cornerRatio);
    p[n++] = centre;
    p[n++] = hand;
    p[n++] = corner;
    // Each later row adds one triangle from the previous corner to its own. Starting at row 0 this
    // makes 3 + 4 * 3 = 15 points, exactly what the array holds.
    for (unsigned k = row + 1; k < GM_CLOCK_ROWS; ++k) {
        const MathVec2 next = k == GM_CLOCK_ROWS - 1 ? MathVec2{ centre.x, r.y1 } : SidePoint(r, s_sweep[k].side, s_sweep[k].cornerRatio);
        p[n++] = centre;
        p[n++] = corner;
        p[n++] = next;
        corner = next;
    }
    clock->vertexCount = n;
    if (!clock->geometry)
        return;
    auto * v = static_cast<Vertex *>(GrDynasetLockVertices(clock->geometry, n));
    for (unsigned i = 0; i < n; ++i)
        v[i] = { p[i].x, p[i].y, 0, 0xffffffff, 0.5f, 0.5f };
    GrDynasetUnlockVertices(clock->geometry, { r.x0, r.y0, 0 }, { r.x1, r.y1, 0 });
}

// The negated test also sends NaN to 0.
float Clamp (float elapsed, float total) {
    if (!(elapsed > 0))
        return 0;
    return elapsed > total ? total : elapsed;
}

} // namespace

// Overwrites the struct without closing anything, so a clock still holding geometry needs
// GmClockTerm first.
void GmClockInit (GmClock * clock, float totalSeconds) {
    *clock = {};
    clock->total = totalSeconds;
    clock->rect = { 0, 0, 0, 0 };
    clock->geometry = GrDynasetCreate(GM_CLOCK_FVF, 0);
    if (!clock->geometry)
        LogMsg(2, "Gm: no geometry for a recharge clock");
    // Only the step from 0 to 1 creates the material; after a failure no later clock retries until
    // the count has returned to 0.
    if (!s_count++) {
        s_material = GrMaterialCreateSolidEx(&GM_CLOCK_COLOR, GM_CLOCK_MATERIAL_FLAGS, 0);
        if (!s_material)
            LogMsg(2, "Gm: no material for the recharge clocks");
    }
}

void GmClockTerm (GmClock * clock) {
    ASSERT(s_count);
    if (clock->geometry)
        HandleClose(clock->geometry);
    clock->geometry = nullptr;
    if (!--s_count && s_material) {
        HandleClose(s_material);
        s_material = nullptr;
    }
}

void GmClockSetTimes (GmClock * clock, float elapsedSeconds, float totalSeconds) {
    if (!(elapsedSeconds <= totalSeconds))
        LogMsg(1, "Gm: recharge clock given %g of %g seconds", (double)elapsedSeconds, (double)totalSeconds);
    clock->total = totalSeconds;
    // The total must be stored first, because Running reads it from the clock.
    clock->elapsed = Running(*clock) ? Clamp(elapsedSeconds, totalSeconds) : 0;
    Rebuild(clock);
}

bool GmClockAdvance (GmClock * clock, float seconds) {
    if (!Running(*clock))
        return false;
    if (seconds > 0)
        clock->elapsed = Clamp(clock->elapsed + seconds, clock->total);
    Rebuild(clock);
    return clock->elapsed < clock->total;
}

HGrModel GmClockCreateModel (GmClock * clock, const MathRect & rect) {
    ASSERT(MathRectIsValid(rect));
    clock->rect = rect;
    Rebuild(clock);
    if (!clock->geometry || !s_material)
        return nullptr;
    HGrGeoset geoset = reinterpret_cast<HGrGeoset>(clock->geometry);
    HGrModel model = GrModelCreate(1, &geoset, &s_material, nullptr, nullptr);
    if (!model)
        return nullptr;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrModelSetLayer(model, GM_CLOCK_MODEL_LAYER);
    return model;
}

unsigned GmClockGetCount () {
    return s_count;
}
