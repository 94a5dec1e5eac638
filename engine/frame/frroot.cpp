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

constexpr uint32_t FRAME_MATERIAL_FLAGS = 0x3e0;

} // namespace

int32_t FrameRootProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId != FRAME_MSG_ADD_ELEMENT)
        return FrameDefProc(hdr, msg, result);
    const FrameElement & add = *static_cast<const FrameElement *>(msg);
    ASSERT(add.layer < arrsize(s_layerColor));
    HGrMaterial material = GrMaterialCreateSolidEx(&s_layerColor[add.layer], FRAME_MATERIAL_FLAGS, 0);
    FrameAddMaterialContent(hdr.frameId, { add.rect[0], add.rect[1], add.rect[2], add.rect[3] }, material, { 1, 1 }, { 0, 0 }, add.layer, add.model);
    HandleClose(material);
    return 0;
}
