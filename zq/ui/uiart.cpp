// The interface's art classes: the bottom bar of the account screens and
// the bullet left of a text button.
#include "zq/ui/ui.h"

#include "zq/ui/controls/uictl.h"

#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"

namespace {

// Draws flat-coloured rectangles and art strips as the content of frames. Each message procedure
// waits for the content update, tests the invalid bit of the layer it fills, adds its rectangles
// through UiAddSolidContent and then hands the message to FrameDefProc. The panel also answers the
// margins query itself.
constexpr uint32_t BOTTOM_BAR_COLOR = 0xC0101828;
constexpr uint32_t BULLET_COLOR = 0xFFFFEAB8;
constexpr float BULLET_SIZE = 16;
constexpr uint32_t SOLID_MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t PANEL_COLOR = 0xB0141C30;
constexpr uint32_t PANEL_EDGE_COLOR = 0xFF5A6480;
constexpr float PANEL_EDGE = 1;

} // namespace

void UiAddSolidContent (FrameId frameId, const MathRect & rect, uint32_t color, uint32_t layer) {
    // The material lives only for this call: it is made here and its handle closed here, so
    // callers have nothing to release.
    HGrMaterial material = GrMaterialCreateSolidEx(&color, SOLID_MATERIAL_FLAGS, 0);
    FrameAddMaterialContent(frameId, rect, material, { 1, 1 }, { 0, 0 }, layer, nullptr);
    HandleClose(material);
}

int32_t UiBottomBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * update = static_cast<const FrameMsgUpdateContent *>(msg);
            // Bit n of invalidLayers stands for layer n, so the bit tested must match the layer
            // passed on: 1 goes with layer 0 here, 2 with layer 1 in the bullet.
            if (update->invalidLayers & 1)
                UiAddSolidContent(hdr.frameId, update->rect, BOTTOM_BAR_COLOR, 0);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiBulletArtProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT) {
        const auto * update = static_cast<const FrameMsgUpdateContent *>(msg);
        const float middle = (update->rect.y0 + update->rect.y1) / 2;
        // The bullet lies outside the content rectangle, 2 units left of it and centred on its
        // height. For x0 = 100 and y from 20 to 60 it covers x 82 to 98 and y 32 to 48.
        const MathRect bullet = { update->rect.x0 - BULLET_SIZE - 2, middle - BULLET_SIZE / 2, update->rect.x0 - 2, middle + BULLET_SIZE / 2 };
        if (update->invalidLayers & 2)
            UiAddSolidContent(hdr.frameId, bullet, BULLET_COLOR, 1);
    }
    return FrameDefProc(hdr, msg, result);
}

void UiDrawPageBackground (FrameId frameId, const FrameMsgUpdateContent & update, uint32_t layer) {
    constexpr uint32_t ART_PAGE = 0x2824A;
    const uint32_t texRect[4] = { 0, 0, 256, 64 };
    // The strip takes the frame's width but keeps a height of 64, so only its width stretches.
    FrameAddArtContent(frameId, { 0, 0, update.width, 64 }, UiArtPath(ART_PAGE).chars, { 256, 64 }, texRect, 7, 18, layer, nullptr);
}

int32_t UiArtPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_GET_MARGINS:
            // Without a place for the answer the query falls through to the default procedure.
            if (result) {
                *static_cast<MathRect *>(result) = UI_ART_PANEL_MARGINS;
                return 0;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            // The panel behind the frame's own content, with a thin edge.
            const auto * update = static_cast<const FrameMsgUpdateContent *>(msg);
            if (update->invalidLayers & 1) {
                const MathRect & r = update->rect;
                // The whole rectangle goes in first in the edge colour, then the panel inset by
                // PANEL_EDGE on the same layer; swapping the two would cover the panel. A
                // rectangle from 0 to 100 leaves a panel from 1 to 99.
                UiAddSolidContent(hdr.frameId, r, PANEL_EDGE_COLOR, 0);
                UiAddSolidContent(hdr.frameId, { r.x0 + PANEL_EDGE, r.y0 + PANEL_EDGE, r.x1 - PANEL_EDGE, r.y1 - PANEL_EDGE }, PANEL_COLOR, 0);
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
