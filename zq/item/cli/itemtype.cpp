#include "zq/item/cli/itemcli.h"

namespace {

constexpr ItemTypeDef ITEM_TYPE_FILLER = { ITEM_EQUIP_SLOTS, ITEM_TEXT_EMPTY, 0, 0 };

struct ItemTypeRow {
    unsigned type;
    ItemTypeDef def;
};
// The rows that differ from the filler.
constexpr ItemTypeRow s_rows[] = {
    { 0, { 2, 37284, 0x2, 0 } },
    { 1, { 0, 100298, 0, 0x400 } },
    { 2, { 0, 37285, 0x2000000, 0x1e9 } },
    { 4, { 5, 37287, 0x2, 0x182 } },
    { 5, { 0, 37288, 0x2200000, 0x1e9 } },
    { 6, { 0, 100298, 0x800, 0x400 } },
    { 7, { 2, 37289, 0x2, 0x182 } },
    { 8, { 9, 37290, 0x1000000, 0 } },
    { 9, { 9, 37291, 0x1080000, 0 } },
    { 10, { 9, 37292, 0x1080000, 0 } },
    { 11, { 9, 37293, 0x80000, 0 } },
    { 12, { 1, 37294, 0, 0x351 } },
    { 13, { 6, 37295, 0x2, 0x182 } },
    { 15, { 0, 37297, 0x2200000, 0x1e9 } },
    { 16, { 4, 37308, 0x2, 0x182 } },
    { 17, { 9, 37309, 0, 0 } },
    { 18, { 9, 37310, 0x1080000, 0 } },
    { 19, { 3, 37311, 0x2, 0x182 } },
    { 20, { 9, 37312, 0x80000, 0 } },
    { 21, { 9, 37313, 0, 0 } },
    { 22, { 0, 37314, 0x2000000, 0x365 } },
    { 24, { 1, 37316, 0, 0x351 } },
    { 25, { 2, 100298, 0, 0x400 } },
    { 26, { 0, 37317, 0x2200000, 0x1e5 } },
    { 27, { 0, 37318, 0x2000000, 0x1e9 } },
    { 28, { 0, 37319, 0, 0x400 } },
    { 29, { 9, 37320, 0x1000000, 0 } },
    { 30, { 9, 37322, 0x80000, 0 } },
    { 31, { 9, 37379, 0x1080000, 0 } },
    { 32, { 0, 37380, 0x2200000, 0x1e9 } },
    { 33, { 9, 100298, 0x1000000, 0 } },
    { 34, { 9, 37381, 0x1000000, 0 } },
    { 35, { 0, 37382, 0x2200000, 0x1e9 } },
    { 36, { 0, 37383, 0x2000000, 0x1e9 } },
    { 37, { 9, 37395, 0, 0x400 } },
    { 38, { 9, 37384, 0, 0x400 } },
    { 39, { 9, 37403, 0, 0x400 } },
    { 40, { 9, 37397, 0, 0x400 } },
    { 41, { 9, 56061, 0, 0x400 } },
    { 42, { 0, 57908, 0, 0x400 } },
    { 43, { 9, 69414, 0x1000000, 0 } },
    { 44, { 7, 89031, 0x2, 0x2 } },
    { 45, { 8, 89032, 0x2, 0x2 } },
};

// The classes of the mask's bits 0..5.
constexpr unsigned s_maskClasses[] = { 40, 0, 41, 38, 39, 37 };

// Every row the filler, then the rows above.
struct ItemTypeTable {
    ItemTypeDef defs[ITEM_TYPES];
    ItemTypeTable() {
        for (ItemTypeDef & def : defs)
            def = ITEM_TYPE_FILLER;
        for (const ItemTypeRow & row : s_rows)
            defs[row.type] = row.def;
    }
};
const ItemTypeTable s_table;

} // namespace

const ItemTypeDef & ItemTypeGetDef (unsigned type) {
    return type < ITEM_TYPES ? s_table.defs[type] : ITEM_TYPE_FILLER;
}

unsigned ItemTypeGetEquipSlot (unsigned type) {
    return ItemTypeGetDef(type).equipSlot;
}

uint32_t ItemTypeGetSlotMask (unsigned type) {
    const unsigned slot = ItemTypeGetEquipSlot(type);
    return slot < ITEM_EQUIP_SLOTS ? 1u << slot : 0;
}

unsigned ItemTypeGetNameText (unsigned type) {
    return ItemTypeGetDef(type).nameTextId;
}

bool ItemTypeIsClass (unsigned type, unsigned itemClass) {
    if (itemClass == type)
        return true;
    const uint32_t mask = ItemTypeGetDef(type).classMask;
    for (unsigned bit = 0; bit < 6; ++bit)
        if (s_maskClasses[bit] == itemClass)
            return (mask >> bit) & 1;
    return false;
}
