// The upgrade exchange's requests.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"

bool ItemCliUpgradeStart (unsigned itemId) {
    const unsigned inventory = ItemCliGetItemInventoryId(itemId);
    if (!inventory) {
        LogMsg(1, "Item: upgrade of item %u not started: it lies in no inventory", itemId);
        return false;
    }
    return ItemCliSendMsg87(inventory, itemId);
}

bool ItemCliUpgradeChoose (uint32_t kind, unsigned componentId) {
    return ItemCliSendMsg86(kind, componentId);
}

bool ItemCliUpgradeCancel () {
    return ItemCliSendMsg88();
}

bool ItemCliUpgradeConfirm () {
    return ItemCliSendMsg89();
}

bool ItemCliSalvageStart (unsigned kitId, unsigned inventoryId, unsigned itemId) {
    if (!ItemCliValidate(kitId) || !ItemCliValidate(itemId)) {
        LogMsg(1, "Item: salvage of item %u with kit %u not sent", itemId, kitId);
        return false;
    }
    return ItemCliSendMsg7e(kitId, inventoryId, itemId);
}

bool ItemCliSalvageComponent (unsigned index) {
    if (index > 2) {
        LogMsg(1, "Item: salvage of component %u not sent", index);
        return false;
    }
    return ItemCliSendMsg82(index);
}
