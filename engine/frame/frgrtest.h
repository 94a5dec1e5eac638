// For the frame system's tests: the graphics core drawing on its
// recording back end, and readers of what it holds and was given.
#pragma once

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace frgr {

// A device on the recording back end; the adapter answers caps.
inline HGrDevice CreateDevice (uint32_t caps = 0) {
    // The fonts' frame ends read a clock of their own here: the tests'
    // threads have no engine clock.
    IGrFontSetClock([] () -> unsigned { return 0; });
    GrRecordReset();
    GrRecordSetAdapter(0, caps);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    EXPECT_TRUE(device);
    GrRecordClearCalls();
    return device;
}

// Hands the default device's queues to the back end and gives back the
// render references of the models drawn, as the end of a sub-frame does:
// the frame system may then close them.
inline void Submit () {
    if (IGrDeviceGetDefaultId() == DDI_INVALID_ID)
        return;
    (void)IGrDeviceSubmit(IGrDeviceFromHandle(nullptr));
    IGrModelReleaseQueue(IGrDeviceGetDefaultId());
}

// Forgets what the back end was given (the scripts stay).
inline void ClearCalls () {
    Submit();
    GrRecordClearCalls();
}

inline std::vector<GrRecordedCmd> Commands () {
    Submit();
    return GrRecordCommands();
}

// The records of a type, in order.
inline std::vector<GrRecordedCmd> Of (uint32_t type) {
    std::vector<GrRecordedCmd> out;
    for (const GrRecordedCmd & cmd : Commands()) {
        if (cmd.type == type)
            out.push_back(cmd);
    }
    return out;
}

inline size_t Count (uint32_t type) {
    return Of(type).size();
}

// The types of the records, leaving out the draw records inside batches,
// the resource frees, texture updates and the frame-time graph.
inline std::vector<uint32_t> Types () {
    std::vector<uint32_t> out;
    for (const GrRecordedCmd & cmd : Commands()) {
        if (cmd.type == DDI_CMD_SET_SHADER || cmd.type == DDI_CMD_SET_COLLAGE || cmd.type == DDI_CMD_DRAW_GEOSET || cmd.type == DDI_CMD_DRAW_DYNAMIC || cmd.type == DDI_CMD_FREE_ID || cmd.type == DDI_CMD_TEXTURE_UPDATE || cmd.type == DDI_CMD_PERF_GRAPH)
            continue;
        out.push_back(cmd.type);
    }
    return out;
}

// The submodels drawn by each batch.
inline std::vector<double> DrawCounts () {
    std::vector<double> counts;
    for (const GrRecordedCmd & cmd : Commands()) {
        if (cmd.type == DDI_CMD_DRAW_BATCH)
            counts.push_back(0);
        else if ((cmd.type == DDI_CMD_DRAW_GEOSET || cmd.type == DDI_CMD_DRAW_DYNAMIC) && !counts.empty())
            ++counts.back();
    }
    return counts;
}

inline CIGrModel * Model (HGrModel model) {
    return IGrModelFromHandle(model);
}

inline GrSubmodel * Submodel (HGrModel model, unsigned index = 0) {
    return IGrModelGetSubmodel(Model(model), index);
}

template <class V>
std::vector<V> Vertices (HGrModel model, unsigned submodel = 0) {
    unsigned count = 0;
    const void * data = nullptr;
    uint32_t fvf = 0;
    DdiGeosetGetVertices(IGrGeosetGetId(Submodel(model, submodel)->geoset), &count, &data, &fvf);
    std::vector<V> v(count);
    if (count)
        std::memcpy(v.data(), data, count * sizeof(V));
    return v;
}

inline std::vector<uint16_t> Indices (HGrModel model, unsigned submodel = 0) {
    unsigned count = 0;
    const uint16_t * indices = nullptr;
    unsigned active = 0;
    DdiGeosetGetIndices(IGrGeosetGetId(Submodel(model, submodel)->geoset), &count, &indices, &active);
    return std::vector<uint16_t>(indices, indices + count);
}

struct Material {
    std::vector<uint32_t> textureIds;
    std::vector<uint32_t> ops;
    std::vector<uint32_t> texFlags;
    uint32_t flags;
    unsigned sortOrder;
};

inline Material MaterialOf (CIGrMaterial * material) {
    Material out;
    uint32_t shaderId, shaderFlags, collageId;
    IGrMaterialGetDrawInfo(material, &shaderId, &shaderFlags, &collageId, &out.flags, &out.sortOrder);
    unsigned count = 0;
    const uint32_t * ids = nullptr;
    DdiMaterialGetData(collageId, &count, &ids);
    out.textureIds.assign(ids, ids + count);
    uint32_t ops[8], flags[8];
    unsigned layers = IGrMaterialGetLayers(material, 8, ops, flags);
    out.ops.assign(ops, ops + layers);
    out.texFlags.assign(flags, flags + layers);
    return out;
}

inline Material MaterialOf (HGrMaterial material) {
    return MaterialOf(IGrMaterialFromHandle(material));
}

inline Material MaterialOf (HGrModel model, unsigned submodel = 0) {
    return MaterialOf(Submodel(model, submodel)->material);
}

inline GrDims TextureDims (uint32_t textureId) {
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    (void)DdiTextureGetInfo(textureId, &dims, &levels, &flags);
    return dims;
}

// The current matrix of a transform stack.
inline const GrMatrix & Transform (unsigned stack) {
    return *IGrTransformGetMatrix(stack);
}

// Back to the state at program start: no devices, nothing recorded.
inline void Reset () {
    IGrTransformResetStacks();
    GrRecordReset();
}

} // namespace frgr
