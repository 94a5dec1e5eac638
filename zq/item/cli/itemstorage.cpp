// The account storage's pane count and the gold moves between the
// character and the storage.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"

namespace {

// Keeps the storage pane count between 1 and ITEM_STORAGE_PANES_MAX, and checks and sends gold
// moves. A move names both resulting totals; the held amounts do not change here.
unsigned s_storageBagCount = 1;

} // namespace

void ItemCliSetStorageBagCount (unsigned count) {
    unsigned clamped = count;
    if (clamped < 1)
        clamped = 1;
    else if (clamped > ITEM_STORAGE_PANES_MAX)
        clamped = ITEM_STORAGE_PANES_MAX;
    if (clamped != count)
        LogMsg(1, "Item: storage pane count %u taken as %u", count, clamped);
    s_storageBagCount = clamped;
}

unsigned ItemCliGetStorageBagCount () {
    return s_storageBagCount;
}

bool ItemCliMoveGold (uint32_t carried, uint32_t storage) {
    const uint64_t before = (uint64_t)ItemCliGetGold() + ItemCliGetStorageGold();
    // Gold may only shift: with 300 carried and 200 stored, 100 and 400 pass, 100 and 300 do not.
    // The 64-bit sums keep large amounts from wrapping into a match.
    if ((uint64_t)carried + storage != before || carried > ITEM_GOLD_CHARACTER_MAX || storage > ITEM_GOLD_STORAGE_MAX) {
        LogMsg(1, "Item: gold move to %u carried, %u stored not sent (%u carried, %u stored now)", carried, storage, ItemCliGetGold(), ItemCliGetStorageGold());
        return false;
    }
    return ItemCliSendMsg83(carried, storage);
}
