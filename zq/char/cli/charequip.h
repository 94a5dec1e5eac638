// Equipment: the equip and unequip requests, the heroes' inventories and
// the equipment display flags.
#pragma once

#include <cstdint>

// Equipment requests on the game connection: the character's and a hero's
// equip (CHAR_MSG_EQUIP_ITEM {item}, CHAR_MSG_HERO_EQUIP_ITEM {hero agent,
// item}) and unequip into a bag position (CHAR_MSG_UNEQUIP_ITEM {equip
// slot, bag id, position}, CHAR_MSG_HERO_UNEQUIP_ITEM {hero agent, equip
// slot, bag id, position}). False when nothing was sent: no game
// connection, or an equip slot of 9 and above (logged).
constexpr uint32_t CHAR_MSG_EQUIP_ITEM = 55;
constexpr uint32_t CHAR_MSG_HERO_EQUIP_ITEM = 56;
constexpr uint32_t CHAR_MSG_UNEQUIP_ITEM = 86;
constexpr uint32_t CHAR_MSG_HERO_UNEQUIP_ITEM = 87;
constexpr unsigned CHAR_EQUIP_SLOTS = 9;
// The last equipment request asked for (whether or not the connection took
// it): its message code and words, and how many were asked for.
struct CharEquipRequest {
    uint32_t code;
    uint32_t words[4];
    unsigned count;
};
void CharCliGetLastEquipRequest (CharEquipRequest * request);
// The inventory that holds a hero's items (by hero id 1 ..
// CHAR_HERO_ID_LAST; 0 none), as the server names it; another hero id is
// refused, logged.
bool CharCliHeroSetInventory (unsigned heroId, unsigned inventoryId);
unsigned CharCliHeroGetInventory (unsigned heroId);
bool CharCliEquipItem (unsigned itemId);
bool CharCliHeroEquipItem (unsigned heroAgentId, unsigned itemId);
bool CharCliUnequipItem (unsigned equipSlot, unsigned bagId, unsigned position);
bool CharCliHeroUnequipItem (unsigned heroAgentId, unsigned equipSlot, unsigned bagId, unsigned position);
// The controlled character's equipment display flags: two bits a piece
// (cape, helm, two costumes) choosing when each is shown. A change asks
// the server (CHAR_MSG_SET_DISPLAY_FLAGS {value, mask}), applies the bits
// under the mask and broadcasts UI_MSG_DISPLAY_FLAGS_CHANGED {the bits
// that changed, the new flags} when any did.
constexpr uint32_t CHAR_MSG_SET_DISPLAY_FLAGS = 0x5e;
constexpr uint32_t UI_MSG_DISPLAY_FLAGS_CHANGED = 0x1000006b;
struct UiMsgDisplayFlags {
    uint32_t changedMask;
    uint32_t flags;
};
void CharCliSetDisplayFlags (uint32_t value, uint32_t mask);
uint32_t CharCliGetDisplayFlags ();
// As the server sets them (the message's record).
void CharCliApplyDisplayFlags (uint32_t value, uint32_t mask);
