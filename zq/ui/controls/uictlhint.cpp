// The hint balloon and the bullet.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctl.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"

namespace {

// Draws the hint balloon with its optional close box, and the two-state bullet. Class flags choose
// the balloon's look, and its art and close box sit on separate layers, so that hovering redraws
// just the box. The image lists are shared by all frames of a class: they are made in the class
// init message and closed in the class term message. The bullet leaves its drawing to the image
// list control and merely picks the image.
constexpr uint32_t ART_MODE = 7;
constexpr uint32_t LAYER_ART = 1;
constexpr uint32_t LAYER_CLOSE = 2;

HFrameImageList s_closeStandardImgList;
HFrameImageList s_closeWarningImgList;
HFrameImageList s_closeAltImgList;
HFrameImageList s_bulletImageList;

// Tests a 16 by 16 square near the corner at full width and height. In a frame of 200 by 100 it
// covers x from 182 up to but not including 198, and y from 74 up to but not including 90. It must
// match the rectangle drawn for the close layer.
bool InClose (float x, float y, float w, float h) {
    return x >= w - 18 && x < w - 2 && y >= h - 26 && y < h - 10;
}

// Warning is tested first and wins when both look flags are set; `CloseList` keeps the same order.
uint32_t Art (uint32_t flags) {
    if (flags & UI_CTL_HINT_WARNING)
        return UI_ART_HINT_WARNING;
    if (flags & UI_CTL_HINT_ALT)
        return UI_ART_HINT_ALT;
    return UI_ART_HINT;
}

HFrameImageList CloseList (uint32_t flags) {
    if (flags & UI_CTL_HINT_WARNING)
        return s_closeWarningImgList;
    if (flags & UI_CTL_HINT_ALT)
        return s_closeAltImgList;
    return s_closeStandardImgList;
}

// The caller owns the list and has to close it, as the class term message does.
HFrameImageList CloseImages (uint32_t art) {
    return FrameImageListCreate(0, 7, 18, { 16, 16 }, { 32, 16 }, UiArtPath(art).chars, 2);
}

} // namespace

int32_t UiCtlHintProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    // The look and close flags are read from the low eight bits of the class flags.
    const uint32_t flags = hdr.classFlags & 0xff;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_closeStandardImgList);
            ASSERT(!s_closeWarningImgList);
            s_closeStandardImgList = CloseImages(UI_ART_HINT_CLOSE);
            s_closeWarningImgList = CloseImages(UI_ART_HINT_CLOSE_WARNING);
            s_closeAltImgList = CloseImages(UI_ART_HINT_CLOSE_WARNING);
            break;
        case FRAME_MSG_CLASS_TERM:
            // Clearing each handle after closing it lets a later class init pass its asserts.
            for (HFrameImageList * list : { &s_closeStandardImgList, &s_closeWarningImgList, &s_closeAltImgList }) {
                HandleCloseSafe(*list);
                *list = nullptr;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            const MathRect & r = update.rect;
            if (update.invalidLayers & (1u << LAYER_ART))
                FrameAddArtGridContentThirds(frameId, r, UiArtPath(Art(flags)).chars, { 32, 32 }, ART_MODE, 0, LAYER_ART, nullptr);
            // The close layer gets content only with the close flag and a valid image list.
            if ((update.invalidLayers & (1u << LAYER_CLOSE)) && (flags & UI_CTL_HINT_CLOSE)) {
                if (const HFrameImageList list = CloseList(flags)) {
                    // Image 1 is shown while the box is hovered or pressed, image 0 otherwise.
                    const bool hot = update.trackElement == UI_CTL_PART_CLOSE || update.clickElement == UI_CTL_PART_CLOSE;
                    // The same square as in `InClose`, measured from the far edges of the content
                    // rectangle.
                    FrameAddImageContent(frameId, { r.x1 - 18, r.y1 - 26, r.x1 - 2, r.y1 - 10 }, list, hot ? 1 : 0, LAYER_CLOSE, nullptr);
                }
            }
            break;
        }
        // A close box widens the last margin from 12 to 26, the distance from that edge to the far
        // side of the box, so content stays clear of it.
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 10, 12, 10, (flags & UI_CTL_HINT_CLOSE) ? 26.0f : 12.0f };
            return 0;
        // Outside the close box the result keeps the value it came with.
        case FRAME_MSG_BOUNDS_TEST: {
            const FrameMsgHitTest & test = *static_cast<const FrameMsgHitTest *>(msg);
            if ((flags & UI_CTL_HINT_CLOSE) && InClose(test.x, test.y, test.width, test.height) && test.result)
                *test.result = UI_CTL_PART_CLOSE;
            return 0;
        }
        case FRAME_MSG_NONCLIENT:
            // `changed` holds one bit per part, so changes to other parts leave the close layer
            // alone.
            if (static_cast<const FrameMsgNonclient *>(msg)->changed & (1u << UI_CTL_PART_CLOSE))
                FrameInvalidateLayers(frameId, 1u << LAYER_CLOSE);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlBulletProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        // The image list base is what makes the set-image call and the set-index message below
        // work on this frame.
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlImageListProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_bulletImageList);
            s_bulletImageList = FrameImageListCreate(2, 7, 18, { 13, 13 }, { 32, 16 }, UiArtPath(UI_ART_BULLET).chars, 2);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_bulletImageList);
            s_bulletImageList = nullptr;
            break;
        case FRAME_MSG_CREATED: {
            // The default handling runs first, so the base control has handled its creation before
            // it is given an image.
            const int32_t r = FrameDefProc(hdr, msg, result);
            CtlImageListSetImage(frameId, s_bulletImageList, 0);
            return r;
        }
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 0, 0, 2, 0 };
            return 0;
        // The size excludes margins: with the right margin of 2 the bullet measures 12 by 10.
        case FRAME_MSG_MEASURE:
            *static_cast<const FrameMsgMeasure *>(msg)->size = { 10, 10 };
            return 0;
        case UI_CTL_BULLET_MSG_SET_STATE:
            // The index is the reverse of the flag: a non-null `msg` shows image 0, and null shows
            // image 1.
            FrameSendMessage(frameId, CTL_IMAGELIST_MSG_SET_INDEX, reinterpret_cast<void *>((uintptr_t)(msg ? 0 : 1)), nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
