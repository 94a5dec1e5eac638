// The modifiers the vendor pages read of an item: its profession
// restriction, its component value and the item type a component upgrades.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"

#include <iterator>
#include <unordered_map>

namespace {

// The four maps are filled independently, so an item may be in one and not in another. Each setter
// caps its own map at ITEM_DATA_MAX items.
std::unordered_map<unsigned, ItemMods> s_mods;
std::unordered_map<unsigned, uint32_t> s_elements;
// What a crafting formula set for an item overrides; yield has no counterpart in the traits.
struct Formula {
    uint32_t formula;
    uint32_t yield;
};
std::unordered_map<unsigned, Formula> s_formulas;
std::unordered_map<unsigned, uint32_t> s_definitions;

// Gives the definition only if the item's loot flag agrees with the kind asked for. With the flag
// set, loot = true succeeds and loot = false leaves 0 and returns false. An item without a record
// has zero flags and so counts as not loot.
bool Definition (unsigned itemId, bool loot, uint32_t * definition) {
    *definition = 0;
    const auto found = s_definitions.find(itemId);
    if (found == s_definitions.end() || ((ItemCliGetData(itemId).flags & ITEM_FLAG_LOOT) != 0) != loot)
        return false;
    *definition = found->second;
    return true;
}

} // namespace

bool ItemCliSetMods (unsigned itemId, const ItemMods & mods) {
    // Replacing an item's modifiers is allowed when the map is full; only a new item needs room.
    if (!itemId || (!s_mods.count(itemId) && s_mods.size() >= ITEM_DATA_MAX)) {
        LogMsg(2, "ItemCli: no modifiers for item %u (%u items held)", itemId, ITEM_DATA_MAX);
        return false;
    }
    s_mods[itemId] = mods;
    return true;
}

// Leaves elements, formulas and definitions alone; those go with ItemCliRemoveAllElements.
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

// An entry in s_mods wins even if its upgradeType is 0; the traits are asked only when there is no
// entry.
uint32_t ItemCliGetUpgradeType (unsigned itemId) {
    // The item's modifiers, else its traits.
    const auto found = s_mods.find(itemId);
    return found == s_mods.end() ? ItemCliGetTraitsUpgradeType(itemId) : found->second.upgradeType;
}

bool ItemCliSetElement (unsigned itemId, uint32_t element) {
    // ITEM_ELEMENT_NONE is the highest value accepted, so an item can be set explicitly to no
    // element.
    if (!itemId || element > ITEM_ELEMENT_NONE || (!s_elements.count(itemId) && s_elements.size() >= ITEM_DATA_MAX)) {
        LogMsg(2, "ItemCli: element %u of item %u refused", element, itemId);
        return false;
    }
    s_elements[itemId] = element;
    return true;
}

// Also drops formulas and definitions, despite its name; the modifiers stay.
void ItemCliRemoveAllElements () {
    s_elements.clear();
    s_formulas.clear();
    s_definitions.clear();
}

uint32_t ItemCliGetElement (unsigned itemId) {
    const auto found = s_elements.find(itemId);
    return found == s_elements.end() ? ITEM_ELEMENT_NONE : found->second;
}

// Packs the items of the basic bags together in bag and slot order, leaving out empty places. A
// bag of {5, 0, 9} gives {5, 9} and a count of 2. Both loops stop at capacity, so a full result
// may be cut short.
unsigned ItemCliGetInventoryItems (uint32_t items[], unsigned capacity) {
    unsigned count = 0;
    uint32_t bag[256];
    for (unsigned slot = 0; slot < ITEM_BASIC_BAG_SLOTS && count < capacity; ++slot) {
        const unsigned n = ItemCliGetBagInfo(slot, bag, (unsigned)std::size(bag));
        for (unsigned i = 0; i < n && count < capacity; ++i)
            if (bag[i])
                items[count++] = bag[i];
    }
    return count;
}

bool ItemCliSetFormula (unsigned itemId, uint32_t formula, uint32_t yield) {
    if (!itemId || (!s_formulas.count(itemId) && s_formulas.size() >= ITEM_DATA_MAX)) {
        LogMsg(2, "ItemCli: no formula for item %u", itemId);
        return false;
    }
    s_formulas[itemId] = { formula, yield };
    return true;
}

// ItemCliGetFormulaYield has no such fallback: a formula taken from the traits goes with a yield
// of 0.
uint32_t ItemCliGetFormula (unsigned itemId) {
    // A formula set for crafting, else the one of the item's traits.
    const auto found = s_formulas.find(itemId);
    return found == s_formulas.end() ? ItemCliGetTraitsFormula(itemId) : found->second.formula;
}

uint32_t ItemCliGetFormulaYield (unsigned itemId) {
    const auto found = s_formulas.find(itemId);
    return found == s_formulas.end() ? 0 : found->second.yield;
}


bool ItemCliSetDefinition (unsigned itemId, uint32_t definition) {
    if (!itemId || (!s_definitions.count(itemId) && s_definitions.size() >= ITEM_DATA_MAX)) {
        LogMsg(2, "ItemCli: no definition for item %u", itemId);
        return false;
    }
    s_definitions[itemId] = definition;
    return true;
}

// With ItemCliGetLootDef it splits the same map by the loot flag, so at any moment at most one of
// the two succeeds for an item.
bool ItemCliGetItemDef (unsigned itemId, uint32_t * definition) {
    return Definition(itemId, false, definition);
}

bool ItemCliGetLootDef (unsigned itemId, uint32_t * definition) {
    return Definition(itemId, true, definition);
}

// A stack of two or more cannot be customized, nor an item already customized. A quantity of 0
// passes.
bool ItemCliCanCustomize (unsigned itemId) {
    return itemId && ItemCliGetQuantity(itemId) <= 1 && !ItemCliIsCustomized(itemId);
}
