// The item windows' shared functions: tests on equipment masks, the
// agent (the controlled character or one of its heroes) that owns an
// inventory and the inventory an agent's items are in, and the requests
// that equip, unequip and move items, each with its interface sound.
//
// Drags end after the server may have changed things: an item gone, an
// agent that is neither the character nor one of its heroes, or a target
// past the bag slots is refused (logged) and nothing is sent; an item worn
// moves as its whole stack.
#pragma once

#include <cstdint>

constexpr uint32_t EQUIP_MASK_ALL = 0x1ff;
constexpr uint32_t GM_ITEM_SOUND_EQUIP = 91608;
constexpr uint32_t GM_ITEM_SOUND_UNEQUIP = 91625;

// Whether a slot 2..8 (armour) or 0..1 (weapons) is in a mask of the nine
// equip slots.
bool GmItemEquipMaskHasArmor (uint32_t equipMask);
bool GmItemEquipMaskHasWeapon (uint32_t equipMask);
// The agent whose items the inventory holds, 0 none.
unsigned GmItemGetInventoryAgent (unsigned inventoryId);
// The inventory of the agent's items, 0 for an agent that is neither the
// controlled character nor one of its heroes.
unsigned GmItemGetAgentEquip (unsigned agentId);
// False when nothing was asked (logged).
bool GmItemEquip (unsigned itemId, unsigned targetAgentId);
bool GmItemUnequipToBag (unsigned sourceAgentId, unsigned equipSlot, unsigned targetBagSlot, unsigned targetPosition);
// Moves quantity of the item's stack to a position of a bag slot: a bag in
// use as a bag by itself (only while empty), a stack whole or split, a worn
// item unequipped.
bool GmItemMoveToBag (unsigned itemId, unsigned quantity, unsigned targetBagSlot, unsigned targetPosition);
