/*
 * Cuts a shore polyline into a textured band of quads for one map cell, and gives the wave's alpha
 * and v shift for a phase. The strip builder walks the points in order, and each segment belongs
 * to the cell holding its start point, so neighbouring cells neither share nor lose one. Points
 * become vertex pairs pushed out along a smoothed normal, and a final pass over the finished
 * indices settles the winding.
 */
#include "engine/map/shore/shore.h"

#include "base/rtl/log.h"

#include <cmath>
#include <numbers>

namespace {

// Sums the perpendiculars (-dy, dx) of the edges around point i. On an open line, edges past an
// end are skipped: at i = 0 with b = 2 only edges 0 and 1 count. A zero sum returns a zero normal,
// as it has no direction to normalize.
MathVec2 Normal (unsigned count, const MathVec2 points[], bool loop, int32_t i) {
    const int32_t n = (int32_t)count;
    const int32_t b = loop && n < 8 ? 1 : 2;
    MathVec2 sum = { 0, 0 };
    for (int32_t c = i - b; c < i + b; ++c) {
        int32_t c0 = c, c1 = c + 1;
        if (loop) {
            c0 = ((c0 % n) + n) % n;
            c1 = ((c1 % n) + n) % n;
        } else if (c0 < 0 || c1 >= n) {
            continue;
        }
        sum.x += -(points[c1].y - points[c0].y);
        sum.y += points[c1].x - points[c0].x;
    }
    MathVec2 out = { 0, 0 };
    if (sum.x != 0 || sum.y != 0)
        MathNormalizeCopy2(&out, sum);
    return out;
}

// Half-open, so a point on the border of two adjoining cells lies in just one of them.
bool InRect (const MathRect & r, const MathVec2 & p) {
    return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

} // namespace

// Both arrays are emptied first. False means null points or fewer than two; a cell no segment
// starts in still gives true, with empty arrays.
bool ShoreBuildStrip (const MathRect & cell, unsigned count, const MathVec2 points[], float height, bool loop, unsigned texWidth, unsigned texHeight, float opacity, TArray<ShoreVertex> * vertices, TArray<uint16_t> * indices) {
    vertices->ArrayTruncate(0);
    indices->ArrayTruncate(0);
    if (!points || count < 2)
        return false;
    const float k = (float)texHeight * 96.0f / 112.0f;
    const float innerZ = height - 1;
    const float outerZ = (height - 1) / 2;
    const uint32_t innerColor = (uint32_t)MathFloorPositive(opacity * 255) << 24 | 0xFFFFFF;
    const uint32_t outerColor = 0x00FFFFFF;
    const unsigned segments = loop ? count : count - 1;
    float u = 0;
    bool full = false;
    bool runOpen = false;
    auto pair = [&] (const MathVec2 & p, const MathVec2 & n, bool fadeInner) {
        vertices->ArrayAdd({ p.x + k * n.x, p.y + k * n.y, outerZ, outerColor, u, 1 });
        vertices->ArrayAdd({ p.x, p.y, innerZ, fadeInner ? 0x00FFFFFFu : innerColor, u, 0 });
    };
    for (unsigned i = 0; i < segments && !full; ++i) {
        const MathVec2 & p = points[i];
        if (!InRect(cell, p))
            continue;
        const unsigned next = (i + 1) % count;
        const MathVec2 & q = points[next];
        // 16-bit indices: the strip ends where a run would pass them, the
        // open run closed at this point (room for it is kept).
        if (vertices->Count() + 4 > SHORE_STRIP_VERTICES_MAX) {
            LogMsg(2, "Shore strip exceeds %u vertices in one cell; the rest is dropped", SHORE_STRIP_VERTICES_MAX);
            if (runOpen)
                pair(p, Normal(count, points, loop, (int32_t)i), false);
            break;
        }
        // The quad uses v..v+3, but only v and v+1 exist yet. The next point's pair, or the
        // closing pair below, must directly follow as v+2 and v+3.
        const uint16_t v = (uint16_t)vertices->Count();
        pair(p, Normal(count, points, loop, (int32_t)i), !loop && i == 0);
        const float dx = q.x - p.x;
        const float dy = q.y - p.y;
        // Same world-to-texel scale as k: with texWidth 112, a length of 96 advances u by 1.
        u += std::sqrt(dx * dx + dy * dy) * 112.0f / (96.0f * (float)texWidth);
        const uint16_t tri[6] = { v, (uint16_t)(v + 3), (uint16_t)(v + 1), v, (uint16_t)(v + 2), (uint16_t)(v + 3) };
        indices->ArrayAppend(tri, 6);
        const bool last = i + 1 == segments;
        runOpen = true;
        if (last || !InRect(cell, points[(i + 1) % count])) {
            const int32_t at = loop ? (int32_t)next : (int32_t)std::min(next, count - 1);
            pair(q, Normal(count, points, loop, at), !loop && next == count - 1);
            full = vertices->Count() >= SHORE_STRIP_VERTICES_MAX;
            runOpen = false;
        }
    }
    // Each quad faces up: its last triangle's winding decides.
    ShoreVertex * vx = vertices->Ptr();
    for (unsigned q = 0; q + 6 <= indices->Count(); q += 6) {
        const uint16_t * t = indices->Ptr() + q;
        ShoreVertex & a = vx[t[3]];
        ShoreVertex & b = vx[t[4]];
        const ShoreVertex & c = vx[t[5]];
        const float ex = c.x - b.x, ey = c.y - b.y;
        const float fx = a.x - b.x, fy = a.y - b.y;
        const float nz = ex * fy - ey * fx;
        if (nz >= 0) {
            const ShoreVertex t0 = a;
            a = b;
            b = t0;
        }
    }
    return true;
}

// For c from 0 to 1, alpha goes 0.5, 0.9, 0 and v goes -1, 0.0625, about -0.25. Both halves meet
// at c = 0.5 without a jump.
void ShoreWave (float c, float * alpha, float * v) {
    constexpr float PI = std::numbers::pi_v<float>;
    float w;
    if (c < 0.5f) {
        *alpha = std::pow(2 * c, 8.0f) * 0.4f + 0.5f;
        w = std::sin(c * PI);
    } else {
        *alpha = std::cos((c - 0.5f) * PI) * 0.9f;
        w = std::cos((c - 0.5f) * PI / 2);
    }
    *v = w * 1.0625f - 1;
}
