// The item windows' shared functions.
#include "zq/ui/game/gmitemhelpers.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

namespace {

// Answers which agent an inventory belongs to and sends the requests that equip, unequip and move
// items, keeping no state of its own. GmItemMoveToBag checks the item, then picks one request:
// move a bag in use, move a stack, split it, or take a worn item off. For a worn item it goes from
// item to inventory to agent and ends in GmItemUnequipToBag. Equip and unequip requests try the
// controlled character first, then its heroes, and log a refusal for any other agent.
const CharHero * HeroByInventory (unsigned inventoryId) {
    unsigned cursor = 0;
    for (const CharHero * h; (h = CharCliHeroEnum(&cursor)) != nullptr;)
        if (h->agentId && CharCliHeroGetInventory(h->heroId) == inventoryId)
            return h;
    return nullptr;
}

void Sound (uint32_t fileId) {
    UiPlaySound(UiArtPath(fileId).chars);
}

} // namespace

// The constants of the two mask tests divide EQUIP_MASK_ALL without overlap: 0x1fc | 0x3 = 0x1ff.
// A mask of 0x5 therefore passes both tests and 0 passes neither.
bool GmItemEquipMaskHasArmor (uint32_t equipMask) {
    ASSERT(equipMask == (equipMask & EQUIP_MASK_ALL));
    return (equipMask & 0x1fc) != 0;
}

bool GmItemEquipMaskHasWeapon (uint32_t equipMask) {
    ASSERT(equipMask == (equipMask & EQUIP_MASK_ALL));
    return (equipMask & 0x3) != 0;
}

unsigned GmItemGetInventoryAgent (unsigned inventoryId) {
    ASSERT(inventoryId);
    if (inventoryId == ItemCliGetInventory())
        return CharCliAgentGetControlled();
    const CharHero * hero = HeroByInventory(inventoryId);
    return hero ? hero->agentId : 0;
}

unsigned GmItemGetAgentEquip (unsigned agentId) {
    ASSERT(agentId);
    if (agentId == CharCliAgentGetControlled())
        return ItemCliGetInventory();
    // Heroes are found by agent id, but their inventories are keyed by hero id, hence the two
    // steps.
    const CharHero * hero = CharCliHeroFind(agentId);
    return hero ? CharCliHeroGetInventory(hero->heroId) : 0;
}

bool GmItemEquip (unsigned itemId, unsigned targetAgentId) {
    ASSERT(itemId);
    ASSERT(targetAgentId);
    Sound(GM_ITEM_SOUND_EQUIP);
    if (targetAgentId == CharCliAgentGetControlled())
        return CharCliEquipItem(itemId);
    if (CharCliHeroFind(targetAgentId))
        return CharCliHeroEquipItem(targetAgentId, itemId);
    LogMsg(1, "Gm: item %u not equipped: agent %u is neither the character nor a hero", itemId, targetAgentId);
    return false;
}

bool GmItemUnequipToBag (unsigned sourceAgentId, unsigned equipSlot, unsigned targetBagSlot, unsigned targetPosition) {
    ASSERT(sourceAgentId);
    Sound(GM_ITEM_SOUND_UNEQUIP);
    // The requests name the target bag by id, not by slot.
    const uint32_t bagId = ItemCliGetBagIdOfSlot(targetBagSlot);
    if (sourceAgentId == CharCliAgentGetControlled())
        return CharCliUnequipItem(equipSlot, bagId, targetPosition);
    if (CharCliHeroFind(sourceAgentId))
        return CharCliHeroUnequipItem(sourceAgentId, equipSlot, bagId, targetPosition);
    LogMsg(1, "Gm: slot %u not unequipped: agent %u is neither the character nor a hero", equipSlot, sourceAgentId);
    return false;
}

bool GmItemMoveToBag (unsigned itemId, unsigned quantity, unsigned targetBagSlot, unsigned targetPosition) {
    if (!itemId || !ItemCliValidate(itemId) || !quantity || targetBagSlot >= ITEM_BAG_SLOTS) {
        LogMsg(1, "Gm: %u of item %u not moved to bag slot %u: the item is gone or the request is out of range", quantity, itemId, targetBagSlot);
        return false;
    }
    unsigned bagSlot, bagItems;
    ItemCliGetBagOfItem(itemId, &bagSlot, &bagItems);
    // ITEM_BAG_SLOTS as the slot means that the item is not in use as a bag.
    const bool bagInUse = bagSlot != ITEM_BAG_SLOTS;
    // A bag that still holds items stays where it is.
    if (bagInUse && bagItems)
        return false;
    const unsigned equipSlot = ItemCliGetEquippedSlot(itemId);
    const unsigned total = ItemCliGetQuantity(itemId);
    // ITEM_EQUIP_SLOTS means that the item is not worn.
    if (equipSlot == ITEM_EQUIP_SLOTS) {
        if (bagInUse)
            return ItemCliMoveBagItem(itemId, targetBagSlot, targetPosition);
        // A request for more than the stack holds counts as the whole stack: of 10 items, 10 or 12
        // move it and 3 split it.
        if (quantity >= total)
            return ItemCliMoveItem(itemId, targetBagSlot, targetPosition);
        return ItemCliSplitStack(itemId, quantity, targetBagSlot, targetPosition);
    }
    // A worn stack comes off whole, whatever part was asked for.
    if (quantity != total)
        LogMsg(1, "Gm: %u of item %u's worn stack of %u asked for: it moves whole", quantity, itemId, total);
    const unsigned inventory = ItemCliGetItemInventoryId(itemId);
    // GmItemGetInventoryAgent asserts on inventory 0, so an item without one is sorted out first.
    const unsigned agent = inventory ? GmItemGetInventoryAgent(inventory) : 0;
    if (!agent) {
        LogMsg(1, "Gm: item %u not moved: no agent wears it", itemId);
        return false;
    }
    return GmItemUnequipToBag(agent, equipSlot, targetBagSlot, targetPosition);
}
