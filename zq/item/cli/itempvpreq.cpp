// What a PvP item row asks of its wearer, and whether a template is here.
#include "zq/item/cli/itemcli.h"

#include "zq/const/const.h"

// Answers two questions without changing any state: whether an inventory has an equipment
// template, and what a PvP item row requires of its wearer.
bool ItemCliHasEquipTemplate (unsigned inventory) {
    ItemEquipTemplate unused;
    return ItemCliGetEquipTemplate(inventory, &unused);
}

bool ItemCliGetPvpItemRequirement (unsigned pvpItemIndex, unsigned * attribute, unsigned * value) {
    const ConstPvpItem & row = ConstItemPvpGetItem(pvpItemIndex);
    // Capped so that a larger count cannot read past the modifier array.
    const unsigned count = row.modifierCount < CONST_PVP_MODIFIERS ? row.modifierCount : CONST_PVP_MODIFIERS;
    for (unsigned i = 0; i < count; ++i)
        if (row.modifiers[i].id == ITEM_PVP_MODIFIER_REQUIREMENT) {
            // The attribute sits in the ten bits above the low byte, the value in that byte:
            // 0x0d09 gives attribute 13, value 9.
            if (attribute)
                *attribute = row.modifiers[i].arg >> 8 & 0x3ff;
            if (value)
                *value = row.modifiers[i].arg & 0xff;
            return true;
        }
    return false;
}
