// The player's weapon sets and what an item may be worn as.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"

namespace {

unsigned s_active;
ItemWeaponSetItems s_sets[ITEM_PLAYER_EQUIP_SETS];

void Post (uint32_t msgId, uint32_t word0, uint32_t word1) {
    uint32_t words[2] = { word0, word1 };
    FrameBroadcast(msgId, words, nullptr);
}

} // namespace

bool ItemCliIsEquippable (unsigned itemId) {
    return ItemCliValidate(itemId) && ItemTypeGetEquipSlot(ItemCliGetData(itemId).type) < ITEM_EQUIP_SLOTS;
}

uint32_t ItemCliGetEquipClass (unsigned itemId) {
    return ItemCliValidate(itemId) ? ItemTypeGetSlotMask(ItemCliGetData(itemId).type) : 0;
}

bool ItemCliSetWeaponSet (unsigned owner, unsigned set) {
    if (set >= ITEM_PLAYER_EQUIP_SETS) {
        LogMsg(1, "ItemCli: weapon set %u refused", set);
        return false;
    }
    s_active = set;
    Post(UI_MSG_WEAPON_SET_CHANGED, owner, set);
    return true;
}

void ItemCliWeaponSetChangeFailed (uint32_t value) {
    Post(UI_MSG_WEAPON_SET_CHANGE_FAILED, 0, value);
}

unsigned ItemCliGetWeaponSet () {
    return s_active;
}

bool ItemCliSetWeaponSetItems (unsigned owner, unsigned set, uint32_t weaponId, uint32_t offHandId) {
    if (set >= ITEM_PLAYER_EQUIP_SETS) {
        LogMsg(1, "ItemCli: items of weapon set %u refused", set);
        return false;
    }
    s_sets[set] = { weaponId, offHandId };
    Post(UI_MSG_WEAPON_SET_ITEMS_CHANGED, owner, set);
    return true;
}

void ItemCliGetWeaponSetItems (unsigned set, ItemWeaponSetItems * items) {
    ASSERT(items);
    *items = {};
    if (set >= ITEM_PLAYER_EQUIP_SETS)
        return;
    *items = s_sets[set];
    if (items->weaponId && (ItemCliGetData(items->weaponId).flags & ITEM_FLAG_TWO_HANDED))
        items->offHandId = 0;
}

void ItemCliWeaponSetsReset () {
    s_active = 0;
    for (ItemWeaponSetItems & s : s_sets)
        s = {};
}
