// The items' data records.
#include "zq/item/cli/itemcli.h"

#include "engine/text/text.h"

#include "base/rtl/log.h"

#include <string>

namespace {

// A slot of the fixed table; the names belong to the slot and go when it is cleared or claimed by
// another item.
struct Record {
    unsigned itemId; // 0: free
    ItemData data;
    std::wstring name;
    std::wstring nameText;
};
Record s_items[ITEM_DATA_MAX];
// Stands in for any unknown item, so ItemCliGetData can return a reference in every case.
const ItemData s_none = {};

// Zero marks free slots, so without the guard item 0 would match the first free one and
// ItemCliValidate(0) would answer true.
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
    // Reached without a slot in two cases: itemId is 0, or the item is new and the table is full.
    if (!r) {
        LogMsg(2, "ItemCli: no record for item %u (%u items held)", itemId, ITEM_DATA_MAX);
        return false;
    }
    // A slot just claimed still has itemId 0 and is written whole; a known item gets new data but
    // keeps its names.
    if (r->itemId != itemId)
        *r = { itemId, data, {}, {} };
    else
        r->data = data;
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

// The reference points into the table: once the item is removed and its slot claimed again, it
// shows another item's data. An unknown item reads as zeros, so use ItemCliValidate to tell the
// two apart.
const ItemData & ItemCliGetData (unsigned itemId) {
    const Record * r = Find(itemId);
    return r ? r->data : s_none;
}

// Both names are checked before either is stored, so a refusal leaves the old pair in place. Null
// counts as empty and clears a name; the longest accepted one has ITEM_NAME_CHARS_MAX - 1
// characters.
bool ItemCliSetNames (unsigned itemId, const wchar_t name[], const wchar_t nameText[]) {
    const std::wstring n = name ? name : L"", t = nameText ? nameText : L"";
    Record * r = Find(itemId);
    const bool valid = (n.empty() || TextValidateCoded(n.c_str())) && (t.empty() || TextValidateCoded(t.c_str()));
    if (!r || n.size() >= ITEM_NAME_CHARS_MAX || t.size() >= ITEM_NAME_CHARS_MAX || !valid) {
        LogMsg(2, "ItemCli: names of item %u refused", itemId);
        return false;
    }
    r->name = n;
    r->nameText = t;
    return true;
}

// An empty name comes back as null, which lets ItemCliGetNameEx put its own text in its place.
const wchar_t * ItemCliGetRecordName (unsigned itemId) {
    const Record * r = Find(itemId);
    return r && !r->name.empty() ? r->name.c_str() : nullptr;
}

const wchar_t * ItemCliGetNameText (unsigned itemId, unsigned) {
    const Record * r = Find(itemId);
    return r && !r->nameText.empty() ? r->nameText.c_str() : nullptr;
}
