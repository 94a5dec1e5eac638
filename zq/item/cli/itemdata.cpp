// The items' data records.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"

namespace {

struct Record {
    unsigned itemId; // 0: free
    ItemData data;
};
Record s_items[ITEM_DATA_MAX];
const ItemData s_none = {};

Record * Find (unsigned itemId) {
    if (!itemId)
        return nullptr;
    for (Record & r : s_items)
        if (r.itemId == itemId)
            return &r;
    return nullptr;
}

} // namespace

bool ItemCliSetData (unsigned itemId, const ItemData & data) {
    Record * r = Find(itemId);
    if (!r && itemId)
        for (Record & free : s_items)
            if (!free.itemId) {
                r = &free;
                break;
            }
    if (!r) {
        LogMsg(2, "ItemCli: no record for item %u (%u items held)", itemId, ITEM_DATA_MAX);
        return false;
    }
    *r = { itemId, data };
    return true;
}

void ItemCliRemoveData (unsigned itemId) {
    if (Record * r = Find(itemId))
        *r = {};
}

void ItemCliRemoveAllData () {
    for (Record & r : s_items)
        r = {};
}

bool ItemCliValidate (unsigned itemId) {
    return Find(itemId) != nullptr;
}

const ItemData & ItemCliGetData (unsigned itemId) {
    const Record * r = Find(itemId);
    return r ? r->data : s_none;
}
