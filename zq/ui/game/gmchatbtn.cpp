// The chat's tab skins: the state button's marker and the tab control's
// own tab background.
#include "zq/ui/game/gmchat.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Skins two chat controls by handling some messages and passing the others on to FrameDefProc.
// Each procedure answers the class query with the standard control it builds on, allocates its
// instance on create, stores it through hdr.param and frees it on destroy. A new state arrives as
// a number carried in the msg pointer and is stored; only a real change invalidates the frame. The
// button draws its marker from that state at the next content update, while the tab control swaps
// its page procedure for the background painter here.
constexpr unsigned STATE_NONE = 3;
// This is the bit of layer 5 (1 << 5 = 0x20), so the value must change together with MARKER_LAYER:
// one tests whether the layer needs drawing, the other draws into it.
constexpr uint32_t MARKER_LAYER_BIT = 0x20;
constexpr uint32_t MARKER_LAYER = 5;

struct BtnInstance {
    FrameId frame;
    unsigned state;
    // Owned by the instance: created with the button, closed on destroy, and checked for null
    // before both closing and drawing.
    HFrameImageList images;
};

struct PageInstance {
    FrameId frame;
    unsigned state;
};

// Stands in as the page procedure of the tab control. It adds the background when the lowest layer
// bit is invalid, then still lets FrameDefProc see the update.
int32_t TabBackgroundProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * update = static_cast<const FrameMsgUpdateContent *>(msg);
            if (update && (update->invalidLayers & 0x1))
                FrameAddArtGridContentThirds(hdr.frameId, update->rect, UiArtPath(CHAT_ART_TAB_BACKGROUND).chars, { 32, 32 }, 7, 0, 0, nullptr);
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

int32_t GmChatBtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    BtnInstance * b = hdr.param ? static_cast<BtnInstance *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (const FrameClassQuery * query = static_cast<const FrameClassQuery *>(msg))
                *query->baseProc = UiCtlBtnProc;
            return 0;
        case FRAME_MSG_ADD_ELEMENT:
            return 0;
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        case FRAME_MSG_CREATE:
            ASSERT(hdr.param && !b && "!obj");
            b = new BtnInstance{ hdr.frameId, STATE_NONE, nullptr };
            b->images = FrameImageListCreate(2, 7, 0x12, { 40, 32 }, { 64, 64 }, UiArtPath(CHAT_ART_BTN_MARKERS).chars, 2);
            *hdr.param = b;
            break;
        case FRAME_MSG_DESTROY:
            if (b) {
                if (b->images)
                    HandleClose(b->images);
                delete b;
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * update = static_cast<const FrameMsgUpdateContent *>(msg);
            // Nothing is drawn until a first state has been set. State 0 takes image 0 and other
            // states take image 1, so state 2 shows image 1, while state 3 is STATE_NONE and shows
            // no marker.
            if (b && update && (update->invalidLayers & MARKER_LAYER_BIT) && b->state != STATE_NONE && b->images)
                FrameAddImageContent(hdr.frameId, update->rect, b->images, b->state == 0 ? 0 : 1, MARKER_LAYER, nullptr);
            break;
        }
        case CHAT_BTN_MSG_SET_STATE:
            if (b) {
                const unsigned state = (unsigned)reinterpret_cast<uintptr_t>(msg);
                if (state != b->state) {
                    b->state = state;
                    FrameInvalidate(hdr.frameId);
                }
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmChatPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    PageInstance * p = hdr.param ? static_cast<PageInstance *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (const FrameClassQuery * query = static_cast<const FrameClassQuery *>(msg))
                *query->baseProc = UiCtlPageProc;
            return 0;
        case FRAME_MSG_CREATE:
            ASSERT(hdr.param && !p && "!obj");
            *hdr.param = new PageInstance{ hdr.frameId, STATE_NONE };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            break;
        case FRAME_MSG_DESTROY:
            delete p;
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        case CTL_PAGE_MSG_GET_METRICS: {
            // The default handling has to run first because it fills in the metrics; the
            // replacement below would otherwise be overwritten. A null pageProc is left null, and
            // the default's return value is passed on.
            const int32_t r = FrameDefProc(hdr, msg, result);
            if (CtlPageMetrics * metrics = static_cast<CtlPageMetrics *>(result))
                if (metrics->pageProc)
                    metrics->pageProc = TabBackgroundProc;
            return r;
        }
        case CHAT_PAGE_MSG_SET_STATE:
            if (p) {
                const unsigned state = (unsigned)reinterpret_cast<uintptr_t>(msg);
                if (state != p->state) {
                    p->state = state;
                    FrameInvalidate(hdr.frameId);
                }
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
