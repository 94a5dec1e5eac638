// Dynamic geometry: the shared base of every kind and the dynaset, with
// the back end's callback slots.
#include "engine/gr/grdyn.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

#include <algorithm>

namespace {

constexpr float BOUND_LIMIT = 1e6f;
constexpr unsigned INDEX_GROWTH = 128;
constexpr unsigned VERTEX_GROWTH = 256;

} // namespace

GrDynamicGeometry::GrDynamicGeometry(unsigned groupCount, const uint32_t counts[], unsigned indexCount, const uint32_t indices[]) {
    if (!groupCount)
        groupCount = 1;
    m_groupCount = groupCount;
    m_groupTransformCount.ArraySetCount(groupCount);
    for (unsigned group = 0; group < groupCount; ++group) {
        m_groupTransformCount[group] = counts ? counts[group] : 1;
        ASSERT(m_groupTransformCount[group]);
    }
    unsigned count = std::max(groupCount, indexCount);
    m_transformIndices.ArraySetCount(count);
    uint32_t largest = 0;
    for (unsigned i = 0; i < count; ++i) {
        m_transformIndices[i] = indices ? indices[i] : 0;
        largest = std::max(largest, m_transformIndices[i] + 1);
    }
    m_transformCount = largest;
}

GrDynamicGeometry::GrDynamicGeometry(unsigned transformIndex) {
    m_groupTransformCount.ArrayAdd(1);
    m_transformIndices.ArrayAdd(transformIndex);
    m_transformCount = transformIndex + 1;
}

void GrDynamicGeometry::GetGroupBounds(GrBound out[]) const {
    for (unsigned group = 0; group < m_groupCount; ++group)
        out[group] = m_bound;
}

void GrDynamicGeometry::GetGroupTransforms(const uint32_t ** counts, const uint32_t ** indices) const {
    *counts = m_groupTransformCount.Ptr();
    *indices = m_transformIndices.Ptr();
}

void GrDynamicGeometry::SetBounds(const MathVec3 & min, const MathVec3 & max) {
    if (min.x < -BOUND_LIMIT || min.y < -BOUND_LIMIT || min.z < -BOUND_LIMIT || max.x > BOUND_LIMIT || max.y > BOUND_LIMIT || max.z > BOUND_LIMIT) {
        ResetBounds();
        return;
    }
    GrBoundFromBox(&m_bound, min, max);
}

void GrDynamicGeometry::ResetBounds() {
    GrBoundClear(&m_bound);
}

namespace {

class CIGrDynaset : public GrDynamicGeometry {
public:
    uint32_t m_indicesLocked = 0;
    uint32_t m_verticesLocked = 0;
    TArray<uint16_t> m_index{ INDEX_GROWTH };
    TArray<uint8_t> m_vertexBytes{ VERTEX_GROWTH };
    uint32_t m_vertexCount = 0;
    uint32_t m_vertexFvf;
    uint32_t m_stride;

    CIGrDynaset(uint32_t fvf, unsigned transformIndex)
        : GrDynamicGeometry(transformIndex), m_vertexFvf(fvf), m_stride(GrFvfGetStride(fvf)) {}

    uint32_t GetFvf () const override { return m_vertexFvf; }
    unsigned GetIndexCount () const override { return m_index.Count(); }
    unsigned GetVertexCount () const override { return m_vertexCount; }
    void Fill (unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix * view,
        bool * preTransformed, uint32_t materialFlags) override;

    void * LockVertices (unsigned count) {
        ASSERT(!m_verticesLocked);
        m_verticesLocked = 1;
        m_vertexCount = count;
        m_vertexBytes.ArraySetCount(count * m_stride);
        return m_vertexBytes.Ptr();
    }
    void UnlockVertices (const MathVec3 & min, const MathVec3 & max) {
        ASSERT(m_verticesLocked);
        m_verticesLocked = 0;
        SetBounds(min, max);
    }
    uint16_t * LockIndices (unsigned count) {
        ASSERT(!m_indicesLocked);
        m_indicesLocked = 1;
        m_index.ArraySetCount(count);
        return m_index.Ptr();
    }
    void UnlockIndices () {
        ASSERT(m_indicesLocked);
        m_indicesLocked = 0;
    }
    void SetIndices (unsigned count, const uint16_t indices[]) {
        if (!count) {
            m_index.ArraySetAlloc(0, 0);
            return;
        }
        m_index.ArrayAssign(indices, count);
    }
};

void CIGrDynaset::Fill(unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix *, bool * preTransformed,
    uint32_t) {
    // Another format is converted (the back end always asks for the own
    // one; other callers may drop the groups).
    ASSERT(indexCount == m_index.Count());
    ASSERT(vertexCount == m_vertexCount);
    if (vertexFvf == m_vertexFvf) {
        MemCopy(vertices, m_vertexBytes.Ptr(), m_vertexBytes.Count());
        *preTransformed = false;
    } else {
        bool transform = (m_vertexFvf & GR_FVF_GROUP) && !(vertexFvf & GR_FVF_GROUP);
        ConvertFvf(vertices, 0, vertexFvf, m_vertexBytes.Ptr(), m_vertexFvf, m_vertexCount, transforms, false);
        *preTransformed = transform;
    }
    if (indexCount)
        MemCopy(indices, m_index.Ptr(), indexCount * (unsigned)sizeof(uint16_t));
}

CIGrDynaset * FromHandle (HGrDynaset dynaset) {
    return static_cast<CIGrDynaset *>(IGrIdFromHandle(dynaset, GR_KEY_GEOMETRY, DDI_ID_DYNAMIC));
}

} // namespace

HGrDynaset GrDynasetCreate (uint32_t fvf, unsigned transformIndex) {
    CIGrDynaset * ptr = new CIGrDynaset(fvf, transformIndex);
    ASSERT(PropIsInteractive());
    return HandleCreateAs<HGrDynaset>(ptr, "HGrDynaset", GR_KEY_GEOMETRY);
}

void * GrDynasetLockVertices (HGrDynaset dynaset, unsigned count) {
    return FromHandle(dynaset)->LockVertices(count);
}

void GrDynasetUnlockVertices (HGrDynaset dynaset, const MathVec3 & min, const MathVec3 & max) {
    IGrNoteChange();
    FromHandle(dynaset)->UnlockVertices(min, max);
}

uint16_t * GrDynasetLockIndices (HGrDynaset dynaset, unsigned count) {
    return FromHandle(dynaset)->LockIndices(count);
}

void GrDynasetUnlockIndices (HGrDynaset dynaset) {
    IGrNoteChange();
    FromHandle(dynaset)->UnlockIndices();
}

void GrDynasetSetIndices (HGrDynaset dynaset, unsigned count, const uint16_t indices[]) {
    IGrNoteChange();
    FromHandle(dynaset)->SetIndices(count, indices);
}

GrDynamicGeometry * IGrDynamicFromHandle (const void * handle) {
    auto * ptr = static_cast<CIGrIdObject *>(HandleGet(handle, GR_KEY_GEOMETRY));
    ASSERT(ptr);
    if (!ptr || ptr->GetType() != DDI_ID_DYNAMIC)
        return nullptr;
    return static_cast<GrDynamicGeometry *>(ptr);
}

GrDynamicGeometry * IGrDynamicFromId (uint32_t id) {
    return IGrIdFromIdAs<GrDynamicGeometry>(DDI_ID_DYNAMIC, id);
}

uint32_t DdiDynamicGetFvf (uint32_t dynamicId) {
    return IGrDynamicFromId(dynamicId)->GetFvf();
}

unsigned DdiDynamicGetIndexCount (uint32_t dynamicId) {
    return IGrDynamicFromId(dynamicId)->GetIndexCount();
}

unsigned DdiDynamicGetVertexCount (uint32_t dynamicId) {
    return IGrDynamicFromId(dynamicId)->GetVertexCount();
}

int DdiDynamicFill (unsigned vertexCount, void * vertices, uint32_t fvf, unsigned indexCount, uint16_t * indices, uint32_t dynamicId, uint32_t viewId, const void * transforms, bool * preTransformed, uint32_t materialFlags) {
    GrDynamicGeometry * ptr = IGrDynamicFromId(dynamicId);
    const GrMatrix * view = IGrTransformGetViewMatrixFromId(viewId);
    ptr->Fill(vertexCount, vertices, fvf, indexCount, indices, static_cast<const GrMatrix *>(transforms), view, preTransformed, materialFlags);
    return 0;
}
