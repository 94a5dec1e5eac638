// Dynamic geometry: geometry whose vertices and indices are produced anew
// for every draw instead of living in a device buffer.
//
// Every kind of dynamic geometry is an id object of DDI_ID_DYNAMIC behind
// a handle with the geometry key. The back end never sees the data
// itself: when it draws such a submodel it asks through the callback table
// for the vertex format and the counts, locks its buffers and has the
// object fill them (DdiDynamic*). The dynaset is the simplest kind: its
// owner writes vertices and indices itself between locks, and what was
// last unlocked is what the next draw reads.
//
// Everything here runs on the thread that draws. Misuse ends in
// assertions.
#pragma once

#include "engine/gr/grbound.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grid.h"

#include "base/rtl/array.h"

#include <cstdint>

HANDLE_TYPE(HGrDynaset);

// A dynaset of vertices in fvf, drawn with model transform slot
// transformIndex.
[[nodiscard]] HGrDynaset GrDynasetCreate (uint32_t fvf, unsigned transformIndex);
// count vertices' worth of writable bytes; their contents are whatever
// was there before.
void * GrDynasetLockVertices (HGrDynaset dynaset, unsigned count);
// Ends the write; the bounds become the box min..max, or empty when it
// reaches past +-1e6.
void GrDynasetUnlockVertices (HGrDynaset dynaset, const MathVec3 & min, const MathVec3 & max);
uint16_t * GrDynasetLockIndices (HGrDynaset dynaset, unsigned count);
void GrDynasetUnlockIndices (HGrDynaset dynaset);
// Copies count indices in; 0 frees the index storage.
void GrDynasetSetIndices (HGrDynaset dynaset, unsigned count, const uint16_t indices[]);

// Inside the graphics core.

// What the back end asks of every kind of dynamic geometry.
class IGrDynamicGeometry : public CIGrIdObject {
public:
    IGrDynamicGeometry()
        : CIGrIdObject(DDI_ID_DYNAMIC) {}

    // The diagnostic id of the model last drawn with it; 0 for most kinds.
    virtual uint32_t GetDebugId () const { return 0; }
    virtual uint32_t GetFvf () const = 0;
    // Writes exactly vertexCount vertices in vertexFvf and indexCount
    // indices. transforms are the submodel's combined transforms, view the
    // view matrix followed by the projection. *preTransformed tells the
    // back end whether the vertices still need the group transforms.
    virtual void Fill (unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix * view,
        bool * preTransformed, uint32_t materialFlags) = 0;
    // 0 when drawn without indices.
    virtual unsigned GetIndexCount () const { return 0; }
    virtual unsigned GetVertexCount () const = 0;
};

// The groups, transforms and bounds every kind shares.
class GrDynamicGeometry : public IGrDynamicGeometry {
public:
    GrBound m_bound{};
    // Per group, the number of model transforms it uses (never 0).
    TArray<uint32_t> m_groupTransformCount;
    // The transform slots the groups use, group after group.
    TArray<uint32_t> m_transformIndices;
    // One more than the largest transform index.
    uint32_t m_transformCount = 0;
    uint32_t m_groupCount = 1;

    // groupCount groups (0 counts as 1) using counts[g] transforms each (1
    // each without counts), with max(groupCount, indexCount) transform
    // indices (all 0 without indices).
    GrDynamicGeometry(unsigned groupCount, const uint32_t counts[], unsigned indexCount, const uint32_t indices[]);
    // One group using one transform slot.
    explicit GrDynamicGeometry(unsigned transformIndex);

    // Writes the bound of the whole geometry once per group.
    void GetGroupBounds (GrBound out[]) const;
    void GetGroupTransforms (const uint32_t ** counts, const uint32_t ** indices) const;
    // Empty when any of min is below -1e6 or any of max above 1e6.
    void SetBounds (const MathVec3 & min, const MathVec3 & max);
    void ResetBounds ();
};

// The dynamic geometry behind a geometry-key handle, or null when the
// handle names another kind (a geometry set).
GrDynamicGeometry * IGrDynamicFromHandle (const void * handle);
GrDynamicGeometry * IGrDynamicFromId (uint32_t id);

// The back end's callback slots.
uint32_t DdiDynamicGetFvf (uint32_t dynamicId);
unsigned DdiDynamicGetIndexCount (uint32_t dynamicId);
unsigned DdiDynamicGetVertexCount (uint32_t dynamicId);
int DdiDynamicFill (unsigned vertexCount, void * vertices, uint32_t fvf, unsigned indexCount, uint16_t * indices, uint32_t dynamicId, uint32_t viewId, const void * transforms, bool * preTransformed, uint32_t materialFlags);
