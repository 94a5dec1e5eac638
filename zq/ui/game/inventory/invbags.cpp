// The bag bar: five bag buttons and the trash. A click or a drag's hover
// opens a bag in the inventory window; a bag item dropped on a button
// equips, moves or swaps bags, any other item goes into that bag.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/log.h"
#include "zq/ui/game/gmitemhelpers.h"

namespace {

// Sizes the parallel tables below, the item cache in Bar and the button loops, so each table needs
// one entry per button.
constexpr unsigned BUTTONS = ITEM_BASIC_BAG_SLOTS;
// Translates a button index to a bag number; s_buttonOfBag goes the other way, so the two have to
// stay inverses. Both are identities, and DropOnButton relies on that when it passes a button
// index directly as a bag slot.
const unsigned s_bagMap[BUTTONS] = { 0, 1, 2, 3, 4 };
const unsigned s_buttonOfBag[BUTTONS] = { 0, 1, 2, 3, 4 };
const uint32_t s_emptyBackground[BUTTONS] = { 10, 12, 11, 11, 12 };
const wchar_t * const s_names[BUTTONS] = { L"Slot1", L"Slot2", L"Slot3", L"Slot4", L"Slot5" };

// State of one bar, allocated in Create and kept in the frame's param until destroy. bagItem[i] is
// the item id of the bag shown on button i, 0 for none.
struct Bar {
    uint32_t bagItem[BUTTONS] = {};
    FrameId frame = 0;
};

// Frame messages carry a pointer argument. Small numbers travel in it by value, so the result must
// not be dereferenced; WordOf unpacks it again.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}

// The button of a bag slot from a server record: the other bags have
// none, a slot past the bag slots is refused.
bool ButtonOf (unsigned bagSlot, unsigned * button, uint32_t msgId) {
    // The output is written only on success: slot 3 yields button 3 and true, while a false return
    // leaves *button as it was.
    if (bagSlot < BUTTONS) {
        *button = s_buttonOfBag[bagSlot];
        return true;
    }
    if (bagSlot < ITEM_BAG_SLOTS)
        return false;
    LogMsg(2, "InvBags: message %#x for bag slot %u refused", msgId, bagSlot);
    return false;
}

// Pushes the cached id to the button, so bagItem[i] has to be updated before the call. An id of 0
// shows the button without a bag.
void ShowButton (Bar & b, unsigned i) {
    const FrameId button = FrameGetChild(b.frame, (int32_t)i);
    FrameSendMessage(button, INV_SLOT_MSG_SET_ITEM, Word(b.bagItem[i]), nullptr);
    FrameSendMessage(button, INV_SLOT_MSG_SET_FLAGS, Word(INV_BAGS_SLOT_FLAGS), nullptr);
}

void KeyLabels (Bar & b) {
    uint32_t remap[FRAME_KEY_REMAP_COUNT] = {};
    FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, remap);
    uint32_t key[BUTTONS] = {};
    // The remap table is indexed by key and holds commands, so it is searched backwards for the
    // key of each command. If two keys share a command the higher index wins. Four commands are
    // looked up, so the fifth button is sent label 0.
    for (unsigned k = 0; k < FRAME_KEY_REMAP_COUNT; ++k)
        for (unsigned j = 0; j < 4; ++j)
            if (remap[k] == INV_KEY_COMMAND_OPEN_BAG + j)
                key[j] = k;
    for (unsigned i = 0; i < BUTTONS; ++i)
        FrameSendMessage(FrameGetChild(b.frame, (int32_t)i), INV_SLOT_MSG_SET_KEY_LABEL, Word(key[i]), nullptr);
}

void RequestMove (unsigned item, unsigned bagSlot, bool split) {
    // A split is requested only for a stack of two or more: a split drop of a single item sends 0
    // and moves it whole. The request is on the stack and valid only during the broadcast.
    InvMoveRequest request = { item, bagSlot, INV_POSITION_ANY, split && ItemCliGetQuantity(item) >= 2 ? 1u : 0u };
    FrameBroadcast(UI_MSG_MOVE_ITEM_REQUEST, &request, nullptr);
}

// Picks one of three routes: an equipped bag is moved, a loose bag is equipped on an empty button,
// and a worn item is taken off. What remains becomes an ordinary move request into the bag of that
// button.
void DropOnButton (Bar & b, unsigned i, unsigned item, bool split) {
    const uint32_t shown = b.bagItem[i];
    if (ItemCliValidate(item) && ItemCliGetData(item).type == ITEM_TYPE_BAG) {
        unsigned bagSlot, count;
        ItemCliGetBagOfItem(item, &bagSlot, &count);
        // ITEM_BAG_SLOTS as the answer means the item is not an equipped bag.
        if (bagSlot != ITEM_BAG_SLOTS) {
            // With a nonzero count, or with no bag on the button, the bag itself goes to slot i.
            // Otherwise it is stored as an item inside the bag shown there.
            if (count || !shown)
                ItemCliMoveBag(bagSlot, i);
            else
                ItemCliMoveBagItem(item, s_bagMap[i], INV_POSITION_ANY);
            return;
        }
        // A loose bag dropped on an occupied button falls through to the move request below and
        // lands inside that bag.
        if (!shown) {
            ItemCliEquipBag(item, i);
            return;
        }
    } else if (const unsigned e = ItemCliGetEquippedSlot(item); e != ITEM_EQUIP_SLOTS) {
        // The item client's places: a worn item whose inventory is no
        // agent's (a hero that left) is not taken off.
        const unsigned inventory = ItemCliGetItemInventoryId(item);
        const unsigned agent = inventory ? GmItemGetInventoryAgent(inventory) : 0;
        if (!agent) {
            LogMsg(1, "Inventory: worn item %u of inventory %u is no agent's, not taken off", item, inventory);
            return;
        }
        GmItemUnequipToBag(agent, e, i, INV_POSITION_ANY);
        return;
    }
    RequestMove(item, s_bagMap[i], split);
}

void Create (const FrameMsgHdr & hdr) {
    Bar * b = new Bar;
    b->frame = hdr.frameId;
    *hdr.param = b;
    FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
    // The child id equals the button index. ShowButton, KeyLabels and the child notifications all
    // depend on this.
    for (unsigned i = 0; i < BUTTONS; ++i)
        FrameCreate(hdr.frameId, 0, (int32_t)i, InvSlotProc, nullptr, s_names[i]);
    FrameCreate(hdr.frameId, 0, INV_BAGS_CHILD_TRASH, InvTrashProc, nullptr, L"Trash");
    FrameApplyForm(hdr.frameId, L"Inventory-Bags");
    // The starting bags are read from the item client; after that the cache follows the subscribed
    // messages.
    for (unsigned i = 0; i < BUTTONS; ++i) {
        b->bagItem[i] = ItemCliGetBagItemId(s_bagMap[i]);
        ShowButton(*b, i);
        FrameSendMessage(FrameGetChild(hdr.frameId, (int32_t)i), INV_SLOT_MSG_SET_BACKGROUND, Word(s_emptyBackground[i]), nullptr);
    }
    KeyLabels(*b);
    // The braced list needs a single element type, hence the cast on the frame message.
    for (uint32_t id : { UI_MSG_BAG_ADDED, UI_MSG_BAGS_SWAPPED, UI_MSG_BAG_CHANGED, (uint32_t)FRAME_MSG_KEY_REMAP })
        FrameSubscribe(hdr.frameId, id);
}

} // namespace

// Create and destroy are handled before the state is fetched, because the Bar does not exist yet
// for the one and is released by the other.
int32_t InvBagsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            Create(hdr);
            return 0;
        case FRAME_MSG_DESTROY:
            // The param is cleared before the default handler runs, so a later message finds no
            // Bar and takes the default path.
            delete static_cast<Bar *>(*hdr.param);
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    Bar * b = hdr.param ? static_cast<Bar *>(*hdr.param) : nullptr;
    if (!b)
        return FrameDefProc(hdr, msg, result);
    unsigned i = 0;
    switch (hdr.msgId) {
        case INV_BAGS_MSG_SET_OPEN:
            // The message word is the number of the open button. A value of 5 or more matches
            // none, which puts all five back to their empty backgrounds.
            for (unsigned k = 0; k < BUTTONS; ++k)
                FrameSendMessage(FrameGetChild(hdr.frameId, (int32_t)k), INV_SLOT_MSG_SET_BACKGROUND, Word(k == WordOf(msg) ? INV_BAGS_BACKGROUND_OPEN : s_emptyBackground[k]), nullptr);
            return 0;
        case FRAME_MSG_KEY_REMAP:
            KeyLabels(*b);
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!n || n->childId < 0 || n->childId >= (int32_t)BUTTONS)
                return 0;
            const unsigned k = (unsigned)n->childId;
            // Clicks and hovers go up to the parent as bag numbers. A move is handled here, with
            // the item id in value and the split choice in param.
            if (n->notifyId == INV_SLOT_NOTIFY_CLICK)
                FrameNotifyParent(hdr.frameId, INV_BAGS_NOTIFY_CLICKED, s_bagMap[k], nullptr);
            else if (n->notifyId == INV_SLOT_NOTIFY_HOVER)
                FrameNotifyParent(hdr.frameId, INV_BAGS_NOTIFY_HOVERED, s_bagMap[k], nullptr);
            else if (n->notifyId == INV_SLOT_NOTIFY_MOVE)
                DropOnButton(*b, k, n->value, WordOf(n->param) != 0);
            return 0;
        }
        case UI_MSG_BAG_ADDED:
            if (const auto * m = static_cast<const UiMsgBagChange *>(msg); m && ButtonOf(m->bagSlot, &i, hdr.msgId)) {
                b->bagItem[i] = m->bagItemId;
                ShowButton(*b, i);
            }
            break;
        case UI_MSG_BAGS_SWAPPED:
            if (const auto * m = static_cast<const UiMsgBagsSwapped *>(msg); m && ButtonOf(m->bagSlotA, &i, hdr.msgId)) {
                unsigned j = 0;
                // Both slots must have a button or nothing is exchanged. With ids 501 and 0 on
                // buttons 1 and 3, the swap leaves 0 and 501.
                if (ButtonOf(m->bagSlotB, &j, hdr.msgId)) {
                    const uint32_t t = b->bagItem[i];
                    b->bagItem[i] = b->bagItem[j];
                    b->bagItem[j] = t;
                    ShowButton(*b, i);
                    ShowButton(*b, j);
                }
            }
            break;
        case UI_MSG_BAG_CHANGED:
            if (const auto * m = static_cast<const UiMsgBagChange *>(msg); m && ButtonOf(m->bagSlot, &i, hdr.msgId)) {
                // The button is emptied without reading the item id in the record.
                b->bagItem[i] = 0;
                ShowButton(*b, i);
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
