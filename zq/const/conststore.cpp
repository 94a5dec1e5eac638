// The store's product table, its categories and the region codes.
#include "zq/const/const.h"

#include "base/rtl/err.h"

#include <array>

namespace {

// Products offered once per region: each group's six rows carry the texts
// and files of its first row, for regions 1 to 6 in order.
constexpr unsigned s_regionGroups[] = { 0, 7, 31, 37, 43 };
// The first product of category 1; the rows before it are category 0.
constexpr unsigned CATEGORY_1_FIRST = 64;

constexpr unsigned RegionGroupOf (unsigned id) {
    for (unsigned first : s_regionGroups) {
        if (id >= first && id < first + CONST_STORE_REGIONS)
            return first;
    }
    return CONST_STORE_NO_ITEM;
}

constexpr uint8_t MaxCountOf (unsigned id) {
    switch (id) {
        case 58:
            return 4;
        case 19:
            return 26;
        case 56:
            return 250;
        case 87:
            return 8;
        default:
            return 1;
    }
}

constexpr uint32_t KindOf (unsigned id) {
    if (id >= 87 && id <= 95)
        return 3; // skill unlocks
    if (id == 14 || (id >= 7 && id <= 12) || (id >= 31 && id <= 36))
        return 1; // editions
    if (id >= 64 && id <= 72)
        return 2;
    return 0;
}

// Made-up content of the right shape: text ids from 98000 (inside the
// program's strings, so a string file can carry them), file ids from
// 0x61000; region variants share their group's.
constexpr uint32_t TEXT_FIRST = 98000;

constexpr std::array<ConstStoreItem, CONST_STORE_ITEMS> MakeRows () {
    std::array<ConstStoreItem, CONST_STORE_ITEMS> rows = {};
    for (unsigned id = 0; id < CONST_STORE_ITEMS; ++id) {
        const unsigned group = RegionGroupOf(id);
        const unsigned base = group == CONST_STORE_NO_ITEM ? id : group;
        ConstStoreItem & row = rows[id];
        row.id = id;
        row.category = id < CATEGORY_1_FIRST ? 0 : 1;
        row.maxCount = MaxCountOf(id);
        row.region = group == CONST_STORE_NO_ITEM ? 0 : 1 + (id - group);
        row.nameText = TEXT_FIRST + base * 4;
        row.subtitleText = TEXT_FIRST + 1 + base * 4;
        row.kind = KindOf(id);
        row.descriptionText = TEXT_FIRST + 2 + base * 4;
        row.files[0] = 0x61000 + base * 4;
        row.files[1] = base % 3 ? 0x61001 + base * 4 : 0;
        row.files[2] = base % 5 ? 0x61002 + base * 4 : 0;
        row.files[3] = row.kind == 3 ? 0x61003 + base * 4 : 0;
    }
    return rows;
}

constexpr std::array<ConstStoreItem, CONST_STORE_ITEMS> s_store = MakeRows();
constexpr ConstStoreItem s_none = { CONST_STORE_NO_ITEM, 0, 0, 0, 0, 0, 0, 0, {} };

} // namespace

const ConstStoreItem & ConstStoreGetItem (unsigned id) {
    return id < CONST_STORE_ITEMS ? s_store[id] : s_none;
}

void ConstStoreGetCategory (unsigned category, unsigned * first, unsigned * last) {
    ASSERT(first && last);
    switch (category) {
        case 0:
            *first = 0;
            *last = CATEGORY_1_FIRST - 1;
            break;
        case 1:
            *first = CATEGORY_1_FIRST;
            *last = CONST_STORE_ITEMS - 1;
            break;
        default:
            *first = 1;
            *last = 0;
            break;
    }
}

unsigned ConstStoreGetRegion (int homeTerritory, unsigned language) {
    if (homeTerritory != 2)
        return 1;
    switch (language) {
        case 2:
            return 3;
        case 3:
            return 5;
        case 4:
            return 4;
        case 5:
            return 6;
        default:
            return 2;
    }
}
