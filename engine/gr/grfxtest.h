// For the effect tests: a device on the recording back end, and drawing of
// dynamic geometry the way the back end does it.
#pragma once

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class GrFxTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    const IGrDdiCallbacks * m_cb = nullptr;

    void SetUp () override {
        GrRecordReset();
        IGrTransformResetStacks();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        m_cb = GrRecordCallbacks();
        ASSERT_TRUE(m_cb);
    }
    void TearDown () override {
        IGrTransformResetStacks();
        HandleClose(m_device);
        GrRecordReset();
    }
    static uint32_t ViewId () {
        uint32_t id = 0;
        const GrPlane * planes;
        float depth;
        unsigned occluders;
        const GrPlane * occluderPlanes;
        IGrTransformGetViewCullData(IGrTransformGetCurrent(), &id, &planes, &depth, &occluders, &occluderPlanes);
        return id;
    }
};

// What one draw of a dynamic geometry produced.
struct GrFxDrawn {
    uint32_t fvf = 0;
    unsigned vertexCount = 0;
    unsigned indexCount = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    bool preTransformed = false;
    // Whether the fill left the bytes past both buffers alone.
    bool inBounds = true;
};

constexpr uint8_t GR_FX_GUARD = 0xcd;
constexpr unsigned GR_FX_GUARD_BYTES = 64;

// Slot 10 (format), 12 (vertex count), 11 (index count), then 13 into
// buffers of exactly those counts with the object's own format, as the
// back end draws; nothing is filled when there are no vertices.
inline GrFxDrawn GrFxDraw (const IGrDdiCallbacks * cb, const void * handle, uint32_t viewId, const GrMatrix * transforms, uint32_t materialFlags = 0) {
    uint32_t id = IGrDynamicFromHandle(handle)->GetId();
    GrFxDrawn out;
    out.fvf = cb->DdiDynamicGetFvf(id);
    out.vertexCount = cb->DdiDynamicGetVertexCount(id);
    out.indexCount = cb->DdiDynamicGetIndexCount(id);
    if (!out.vertexCount)
        return out;
    unsigned stride = GrFvfGetStride(out.fvf);
    unsigned vertexBytes = out.vertexCount * stride;
    std::vector<uint8_t> vb(vertexBytes + GR_FX_GUARD_BYTES, GR_FX_GUARD);
    std::vector<uint16_t> ib(out.indexCount + GR_FX_GUARD_BYTES / 2, 0xcdcd);
    cb->DdiDynamicFill(out.vertexCount, vb.data(), out.fvf, out.indexCount, out.indexCount ? ib.data() : nullptr, id, viewId, transforms, &out.preTransformed, materialFlags);
    for (unsigned i = vertexBytes; i < vb.size(); ++i)
        out.inBounds = out.inBounds && vb[i] == GR_FX_GUARD;
    for (unsigned i = out.indexCount; i < ib.size(); ++i)
        out.inBounds = out.inBounds && ib[i] == 0xcdcd;
    out.vertices.assign(vb.begin(), vb.begin() + vertexBytes);
    out.indices.assign(ib.begin(), ib.begin() + out.indexCount);
    return out;
}

// Vertex i of a drawn buffer as floats.
inline const float * GrFxVertex (const GrFxDrawn & d, unsigned i) {
    return (const float *)(d.vertices.data() + i * GrFvfGetStride(d.fvf));
}

inline GrMatrix GrFxTranslation (float x, float y, float z) {
    GrMatrix m;
    GrMatrixIdentity(&m);
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}
