// Ground grid culling: the view volume's silhouette edges, seen from above,
// bound the region of the ground a view covers.
#include "engine/gr/grcull.h"

#include "engine/gr/grmatrix.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"

#include <cmath>

namespace {

constexpr unsigned MAX_LINE_COUNT = GR_CULL_MAX_LINES;
// How far a row's upper bound may fall short of its lower one before the
// lines are inconsistent.
constexpr float TOLERANCE = 0.1f;
// Lines this close (unit normals, offsets relative to their size) are one.
constexpr float LINE_EPSILON = 1e-4f;

// {a, b, c} as {x, y, z}.
using GroundLine = MathVec3;

// An edge of the view volume: the two planes that meet along it (left 0,
// bottom 1, right 2, top 3, far 4), its end corners (0 the eye, 1 to 4 the
// far rectangle), and for each plane two further corners of it, which tell
// whether the edge spans the plane when the plane stands upright.
struct FrustumEdge {
    uint8_t plane[2];
    uint8_t corner[2];
    uint8_t extra[2][2];
};

const FrustumEdge s_edges[8] = {
    { { 0, 1 }, { 0, 1 }, { { 4, 4 }, { 2, 2 } } },
    { { 1, 2 }, { 0, 2 }, { { 1, 1 }, { 3, 3 } } },
    { { 2, 3 }, { 0, 3 }, { { 2, 2 }, { 4, 4 } } },
    { { 3, 0 }, { 0, 4 }, { { 3, 3 }, { 1, 1 } } },
    { { 0, 4 }, { 1, 4 }, { { 0, 0 }, { 3, 2 } } },
    { { 1, 4 }, { 2, 1 }, { { 0, 0 }, { 4, 4 } } },
    { { 2, 4 }, { 3, 2 }, { { 0, 0 }, { 1, 4 } } },
    { { 3, 4 }, { 4, 3 }, { { 0, 0 }, { 2, 1 } } },
};

float DistSq2 (const float p[3], const float q[3]) {
    float dx = p[0] - q[0];
    float dy = p[1] - q[1];
    return dx * dx + dy * dy;
}

// An upright plane shows from above as a segment; of its edges only the
// one that spans the segment bounds the shadow.
bool SpansUprightPlane (const float p[3], const float q[3], const uint8_t extra[2], const float (*corners)[3]) {
    float length = DistSq2(p, q);
    for (unsigned k = 0; k < 2; ++k) {
        const float * x = corners[extra[k]];
        if (length < DistSq2(p, x) || length < DistSq2(q, x))
            return false;
    }
    return true;
}

bool SameLine (const GroundLine & a, const GroundLine & b) {
    return std::fabs(a.x - b.x) <= LINE_EPSILON && std::fabs(a.y - b.y) <= LINE_EPSILON && std::fabs(a.z - b.z) <= LINE_EPSILON * MathMax(1.0f, std::fabs(a.z));
}

void IGrCullAddEdgeLine (const FrustumEdge & edge, const GrPlane planes[5], const float (*corners)[3], GroundLine lines[], unsigned * lineCount) {
    const float * p = corners[edge.corner[0]];
    const float * q = corners[edge.corner[1]];
    if (p[0] == q[0] && p[1] == q[1])
        return;
    const GrPlane & planeA = planes[edge.plane[0]];
    const GrPlane & planeB = planes[edge.plane[1]];
    float nA = planeA.nz;
    float nB = planeB.nz;
    if ((nA < 0 && nB < 0) || (nA > 0 && nB > 0))
        return;
    if (nA == 0 && !SpansUprightPlane(p, q, edge.extra[0], corners))
        return;
    if (nB == 0 && !SpansUprightPlane(p, q, edge.extra[1], corners))
        return;

    GroundLine line;
    line.x = p[1] - q[1];
    line.y = q[0] - p[0];
    float scale = line.x * line.x + line.y * line.y;
    MathRSqrt(&scale);
    line.x *= scale;
    line.y *= scale;
    line.z = -(line.x * p[0] + line.y * p[1]);
    // Rows are bounded in y by the cell box instead.
    if (line.x == 0)
        return;

    // The normal points across the edge to the side the planes face.
    float sx = planeA.nx + planeB.nx;
    float sy = planeA.ny + planeB.ny;
    float ex = q[0] - p[0];
    float ey = q[1] - p[1];
    float planeSide = sx * ey - sy * ex;
    float lineSide = line.x * ey - line.y * ex;
    if ((planeSide < 0) != (lineSide < 0)) {
        line.x = -line.x;
        line.y = -line.y;
        line.z = -line.z;
    }

    // Edges that project onto the same line (two edges of an upright
    // plane) give the same numbers up to rounding; the more generous of
    // the two is kept.
    for (unsigned i = 0; i < *lineCount; ++i)
        if (SameLine(lines[i], line)) {
            lines[i].z = MathMin(lines[i].z, line.z);
            return;
        }
    ASSERT(*lineCount < MAX_LINE_COUNT);
    lines[(*lineCount)++] = line;
}

unsigned BuildLines (const GrPlane planes[5], const float (*corners)[3], GroundLine lines[MAX_LINE_COUNT]) {
    unsigned count = 0;
    for (const FrustumEdge & edge : s_edges)
        IGrCullAddEdgeLine(edge, planes, corners, lines, &count);
    return count;
}

void CurrentView (const GrPlane ** planes, const float (**corners)[3]) {
    IGrTransformGetViewPlanes(IGrTransformGetCurrent(), planes, corners);
}

} // namespace

unsigned IGrCullGetLines (float out[GR_CULL_MAX_LINES][3]) {
    const GrPlane * planes;
    const float(*corners)[3];
    CurrentView(&planes, &corners);
    GroundLine lines[MAX_LINE_COUNT];
    unsigned count = BuildLines(planes, corners, lines);
    for (unsigned i = 0; i < count; ++i) {
        out[i][0] = lines[i].x;
        out[i][1] = lines[i].y;
        out[i][2] = lines[i].z;
    }
    return count;
}

void GrCullGridLines (const MathVec2 & gridStep, const GrCullLineRange & horzLineRange, GrCullLineSpan horzLineData[], GrCullBounds * overallBounds) {
    ASSERT(gridStep.x > 0);
    ASSERT(gridStep.y > 0);
    ASSERT(horzLineData || (horzLineRange.min == horzLineRange.max));
    ASSERT(horzLineData || overallBounds);

    const GrPlane * planes;
    const float(*corners)[3];
    CurrentView(&planes, &corners);

    float minX = corners[0][0];
    float maxX = minX;
    float minY = corners[0][1];
    float maxY = minY;
    for (unsigned k = 1; k < 5; ++k) {
        minX = MathMin(minX, corners[k][0]);
        maxX = MathMax(maxX, corners[k][0]);
        minY = MathMin(minY, corners[k][1]);
        maxY = MathMax(maxY, corners[k][1]);
    }
    GrCullBounds box;
    box.x0 = MathFloor(minX / gridStep.x);
    box.y0 = MathFloor(minY / gridStep.y);
    box.x1 = MathCeil(maxX / gridStep.x);
    box.y1 = MathCeil(maxY / gridStep.y);

    if (horzLineData && horzLineRange.max > horzLineRange.min) {
        GroundLine lines[MAX_LINE_COUNT];
        unsigned lineCount = BuildLines(planes, corners, lines);
        int32_t first = horzLineRange.min > box.y0 ? horzLineRange.min : box.y0;
        int32_t end = horzLineRange.max < box.y1 ? horzLineRange.max : box.y1;
        for (int32_t r = horzLineRange.min; r < horzLineRange.max; ++r) {
            GrCullLineSpan & span = horzLineData[r - horzLineRange.min];
            if (r < first || r >= end) {
                span = { 0, 0 };
                continue;
            }
            float yLow = (float)r * gridStep.y;
            float yHigh = yLow + gridStep.y;
            float x0 = minX;
            float x1 = maxX;
            for (unsigned i = 0; i < lineCount; ++i) {
                const GroundLine * curr = &lines[i];
                ASSERT(curr->x);
                // The end of the row that lets the line reach furthest.
                float y = curr->y > 0 ? yLow : yHigh;
                float x = (-curr->y * y - curr->z) / curr->x;
                if (curr->x >= 0)
                    x1 = MathMin(x1, x);
                else
                    x0 = MathMax(x0, x);
            }
            ASSERT(x1 + TOLERANCE >= x0);
            span.x0 = MathFloor(x0 / gridStep.x);
            span.x1 = MathCeil(x1 / gridStep.x);
        }
    }
    if (overallBounds)
        *overallBounds = box;
}
