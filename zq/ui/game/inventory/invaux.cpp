// The auxiliary window: the items waiting in the auxiliary bag, taken all
// at once with "AcceptAll". It closes itself once no slot holds an item,
// whatever count the bag reported, so that a server whose count and slots
// disagree cannot keep it open.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <vector>

namespace {

// Shows the auxiliary bag as a grid of item slots four wide with a button that accepts everything.
// Creation copies the bag's items into a per-window record, and each removal message clears the
// matching entry and its slot frame. When no entry is left the window destroys itself, which also
// deletes the record, so the message handler must stop at that point.
constexpr uint32_t TEXT_ACCEPT_ALL = 803;
constexpr unsigned COLUMNS = 4;

// Owned by the frame through its parameter. The two counts are separate: itemsLeft starts from the
// bag's reported count and only decides whether the button works, while m_slotItem, with 0 for an
// empty slot, decides when to close.
struct Aux {
    unsigned itemsLeft = 0;
    FrameId frame = 0;
    std::vector<uint32_t> m_slotItem;
};

void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

void Create (const FrameMsgHdr & hdr) {
    Aux * a = new Aux;
    a->frame = hdr.frameId;
    *hdr.param = a;
    a->itemsLeft = ItemCliGetBagItemCount(ITEM_BAG_SLOT_AUXILIARY);
    // The slot count is capped, so the record and the child ids stay within ITEM_BAG_SLOTS_MAX.
    const unsigned count = std::min(ItemCliGetBagSlotCount(ITEM_BAG_SLOT_AUXILIARY), ITEM_BAG_SLOTS_MAX);
    a->m_slotItem.reserve(64);
    // Sized before the read, because the item ids are written straight into its storage.
    a->m_slotItem.assign(count, 0);
    if (count)
        ItemCliGetBagSlotItems(ITEM_BAG_SLOT_AUXILIARY, a->m_slotItem.data(), count);
    for (unsigned i = 0; i < count; ++i) {
        const FrameId slot = FrameCreate(hdr.frameId, 0, INV_AUX_CHILD_FIRST_SLOT + (int32_t)i, InvSlotProc, nullptr, nullptr);
        FrameSendMessage(slot, INV_SLOT_MSG_SET_ITEM, Word(a->m_slotItem[i]), nullptr);
        FrameSendMessage(slot, INV_SLOT_MSG_SET_FLAGS, Word(INV_SLOT_SHOW_COUNT), nullptr);
    }
    FrameCreate(hdr.frameId, 0x20000, INV_AUX_CHILD_ACCEPT_ALL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_ACCEPT_ALL)), L"AcceptAll");
    FrameApplyForm(hdr.frameId, L"Inventory-Aux");
    FrameSubscribe(hdr.frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
}

// False when the window destroyed itself.
bool Removed (Aux & a, uint32_t item) {
    for (unsigned i = 0; i < a.m_slotItem.size(); ++i)
        if (item && a.m_slotItem[i] == item) {
            a.m_slotItem[i] = 0;
            const FrameId slot = FrameGetChild(a.frame, INV_AUX_CHILD_FIRST_SLOT + (int32_t)i);
            FrameSendMessage(slot, INV_SLOT_MSG_SET_ITEM, Word(0), nullptr);
            FrameSendMessage(slot, INV_SLOT_MSG_SET_FLAGS, Word(INV_SLOT_SHOW_COUNT), nullptr);
            // The reported count may be lower than the number of filled slots; the check keeps the
            // unsigned value from wrapping below zero.
            if (a.itemsLeft)
                --a.itemsLeft;
        }
    if (std::any_of(a.m_slotItem.begin(), a.m_slotItem.end(), [] (uint32_t id) { return id != 0; }))
        return true;
    a.itemsLeft = 0;
    // Destroying the frame brings the destroy message, which deletes the record, so nothing of it
    // is used after this call.
    FrameDestroy(a.frame);
    return false;
}

} // namespace

// Creation and destruction come first, as the record does not exist before the one or after the
// other; without a record, messages take the default path.
int32_t InvAuxProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!*hdr.param);
            Create(hdr);
            return 0;
        case FRAME_MSG_DESTROY:
            delete static_cast<Aux *>(*hdr.param);
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    Aux * a = hdr.param ? static_cast<Aux *>(*hdr.param) : nullptr;
    if (!a)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == INV_AUX_CHILD_ACCEPT_ALL && n->notifyId == CTL_BTN_NOTIFY_CLICK && a->itemsLeft)
                ItemCliAcceptAll(ITEM_BAG_SLOT_AUXILIARY);
            return 0;
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
            if (const auto * r = static_cast<const UiMsgItemBagChange *>(msg); r && r->bagSlot == ITEM_BAG_SLOT_AUXILIARY)
                if (!Removed(*a, r->itemId))
                    return 0;
            break;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size) {
                // Rounds up to full rows: 9 slots give (9 + 3) / 4 = 3. A bag without slots still
                // gets one row.
                const unsigned rows = std::max<unsigned>(1, ((unsigned)a->m_slotItem.size() + COLUMNS - 1) / COLUMNS);
                *m->size = { INV_SLOT_PITCH_X * (float)COLUMNS, INV_SLOT_PITCH_Y * (float)rows + INV_AUX_BUTTON_BAND };
                return 0;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg)) {
                // The default layout runs first, so the slot rectangles set below are the ones
                // that stay.
                FrameDefProc(hdr, msg, result);
                for (unsigned i = 0; i < a->m_slotItem.size(); ++i)
                    if (const FrameId slot = FrameGetChild(hdr.frameId, INV_AUX_CHILD_FIRST_SLOT + (int32_t)i)) {
                        // Slot 5 falls in row 1, column 1. As y counts from the bottom, the row's
                        // offset and the slot's height are taken off the window height.
                        const float top = INV_SLOT_PITCH_Y * (float)(i / COLUMNS);
                        FrameSetRect(slot, { INV_SLOT_PITCH_X * (float)(i % COLUMNS), l->height - top - INV_SLOT_HEIGHT }, { INV_SLOT_WIDTH, INV_SLOT_HEIGHT });
                    }
            }
            return 1;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
