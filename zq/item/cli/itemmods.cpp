// The modifiers the vendor pages read of an item: its profession
// restriction, its component value and the item type a component upgrades.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"

#include <unordered_map>

namespace {

std::unordered_map<unsigned, ItemMods> s_mods;

} // namespace

bool ItemCliSetMods (unsigned itemId, const ItemMods & mods) {
    if (!itemId || (!s_mods.count(itemId) && s_mods.size() >= ITEM_DATA_MAX)) {
        LogMsg(2, "ItemCli: no modifiers for item %u (%u items held)", itemId, ITEM_DATA_MAX);
        return false;
    }
    s_mods[itemId] = mods;
    return true;
}

void ItemCliRemoveAllMods () {
    s_mods.clear();
}

uint32_t ItemCliGetProfession (unsigned itemId) {
    const auto found = s_mods.find(itemId);
    return found == s_mods.end() ? ITEM_PROFESSION_NONE : found->second.profession;
}

int32_t ItemCliGetComponents (unsigned itemId) {
    const auto found = s_mods.find(itemId);
    return found == s_mods.end() ? 0 : found->second.components;
}

uint32_t ItemCliGetUpgradeType (unsigned itemId) {
    const auto found = s_mods.find(itemId);
    return found == s_mods.end() ? 0 : found->second.upgradeType;
}
