// The tooltip and balloon frame (border, tint and close box) and the
// tooltip-styled frame that carries one game button.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"

#include "base/rtl/handle.h"

namespace {

// Draws the tooltip frame in three layers, tint, border and close box, and wraps one button in the
// same frame. UiCtlTipProc keeps the tint in the frame's own parameter word and repaints only the
// layers reported invalid. UiCtlTipButtonProc names it as its base, creates the button as its
// child and passes custom messages down and notifications up. The close box's image list is shared
// by all these frames, from class init to class term.
constexpr uint32_t ART_MODE = 7;
constexpr uint32_t TINT_MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t LAYER_TINT = 0;
constexpr uint32_t LAYER_BORDER = 1;
constexpr uint32_t LAYER_CLOSE = 2;
constexpr float CLOSE_OUTER = 20;
constexpr float CLOSE_INNER = 4;
constexpr uint32_t BUTTON_STYLE = FRAME_STYLE_POPUP | FRAME_STYLE_PARENT_UPDATE;
constexpr uint32_t BUTTON_MOUSE_FLAGS = FRAME_MOUSE_BUTTON0 | FRAME_MOUSE_HOVER;
constexpr int32_t CHILD_BUTTON = 0;

HFrameImageList s_closeImgList;

uint32_t Tint (const FrameMsgHdr & hdr) {
    // The word holds the colour itself and not a pointer to it, so there is nothing to free. A
    // frame without a parameter word counts as untinted.
    return hdr.param ? (uint32_t) reinterpret_cast<uintptr_t>(*hdr.param) : 0;
}

bool InClose (float x, float y, float w, float h) {
    // Must match the rectangle Paint draws the close image in. In a 100 by 50 frame the box spans
    // x from 80 up to 96 and y from 30 up to 46, with the far edges excluded.
    return x >= w - CLOSE_OUTER && x < w - CLOSE_INNER && y >= h - CLOSE_OUTER && y < h - CLOSE_INNER;
}

void Paint (const FrameMsgHdr & hdr, const FrameMsgUpdateContent & update) {
    const FrameId frameId = hdr.frameId;
    const uint32_t tint = Tint(hdr);
    const MathRect & r = update.rect;
    // A tint whose top byte is zero counts as none: 0x00ffffff draws no tint layer and picks the
    // plain border below. The fill is inset by 2 on each side, under the border.
    if ((update.invalidLayers & (1u << LAYER_TINT)) && (tint >> 24)) {
        HGrMaterial material = GrMaterialCreateSolidEx(&tint, TINT_MATERIAL_FLAGS, 0);
        FrameAddMaterialContent(frameId, { r.x0 + 2, r.y0 + 2, r.x1 - 2, r.y1 - 2 }, material, { 1, 1 }, { 0, 0 }, LAYER_TINT, nullptr);
        HandleClose(material);
    }
    if (update.invalidLayers & (1u << LAYER_BORDER))
        FrameAddArtGridContentThirds(frameId, r, UiArtPath((tint >> 24) ? UI_ART_TIP_BORDER_TINTED : UI_ART_TIP_BORDER).chars, { 32, 32 }, ART_MODE, 0, LAYER_BORDER, nullptr);
    if ((update.invalidLayers & (1u << LAYER_CLOSE)) && (hdr.classFlags & UI_CTL_TIP_CLOSE) && s_closeImgList) {
        // Image 0 is idle, 1 is under the mouse and 2 is pressed. A press shows only while the
        // mouse is still over the box; dragged off it, the image goes back to 0.
        unsigned image = 0;
        if (update.trackElement == UI_CTL_TIP_PART_CLOSE)
            image = update.clickElement == UI_CTL_TIP_PART_CLOSE ? 2 : 1;
        FrameAddImageContent(frameId, { r.x1 - CLOSE_OUTER, r.y1 - CLOSE_OUTER, r.x1 - CLOSE_INNER, r.y1 - CLOSE_INNER }, s_closeImgList, image, LAYER_CLOSE, nullptr);
    }
}

MathRect TipMargins (uint32_t classFlags) {
    // The last margin grows from 9 to 20, the value of CLOSE_OUTER, so that the content ends where
    // the close box begins.
    return { 7, 9, 7, (classFlags & UI_CTL_TIP_CLOSE) ? 20.0f : 9.0f };
}

} // namespace

int32_t UiCtlTipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // Class init must not run twice without a class term between, or the first image list
            // would be leaked.
            ASSERT(!s_closeImgList);
            s_closeImgList = FrameImageListCreate(0, 7, 18, { 16, 16 }, { 64, 16 }, UiArtPath(UI_ART_TIP_CLOSE).chars, 3);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_closeImgList);
            s_closeImgList = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            Paint(hdr, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = TipMargins(hdr.classFlags);
            return 0;
        case FRAME_MSG_BOUNDS_TEST: {
            const FrameMsgHitTest & test = *static_cast<const FrameMsgHitTest *>(msg);
            // Only frames with the close flag report the box as a part of its own; a point
            // elsewhere is left to the default handling.
            if ((hdr.classFlags & UI_CTL_TIP_CLOSE) && InClose(test.x, test.y, test.width, test.height)) {
                if (test.result)
                    *test.result = UI_CTL_TIP_PART_CLOSE;
                return 0;
            }
            break;
        }
        case FRAME_MSG_NONCLIENT: {
            const FrameMsgNonclient & nc = *static_cast<const FrameMsgNonclient *>(msg);
            // The close image depends on the tracked and clicked part, so a change there repaints
            // that layer alone and leaves tint and border as they are.
            if (nc.changed & (1u << UI_CTL_TIP_PART_CLOSE))
                FrameInvalidateLayers(frameId, 1u << LAYER_CLOSE);
            break;
        }
        case UI_CTL_MSG_SET_TINT: {
            ASSERT(msg);
            ASSERT(hdr.param);
            const uint32_t tint = *static_cast<const uint32_t *>(msg);
            // Setting the same tint again costs no repaint. A new one invalidates the whole frame,
            // since both the fill and the choice of border art depend on it.
            if (tint != Tint(hdr)) {
                *hdr.param = reinterpret_cast<void *>((uintptr_t)tint);
                FrameInvalidate(frameId);
            }
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The tint stays the tooltip's own: UI_CTL_MSG_SET_TINT is not forwarded
// to the button.
int32_t UiCtlTipButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
            break;
        case FRAME_MSG_CREATE: {
            const void * const * param = static_cast<const void * const *>(msg);
            // Two steps lead to the button's parameter: the creation word points to a record, and
            // the record's first word is what the button gets. If either pointer is null, the
            // button is created with a null parameter.
            const void * record = param ? *param : nullptr;
            void * buttonParam = record ? *static_cast<void * const *>(record) : nullptr;
            // The low twelve style bits are replaced by the button's own and the rest are
            // inherited: 0x12345 contributes 0x12000.
            const uint32_t style = (hdr.style & ~0xfffu) | BUTTON_STYLE;
            const FrameId button = FrameCreate(frameId, style, CHILD_BUTTON, UiCtlBtnProc, buttonParam, nullptr);
            if (FrameIsValid(button))
                FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_CHECK_ART, 0);
            return 0;
        }
        case FRAME_MSG_ENABLE: {
            const bool enabled = msg != nullptr;
            const FrameId button = FrameGetChild(frameId, CHILD_BUTTON);
            if (button)
                FrameEnable(button, enabled);
            // The frame and its button change mouse flags together, so a disabled tooltip does not
            // go on taking hover or clicks around the button. The button may be missing, hence the
            // test for 0.
            for (FrameId id : { frameId, button }) {
                if (!id)
                    continue;
                if (enabled)
                    FrameSetMouseFlags(id, BUTTON_MOUSE_FLAGS, 0);
                else
                    FrameSetMouseFlags(id, 0, 0xffffffff);
            }
            break;
        }
        case FRAME_MSG_GET_MARGINS: {
            const int32_t r = FrameDefProc(hdr, msg, result);
            MathRect & m = *static_cast<MathRect *>(result);
            // The base margins, shrunk by 2 on each side: 7, 9, 7, 9 become 5, 7, 5, 7.
            m = { m.x0 - 2, m.y0 - 2, m.x1 - 2, m.y1 - 2 };
            return r;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            // Only notifications numbered above mouse-down are repeated to the parent, as if this
            // frame had sent them.
            if (note.childId == CHILD_BUTTON && note.notifyId > FRAME_NOTIFY_MOUSE_DOWN) {
                FrameNotifyParent(frameId, note.notifyId, note.value, note.param);
                // The parent's handler may destroy this frame, in which case the default procedure
                // must not run on it.
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            if (const FrameId button = FrameGetChild(frameId, CHILD_BUTTON))
                FrameMeasure(measure.size, button, { measure.width, measure.height });
            return 0;
        }
        default:
            // Custom messages reach the button unchanged, with its return value, so callers can
            // treat this frame as the button itself. Without a button they return 0.
            if (hdr.msgId >= FRAME_MSG_EX && hdr.msgId != UI_CTL_MSG_SET_TINT) {
                const FrameId button = FrameGetChild(frameId, CHILD_BUTTON);
                return button ? FrameSendMessage(button, hdr.msgId, msg, result) : 0;
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
