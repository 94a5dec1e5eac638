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
// on the scale 1/1024..1.
bool GrBoundIsVisible (const GrBound & bound, const GrPlane planes[5], float depth, unsigned occluderPlaneCount, const GrPlane occluderPlanes[], float * sortDepth);
