// Equipped items and the PvP item request.
#include "zq/item/cli/itemcli.h"

#include "zq/const/const.h"

#include "base/rtl/log.h"

namespace {

// Remembers for each inventory which item and PvP row sit in each equip slot, and separately
// checks and sends the request for a PvP item. An inventory claims a record on its first accepted
// item and keeps it until everything is cleared. The request neither reads nor changes that table.
constexpr unsigned MAX_UNLOCKS = 3;
constexpr unsigned MAX_COLOR = 13;
constexpr unsigned MAX_INVENTORY = 0xffff; // 16 bits on the wire

struct Worn {
    unsigned item;
    unsigned pvpItemIndex;
};
struct Inventory {
    unsigned id; // 0: free
    Worn slot[ITEM_EQUIP_SLOTS];
};
Inventory s_inventories[ITEM_EQUIPPED_INVENTORIES_MAX];

Inventory * Find (unsigned inventory) {
    // Inventory 0 must not match, since free records carry that id.
    for (Inventory & i : s_inventories)
        if (inventory && i.id == inventory)
            return &i;
    return nullptr;
}

} // namespace

bool ItemCliSetEquippedItem (unsigned inventory, unsigned equipSlot, unsigned itemId, unsigned pvpItemIndex) {
    if (!inventory || equipSlot >= ITEM_EQUIP_SLOTS || pvpItemIndex >= ITEM_PVP_ITEM_COUNT) {
        LogMsg(1, "ItemCli: item %u in slot %u of inventory %u refused", itemId, equipSlot, inventory);
        return false;
    }
    Inventory * inv = Find(inventory);
    // Takes the first free record. With none left the call is refused; no other inventory is
    // pushed out.
    if (!inv)
        for (Inventory & free : s_inventories)
            if (!free.id) {
                inv = &free;
                *inv = { inventory, {} };
                break;
            }
    if (!inv) {
        LogMsg(1, "ItemCli: no equipped items kept for inventory %u", inventory);
        return false;
    }
    // Emptying a slot drops the row too: item 0 with row 12 is stored as row 0.
    inv->slot[equipSlot] = { itemId, itemId ? pvpItemIndex : 0 };
    return true;
}

void ItemCliClearEquippedItems () {
    for (Inventory & i : s_inventories)
        i = {};
}

unsigned ItemCliGetEquippedItem (unsigned inventory, unsigned equipSlot, uint32_t * inEffect) {
    const Inventory * inv = equipSlot < ITEM_EQUIP_SLOTS ? Find(inventory) : nullptr;
    const unsigned item = inv ? inv->slot[equipSlot].item : 0;
    // Written on failure as well, so an unknown inventory or slot sets it to 0.
    if (inEffect)
        *inEffect = item != 0;
    return item;
}

// 0 means either row 0 or an item that is not equipped.
unsigned ItemCliGetPvpItemIndex (unsigned itemId) {
    if (itemId)
        for (const Inventory & i : s_inventories)
            for (const Worn & w : i.slot)
                if (i.id && w.item == itemId)
                    return w.pvpItemIndex;
    return 0;
}

bool ItemCliCreatePvpItem (unsigned inventory, unsigned pvpItemIndex, unsigned unlockCount, const uint32_t unlockId[], unsigned color, unsigned equipSlot, unsigned equipFlag) {
    // A null unlockId is accepted only with a count of 0. equipSlot may equal ITEM_EQUIP_SLOTS,
    // one past the last slot.
    bool ok = inventory && inventory <= MAX_INVENTORY && pvpItemIndex < ITEM_PVP_ITEM_COUNT && unlockCount <= MAX_UNLOCKS && (unlockId || !unlockCount) && color <= MAX_COLOR && equipSlot <= ITEM_EQUIP_SLOTS && equipFlag <= 0xff;
    uint16_t unlocks[MAX_UNLOCKS] = {};
    // Testing ok first keeps a count above MAX_UNLOCKS from indexing past unlocks.
    for (unsigned u = 0; ok && u < unlockCount; ++u) {
        ok = unlockId[u] < ITEM_PVP_UNLOCK_COUNT;
        unlocks[u] = (uint16_t)unlockId[u];
    }
    if (!ok) {
        LogMsg(1, "ItemCli: PvP item %u for slot %u of inventory %u refused", pvpItemIndex, equipSlot, inventory);
        return false;
    }
    return ItemCliSendMsg8d(inventory, pvpItemIndex, unlockCount, unlocks, color, equipSlot, equipFlag);
}
