// The items' texts.
#include "zq/item/cli/itemcli.h"

#include "engine/text/text.h"
#include "zq/const/const.h"

// Hands out encoded display texts for items, PvP item rows and elements. The two lookups with
// output pointers null those outputs before checking the id, so a refused id leaves no stale
// pointer; either output may be null. The simple getter wraps the full item lookup and turns a
// refusal into a placeholder text.
bool ItemCliGetName (unsigned itemId, uint32_t, uint32_t, uint32_t, const wchar_t ** title, const wchar_t ** description) {
    if (title)
        *title = nullptr;
    if (description)
        *description = nullptr;
    if (!ItemCliValidate(itemId))
        return false;
    if (title) {
        // The item's own name wins; without one, the name comes from its type.
        const wchar_t * own = ItemCliGetOwnName(itemId);
        *title = own ? own : TextEncode(ItemTypeGetNameText(ItemCliGetData(itemId).type));
    }
    if (description)
        *description = TextEncode(ITEM_TEXT_NONE);
    return true;
}

const wchar_t * ItemCliGetNameSimple (unsigned itemId, uint32_t flags) {
    const wchar_t * title = nullptr;
    if (!ItemCliGetName(itemId, flags, 0, 0, &title, nullptr))
        return TextEncode(ITEM_TEXT_EMPTY);
    return title;
}

bool ItemCliGetPvpItemName (unsigned pvpIndex, uint32_t, const wchar_t ** title, const wchar_t ** description) {
    if (title)
        *title = nullptr;
    if (description)
        *description = nullptr;
    // Row 0 counts as no PvP item here, so it is refused like a row past the end.
    if (!pvpIndex || pvpIndex >= ITEM_PVP_ITEM_COUNT)
        return false;
    if (title)
        *title = TextEncode(ConstItemPvpGetItem(pvpIndex).nameText);
    if (description)
        *description = TextEncode(ITEM_TEXT_NONE);
    return true;
}

const wchar_t * ItemCliGetElementName (unsigned element) {
    if (element >= ITEM_ELEMENT_COUNT)
        return TextEncode(ITEM_TEXT_NONE);
    return TextEncode(ConstItemGetElement(element).nameText);
}
