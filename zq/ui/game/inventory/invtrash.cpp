// The trash beside the bag buttons: a dropped item or empty bag is
// destroyed after the player confirms. The confirmation keeps the item and
// closes when that item leaves its bag meanwhile, so that a traded, worn
// or stored item is never destroyed by a stale question.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/log.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmhud.h"

namespace {

// Answers drags over the trash, turns an accepted drop into a question, and destroys the item on a
// yes. InvTrashProc asks Answer for the hover and again for the drop, then lets Confirm create the
// box as a child. The item id in the box's user data is the only state: the yes reads it back, and
// a removal message compares it to decide whether the box must close.
constexpr uint32_t ART_TRASH = 122676;
constexpr uint32_t CONFIRM_STYLE = 0x289010;
constexpr uint32_t TEXT_CONFIRM = 793, TEXT_YES = 23, TEXT_NO = 24;
constexpr uint32_t NAME_FLAGS = 255;

// The drag's data pointer is the item id itself, not an address.
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}

// Any dragged item is accepted, but a bag only when it is empty and not in slot 0. An empty bag in
// slot 2 gives INV_DROP_DESTROY; with three items in it, or from slot 0, the answer is 0.
uint32_t Answer (uint32_t code, uint32_t item) {
    if (code == MOUSE_OP_DRAG_ITEM)
        return INV_DROP_DESTROY;
    if (code == MOUSE_OP_DRAG_BAG) {
        unsigned slot, count;
        ItemCliGetBagOfItem(item, &slot, &count);
        if (!count && slot != 0)
            return INV_DROP_DESTROY;
    }
    return 0;
}

void Confirm (FrameId trash, uint32_t item) {
    // A second drop replaces the open question, so at most one box exists and its text and item
    // always belong together.
    if (const FrameId old = FrameGetChild(trash, INV_TRASH_CHILD_CONFIRM))
        FrameDestroy(old);
    const wchar_t * text = TextEncodeFormat(TEXT_CONFIRM, TEXT_PARAM_CODED_FIRST, ItemCliGetNameSimple(item, NAME_FLAGS, 0), 0);
    const FrameId box = FrameCreate(trash, CONFIRM_STYLE, INV_TRASH_CHILD_CONFIRM, UiCtlDlgMsgProc, const_cast<wchar_t *>(text), nullptr);
    FrameAddClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_OK_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_CANCEL_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
    FrameSetUserData(box, item);
}

} // namespace

int32_t InvTrashProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameSetMouseFlags(hdr.frameId, FRAME_MOUSE_DROP, 0);
            // Without this subscription the removal case below would not run and an outdated box
            // would stay open.
            FrameSubscribe(hdr.frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg))
                FrameAddArtGridContentThirds(hdr.frameId, u->rect, UiArtPath(ART_TRASH).chars, { 32, 32 }, 7, 0, 0, nullptr);
            break;
        case FRAME_MSG_DRAG_OVER:
            // A refusal is written too, as 0, so the caller's word is set in either case.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept)
                *static_cast<uint32_t *>(d->accept) = Answer(d->code, WordOf(d->data));
            return 0;
        case FRAME_MSG_DRAG_DROP:
            // The answer is worked out again, because the bag may have gained an item since the
            // last hover.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && Answer(d->code, WordOf(d->data)))
                Confirm(hdr.frameId, WordOf(d->data));
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == INV_TRASH_CHILD_CONFIRM && n->notifyId == DLG_MSG_NOTIFY_OK) {
                // The id is read before the box that holds it is destroyed. The box goes before
                // the item, so the item's own removal finds no question left to close. Any
                // notification but OK leaves the item alone.
                const uint32_t item = FrameGetUserData(n->frameId);
                FrameDestroy(n->frameId);
                ItemCliDestroyItem(item);
            }
            return 0;
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
            // A question about item 501 stays open when 502 leaves its bag; only the matching id
            // closes it.
            if (const auto * r = static_cast<const UiMsgItemBagChange *>(msg))
                if (const FrameId box = FrameGetChild(hdr.frameId, INV_TRASH_CHILD_CONFIRM); box && FrameGetUserData(box) == r->itemId) {
                    LogMsg(1, "InvTrash: item %u left its bag: its confirmation closed", r->itemId);
                    FrameDestroy(box);
                }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
