// The server's word on the player's worn equipment: an item put on in an
// equipment slot, and an item taken away.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/frame/frame.h"

namespace {

// The equipment slot the item is worn in, in the inventory.
unsigned WornSlot (unsigned inventory, unsigned itemId) {
    for (unsigned slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot)
        if (ItemCliGetEquippedItem(inventory, slot, nullptr) == itemId)
            return slot;
    return ITEM_EQUIP_SLOTS;
}

} // namespace

bool ItemCliApplyWorn (const ItemMsgWorn & msg) {
    if (!msg.inventory || !msg.itemId || msg.equipSlot >= ITEM_EQUIP_SLOTS || msg.type >= ITEM_TYPES || msg.dyeColor >= ITEM_EQUIP_COLORS) {
        LogMsg(1, "ItemCli: worn item %u (slot %u, type %u, colour %u) of inventory %u refused", msg.itemId, msg.equipSlot, msg.type, msg.dyeColor, msg.inventory);
        return false;
    }
    const bool known = ItemCliValidate(msg.itemId);
    if (!ItemCliGetInventory())
        ItemCliSetInventory(msg.inventory);
    ItemData data = {};
    data.fileId = msg.fileId;
    data.type = (uint8_t)msg.type;
    data.dyeColor = (uint16_t)msg.dyeColor;
    data.flags = msg.flags;
    if (!ItemCliSetData(msg.itemId, data))
        return false;
    // Whatever the slot held before is off.
    const unsigned before = ItemCliGetEquippedItem(msg.inventory, msg.equipSlot, nullptr);
    if (before && before != msg.itemId)
        ItemCliApplyGone(before);
    const unsigned oldSlot = WornSlot(msg.inventory, msg.itemId);
    if (oldSlot != msg.equipSlot && oldSlot < ITEM_EQUIP_SLOTS)
        (void)ItemCliSetEquippedItem(msg.inventory, oldSlot, 0, 0);
    if (!ItemCliSetEquippedItem(msg.inventory, msg.equipSlot, msg.itemId, 0) || !ItemCliSetPlace(msg.itemId, { msg.inventory, ITEM_BAG_SLOTS, 0, msg.equipSlot, 1 })) {
        ItemCliRemoveData(msg.itemId);
        return false;
    }
    uint32_t item = msg.itemId;
    FrameBroadcast(known ? UI_MSG_ITEM_CHANGED : UI_MSG_ITEM_ADDED, &item, nullptr);
    return true;
}

void ItemCliApplyGone (unsigned itemId) {
    if (itemId && ItemCliValidate(itemId)) {
        const unsigned placed = ItemCliGetItemInventoryId(itemId);
        const unsigned inventory = placed ? placed : ItemCliGetInventory();
        const unsigned slot = WornSlot(inventory, itemId);
        if (slot < ITEM_EQUIP_SLOTS)
            (void)ItemCliSetEquippedItem(inventory, slot, 0, 0);
        // An item in a bag leaves it, as the bags' windows are told.
        if (ItemCliGetBagSlot(itemId) < ITEM_BAG_SLOTS)
            ItemCliRemoveItem(itemId);
        else
            ItemCliRemoveData(itemId);
    }
    // A gone item of 0 tells that nothing was worn where the server was
    // asked to change something.
    uint32_t item = itemId;
    FrameBroadcast(UI_MSG_ITEM_REMOVED, &item, nullptr);
}

unsigned ItemCliOnWorn (void *, MsgConn *, const void * record, unsigned bytes) {
    ItemMsgWorn msg;
    if (bytes < sizeof(msg))
        return 0;
    MemCopy(&msg, record, sizeof(msg));
    (void)ItemCliApplyWorn(msg);
    return 1;
}

unsigned ItemCliOnGone (void *, MsgConn *, const void * record, unsigned bytes) {
    uint32_t w[2];
    if (bytes < sizeof(w))
        return 0;
    MemCopy(w, record, sizeof(w));
    ItemCliApplyGone(w[1]);
    return 1;
}
