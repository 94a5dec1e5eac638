// The screen flash overlay: a quad of one colour over the whole view that
// the view fades away in a quarter second.
#include "zq/ui/game/gmview.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"

namespace {

// Covers the view with a child frame that paints one solid colour, then starts a fade on it.
// GmViewScreenFlash hands the colour over through the creation parameter, and GmOverlayProc keeps
// the material made from it in the frame's data slot until the frame is destroyed.
constexpr int32_t CONTROL_OVERLAY = 9;
constexpr uint32_t CONTENT_LAYER = 8;

} // namespace

int32_t GmOverlayProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The message holds a pointer to the creation parameter, so it takes two steps to
            // reach the flash.
            const GmScreenFlash * flash = msg ? static_cast<const GmScreenFlash *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(flash);
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            const uint32_t color = flash->color;
            HGrTexture texture = GrTextureCreateSolidEx(&color, 18);
            if (texture) {
                const uint32_t texOp = 7, texFlags = 18;
                *hdr.param = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 992, 0);
                // Only the material is kept; the local texture handle is given up here.
                HandleClose(texture);
            }
            break;
        }
        case FRAME_MSG_DESTROY:
            // The slot is still null when no texture could be made, and then there is nothing to
            // close.
            if (HGrMaterial material = static_cast<HGrMaterial>(*hdr.param))
                HandleClose(material);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * update = static_cast<const FrameMsgUpdateContent *>(msg);
            HGrMaterial material = static_cast<HGrMaterial>(*hdr.param);
            if (update && material && (update->invalidLayers & (1u << CONTENT_LAYER)))
                FrameAddMaterialContent(hdr.frameId, update->rect, material, MathVec2{ 4, 4 }, MathVec2{ 0, 0 }, CONTENT_LAYER, nullptr);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

FrameId GmViewScreenFlash (FrameId view, uint32_t color) {
    // An overlay still fading is removed first, so a new flash starts over and the child id stays
    // unique.
    if (const FrameId old = FrameGetChild(view, CONTROL_OVERLAY))
        FrameDestroy(old);
    // A local is enough, because the colour is read during creation.
    GmScreenFlash flash{ color, 1 };
    const FrameId overlay = FrameCreate(view, FRAME_STYLE_FILL_PARENT, CONTROL_OVERLAY, GmOverlayProc, &flash, nullptr);
    if (!overlay)
        return 0;
    FrameSetLayer(overlay, 1);
    FrameFade(overlay, 0.5f, 0, 0.25f, 5);
    return overlay;
}
