// The server's word on what the player carries: items in the bags (and
// the items the player is only shown, in no bag), the gold and the bags.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

namespace {

// Shown as it stands: parameter 7 of string 8.
constexpr uint32_t ITEM_TEXT_LITERAL = 8;

} // namespace

// Checks the whole message before changing anything, then stores record, details and place in that
// order, because the later two need the record. If one of them is refused the record is removed,
// even for an item known before, so no half-set item stays.
bool ItemCliApplyCarried (const ItemMsgCarried & msg) {
    // ITEM_BAG_SLOTS (21) is valid and means no bag; 22 and up are refused below.
    const bool placed = msg.bagSlot < ITEM_BAG_SLOTS;
    if (!msg.itemId || msg.type >= ITEM_TYPES || msg.bagSlot > ITEM_BAG_SLOTS || !msg.quantity || msg.quantity > ITEM_STACK_MAX || (placed && !msg.inventory)) {
        LogMsg(1, "ItemCli: carried item %u (type %u, bag slot %u, quantity %u) of inventory %u refused", msg.itemId, msg.type, msg.bagSlot, msg.quantity, msg.inventory);
        return false;
    }
    // Has to be asked before the record is set, as afterwards the item would be known in either
    // case.
    const bool known = ItemCliValidate(msg.itemId);
    ItemData data = {};
    data.fileId = msg.fileId;
    data.type = (uint8_t)msg.type;
    data.flags = msg.flags;
    if (!ItemCliSetData(msg.itemId, data))
        return false;
    wchar_t name[ITEM_MSG_NAME_CHARS];
    MemCopy(name, msg.name, sizeof(name));
    // A name that fills all 64 characters comes without a terminator; it is cut to 63 here.
    name[ITEM_MSG_NAME_CHARS - 1] = 0;
    // Details hold coded text, so the plain name is wrapped as a literal. An empty name becomes
    // null, which means no name.
    const ItemDetails details = { msg.value, name[0] ? TextEncodeFormat(ITEM_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0) : nullptr, nullptr, false, 0 };
    if (!ItemCliSetDetails(msg.itemId, details)) {
        ItemCliRemoveData(msg.itemId);
        return false;
    }
    if (placed) {
        // The first placed item names the player's inventory; later ones leave it as it is.
        if (!ItemCliGetInventory())
            ItemCliSetInventory(msg.inventory);
        if (!ItemCliMovePlace(msg.itemId, { msg.inventory, msg.bagSlot, msg.position, ITEM_EQUIP_SLOTS, msg.quantity })) {
            ItemCliRemoveData(msg.itemId);
            return false;
        }
    }
    uint32_t item = msg.itemId;
    // Comes last so that a receiver finds the record, details and place already set.
    FrameBroadcast(known ? UI_MSG_ITEM_CHANGED : UI_MSG_ITEM_ADDED, &item, nullptr);
    return true;
}

bool ItemCliApplyBag (const ItemMsgBag & msg) {
    if (msg.bagSlot >= ITEM_BAG_SLOTS) {
        LogMsg(1, "ItemCli: bag %u of bag slot %u refused", msg.bagId, msg.bagSlot);
        return false;
    }
    if (!msg.bagId) {
        ItemCliRemoveBag(msg.bagSlot);
        return true;
    }
    // The old bag leaves first, so its removal is broadcast ahead of the new bag's arrival. This
    // also happens when the same bag is sent again.
    if (ItemCliGetBagIdOfSlot(msg.bagSlot))
        ItemCliRemoveBag(msg.bagSlot);
    return ItemCliAddBag(msg.bagSlot, { msg.bagId, msg.bagItemId, msg.slotCount });
}

// Returns 0 for a record too short to copy and 1 otherwise, even when the item is refused. Bytes
// past the struct are ignored.
unsigned ItemCliOnCarried (void *, MsgConn *, const void * record, unsigned bytes) {
    ItemMsgCarried msg;
    if (bytes < sizeof(msg))
        return 0;
    MemCopy(&msg, record, sizeof(msg));
    (void)ItemCliApplyCarried(msg);
    return 1;
}

unsigned ItemCliOnGold (void *, MsgConn *, const void * record, unsigned bytes) {
    uint32_t w[3];
    if (bytes < sizeof(w))
        return 0;
    MemCopy(w, record, sizeof(w));
    // w[0] is the message code; the amounts follow it, carried first and then storage.
    ItemCliSetGold(w[1]);
    ItemCliSetStorageGold(w[2]);
    return 1;
}

unsigned ItemCliOnBag (void *, MsgConn *, const void * record, unsigned bytes) {
    ItemMsgBag msg;
    if (bytes < sizeof(msg))
        return 0;
    MemCopy(&msg, record, sizeof(msg));
    (void)ItemCliApplyBag(msg);
    return 1;
}
