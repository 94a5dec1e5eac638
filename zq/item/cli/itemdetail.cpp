// What the windows show of an item (value, name, description, custom text,
// in-use byte), the bags' contents and the broadcasts of bag and item
// moves.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

#include <cwchar>
#include <string>
#include <unordered_map>

namespace {

// hasDescription keeps a null description apart from an empty one, which the string alone cannot
// do.
struct Details {
    uint32_t value = 0;
    std::wstring name;
    std::wstring description;
    bool hasDescription = false;
    bool customized = false;
    uint8_t slotInBag = 0;
};
// Lives apart from the records of itemdata.cpp: ItemCliRemoveData leaves an item's entry here, and
// ItemCliRemoveAllDetails is what drops it.
std::unordered_map<unsigned, Details> s_details;

const Details * Find (unsigned itemId) {
    const auto found = s_details.find(itemId);
    return found == s_details.end() ? nullptr : &found->second;
}

} // namespace

bool ItemCliSetDetails (unsigned itemId, const ItemDetails & details) {
    // The limit holds for new items alone; one already in the map can be updated when the map is
    // full.
    if (!itemId || (!Find(itemId) && s_details.size() >= ITEM_DATA_MAX)) {
        LogMsg(2, "ItemCli: no details for item %u (%u items held)", itemId, ITEM_DATA_MAX);
        return false;
    }
    // The lengths are tested before s_details[itemId] below, which would otherwise create an entry
    // for a refused item. The terminator counts, so ITEM_NAME_CHARS - 1 characters is the longest
    // name.
    if ((details.name && wcslen(details.name) >= ITEM_NAME_CHARS) || (details.description && wcslen(details.description) >= ITEM_DESCRIPTION_CHARS)) {
        LogMsg(2, "ItemCli: the name or description of item %u is too long, refused", itemId);
        return false;
    }
    Details & d = s_details[itemId];
    d.value = details.value;
    d.name = details.name ? details.name : L"";
    d.hasDescription = details.description != nullptr;
    d.description = details.description ? details.description : L"";
    d.customized = details.customized;
    d.slotInBag = details.slotInBag;
    // Sent after every field is stored, so a frame that reads the item while handling the message
    // gets the new values. The payload is the address of a local and must not be kept past the
    // call.
    uint32_t item = itemId;
    FrameBroadcast(UI_MSG_ITEM_UPDATED, &item, nullptr);
    return true;
}

void ItemCliRemoveAllDetails () {
    s_details.clear();
}

uint32_t ItemCliGetValue (unsigned itemId) {
    const Details * d = Find(itemId);
    return d ? d->value : 0;
}

bool ItemCliIsCustomized (unsigned itemId) {
    const Details * d = Find(itemId);
    return d && d->customized;
}

unsigned ItemCliGetSlotInBag (unsigned itemId) {
    const Details * d = Find(itemId);
    return d ? d->slotInBag : 0;
}

// The name from the details wins, then the one of the item's record; null when both are empty or
// unknown.
const wchar_t * ItemCliGetOwnName (unsigned itemId) {
    const Details * d = Find(itemId);
    return d && !d->name.empty() ? d->name.c_str() : ItemCliGetRecordName(itemId);
}

// Either output pointer may be null. A name is always delivered, with the encoded empty text as
// the last resort, while the description is null unless one was set. The two unnamed parameters
// have no effect.
void ItemCliGetNameEx (unsigned itemId, uint32_t, unsigned, const wchar_t ** name, const wchar_t ** description) {
    const Details * d = Find(itemId);
    if (name) {
        const wchar_t * own = ItemCliGetOwnName(itemId);
        *name = own ? own : TextEncode(ITEM_TEXT_EMPTY);
    }
    if (description)
        *description = d && d->hasDescription ? d->description.c_str() : nullptr;
}

void ItemCliGetName (unsigned itemId, uint32_t flags, const wchar_t ** name) {
    ItemCliGetNameEx(itemId, flags, 0, name, nullptr);
}

// The quantity is handed on, but ItemCliGetNameEx does not use it, so the name is the same for a
// stack of 1 or 250.
const wchar_t * ItemCliGetNameSimple (unsigned itemId, uint32_t flags, unsigned quantity) {
    const wchar_t * name = nullptr;
    ItemCliGetNameEx(itemId, flags, quantity, &name, nullptr);
    return name;
}
