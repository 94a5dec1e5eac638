// Cloth: a piece of a model's mesh (a cape, a banner) that hangs from the
// model's bones and moves as a particle system.
//
// The simulation steps at a fixed 30 steps per second (Verlet integration
// with stick constraints relaxed iteratively, then colliders), in the
// space of the model's combined transforms; drawing blends the last two
// steps, so the cloth moves smoothly at any frame rate. The first
// numLockedVerts vertices are pinned to bones. A cloth may carry a coarser
// second level of detail and soft-lock weights that pull vertices towards
// their skinned positions.
//
// A cloth is dynamic geometry behind a geometry-key handle. Its data comes
// from model files: every creator checks what it is given and refuses the
// cloth (null) or drops the bad entry with a log line.
//
// Everything here runs on the thread that draws and takes no lock.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grmatrix.h"

#include <cstdint>

HANDLE_TYPE(HGrCloth);

// Creation flags.
constexpr uint32_t GR_CLOTH_DOUBLE_SIDED = 0x1;
constexpr uint32_t GR_CLOTH_NORMALIZE = 0x2;
// Every vertex has a bone (vertGroups holds one per vertex), and soft-lock
// weights blend the unlocked ones towards it.
constexpr uint32_t GR_CLOTH_SOFT_LOCK = 0x4;

// Collider kinds.
constexpr uint32_t GR_CLOTH_COLLIDER_HALF_CYLINDER = 0;
constexpr uint32_t GR_CLOTH_COLLIDER_PLANE = 1;
constexpr uint32_t GR_CLOTH_COLLIDER_SPHERE = 2;

// Texture coordinate sets a cloth may carry.
constexpr unsigned GR_CLOTH_MAX_TEXCOORD_SETS = 4;

// vertices: per vertex 3 floats of position and texcoordSets pairs of
// texture coordinates; indices: triangles. vertGroups: the transform of
// each locked vertex (of every vertex with GR_CLOTH_SOFT_LOCK), all 0 when
// null. The groups and transform indices are those of the geometry.
[[nodiscard]] HGrCloth GrClothCreate (unsigned texcoordSets, unsigned vertexCount, const float vertices[], unsigned indexCount, const uint16_t indices[], unsigned numLockedVerts,
    const uint32_t vertGroups[], unsigned groupCount, const uint32_t groupTransformCounts[], unsigned transformIndexCount, const uint32_t transformIndices[], uint32_t flags);
// Replaces a level's stick constraints: pairs of vertex indices and their
// rest lengths.
void GrClothSetConstraints (HGrCloth cloth, unsigned level, unsigned count, const uint16_t pairs[], const float lengths[]);
// A collider on a model world slot; centre and axis (the cylinder's axis,
// the plane's normal) in the bone's space.
void GrClothAddCollider (HGrCloth cloth, uint32_t kind, uint32_t bone, const MathVec3 & centre, const MathVec3 & axis, float radius);
// The coarse level: the first vertexCount vertices of level 0 with its own
// triangles; each dropped level-0 vertex is rebuilt from three level-1
// vertices (triples) with weights when the cloth returns to level 0.
void GrClothAddLod (HGrCloth cloth, unsigned vertexCount, unsigned indexCount, const uint16_t indices[], const float weights[], const uint16_t triples[]);
// Level 0 or 1 (clamped to the levels there are).
void GrClothSetLod (HGrCloth cloth, unsigned level);
// One weight per unlocked vertex: 0 simulated, 1 skinned.
void GrClothSetSoftLock (HGrCloth cloth, unsigned count, const float weights[]);
// One frame of the simulation: dt seconds, iterations (the cloth's
// rigidness, 1 to 31) relaxation passes, hanging from the combined
// transforms of the model's submodel and colliding with its world slots;
// acceleration the wind over the mass plus gravity.
void GrClothUpdate (HGrCloth cloth, float dt, unsigned iterations, HGrModel model, unsigned submodel, const MathVec3 & acceleration, float mass);
// The switch for all cloth; disabled cloth draws nothing.
void GrClothEnable (bool on);

// Inside the graphics core.

// What a step reads of the model it hangs from: its diagnostic id, the
// submodel's combined transforms (which the vertex groups index) and the
// model's world slots (which the colliders' bones index).
struct GrClothBones {
    uint32_t debugId;
    const GrMatrix * transforms;
    unsigned transformCount;
    const GrMatrix * worldTransforms;
    unsigned worldCount;
};

// One frame of the simulation: dt seconds, iterations relaxation passes,
// acceleration the wind over the mass plus gravity.
void IGrClothStep (HGrCloth cloth, float dt, unsigned iterations, const GrClothBones & bones, const MathVec3 & acceleration, float mass);

// For tests: the simulation state.
struct GrClothState {
    unsigned lodLevel;
    unsigned positionCount;
    const MathVec3 * positions;
    const MathVec3 * previous;
    const MathVec3 * normals;
    float accumulator;
    bool resetPending;
    unsigned constraintCount;
    uint32_t flags;
};
void IGrClothGetState (HGrCloth cloth, GrClothState * state);
