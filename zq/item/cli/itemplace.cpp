// The player's inventory: bags by bag slot, items' places and stacks, the
// gold carried and in storage, and the moves between bags.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

namespace {

// Holds the local picture of bags, item places and gold in fixed tables, and broadcasts most
// changes to it as frame messages. Control takes two separate paths: the setters write the tables,
// while the move requests check their arguments, remember the request and send it, leaving the
// tables as they are until a setter is called. Single-item getters read through PlaceOf, which
// answers a "nowhere" place for an unknown item. Records are tied to live item data, so one whose
// item no longer validates counts as free.
struct PlaceRecord {
    unsigned itemId; // 0: free
    ItemPlace place;
};
// In no particular order, with at most one record an item, because ItemCliSetPlace reuses the one
// Find returns. A record can outlast its item's data, so loops that count or list items also ask
// ItemCliValidate.
PlaceRecord s_places[ITEM_DATA_MAX];
// Indexed by bag slot; a bagId of 0 marks a slot without a bag.
ItemBag s_bags[ITEM_BAG_SLOTS];
unsigned s_inventory;
uint32_t s_gold;
uint32_t s_storageGold;
ItemMoveRequest s_lastMove;

// Called before the send, so the request is kept whatever the send returns. The count rises by one
// each time, which tells a repeated identical move from the one before. Moves with three values
// leave the fourth at 0.
void KeepMove (uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t d = 0) {
    s_lastMove = { code, { a, b, c, d }, s_lastMove.count + 1 };
}

PlaceRecord * Find (unsigned itemId) {
    // Id 0 has to be turned away first: it marks free records, so the search would return one of
    // those.
    if (!itemId || !ItemCliValidate(itemId))
        return nullptr;
    for (PlaceRecord & r : s_places)
        if (r.itemId == itemId)
            return &r;
    return nullptr;
}

// For a known item the reference leads into s_places itself, so a caller that goes on to write the
// table must take a copy first.
const ItemPlace & PlaceOf (unsigned itemId) {
    // ITEM_BAG_SLOTS and ITEM_EQUIP_SLOTS are one past the last slot and mean "in no bag" and "not
    // equipped".
    static const ItemPlace s_nowhere = { 0, ITEM_BAG_SLOTS, 0, ITEM_EQUIP_SLOTS, 0 };
    const PlaceRecord * r = Find(itemId);
    return r ? r->place : s_nowhere;
}

void SetGold (uint32_t * gold, uint32_t amount, uint32_t limit, uint32_t msgId) {
    if (amount > limit) {
        LogMsg(2, "ItemCli: gold %u past its limit %u, held as the limit", amount, limit);
        amount = limit;
    }
    // Compared after the cap: with a limit of 100 and 100 held, an amount of 150 becomes 100 and
    // no message goes out.
    if (*gold == amount)
        return;
    *gold = amount;
    // Carries the inventory id held at this moment, so ItemCliSetInventory has to come before the
    // gold for the message to name the right one.
    UiMsgGoldChanged msg = { s_inventory, amount };
    FrameBroadcast(msgId, &msg, nullptr);
}

// The target's bag id, or 0 (logged) when the slot holds none.
uint32_t TargetBag (unsigned itemId, unsigned bagSlot) {
    const uint32_t bagId = ItemCliGetBagIdOfSlot(bagSlot);
    if (!bagId)
        LogMsg(1, "ItemCli: item %u not moved: bag slot %u holds no bag", itemId, bagSlot);
    return bagId;
}

bool SamePlace (unsigned itemId, unsigned bagSlot, unsigned position) {
    const ItemPlace & p = PlaceOf(itemId);
    // An equipped item does not count as already there, even if its bag slot and position match,
    // so it can still be asked into that place.
    if (p.bagSlot != bagSlot || p.position != position || p.equipSlot != ITEM_EQUIP_SLOTS)
        return false;
    LogMsg(1, "ItemCli: item %u not moved: it is there already", itemId);
    return true;
}

bool Live (unsigned itemId) {
    if (ItemCliValidate(itemId))
        return true;
    LogMsg(1, "ItemCli: item %u not moved: no such item", itemId);
    return false;
}

} // namespace

void ItemCliGetLastMoveRequest (ItemMoveRequest * request) {
    *request = s_lastMove;
}

void ItemCliSetInventory (unsigned inventoryId) {
    s_inventory = inventoryId;
}

unsigned ItemCliGetInventory () {
    return s_inventory;
}

void ItemCliSetGold (uint32_t amount) {
    SetGold(&s_gold, amount, ITEM_GOLD_CHARACTER_MAX, UI_MSG_GOLD_CHARACTER_CHANGED);
}

void ItemCliSetStorageGold (uint32_t amount) {
    SetGold(&s_storageGold, amount, ITEM_GOLD_STORAGE_MAX, UI_MSG_GOLD_STORAGE_CHANGED);
}

uint32_t ItemCliGetGold () {
    return s_gold;
}

uint32_t ItemCliGetStorageGold () {
    return s_storageGold;
}

// A platinum is 1000 gold. 2500 gives 2 platinum and 500 gold, 3000 gives 3 platinum alone, and
// 750 stays a plain gold amount. With ITEM_GOLD_FORMAT_PLAIN, 2500 is shown undivided.
const wchar_t * ItemCliFormatGold (uint32_t amount, unsigned flags) {
    const uint32_t platinum = amount / 1000;
    const uint32_t gold = amount % 1000;
    if ((flags & ITEM_GOLD_FORMAT_PLAIN) || !platinum)
        return TextEncodeFormat(2089, 1, amount, 0);
    if (!gold)
        return TextEncodeFormat(2088, 1, platinum, 0);
    return TextEncodeFormat(2087, 1, platinum, 2, gold, 0);
}

bool ItemCliSetBag (unsigned bagSlot, const ItemBag & bag) {
    if (bagSlot >= ITEM_BAG_SLOTS) {
        LogMsg(2, "ItemCli: bag slot %u refused", bagSlot);
        return false;
    }
    s_bags[bagSlot] = bag;
    return true;
}

// Empties the places along with the bags and broadcasts nothing; item data and gold stay.
void ItemCliRemoveAllBags () {
    for (ItemBag & b : s_bags)
        b = {};
    for (PlaceRecord & r : s_places)
        r = {};
}

uint32_t ItemCliGetBagIdOfSlot (unsigned bagSlot) {
    return bagSlot < ITEM_BAG_SLOTS ? s_bags[bagSlot].bagId : 0;
}

bool ItemCliIsBasicBagSlot (unsigned bagSlot) {
    return bagSlot < ITEM_BASIC_BAG_SLOTS;
}

// Both outputs are written without a null check. A bag item that is not found gives ITEM_BAG_SLOTS
// and a count of 0.
void ItemCliGetBagOfItem (unsigned bagItemId, unsigned * bagSlot, unsigned * itemCount) {
    *bagSlot = ITEM_BAG_SLOTS;
    *itemCount = 0;
    if (!bagItemId)
        return;
    for (unsigned s = 0; s < ITEM_BAG_SLOTS; ++s)
        if (s_bags[s].bagId && s_bags[s].bagItemId == bagItemId) {
            *bagSlot = s;
            break;
        }
    if (*bagSlot == ITEM_BAG_SLOTS)
        return;
    // Counts records, not quantities: a stack of 20 adds one.
    for (const PlaceRecord & r : s_places)
        if (r.itemId && r.place.bagSlot == *bagSlot && ItemCliValidate(r.itemId))
            ++*itemCount;
}

bool ItemCliSetPlace (unsigned itemId, const ItemPlace & place) {
    // The tests use > because a value equal to the slot count is the mark for no bag or not
    // equipped and must pass.
    if (!ItemCliValidate(itemId) || place.bagSlot > ITEM_BAG_SLOTS || place.equipSlot > ITEM_EQUIP_SLOTS) {
        LogMsg(2, "ItemCli: place of item %u (bag slot %u, equip slot %u) refused", itemId, place.bagSlot, place.equipSlot);
        return false;
    }
    PlaceRecord * r = Find(itemId);
    // A new item takes the first record that is free or whose item no longer validates; this is
    // how stale records come back into use.
    if (!r)
        for (PlaceRecord & free : s_places)
            if (!free.itemId || !ItemCliValidate(free.itemId)) {
                r = &free;
                break;
            }
    if (!r) {
        LogMsg(2, "ItemCli: no place record for item %u (%u items held)", itemId, ITEM_DATA_MAX);
        return false;
    }
    *r = { itemId, place };
    uint32_t item = itemId;
    // Sent after the write, so a listener that asks for the item's place gets the new one. It also
    // goes out when the place is the same as before.
    FrameBroadcast(UI_MSG_ITEM_UPDATED, &item, nullptr);
    return true;
}

void ItemCliRemoveItem (unsigned itemId) {
    PlaceRecord * r = Find(itemId);
    if (!r)
        return;
    // Filled before the record is cleared, since r points into the table. The lookup also has to
    // precede the removal of the data, because Find only returns items that validate.
    UiMsgItemBagChange msg = { r->place.inventoryId, itemId, r->place.bagSlot, r->place.position };
    *r = {};
    ItemCliRemoveData(itemId);
    FrameBroadcast(UI_MSG_ITEM_REMOVED_FROM_BAG, &msg, nullptr);
}

unsigned ItemCliGetQuantity (unsigned itemId) {
    return PlaceOf(itemId).quantity;
}

unsigned ItemCliGetBagSlot (unsigned itemId) {
    return PlaceOf(itemId).bagSlot;
}

unsigned ItemCliGetBagPosition (unsigned itemId) {
    return PlaceOf(itemId).position;
}

unsigned ItemCliGetEquippedSlot (unsigned itemId) {
    return PlaceOf(itemId).equipSlot;
}

unsigned ItemCliGetItemInventoryId (unsigned itemId) {
    return PlaceOf(itemId).inventoryId;
}

bool ItemCliIsInInventory (unsigned itemId) {
    const ItemPlace & p = PlaceOf(itemId);
    // Either a bag slot or an equip slot will do, but an owning inventory is required.
    return p.inventoryId && (p.bagSlot < ITEM_BAG_SLOTS || p.equipSlot < ITEM_EQUIP_SLOTS);
}

bool ItemCliMoveItem (unsigned itemId, unsigned bagSlot, unsigned position) {
    if (!Live(itemId))
        return false;
    const uint32_t bagId = TargetBag(itemId, bagSlot);
    if (!bagId || SamePlace(itemId, bagSlot, position))
        return false;
    KeepMove(0x79, itemId, bagId, position);
    return ItemCliSendMsg79(itemId, bagId, position);
}

bool ItemCliSplitStack (unsigned itemId, unsigned quantity, unsigned bagSlot, unsigned position) {
    if (!Live(itemId))
        return false;
    const uint32_t bagId = TargetBag(itemId, bagSlot);
    if (!bagId || SamePlace(itemId, bagSlot, position))
        return false;
    // At least one must stay behind: from a stack of 5, quantities 1 to 4 pass, while 0 and 5 are
    // refused.
    if (!quantity || quantity >= ItemCliGetQuantity(itemId)) {
        LogMsg(1, "ItemCli: %u of item %u's stack of %u not split", quantity, itemId, ItemCliGetQuantity(itemId));
        return false;
    }
    KeepMove(0x7c, itemId, quantity, bagId, position);
    return ItemCliSendMsg7c(itemId, quantity, bagId, position);
}

bool ItemCliMoveBagItem (unsigned bagItemId, unsigned bagSlot, unsigned position) {
    if (!Live(bagItemId))
        return false;
    const uint32_t bagId = TargetBag(bagItemId, bagSlot);
    if (!bagId || SamePlace(bagItemId, bagSlot, position))
        return false;
    // Positions count from 0 here but go out one higher in this message, so position 0 is sent as
    // 1; message 0x79 takes them unshifted. The kept request holds the shifted value, the same as
    // the one sent.
    KeepMove(0x84, bagItemId, bagId, position + 1);
    return ItemCliSendMsg84(bagItemId, bagId, position + 1);
}

unsigned ItemCliGetBagItemId (unsigned bagSlot) {
    // Slots beyond the basic ones give 0 even when they hold a bag.
    if (!ItemCliIsBasicBagSlot(bagSlot) || !s_bags[bagSlot].bagId)
        return 0;
    return s_bags[bagSlot].bagItemId;
}

// Writes at most capacity ids and returns how many. Empty positions are skipped, so an index in
// items is not a position: items at positions 0 and 3 come out as entries 0 and 1.
unsigned ItemCliGetBagInfo (unsigned bagSlot, uint32_t items[], unsigned capacity) {
    if (bagSlot >= ITEM_BAG_SLOTS || !s_bags[bagSlot].bagId)
        return 0;
    unsigned count = 0;
    // By position: a bag holds few items, so the pass is one a position.
    for (unsigned position = 0; position < s_bags[bagSlot].slotCount && count < capacity; ++position)
        for (const PlaceRecord & r : s_places)
            if (r.itemId && r.place.bagSlot == bagSlot && r.place.position == position && ItemCliValidate(r.itemId)) {
                items[count++] = r.itemId;
                // One item a position; a second record claiming the same position is not listed.
                break;
            }
    return count;
}

unsigned ItemCliGetBagSlotCount (unsigned bagSlot) {
    return bagSlot < ITEM_BAG_SLOTS && s_bags[bagSlot].bagId ? s_bags[bagSlot].slotCount : 0;
}

bool ItemCliSwapBags (unsigned bagSlotA, unsigned bagSlotB) {
    // Slots without a bag are not refused, so swapping with an empty one moves the bag there.
    if (bagSlotA >= ITEM_BASIC_BAG_SLOTS || bagSlotB >= ITEM_BASIC_BAG_SLOTS || bagSlotA == bagSlotB) {
        LogMsg(2, "ItemCli: swap of bag slots %u and %u refused", bagSlotA, bagSlotB);
        return false;
    }
    const ItemBag a = s_bags[bagSlotA];
    s_bags[bagSlotA] = s_bags[bagSlotB];
    s_bags[bagSlotB] = a;
    // Items remember a bag slot, not a bag id, so they must be renumbered or they would end up in
    // the other bag. After a swap of slots 0 and 2, an item in 0 reads 2 and one in 2 reads 0.
    // Both directions share one pass; two passes would turn the first group back.
    for (PlaceRecord & r : s_places)
        if (r.itemId && (r.place.bagSlot == bagSlotA || r.place.bagSlot == bagSlotB))
            r.place.bagSlot = r.place.bagSlot == bagSlotA ? bagSlotB : bagSlotA;
    UiMsgBagsSwapped msg = { s_inventory, bagSlotA, bagSlotB };
    FrameBroadcast(UI_MSG_BAGS_SWAPPED, &msg, nullptr);
    return true;
}

// ItemCliSetBag plus the broadcast; a refused slot announces nothing.
bool ItemCliAddBag (unsigned bagSlot, const ItemBag & bag) {
    if (!ItemCliSetBag(bagSlot, bag))
        return false;
    UiMsgBagChange msg = { s_inventory, bagSlot, bag.bagItemId };
    FrameBroadcast(UI_MSG_BAG_ADDED, &msg, nullptr);
    return true;
}

void ItemCliRemoveBag (unsigned bagSlot) {
    if (bagSlot >= ITEM_BAG_SLOTS || !s_bags[bagSlot].bagId)
        return;
    // Read before the slot is cleared, as the message needs the bag item's id.
    UiMsgBagChange msg = { s_inventory, bagSlot, s_bags[bagSlot].bagItemId };
    s_bags[bagSlot] = {};
    FrameBroadcast(UI_MSG_BAG_REMOVED, &msg, nullptr);
}

bool ItemCliMovePlace (unsigned itemId, const ItemPlace & place) {
    // A copy on purpose: ItemCliSetPlace overwrites the record PlaceOf refers to, and the
    // comparisons below would then see no change.
    const ItemPlace before = PlaceOf(itemId);
    if (!ItemCliSetPlace(itemId, place))
        return false;
    // Leaving is announced before arriving, with the old place first. An item going from bag slot
    // 0 to equip slot 2 sends "removed from bag", then "equipped". A shift within one bag sends
    // neither bag message, only the update from ItemCliSetPlace, because positions are not
    // compared.
    if (before.bagSlot < ITEM_BAG_SLOTS && (before.bagSlot != place.bagSlot || before.inventoryId != place.inventoryId)) {
        UiMsgItemBagChange msg = { before.inventoryId, itemId, before.bagSlot, before.position };
        FrameBroadcast(UI_MSG_ITEM_REMOVED_FROM_BAG, &msg, nullptr);
    }
    if (before.equipSlot < ITEM_EQUIP_SLOTS && (before.equipSlot != place.equipSlot || before.inventoryId != place.inventoryId)) {
        UiMsgItemEquipChange msg = { before.inventoryId, before.equipSlot, itemId };
        FrameBroadcast(UI_MSG_ITEM_UNEQUIPPED, &msg, nullptr);
    }
    // A newly placed item comes from the nowhere place, so it passes the two leaving tests above
    // and sends arrivals only.
    if (place.bagSlot < ITEM_BAG_SLOTS && (before.bagSlot != place.bagSlot || before.inventoryId != place.inventoryId)) {
        UiMsgItemBagChange msg = { place.inventoryId, itemId, place.bagSlot, place.position };
        FrameBroadcast(UI_MSG_ITEM_ADDED_TO_BAG, &msg, nullptr);
    }
    if (place.equipSlot < ITEM_EQUIP_SLOTS && (before.equipSlot != place.equipSlot || before.inventoryId != place.inventoryId)) {
        UiMsgItemEquipChange msg = { place.inventoryId, place.equipSlot, itemId };
        FrameBroadcast(UI_MSG_ITEM_EQUIPPED, &msg, nullptr);
    }
    return true;
}
