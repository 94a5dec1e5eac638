// The dye request.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"

// The count is checked before dyeIds is read, and ItemCliSendMsg71 then reports whether a
// connection took the request.
bool ItemCliDyeItem (unsigned itemId, unsigned count, const uint32_t dyeIds[]) {
    if (!count || count > ITEM_DYE_MIX_MAX || !dyeIds) {
        LogMsg(1, "Item: dye of item %u with %u dyes not sent", itemId, count);
        return false;
    }
    if (!ItemCliValidate(itemId)) {
        LogMsg(1, "Item: dye of unknown item %u not sent", itemId);
        return false;
    }
    // One unknown dye refuses the whole mix; nothing is sent until each of them has a record.
    for (unsigned i = 0; i < count; ++i)
        if (!ItemCliValidate(dyeIds[i])) {
            LogMsg(1, "Item: dye of item %u with unknown dye %u not sent", itemId, dyeIds[i]);
            return false;
        }
    return ItemCliSendMsg71(itemId, count, dyeIds);
}
