// The cloth object, shared by the cloth's simulation and drawing files.
#pragma once

#include "engine/gr/grcloth.h"
#include "engine/gr/grdyn.h"

#include "base/rtl/array.h"

#include <cstdint>

struct GrClothConstraint {
    uint32_t index[2];
    float restLength;
};

struct GrClothCollider {
    uint32_t type;
    uint32_t bone;
    float centre[3];
    float axis[3];
    float radius;
};

// How a vertex that the coarse level drops is rebuilt from three of its
// vertices.
struct GrClothLodVertex {
    float weights[3];
    uint16_t index[3];
};

// One level of detail: the particles of this step and the last (the two
// arrays swap roles every step), the sticks and the pinned vertices.
struct GrClothParticleSet {
    TArray<MathVec3> m_positions[2];
    unsigned m_current = 0;
    unsigned m_count = 0;
    TArray<GrClothConstraint> m_constraints;
    TArray<MathVec3> m_lockedRest;
    TArray<MathVec3> m_lockedWorld;

    void Build (unsigned count, const float positions[], unsigned stride, unsigned numLocked);
    unsigned GetPositionCount () const { return m_count; }
    MathVec3 * Current () { return m_positions[m_current].Ptr(); }
    MathVec3 * Previous () { return m_positions[m_current ^ 1].Ptr(); }
    const MathVec3 * Current () const { return m_positions[m_current].Ptr(); }
    const MathVec3 * Previous () const { return m_positions[m_current ^ 1].Ptr(); }
};

class GrCloth : public GrDynamicGeometry {
public:
    GrClothParticleSet m_cps[2];
    uint32_t m_debugId = 0;
    uint32_t m_doubleSided = 0;
    uint32_t m_resetPending = 0;
    uint32_t m_flags = 0;
    uint32_t m_fvf = 0;
    TArray<uint16_t> m_ib[2];
    GrMatrix m_currRoot{};
    GrMatrix m_prevRoot{};
    float m_scale = 1;
    uint32_t m_lodLevel = 0;
    float m_accumulator = 0;
    // This step's and the last step's normals (they swap roles).
    TArray<MathVec3> m_normals[2];
    unsigned m_normalCurrent = 0;
    uint32_t m_numLockedVerts = 0;
    uint32_t m_numLodLevels = 1;
    TArray<GrClothCollider> m_colliders;
    uint32_t m_stride = 0;
    TArray<float> m_texcoords;
    uint32_t m_texcoordSets = 1;
    TArray<GrClothLodVertex> m_lodVerts;
    uint32_t m_levelVertexCount[2] = {};
    TArray<uint32_t> m_vertGroups;
    TArray<MathVec3> m_restPositions;
    TArray<float> m_softLock;
    // One more than the largest vertex group: the transforms a model must
    // supply.
    uint32_t m_groupLimit = 1;

    GrCloth(unsigned groupCount, const uint32_t groupTransformCounts[], unsigned transformIndexCount, const uint32_t transformIndices[]);

    uint32_t GetDebugId () const override { return m_debugId; }
    uint32_t GetFvf () const override { return m_fvf; }
    void Fill (unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix * view, bool * preTransformed,
        uint32_t materialFlags) override;
    unsigned GetIndexCount () const override;
    unsigned GetVertexCount () const override;

    void BuildLevel (unsigned level, unsigned count, const float positions[], unsigned stride, unsigned indexCount, const uint16_t indices[]);
    void Step (float dt, unsigned iterations, const GrClothBones & bones, MathVec3 acceleration, float mass);
    void ComputeNormals ();
    void SetLod (unsigned level);
    // The transform the cloth's space follows: that of its first vertex
    // group, or the first transform when no vertex has a bone.
    const GrMatrix & Root (const GrMatrix transforms[]) const;
};

GrCloth * IGrClothFromHandle (HGrCloth cloth);
bool IGrClothIsEnabled ();
