// The interface's art classes: the bottom bar of the account screens and
// the bullet left of a text button.
#include "zq/ui/ui.h"

namespace {

constexpr uint32_t BOTTOM_BAR_COLOR = 0xC0101828;
constexpr uint32_t BULLET_COLOR = 0xFFFFEAB8;
constexpr float BULLET_SIZE = 16;

} // namespace

int32_t UiBottomBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * update = static_cast<const FrameMsgUpdateContent *>(msg);
            FrameAddColorContent({ hdr.frameId, update->rect, BOTTOM_BAR_COLOR, 0, 0, nullptr });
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
        const MathRect bullet = { update->rect.x0 - BULLET_SIZE - 2, middle - BULLET_SIZE / 2, update->rect.x0 - 2, middle + BULLET_SIZE / 2 };
        FrameAddColorContent({ hdr.frameId, bullet, BULLET_COLOR, 0, 1, nullptr });
    }
    return FrameDefProc(hdr, msg, result);
}
