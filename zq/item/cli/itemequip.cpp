// Inventories' equipment templates as the server last sent them.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"

namespace {

// A slot with an inventory but arrived false is still reserved: its old template is no longer
// given out, and the next one for that inventory lands in the same slot.
struct Slot {
    unsigned inventory; // 0: free
    bool arrived;
    ItemEquipTemplate equipTemplate;
};
Slot s_slots[ITEM_EQUIP_TEMPLATES_MAX];

// Inventory 0 finds nothing, since it would otherwise match a free slot.
Slot * Find (unsigned inventory) {
    for (Slot & s : s_slots)
        if (inventory && s.inventory == inventory)
            return &s;
    return nullptr;
}

} // namespace

bool ItemCliSetEquipTemplate (unsigned inventory, const ItemEquipTemplate & equipTemplate) {
    // Readers may loop up to count, so a count beyond the entry array must not be stored.
    if (equipTemplate.count > ITEM_EQUIP_TEMPLATE_ENTRIES) {
        LogMsg(1, "ItemCli: an equipment template of %u entries refused", equipTemplate.count);
        return false;
    }
    Slot * s = Find(inventory);
    if (!s && inventory)
        for (Slot & free : s_slots)
            if (!free.inventory) {
                s = &free;
                break;
            }
    if (!s) {
        LogMsg(1, "ItemCli: no equipment template kept for inventory %u", inventory);
        return false;
    }
    *s = { inventory, true, equipTemplate };
    // The template is in its slot before the broadcast, so a receiver can fetch it at once with
    // ItemCliGetEquipTemplate.
    uint32_t record = inventory;
    FrameBroadcast(UI_MSG_EQUIP_SPEC_RECEIVED, &record, nullptr);
    return true;
}

// The output is written in both cases: on false it is emptied, so no earlier content survives in
// the caller's copy.
bool ItemCliGetEquipTemplate (unsigned inventory, ItemEquipTemplate * equipTemplate) {
    ASSERT(equipTemplate);
    const Slot * s = Find(inventory);
    if (!s || !s->arrived) {
        *equipTemplate = {};
        return false;
    }
    *equipTemplate = s->equipTemplate;
    return true;
}

void ItemCliClearEquipTemplate (unsigned inventory) {
    // Done ahead of the range check and the send, so the old template is dropped even if no
    // request goes out.
    if (Slot * s = Find(inventory))
        s->arrived = false;
    // The request names the inventory in 16 bits.
    if (!inventory || inventory > 0xffff) {
        LogMsg(1, "ItemCli: no equipment template asked for inventory %u", inventory);
        return;
    }
    (void)ItemCliSendMsg8c(inventory);
}

bool ItemCliGetEquippedItemType (unsigned inventory, unsigned slot, unsigned * itemType) {
    ASSERT(itemType);
    *itemType = 0;
    const unsigned item = ItemCliGetEquippedItem(inventory, slot, nullptr);
    // ItemCliGetData gives zeros for an item without a record, so the check keeps an unknown item
    // from passing as type 0.
    if (!item || !ItemCliValidate(item))
        return false;
    *itemType = ItemCliGetData(item).type;
    return true;
}

// Both values are indexes, valid from 0 up to one below their limits. True means that the request
// was sent; no colour is stored here.
bool ItemCliSetEquipColor (unsigned equipSlot, unsigned color) {
    if (equipSlot >= ITEM_EQUIP_SLOTS || color >= ITEM_EQUIP_COLORS) {
        LogMsg(1, "Item: colour %u of equipment slot %u refused", color, equipSlot);
        return false;
    }
    return ItemCliSendMsg8b(equipSlot, color);
}
