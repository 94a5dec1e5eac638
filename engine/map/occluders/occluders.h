// Occluders: flat polygons placed by the map's authors, behind which
// nothing needs to be drawn, from the map's "Occluders" chunk. A tree of
// bounding spheres over their centres finds those near the eye.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr uint32_t OCCLUDERS_CHUNK_SIGNATURE = 0x46554342;
constexpr uint32_t OCCLUDERS_CHUNK_VERSION = 1;
// The distance from the eye within which occluders are gathered.
constexpr float OCCLUDERS_GATHER_RANGE = 20000.0f;
// The graphics core culls with quads: only occluders of this many points
// are gathered.
constexpr unsigned OCCLUDERS_QUAD_POINTS = 4;

struct Occluder {
    uint32_t value;
    TArray<MathVec3> points{ 21 };
    MathVec3 centre;
};

struct OccluderNode {
    Occluder * occluder[2];
    float radius[2];
    OccluderNode * child[2];
};

struct Occluders {
    TArray<Occluder *> occluders{ 64 };
    OccluderNode root = {};
    uint32_t dirty = 1;
    uint32_t debug = 0;
};

[[nodiscard]] Occluders * OccludersCreate ();
// Null for a corrupt chunk; an occluder without points, or with a point
// that is not finite, is corrupt.
[[nodiscard]] Occluders * OccludersDataImport (unsigned bytes, const void * data, const wchar_t names[]);
void OccludersDestroy (Occluders * occluders);
// The quad occluders whose centres lie within OCCLUDERS_GATHER_RANGE of
// the point: *count of them, their four points each appended to points in
// the tree's depth-first order.
// Flat quads only: a quad whose corners span no plane is left out.
void OccludersGather (Occluders * occluders, const MathVec3 & point, TArray<MathVec3> * points, unsigned * count);
// Gathers around the eye and hands the quads to the current view's culling;
// returns their count.
unsigned OccludersSubmit (Occluders * occluders, const MathVec3 & eye);
