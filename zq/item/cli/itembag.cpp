// The bags' contents by position, what the inventory windows read of an
// item beyond its data record, and the senders of the inventory windows.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"

namespace {

// One place in a fixed table that is searched from the front. Id 0 marks a free place, so a search
// for item 0 would match a free record and has to be kept out beforehand.
struct TraitRecord {
    unsigned itemId; // 0: free
    ItemTraits traits;
};
TraitRecord s_traits[ITEM_DATA_MAX];
// Filled by Keep before a sender checks anything, so a refused request replaces the one before it
// too.
ItemMoveRequest s_lastRequest;

// The first three values lie one past the last real one, so a test such as upgradeType <
// ITEM_UPGRADE_TYPES is false for an item without traits. The mask has no such value and uses 0
// for no weapon set.
constexpr ItemTraits NO_TRAITS = { ITEM_TOOLS, ITEM_UPGRADE_TYPES, ITEM_FORMULAS, 0 };
constexpr unsigned ITEM_TYPE_UPGRADE = 8;

// Checks that the item is still known before searching, so a record that outlives its item reads
// as NO_TRAITS. The result refers into the table: a later set or clear changes what it shows.
const ItemTraits & TraitsOf (unsigned itemId) {
    if (itemId && ItemCliValidate(itemId))
        for (const TraitRecord & r : s_traits)
            if (r.itemId == itemId)
                return r.traits;
    return NO_TRAITS;
}

// Words 2 and 3 are zeroed so that nothing of an earlier request shows through. The old count is
// read before the assignment replaces it, so it goes on rising.
void Keep (uint32_t code, uint32_t a, uint32_t b = 0) {
    s_lastRequest = { code, { a, b, 0, 0 }, s_lastRequest.count + 1 };
}

bool Live (unsigned itemId, const char what[]) {
    if (ItemCliValidate(itemId))
        return true;
    LogMsg(1, "ItemCli: %s of item %u refused: no such item", what, itemId);
    return false;
}

} // namespace

// Reads the ids into a scratch buffer just for the number returned; the ids are dropped.
unsigned ItemCliGetBagItemCount (unsigned bagSlot) {
    uint32_t items[ITEM_BAG_SLOTS_MAX];
    return ItemCliGetBagInfo(bagSlot, items, ITEM_BAG_SLOTS_MAX);
}

unsigned ItemCliGetBagSlotItems (unsigned bagSlot, uint32_t items[], unsigned capacity) {
    const unsigned slots = ItemCliGetBagSlotCount(bagSlot);
    const unsigned count = slots < capacity ? slots : capacity;
    // Empty positions are not visited by the loop further down, so they have to be zeroed here or
    // the caller would read its own old values.
    for (unsigned i = 0; i < count; ++i)
        items[i] = 0;
    uint32_t held[ITEM_BAG_SLOTS_MAX];
    const unsigned n = ItemCliGetBagInfo(bagSlot, held, ITEM_BAG_SLOTS_MAX);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned position = ItemCliGetBagPosition(held[i]);
        // The bound is count and not slots, which keeps the write inside the caller's array when
        // the capacity is the smaller one.
        if (position < count)
            items[position] = held[i];
        else
            LogMsg(2, "ItemCli: item %u at position %u past the %u slots of bag slot %u left out", held[i], position, slots, bagSlot);
    }
    return count;
}

// Looks for the item's own record and for a free one in the same pass. The free one is used after
// the whole table has been searched, which keeps it to one record an item.
bool ItemCliSetTraits (unsigned itemId, const ItemTraits & traits) {
    if (!ItemCliValidate(itemId)) {
        LogMsg(2, "ItemCli: traits of item %u refused: no such item", itemId);
        return false;
    }
    TraitRecord * free = nullptr;
    for (TraitRecord & r : s_traits) {
        if (r.itemId == itemId) {
            r.traits = traits;
            return true;
        }
        if (!r.itemId && !free)
            free = &r;
    }
    // A full table still takes new traits for an item it already holds, because that case has
    // returned inside the loop.
    if (!free) {
        LogMsg(2, "ItemCli: traits of item %u refused: %u items held", itemId, ITEM_DATA_MAX);
        return false;
    }
    *free = { itemId, traits };
    return true;
}

void ItemCliRemoveAllTraits () {
    for (TraitRecord & r : s_traits)
        r = {};
}

unsigned ItemCliGetModifier25e (unsigned itemId) {
    return TraitsOf(itemId).toolKind;
}
unsigned ItemCliGetTraitsUpgradeType (unsigned itemId) {
    return TraitsOf(itemId).upgradeType;
}
unsigned ItemCliGetTraitsFormula (unsigned itemId) {
    return TraitsOf(itemId).formula;
}
uint32_t ItemCliGetWeaponSetMask (unsigned itemId) {
    return TraitsOf(itemId).weaponSetMask;
}
unsigned ItemCliTypeGetEquipSlot (unsigned type) {
    return ItemTypeGetEquipSlot(type);
}

bool ItemCliCanUpgrade (unsigned itemId, unsigned componentId) {
    // An unknown id would read as a record of zeros, so both are checked before their data is
    // used. An item is no upgrade of itself.
    if (!ItemCliValidate(itemId) || !ItemCliValidate(componentId) || itemId == componentId)
        return false;
    return ItemCliGetData(componentId).type == ITEM_TYPE_UPGRADE && ItemCliGetUpgradeType(componentId) < ITEM_UPGRADE_TYPES && ItemCliIsEquippable(itemId);
}

// The senders share this order: keep the request, check it, send it. The && stops before the send
// when the item is not known.
bool ItemCliDestroyItem (unsigned itemId) {
    Keep(0x70, itemId);
    return Live(itemId, "destruction") && ItemCliSendMsg70(itemId);
}

bool ItemCliEquipBag (unsigned bagItemId, unsigned bagSlot) {
    // The wire counts bag slots from 1, with 0 for no particular slot: slot 1 goes as 2, slot 4 as
    // 5, and ITEM_BAG_SLOTS (21) as 0.
    const uint32_t target = bagSlot < ITEM_BASIC_BAG_SLOTS ? bagSlot + 1 : 0;
    Keep(0x72, bagItemId, target);
    if (!Live(bagItemId, "bag equip"))
        return false;
    unsigned slot, count;
    ItemCliGetBagOfItem(bagItemId, &slot, &count);
    // Any slot other than ITEM_BAG_SLOTS means that the item already serves as a bag.
    if (slot != ITEM_BAG_SLOTS) {
        LogMsg(1, "ItemCli: bag item %u not equipped: it is the bag of slot %u", bagItemId, slot);
        return false;
    }
    return ItemCliSendMsg72(bagItemId, target);
}

bool ItemCliUseKitOnItem (unsigned kitId, unsigned itemId) {
    Keep(0x73, kitId, itemId);
    return Live(kitId, "kit use") && Live(itemId, "kit use") && ItemCliSendMsg73(kitId, itemId);
}

bool ItemCliUseTome (unsigned tomeId, uint32_t skillId) {
    Keep(0x74, tomeId, skillId);
    return Live(tomeId, "tome use") && ItemCliSendMsg74(tomeId, skillId);
}

bool ItemCliAcceptAll (unsigned bagSlot) {
    // Another slot and an empty auxiliary slot both give 0, so the one test below refuses both.
    // The id is kept in the request, not the slot.
    const uint32_t bagId = bagSlot == ITEM_BAG_SLOT_AUXILIARY ? ItemCliGetBagIdOfSlot(bagSlot) : 0;
    Keep(0x7a, bagId);
    if (!bagId) {
        LogMsg(1, "ItemCli: accept all of bag slot %u refused", bagSlot);
        return false;
    }
    return ItemCliSendMsg7a(bagId);
}

bool ItemCliMoveBag (unsigned bagSlot, unsigned targetBagSlot) {
    Keep(0x7b, bagSlot, targetBagSlot);
    // The source slot must hold a bag, while the target may be empty. Both go out counted from 0,
    // unlike the slot in ItemCliEquipBag.
    if (bagSlot >= ITEM_BASIC_BAG_SLOTS || targetBagSlot >= ITEM_BASIC_BAG_SLOTS || !ItemCliGetBagIdOfSlot(bagSlot)) {
        LogMsg(1, "ItemCli: bag move from slot %u to %u refused", bagSlot, targetBagSlot);
        return false;
    }
    return ItemCliSendMsg7b(bagSlot, targetBagSlot);
}

bool ItemCliActivateItem (unsigned itemId) {
    Keep(0x85, itemId);
    return Live(itemId, "use") && ItemCliSendMsg85(itemId);
}

void ItemCliGetLastBagRequest (ItemMoveRequest * request) {
    *request = s_lastRequest;
}
