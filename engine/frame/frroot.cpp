// The root procedure and material content: solid quads in a frame's
// content layers.
#include "engine/frame/frlocal.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"

namespace {

// One colour per content layer.
const uint32_t s_layerColor[FRAME_CONTENT_LAYERS] = {
    0xff000000,
    0xff202020,
    0xff808080,
    0xffffffff,
    0xff808080,
    0xff808080,
    0xffffffff,
    0xffffffff,
    0x20000000,
    0x20000000,
};

// The vertex layout of the frame models: a position and one pair of
// texture coordinates.
constexpr uint32_t FRAME_MODEL_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
// "frme", the word that names frame models in diagnostics.
constexpr uint32_t FRAME_MODEL_DEBUG_ID = 0x66726d65;
constexpr uint32_t FRAME_MODEL_LAYER = 6;
constexpr uint32_t FRAME_MATERIAL_FLAGS = 0x3e0;

struct FrameVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(FrameVertex) == 20);

} // namespace

void FrameAddMaterialContent (FrameId frameId, uint32_t layer, HGrMaterial material, const float rect[4], HGrModel * model) {
    ASSERT(frameId);
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    Frame * frame = CMsg::Lookup(frameId);
    float snapped[4] = { rect[0], rect[1], rect[2], rect[3] };
    FrameSnapRect(snapped);
    // The texture's top-left corner (0, 0) at the rectangle's top left;
    // y grows upward.
    const FrameVertex vertices[4] = {
        { snapped[0], snapped[3], 0, 0, 0 },
        { snapped[2], snapped[3], 0, 1, 0 },
        { snapped[0], snapped[1], 0, 0, 1 },
        { snapped[2], snapped[1], 0, 1, 1 },
    };
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, FRAME_MODEL_FVF, vertices, 6, indices, 0);
    HGrModel quad = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    ASSERT(quad);
    GrModelSetDebugId(quad, FRAME_MODEL_DEBUG_ID);
    GrModelSetLayer(quad, FRAME_MODEL_LAYER);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(quad, 0);
    frame->content.AddModel(layer, quad);
    if (model)
        *model = quad;
}

int32_t FrameRootProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId != FRAME_MSG_ADD_ELEMENT)
        return FrameDefProc(hdr, msg, result);
    const FrameElement & add = *static_cast<const FrameElement *>(msg);
    ASSERT(add.layer < arrsize(s_layerColor));
    HGrMaterial material = GrMaterialCreateSolidEx(&s_layerColor[add.layer], FRAME_MATERIAL_FLAGS, 0);
    FrameAddMaterialContent(hdr.frameId, add.layer, material, add.rect, add.model);
    HandleClose(material);
    return 0;
}
