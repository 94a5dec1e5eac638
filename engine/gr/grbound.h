// Bounds and visibility.
//
// A GrBound is at once an axis-aligned box and a sphere about the same
// centre: the sphere gives cheap rejections, the box tighter ones. The
// all-zero record is the empty bound. The visibility test culls a bound
// against the planes of a view state and gives its sort depth on the
// projection's depth scale.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grmatrix.h"

#include "base/rtl/err.h"

#include <cstdint>

struct GrBound {
    MathVec3 centre;
    float m_sphereRadius;
    MathVec3 m_boxExtent;
};
static_assert(sizeof(GrBound) == 28);

struct GrSphere {
    float x;
    float y;
    float z;
    float r;
};

void GrBoundClear (GrBound * out);
void GrBoundFromBox (GrBound * out, const MathVec3 & min, const MathVec3 & max);
// The bound of count points (three floats each) stride bytes apart; empty
// for none.
void GrBoundFromPoints (GrBound * out, unsigned count, const void * points, unsigned stride);
// The bound of at least one sphere; empty when the box and sphere do not
// fit together.
void GrBoundFromSpheres (GrBound * out, unsigned count, const GrSphere spheres[]);

// Whether the bound's box overlaps the box; touching faces do not count.
bool GrBoundIntersectsBox (const GrBound & bound, const MathVec3 & min, const MathVec3 & max);
// Whether the sphere reaches the cone from apex along the unit axis whose
// radius grows by slope per unit.
bool GrBoundIntersectsCone (const GrBound & bound, const MathVec3 & apex, const MathVec3 & axis, float slope);
// The distance along the unit direction at which the ray enters the
// sphere; 0 from inside, infinity when it misses.
float GrBoundRayDistance (const GrBound & bound, const MathVec3 & origin, const MathVec3 & direction);

// Whether the bound can be seen through the five frustum planes (left,
// bottom, right, top, far, normals outward) of a view of the given depth,
// past the occluders (five planes each); *sortDepth is its nearest point
// on the scale 1/1024..1. Inline: it runs for every queued model every
// frame, and most bounds leave after a plane or two.
inline bool GrBoundIsVisible (const GrBound & bound, const GrPlane planes[5], float depth, unsigned occluderPlaneCount, const GrPlane occluderPlanes[], float * sortDepth);

// ---------------------------------------------------------------- inline

inline float IGrBoundPlaneDistance (const GrPlane & p, float x, float y, float z) {
    return p.nx * x + p.ny * y + p.nz * z + p.d;
}

// Whether the box corner nearest the plane's inner side lies inside it.
inline bool IGrBoundCornerInside (const GrPlane & p, float x, float y, float z, const MathVec3 & e) {
    return IGrBoundPlaneDistance(p, x + (p.nx > 0 ? -e.x : e.x), y + (p.ny > 0 ? -e.y : e.y), z + (p.nz > 0 ? -e.z : e.z)) <= 0;
}

__attribute__((always_inline)) inline bool GrBoundIsVisible (const GrBound & bound, const GrPlane planes[5], float depth, unsigned occluderPlaneCount, const GrPlane occluderPlanes[], float * sortDepth) {
    *sortDepth = 0;
    const float x = bound.centre.x;
    const float y = bound.centre.y;
    const float z = bound.centre.z;
    const MathVec3 & e = bound.m_boxExtent;
    const float r = bound.m_sphereRadius;
    float minBoxDist = e.x < e.y ? e.x : e.y;
    if (e.z < minBoxDist)
        minBoxDist = e.z;
    float m_sphereRadius = r;
    ASSERT(minBoxDist <= m_sphereRadius);
    const float m = minBoxDist;
    const float farSide = IGrBoundPlaneDistance(planes[4], x, y, z);
    if (farSide > r || farSide < -depth - r)
        return false;
    // Each pair of side planes: a bound well inside one is tested against
    // the other. A plane the sphere straddles by more than the smallest
    // extent is marked for the box test.
    unsigned marked = farSide > m ? 0x10u : 0u;
    for (unsigned side = 0; side < 2; ++side) {
        float d = IGrBoundPlaneDistance(planes[side], x, y, z);
        if (d > r)
            return false;
        if (d >= -r) {
            if (d > m)
                marked |= 1u << side;
        } else {
            float opposite = IGrBoundPlaneDistance(planes[side + 2], x, y, z);
            if (opposite > r)
                return false;
            if (opposite > m)
                marked |= 1u << (side + 2);
        }
    }
    if (marked) {
        for (unsigned j = 0; j < 5; ++j) {
            if ((marked & (1u << j)) && !IGrBoundCornerInside(planes[j], x, y, z, e))
                return false;
        }
    }
    for (unsigned g = 0; g + 5 <= occluderPlaneCount; g += 5) {
        bool hidden = true;
        for (unsigned j = 0; j < 5 && hidden; ++j)
            hidden = IGrBoundPlaneDistance(occluderPlanes[g + j], x, y, z) <= -r;
        if (hidden)
            return false;
    }
    float sort = ((depth + farSide - r) * 0.9990234375f) / depth + 0.0009765625f;
    *sortDepth = sort != sort ? 0.0009765625f : sort;
    return true;
}
