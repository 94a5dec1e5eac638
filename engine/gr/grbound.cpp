// Bounds: box and sphere in one record, intersections and visibility.
#include "engine/gr/grbound.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

#include <cmath>
#include <limits>

namespace {

constexpr float TOLERANCE = 1.0f;

float Sqrt (float value) {
    MathSqrt(&value);
    return value;
}


bool Fits (const GrBound & b) {
    return (b.m_sphereRadius + TOLERANCE >= b.m_boxExtent.x) || (b.m_sphereRadius + TOLERANCE >= b.m_boxExtent.y) || (b.m_sphereRadius + TOLERANCE >= b.m_boxExtent.z);
}

void CheckFits (const GrBound & bound) {
    float m_sphereRadius = bound.m_sphereRadius;
    const MathVec3 & m_boxExtent = bound.m_boxExtent;
    ASSERT((m_sphereRadius + TOLERANCE >= m_boxExtent.x) || (m_sphereRadius + TOLERANCE >= m_boxExtent.y) || (m_sphereRadius + TOLERANCE >= m_boxExtent.z));
}

void FromMinMax (GrBound * out, const MathVec3 & min, const MathVec3 & max) {
    out->centre = { (min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2 };
    out->m_boxExtent = { max.x - out->centre.x, max.y - out->centre.y, max.z - out->centre.z };
}

// Across the ray: d becomes the part of centre - origin across the axis,
// t its length along it (0 behind the origin).
void SplitAlongRay (const GrBound & bound, const MathVec3 & origin, const MathVec3 & u, MathVec3 * d, float * t) {
    *d = { bound.centre.x - origin.x, bound.centre.y - origin.y, bound.centre.z - origin.z };
    *t = MathDot3(*d, u);
    if (*t > 0) {
        d->x -= u.x * *t;
        d->y -= u.y * *t;
        d->z -= u.z * *t;
    } else {
        *t = 0;
    }
}

} // namespace

void GrBoundClear (GrBound * out) {
    MemZero(out, sizeof(*out));
}

void GrBoundFromBox (GrBound * out, const MathVec3 & min, const MathVec3 & max) {
    FromMinMax(out, min, max);
    out->m_sphereRadius = Sqrt(MathDot3(out->m_boxExtent, out->m_boxExtent));
    CheckFits(*out);
}

void GrBoundFromPoints (GrBound * out, unsigned count, const void * points, unsigned stride) {
    if (!count) {
        GrBoundClear(out);
        return;
    }
    auto point = [&] (unsigned i) {
        const float * p = reinterpret_cast<const float *>(static_cast<const uint8_t *>(points) + i * stride);
        return MathVec3{ p[0], p[1], p[2] };
    };
    MathVec3 min = point(0);
    MathVec3 max = min;
    for (unsigned i = 1; i < count; ++i) {
        MathVec3 p = point(i);
        min = { std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z) };
        max = { std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z) };
    }
    FromMinMax(out, min, max);
    float farthest = 0;
    for (unsigned i = 0; i < count; ++i) {
        MathVec3 p = point(i);
        MathVec3 d{ p.x - out->centre.x, p.y - out->centre.y, p.z - out->centre.z };
        farthest = std::fmax(farthest, MathDot3(d, d));
    }
    out->m_sphereRadius = Sqrt(farthest);
    CheckFits(*out);
}

void GrBoundFromSpheres (GrBound * out, unsigned count, const GrSphere spheres[]) {
    ASSERT(count);
    MathVec3 min{ spheres[0].x - spheres[0].r, spheres[0].y - spheres[0].r, spheres[0].z - spheres[0].r };
    MathVec3 max{ spheres[0].x + spheres[0].r, spheres[0].y + spheres[0].r, spheres[0].z + spheres[0].r };
    for (unsigned i = 1; i < count; ++i) {
        const GrSphere & s = spheres[i];
        min = { std::fmin(min.x, s.x - s.r), std::fmin(min.y, s.y - s.r), std::fmin(min.z, s.z - s.r) };
        max = { std::fmax(max.x, s.x + s.r), std::fmax(max.y, s.y + s.r), std::fmax(max.z, s.z + s.r) };
    }
    FromMinMax(out, min, max);
    out->m_sphereRadius = Sqrt(MathDot3(out->m_boxExtent, out->m_boxExtent));
    if (!Fits(*out))
        GrBoundClear(out);
}

bool GrBoundIntersectsBox (const GrBound & bound, const MathVec3 & min, const MathVec3 & max) {
    const float lo[3] = { min.x, min.y, min.z };
    const float hi[3] = { max.x, max.y, max.z };
    const float c[3] = { bound.centre.x, bound.centre.y, bound.centre.z };
    const float e[3] = { bound.m_boxExtent.x, bound.m_boxExtent.y, bound.m_boxExtent.z };
    for (unsigned i = 0; i < 3; ++i)
        if (!(std::fmax(lo[i], c[i] - e[i]) < std::fmin(hi[i], c[i] + e[i])))
            return false;
    return true;
}

bool GrBoundIntersectsCone (const GrBound & bound, const MathVec3 & apex, const MathVec3 & axis, float slope) {
    MathVec3 d;
    float t;
    SplitAlongRay(bound, apex, axis, &d, &t);
    return Sqrt(MathDot3(d, d)) <= t * slope + bound.m_sphereRadius;
}

float GrBoundRayDistance (const GrBound & bound, const MathVec3 & origin, const MathVec3 & direction) {
    MathVec3 d;
    float t;
    SplitAlongRay(bound, origin, direction, &d, &t);
    float r2 = bound.m_sphereRadius * bound.m_sphereRadius;
    float d2 = MathDot3(d, d);
    if (r2 < d2)
        return std::numeric_limits<float>::infinity();
    float distance = t - Sqrt(r2 - d2);
    return distance < 0 ? 0 : distance;
}
