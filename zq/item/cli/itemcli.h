// The item module's channel of the game protocol (34 client and 56 server
// messages) and the table of the 46 item types. The inventory state that
// the messages carry is the item module's; until it is here, the handlers
// accept every message and the senders build and send the records.
#pragma once

#include "net/msg/msg.h"

#include <cstdint>

// Item types.
constexpr unsigned ITEM_TYPES = 46;
constexpr unsigned ITEM_EQUIP_SLOTS = 9; // also the slot of a type that is not equipped
constexpr unsigned ITEM_TEXT_EMPTY = 100298;
constexpr unsigned ITEM_TEXT_NONE = 1; // the empty text

struct ItemTypeDef {
    uint32_t equipSlot;
    uint32_t nameTextId;
    uint32_t flags;
    uint32_t classMask;
};

// The type's row (the filler row {9, 100298, 0, 0} past the table).
const ItemTypeDef & ItemTypeGetDef (unsigned type);
// ITEM_EQUIP_SLOTS for a type past the table.
unsigned ItemTypeGetEquipSlot (unsigned type);
// 1 << equip slot; 0 for a type that is not equipped and past the table.
uint32_t ItemTypeGetSlotMask (unsigned type);
unsigned ItemTypeGetNameText (unsigned type);
// Whether the type belongs to the class: the class is the type itself, or
// one of the classes 0, 37, 38, 39, 40, 41 whose bit the type's mask sets.
bool ItemTypeIsClass (unsigned type, unsigned itemClass);

// Limits of the senders' lists.
constexpr unsigned ITEM_MSG_71_VALUES = 4;
constexpr unsigned ITEM_MSG_78_ELEMENTS = 6;
constexpr unsigned ITEM_MSG_8D_VALUES = 4;

struct ItemMsg78Element {
    uint32_t a; // 1 byte on the wire
    uint32_t b;
};

// Senders: true when the record went to the game connection. Values go as
// wide as their wire fields. A list longer than its limit sends nothing
// (logged).
bool ItemCliSendMsg6c (uint32_t a);
bool ItemCliSendMsg6d (uint32_t a, uint32_t b, uint32_t c);
bool ItemCliSendMsg6e (uint32_t a, uint32_t b, uint32_t c, uint32_t d);
bool ItemCliSendMsg6f (uint32_t a);
bool ItemCliSendMsg70 (uint32_t a);
// 0x71: a value and up to ITEM_MSG_71_VALUES 32-bit values.
bool ItemCliSendMsg71 (uint32_t a, unsigned count, const uint32_t values[]);
bool ItemCliSendMsg72 (uint32_t a, uint32_t b);
bool ItemCliSendMsg73 (uint32_t a, uint32_t b);
bool ItemCliSendMsg74 (uint32_t a, uint32_t b);
bool ItemCliSendMsg75 (uint32_t a, uint32_t b);
bool ItemCliSendMsg76 (uint32_t a, uint32_t b);
bool ItemCliSendMsg77 (uint32_t a);
// 0x78: a value and up to ITEM_MSG_78_ELEMENTS elements.
bool ItemCliSendMsg78 (uint32_t a, unsigned count, const ItemMsg78Element elements[]);
bool ItemCliSendMsg79 (uint32_t a, uint32_t b, uint32_t c);
bool ItemCliSendMsg7a (uint32_t a);
bool ItemCliSendMsg7b (uint32_t a, uint32_t b);
bool ItemCliSendMsg7c (uint32_t a, uint32_t b, uint32_t c, uint32_t d);
bool ItemCliSendMsg7e (uint32_t a, uint32_t b, uint32_t c);
bool ItemCliSendRequest127 ();
bool ItemCliSendMsg80 ();
bool ItemCliSendRequest129 ();
bool ItemCliSendMsg82 (uint32_t a);
bool ItemCliSendMsg83 (uint32_t a, uint32_t b);
bool ItemCliSendMsg86 (uint32_t a, uint32_t b);
bool ItemCliSendMsg87 (uint32_t a, uint32_t b);
bool ItemCliSendMsg88 ();
bool ItemCliSendMsg89 ();
bool ItemCliSendMsg8a (uint32_t a);
bool ItemCliSendMsg84 (uint32_t a, uint32_t b, uint32_t c);
bool ItemCliSendMsg85 (uint32_t a);
bool ItemCliSendMsg8b (uint32_t a, uint32_t b);
bool ItemCliSendMsg8c (uint32_t a);
// 0x8d: two values, up to ITEM_MSG_8D_VALUES 16-bit values, three values.
bool ItemCliSendMsg8d (uint32_t a, uint32_t b, unsigned count, const uint16_t values[], uint32_t c, uint32_t d, uint32_t e);
bool ItemCliSendMsg8e (uint32_t a, uint32_t b, uint32_t c);

unsigned ItemCliOnMsg138 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg139 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg13a (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg13b (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg13c (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg13d (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg13e (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg13f (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg141 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg142 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg143 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg144 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg145 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg146 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg147 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg148 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg149 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg14a (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg14b (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg14c (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg14e (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg14f (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg150 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg151 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg152 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg153 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg154 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg155 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg157 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg158 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg159 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg15a (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg15b (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg15c (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg15d (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg15e (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg15f (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg161 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg160 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg162 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg163 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg164 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg165 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg166 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg167 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg168 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg169 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg16a (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg16b (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg16c (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg16d (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg16e (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg16f (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg170 (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnMsg171 (void * owner, MsgConn * conn, const void * record, unsigned bytes);

// Item data records: the first 16 bytes of an item's data, as the
// composite appearance reads them. Until the item state is here they are
// set through ItemCliSetData; at most ITEM_DATA_MAX items are held (a set
// past that is refused, logged).
constexpr unsigned ITEM_DATA_MAX = 4096;
constexpr uint32_t ITEM_FLAG_COMPOSITE = 0x4; // the file id is a composite id
constexpr uint32_t ITEM_FLAG_NOT_AVAILABLE = 0x8;
constexpr uint32_t ITEM_FLAG_ALT_DYE = 0x20000000;
struct ItemData {
    uint32_t fileId;
    uint8_t type;
    uint8_t dyeByte;
    uint16_t dyeColor;
    uint32_t word;
    uint32_t flags;
};
static_assert(sizeof(ItemData) == 16);
bool ItemCliSetData (unsigned itemId, const ItemData & data);
void ItemCliRemoveData (unsigned itemId);
void ItemCliRemoveAllData ();
// Whether the item is known.
bool ItemCliValidate (unsigned itemId);
// The item's record; all zeros for an unknown item.
const ItemData & ItemCliGetData (unsigned itemId);

// The item's coded names as the server gives them: its name and its name
// text (a further line such as an inscription; none when null or empty).
// The item must hold a data record, and each text is a valid coded text
// shorter than ITEM_NAME_CHARS_MAX characters (else the set is refused
// whole, logged);
// removing the data removes them, setting the data again keeps them.
constexpr unsigned ITEM_NAME_CHARS_MAX = 256;
bool ItemCliSetNames (unsigned itemId, const wchar_t name[], const wchar_t nameText[]);
// The data record's coded name and name text; null for an unknown item or
// one without that text. The names are held whole: the flags, which choose
// a composed name's parts, take no part yet. The item's name as the
// interface shows it (ItemCliGetNameSimple, ItemCliGetNameEx) is its
// details' name, else this one.
const wchar_t * ItemCliGetRecordName (unsigned itemId);
const wchar_t * ItemCliGetNameText (unsigned itemId, unsigned flags);
// The details' name, else the data record's; null without either.
const wchar_t * ItemCliGetOwnName (unsigned itemId);

// Inventories' equipment templates: what the server last sent of each
// (at most ITEM_EQUIP_TEMPLATES_MAX inventories; a set past that is
// refused, logged), set by the server's message 0x160 or through
// ItemCliSetEquipTemplate, which broadcasts UI_MSG_EQUIP_SPEC_RECEIVED
// {inventory}.
constexpr uint32_t UI_MSG_EQUIP_SPEC_RECEIVED = 0x100000f8;
constexpr unsigned ITEM_EQUIP_TEMPLATES_MAX = 16;
constexpr unsigned ITEM_EQUIP_TEMPLATE_ENTRIES = 7;
struct ItemEquipTemplateEntry {
    uint32_t equipSlot;
    uint32_t pvpItemIndex;
    uint32_t unlockCount;
    uint32_t unlockId[3];
    uint32_t color;
};
struct ItemEquipTemplate {
    uint32_t count;
    ItemEquipTemplateEntry entry[ITEM_EQUIP_TEMPLATE_ENTRIES];
};
static_assert(sizeof(ItemEquipTemplate) == 50 * 4);
bool ItemCliSetEquipTemplate (unsigned inventory, const ItemEquipTemplate & equipTemplate);
// The inventory's template when it has arrived; else zeroed and false.
bool ItemCliGetEquipTemplate (unsigned inventory, ItemEquipTemplate * equipTemplate);
// Forgets the inventory's template and asks the server for it (message
// 0x8c {inventory}); the next one the server sends (0x160) is waited for.
void ItemCliClearEquipTemplate (unsigned inventory);

// Equipped items: what each inventory wears in its equipment slots, and
// the PvP item row an item was made from. Until the item state is here
// they are set through ItemCliSetEquippedItem (at most
// ITEM_EQUIPPED_INVENTORIES_MAX inventories; a set past that is refused,
// logged).
constexpr unsigned ITEM_EQUIPPED_INVENTORIES_MAX = 16;
constexpr uint32_t ITEM_FLAG_PVP_ITEM = 0x10000000; // made from a PvP item row
constexpr uint32_t ITEM_PVP_EQUIP_NOW = 0; // the created item is equipped at once
constexpr uint32_t ITEM_PVP_KEEP_IN_BAG = 255;
// Item 0 empties the slot; pvpItemIndex is the row the item was made from
// (0: none).
bool ItemCliSetEquippedItem (unsigned inventory, unsigned equipSlot, unsigned itemId, unsigned pvpItemIndex);
void ItemCliClearEquippedItems ();
// The item worn in the slot, or 0; inEffect (or null) receives whether it
// is in effect (every held item is).
unsigned ItemCliGetEquippedItem (unsigned inventory, unsigned equipSlot, uint32_t * inEffect);
// Asks the game server to dye the item in the player's equipment slot
// (below ITEM_EQUIP_SLOTS) in the colour (below ITEM_EQUIP_COLORS), as
// character creation does (message 0x8b {slot, colour}); false, nothing
// sent, for values out of range (logged) or without a game connection.
constexpr unsigned ITEM_EQUIP_COLORS = 14;
bool ItemCliSetEquipColor (unsigned equipSlot, unsigned color);
// The PvP item row the item was made from; 0 for other items.
unsigned ItemCliGetPvpItemIndex (unsigned itemId);
// Asks the server to create a PvP item in the inventory (message 0x8d):
// the row below ITEM_PVP_ITEM_COUNT, at most 3 upgrades below
// ITEM_PVP_UNLOCK_COUNT, the dye colour, the equipment slot (9: none) and
// the equip flag. False, nothing sent, for values out of range (logged)
// or without a game connection.
bool ItemCliCreatePvpItem (unsigned inventory, unsigned pvpItemIndex, unsigned unlockCount, const uint32_t unlockId[], unsigned color, unsigned equipSlot, unsigned equipFlag);
// The item type in an equipment slot of an inventory: false while the
// slot holds no item with a record.
bool ItemCliGetEquippedItemType (unsigned inventory, unsigned slot, unsigned * itemType);

// Where the player's items are: the inventory, the bags in its bag slots,
// each item's place and stack, and the gold carried and in storage. Until
// the server's channel for them is here they change through the setters.
// The getters answer for a live item only (ItemCliValidate): an item
// gone reads as placed nowhere, with a quantity of 0.
constexpr unsigned ITEM_BAG_SLOTS = 21; // also the slot of an item in no bag
constexpr unsigned ITEM_BASIC_BAG_SLOTS = 5; // 0..4: the carried bags
constexpr uint32_t ITEM_GOLD_CHARACTER_MAX = 100000;
constexpr uint32_t ITEM_GOLD_STORAGE_MAX = 1000000;
constexpr uint32_t UI_MSG_GOLD_CHARACTER_CHANGED = 0x100000ea; // UiMsgGoldChanged
constexpr uint32_t UI_MSG_GOLD_STORAGE_CHANGED = 0x100000eb; // UiMsgGoldChanged
constexpr uint32_t UI_MSG_ITEM_REMOVED_FROM_BAG = 0x100000ef; // UiMsgItemBagChange
constexpr uint32_t UI_MSG_ITEM_UPDATED = 0x10000104; // {item}
struct UiMsgGoldChanged {
    uint32_t owner; // the inventory
    uint32_t amount;
};
struct UiMsgItemBagChange {
    uint32_t owner;
    uint32_t itemId;
    uint32_t bagSlot;
    uint32_t position;
};

void ItemCliSetInventory (unsigned inventoryId);
unsigned ItemCliGetInventory ();
// Gold amounts are clamped to their limits; a change broadcasts its
// message with the player's inventory as the owner.
void ItemCliSetGold (uint32_t amount);
void ItemCliSetStorageGold (uint32_t amount);
uint32_t ItemCliGetGold ();
uint32_t ItemCliGetStorageGold ();
// An amount as coded text: platinum and gold (text 2087 {1: platinum, 2:
// gold}, 2088 {1: platinum} for whole platinum, 2089 {1: gold} below 1000);
// with ITEM_GOLD_FORMAT_PLAIN one number of gold (2089). The text lives in
// the thread's text buffers.
constexpr unsigned ITEM_GOLD_FORMAT_PLAIN = 1;
const wchar_t * ItemCliFormatGold (uint32_t amount, unsigned flags);

// The bag in a bag slot: its server id (0: the slot holds none), the item
// that is the bag (0 for a bag that is no item) and its slot count.
struct ItemBag {
    uint32_t bagId;
    uint32_t bagItemId;
    uint32_t slotCount;
};
bool ItemCliSetBag (unsigned bagSlot, const ItemBag & bag);
void ItemCliRemoveAllBags ();
// 0 for a slot that holds no bag and for a slot past ITEM_BAG_SLOTS
// (-1 among them).
uint32_t ItemCliGetBagIdOfSlot (unsigned bagSlot);
bool ItemCliIsBasicBagSlot (unsigned bagSlot);
// For a bag item: the bag slot it serves as a bag in (ITEM_BAG_SLOTS when
// none) and how many items that bag holds.
void ItemCliGetBagOfItem (unsigned bagItemId, unsigned * bagSlot, unsigned * itemCount);

// An item's place: the inventory that holds it (0 none), its bag slot
// (ITEM_BAG_SLOTS when in none) and position there, or the equip slot it
// is worn in (ITEM_EQUIP_SLOTS when not worn); and its stack size. A place
// for an item without a data record, or with a slot past its table, is
// refused (logged); a change broadcasts UI_MSG_ITEM_UPDATED {item}.
struct ItemPlace {
    uint32_t inventoryId;
    uint32_t bagSlot;
    uint32_t position;
    uint32_t equipSlot;
    uint32_t quantity;
};
bool ItemCliSetPlace (unsigned itemId, const ItemPlace & place);
// Takes the item out of its bag: broadcasts UI_MSG_ITEM_REMOVED_FROM_BAG
// and forgets the item's place and data record.
void ItemCliRemoveItem (unsigned itemId);
unsigned ItemCliGetQuantity (unsigned itemId);

// Item texts, as coded text in the text engine's temporary buffers. The
// item client keeps no name records of its own yet: an item's title is its
// type's name, a PvP item's its row's name, and neither has a description
// (the empty text). The flags pick parts of a full name and the count
// (0: the item's own quantity) and holder are kept for them; an unknown
// item has no texts (false, both outs null).
bool ItemCliGetName (unsigned itemId, uint32_t flags, uint32_t count, uint32_t holder, const wchar_t ** title, const wchar_t ** description);
// The title alone; the empty text for an unknown item.
const wchar_t * ItemCliGetNameSimple (unsigned itemId, uint32_t flags);
// An element's name; the empty text for one past the table.
const wchar_t * ItemCliGetElementName (unsigned element);
bool ItemCliGetPvpItemName (unsigned pvpIndex, uint32_t flags, const wchar_t ** title, const wchar_t ** description);
unsigned ItemCliGetBagSlot (unsigned itemId);
unsigned ItemCliGetBagPosition (unsigned itemId);
unsigned ItemCliGetEquippedSlot (unsigned itemId);
unsigned ItemCliGetItemInventoryId (unsigned itemId);
bool ItemCliIsInInventory (unsigned itemId);

// Moves within and between bags, on the game connection: a stack whole
// (item message 0x79 {item, bag id, position}), part of a stack (0x7c
// {item, quantity, bag id, position}) and a bag item (0x84 {bag item, bag
// id, position + 1}). Nothing is sent (false, logged) when the target slot
// holds no bag, the item is not live, or nothing would change: the same
// bag and position, or a split of the whole stack or more.
// The last move asked for (whether or not the connection took it): its
// message code and words, and how many were asked for.
struct ItemMoveRequest {
    uint32_t code;
    uint32_t words[4];
    unsigned count;
};
void ItemCliGetLastMoveRequest (ItemMoveRequest * request);
bool ItemCliMoveItem (unsigned itemId, unsigned bagSlot, unsigned position);
bool ItemCliSplitStack (unsigned itemId, unsigned quantity, unsigned bagSlot, unsigned position);
bool ItemCliMoveBagItem (unsigned bagItemId, unsigned bagSlot, unsigned position);

// What the windows show of an item: its value in gold, its coded name and
// description, whether it carries a custom text, and the in-use byte (the
// set slot it is kept for, 0 none). Until the server's channel for them
// is here they are set through ItemCliSetDetails (at most ITEM_DATA_MAX
// items, names of at most ITEM_NAME_CHARS - 1 and descriptions of
// ITEM_DESCRIPTION_CHARS - 1 characters; more is refused, logged); an item
// without details has value 0, the name of text ITEM_TEXT_EMPTY and no
// description.
constexpr unsigned ITEM_NAME_CHARS = 256;
constexpr unsigned ITEM_DESCRIPTION_CHARS = 1024;
constexpr uint32_t ITEM_FLAG_CONFIRM_SALE = 0x10;
constexpr uint32_t ITEM_FLAG_CONFIRM_SALE_B = 0x20000;
constexpr uint32_t ITEM_FLAG_STACKABLE = 0x80000;
constexpr uint32_t ITEM_TYPE_NOT_LISTED = 6; // never offered to a vendor
struct ItemDetails {
    uint32_t value;
    const wchar_t * name; // coded, or null
    const wchar_t * description; // coded, or null
    bool customized;
    uint8_t slotInBag;
};
bool ItemCliSetDetails (unsigned itemId, const ItemDetails & details);
void ItemCliRemoveAllDetails ();
uint32_t ItemCliGetValue (unsigned itemId);
bool ItemCliIsCustomized (unsigned itemId);
unsigned ItemCliGetSlotInBag (unsigned itemId);
// The item's coded name (name flags and quantity as the windows ask; the
// names kept here read the same for each).
void ItemCliGetName (unsigned itemId, uint32_t flags, const wchar_t ** name);
const wchar_t * ItemCliGetNameSimple (unsigned itemId, uint32_t flags, unsigned quantity);
// The name and the description (null when there is none).
void ItemCliGetNameEx (unsigned itemId, uint32_t flags, unsigned quantity, const wchar_t ** name, const wchar_t ** description);

// An item's modifiers as the vendor pages read them: its profession
// restriction (0 or ITEM_PROFESSION_NONE: none), its component value and
// the item type a component upgrades. Until the server's channel for them
// is here they are set through ItemCliSetMods (at most ITEM_DATA_MAX
// items; more is refused, logged); an item without them has no
// restriction, component value 0 and upgrade type 0.
constexpr uint32_t ITEM_PROFESSION_NONE = 11;
struct ItemMods {
    uint32_t profession;
    int32_t components;
    uint32_t upgradeType;
};
bool ItemCliSetMods (unsigned itemId, const ItemMods & mods);
void ItemCliRemoveAllMods ();
uint32_t ItemCliGetProfession (unsigned itemId);
int32_t ItemCliGetComponents (unsigned itemId);
uint32_t ItemCliGetUpgradeType (unsigned itemId);
// Components (item type 8) upgrade items of their upgrade type; one whose
// kind the account can unlock has an unlock cost (its modifier 614, 0 when
// nothing is left to unlock). Until the server's channel for it is here it
// is set through ItemCliSetUnlockCost (at most ITEM_DATA_MAX items; more
// is refused, logged).
constexpr uint8_t ITEM_TYPE_COMPONENT = 8;
bool ItemCliSetUnlockCost (unsigned itemId, uint32_t cost);
void ItemCliRemoveAllUnlockCosts ();
uint32_t ItemCliGetUnlockCost (unsigned itemId);

// An item's crafting element, 0 to ITEM_ELEMENTS - 1 (ITEM_ELEMENT_NONE
// for an item without one), set through ItemCliSetElement until the
// server's channel for it is here (at most ITEM_DATA_MAX items; an element
// past the table or more items are refused, logged).
constexpr uint32_t ITEM_ELEMENTS = 41;
constexpr uint32_t ITEM_ELEMENT_NONE = 41;
constexpr uint8_t ITEM_TYPE_ELEMENT_MATERIAL = 11;
bool ItemCliSetElement (unsigned itemId, uint32_t element);
void ItemCliRemoveAllElements ();
uint32_t ItemCliGetElement (unsigned itemId);
// An item's crafting formula (ITEM_FORMULAS: none) and the yield of its
// formula pair (0 without a formula), set through ItemCliSetFormula until
// the server's channel for them is here (at most ITEM_DATA_MAX items).
constexpr uint32_t ITEM_FORMULAS = 1498;
bool ItemCliSetFormula (unsigned itemId, uint32_t formula, uint32_t yield);
uint32_t ItemCliGetFormula (unsigned itemId);
uint32_t ItemCliGetFormulaYield (unsigned itemId);
const wchar_t * ItemCliGetElementName (uint32_t element);
// An item's definition, which tells items of one kind: ItemCliGetLootDef
// gives it for a loot item (flag ITEM_FLAG_LOOT), ItemCliGetItemDef for
// any other; false when the item has none of that kind. Set through
// ItemCliSetDefinition until the server's channel for it is here (at most
// ITEM_DATA_MAX items).
constexpr uint32_t ITEM_FLAG_LOOT = 0x40;
bool ItemCliSetDefinition (unsigned itemId, uint32_t definition);
bool ItemCliGetItemDef (unsigned itemId, uint32_t * definition);
bool ItemCliGetLootDef (unsigned itemId, uint32_t * definition);
// Whether an item can be customized: not a stack and without a custom
// text already.
constexpr uint32_t ITEM_FLAG_CUSTOMIZABLE = 0x2000000;
bool ItemCliCanCustomize (unsigned itemId);
// The items the player carries in the basic bags, bag by bag and in
// position order: at most capacity ids; returns how many.
unsigned ItemCliGetInventoryItems (uint32_t items[], unsigned capacity);

// The bag item in a bag slot (0: none or not a basic bag) and the items a
// bag holds, by position: at most capacity ids; returns how many.
unsigned ItemCliGetBagItemId (unsigned bagSlot);
unsigned ItemCliGetBagInfo (unsigned bagSlot, uint32_t items[], unsigned capacity);

// Broadcasts of the player's bags and items (owner: the inventory).
constexpr uint32_t UI_MSG_BAG_ADDED = 0x100000e1; // UiMsgBagChange
constexpr uint32_t UI_MSG_BAG_REMOVED = 0x100000e4; // UiMsgBagChange
constexpr uint32_t UI_MSG_ITEM_ADDED_TO_BAG = 0x100000ec; // UiMsgItemBagChange
constexpr uint32_t UI_MSG_ITEM_EQUIPPED = 0x100000ed; // UiMsgItemEquipChange
constexpr uint32_t UI_MSG_ITEM_UNEQUIPPED = 0x100000f0; // UiMsgItemEquipChange
constexpr uint32_t UI_MSG_ITEM_ICON_READY = 0x10000172; // the item id itself
struct UiMsgBagChange {
    uint32_t owner;
    uint32_t bagSlot;
    uint32_t bagItemId;
};
struct UiMsgItemEquipChange {
    uint32_t owner;
    uint32_t equipSlot;
    uint32_t itemId;
};
// A bag placed in or taken from a bag slot, with its broadcast.
bool ItemCliAddBag (unsigned bagSlot, const ItemBag & bag);
void ItemCliRemoveBag (unsigned bagSlot);
// Moves an item to a place as ItemCliSetPlace does, broadcasting what
// changed: taken from its bag or unequipped, then added to a bag or
// equipped.
bool ItemCliMovePlace (unsigned itemId, const ItemPlace & place);
// Whether an item can be worn (its type has an equipment slot) and its
// equipment class, the bit of that slot (0 for an unknown item or a type
// that is not worn).
constexpr uint32_t ITEM_EQUIP_CLASS_WEAPON_SET = 0x3; // main hand and off hand
bool ItemCliIsEquippable (unsigned itemId);
uint32_t ItemCliGetEquipClass (unsigned itemId);

// The player's weapon sets (ITEM_PLAYER_EQUIP_SETS): the active one and each
// set's weapon and off-hand item (0 none), as the server's channel sets
// them (through the setters until it is here). A set past the sets is
// refused, logged. A weapon with ITEM_FLAG_TWO_HANDED reads without an
// off-hand.
//   UI_MSG_WEAPON_SET_CHANGED {owner, set}: the active set changed;
//   UI_MSG_WEAPON_SET_CHANGE_FAILED {0, value}: the server refused a change;
//   UI_MSG_WEAPON_SET_ITEMS_CHANGED {owner, set}: a set's items changed.
constexpr unsigned ITEM_PLAYER_EQUIP_SETS = 4;
constexpr uint32_t ITEM_FLAG_TWO_HANDED = 0x200000;
constexpr uint32_t UI_MSG_WEAPON_SET_CHANGED = 0x100000e7;
constexpr uint32_t UI_MSG_WEAPON_SET_CHANGE_FAILED = 0x100000e8;
constexpr uint32_t UI_MSG_WEAPON_SET_ITEMS_CHANGED = 0x100000e9;
struct ItemWeaponSetItems {
    uint32_t weaponId;
    uint32_t offHandId;
};
bool ItemCliSetWeaponSet (unsigned owner, unsigned set);
void ItemCliWeaponSetChangeFailed (uint32_t value);
unsigned ItemCliGetWeaponSet ();
bool ItemCliSetWeaponSetItems (unsigned owner, unsigned set, uint32_t weaponId, uint32_t offHandId);
void ItemCliGetWeaponSetItems (unsigned set, ItemWeaponSetItems * items);
void ItemCliWeaponSetsReset ();

// The bags' contents by position and the senders of the inventory
// windows. A bag's slots are read one id a position (0 empty); an item
// the item client places at a position past its bag is left out (logged).
constexpr uint32_t UI_MSG_BAG_CONTENTS_CHANGED = 0x100000e2; // UiMsgBagChange
constexpr uint32_t UI_MSG_BAGS_SWAPPED = 0x100000e3; // UiMsgBagsSwapped
constexpr uint32_t UI_MSG_BAG_CHANGED = UI_MSG_BAG_REMOVED; // a bag left its slot
constexpr uint32_t UI_MSG_BAG_RESIZED = 0x100000e5; // UiMsgBagChange {owner, slot, new count}
constexpr unsigned ITEM_TOOLS = 10; // the tool kind of an item that is no kit
constexpr unsigned ITEM_UPGRADE_TYPES = 46; // not an upgrade
constexpr unsigned ITEM_BAG_SLOT_AUXILIARY = 6;
constexpr unsigned ITEM_BAG_SLOT_EQUIPMENT_PACK = 4;
constexpr unsigned ITEM_BAG_SLOTS_MAX = 256; // the most slots a bag is read with
struct UiMsgBagsSwapped {
    uint32_t owner;
    uint32_t bagSlotA;
    uint32_t bagSlotB;
};
unsigned ItemCliGetBagSlotCount (unsigned bagSlot);
// The items the bag in the slot holds (not its slot count).
unsigned ItemCliGetBagItemCount (unsigned bagSlot);
// items[position] for every position below the bag's slot count and
// capacity; returns how many were written.
unsigned ItemCliGetBagSlotItems (unsigned bagSlot, uint32_t items[], unsigned capacity);
// Two carried bags change slots (both 0..4): broadcasts UI_MSG_BAGS_SWAPPED.
bool ItemCliSwapBags (unsigned bagSlotA, unsigned bagSlotB);

// What the inventory windows read of an item beyond its data record (set
// through ItemCliSetTraits until the server's channel is here; at most
// ITEM_DATA_MAX items, more refused, logged). An item without traits has
// tool kind ITEM_TOOLS, upgrade type ITEM_UPGRADE_TYPES, formula
// ITEM_FORMULAS and no weapon set.
struct ItemTraits {
    uint32_t toolKind;
    uint32_t upgradeType;
    uint32_t formula;
    uint32_t weaponSetMask;
};
bool ItemCliSetTraits (unsigned itemId, const ItemTraits & traits);
void ItemCliRemoveAllTraits ();
unsigned ItemCliGetModifier25e (unsigned itemId);
// The upgrade type of the item's traits; ItemCliGetUpgradeType answers
// the item's modifiers ahead of it.
unsigned ItemCliGetTraitsUpgradeType (unsigned itemId);
// The formula of the item's traits (ITEM_FORMULAS: none); ItemCliGetFormula
// answers a formula set for crafting ahead of it.
unsigned ItemCliGetTraitsFormula (unsigned itemId);
uint32_t ItemCliGetWeaponSetMask (unsigned itemId);
unsigned ItemCliTypeGetEquipSlot (unsigned type);
// Whether the component is an upgrade that the item's equipment class takes.
bool ItemCliCanUpgrade (unsigned itemId, unsigned componentId);

// Senders of the inventory windows; false (logged) when the values are
// refused or the game connection took nothing. Each keeps the request
// (ItemCliGetLastBagRequest) whether or not it was sent.
bool ItemCliDestroyItem (unsigned itemId); // 0x70 {item}
// bagSlot ITEM_BAG_SLOTS: no particular slot.
bool ItemCliEquipBag (unsigned bagItemId, unsigned bagSlot); // 0x72 {item, slot + 1}
bool ItemCliUseKitOnItem (unsigned kitId, unsigned itemId); // 0x73
bool ItemCliUseTome (unsigned tomeId, uint32_t skillId); // 0x74 {tome, skill}
bool ItemCliAcceptAll (unsigned bagSlot); // 0x7a {bag id}, the auxiliary bag only
bool ItemCliMoveBag (unsigned bagSlot, unsigned targetBagSlot); // 0x7b
bool ItemCliActivateItem (unsigned itemId); // 0x85 {item}
void ItemCliGetLastBagRequest (ItemMoveRequest * request);

// Dyes: an item of type 10 whose components (ItemCliGetComponents)
// are a packed list of colour ids below ITEM_COLORS, four bits each, lowest
// first. The dye request (0x71) carries the item to dye and one to
// ITEM_DYE_MIX_MAX dyes; false (logged, nothing sent) for another count or an
// unknown item or dye.
constexpr unsigned ITEM_COLORS = 14;
constexpr unsigned ITEM_DYE_MIX_MAX = ITEM_MSG_71_VALUES;
bool ItemCliDyeItem (unsigned itemId, unsigned count, const uint32_t dyeIds[]);

// The upgrade exchange: start (0x87 {inventory holding the item, item}),
// the component chosen (0x86 {kind, component}), cancel (0x88), confirm
// (0x89). False when nothing was sent.
bool ItemCliUpgradeStart (unsigned itemId);
bool ItemCliUpgradeChoose (uint32_t kind, unsigned componentId);
bool ItemCliUpgradeCancel ();
bool ItemCliUpgradeConfirm ();
// Salvage: the start with a kit on an item of an inventory (0x7e {kit,
// inventory, item}; false, logged, for a kit or item the client does not
// hold), the component chosen (0x82 {index 0..2, one byte}); false for
// another index (logged) or when nothing was sent.
bool ItemCliSalvageStart (unsigned kitId, unsigned inventoryId, unsigned itemId);
bool ItemCliSalvageComponent (unsigned index);

// Books: a book item's book id (modifier 0x287; ITEM_BOOK_NONE for none)
// and its page mask (modifier 0x288, bit n - 1: page n is in the book),
// set through ItemCliSetBook until the modifier channel is here (at most
// ITEM_DATA_MAX items; a book id past the book table is refused, logged).
constexpr uint32_t ITEM_BOOK_NONE = 33;
constexpr unsigned ITEM_BOOK_PAGES_MAX = 18;
constexpr uint32_t UI_MSG_BOOK_CLOSE = 0x100000f1; // {sound file id}
constexpr uint32_t UI_MSG_BOOK_OPEN = 0x100000f2; // UiMsgBookOpen
struct UiMsgBookOpen {
    uint32_t itemId;
    uint32_t soundFileId;
};
bool ItemCliSetBook (unsigned itemId, uint32_t book, uint32_t pageMask);
// The game server names a carried item's book and pages in ITEM_MSG_BOOK
// {item, book id, page mask}, set as ItemCliSetBook does (a refused one is
// logged; the connection goes on).
constexpr uint32_t ITEM_MSG_BOOK = 0x7e36;
unsigned ItemCliOnBook (void * owner, MsgConn * conn, const void * record, unsigned bytes);
void ItemCliRemoveAllBooks ();
uint32_t ItemCliGetBook (unsigned itemId);
uint32_t ItemCliGetBookPageMask (unsigned itemId);
// The item's file id, the word a book's page records name their page items
// by: true for a known item that is no loot item; false and 0 otherwise.
bool ItemCliGetValue (unsigned itemId, uint32_t * word);
// The next item after previous (0: from the start), in bag order through
// the carried bags, whose file id is fileId; 0 when none.
unsigned ItemCliFindInventoryItem (uint32_t fileId, unsigned previous);
// The coded texts of a page (0-based) of the item's book as the server
// last sent them (message 0x13b, kept per book and page): title, title
// while missing, body, description; null where none came.
constexpr unsigned ITEM_BOOK_PAGE_TEXTS = 4;
void ItemCliGetBookPageTexts (unsigned bookItemId, unsigned pageIndex, const wchar_t * texts[ITEM_BOOK_PAGE_TEXTS]);
void ItemCliRemoveAllBookPageTexts ();
// The book requests: 0x6c {book item}, 0x6d {book item, page item, page},
// 0x6e {book item, page, bag id, slot}; a page past ITEM_BOOK_PAGES_MAX is
// refused (false, logged). A bag slot of -1 sends bag id 0 (any bag), a
// slot of -1 slot 0xff (any slot).
bool ItemCliBookRequest (unsigned bookItemId);
bool ItemCliBookAddPage (unsigned bookItemId, unsigned pageItemId, unsigned pageIndex);
bool ItemCliBookRemovePage (unsigned bookItemId, unsigned pageIndex, int32_t bagSlot, int32_t slot);
// Account storage: the number of storage panes the account has, one per
// bag slot ITEM_STORAGE_BAG_SLOT_FIRST and up; a server count outside
// 1..ITEM_STORAGE_PANES_MAX is clamped (logged).
constexpr unsigned ITEM_STORAGE_BAG_SLOT_FIRST = 7;
constexpr unsigned ITEM_STORAGE_PANES_MAX = 14;
void ItemCliSetStorageBagCount (unsigned count);
unsigned ItemCliGetStorageBagCount ();
// Moves gold between the character and the storage (0x83 {carried after,
// storage after}). False (logged, nothing sent) when the totals would
// change the sum of both amounts or pass either limit, or when nothing was
// sent.
bool ItemCliMoveGold (uint32_t carried, uint32_t storage);
// Whether the inventory's equipment template has arrived.
bool ItemCliHasEquipTemplate (unsigned inventory);
// A PvP item row's attribute requirement: true, with the attribute and the
// value it asks for, when the row carries the requirement modifier
// (ITEM_PVP_MODIFIER_REQUIREMENT: the attribute in bits 8..17, the value
// in the low byte).
constexpr uint32_t ITEM_PVP_MODIFIER_REQUIREMENT = 0x279;
bool ItemCliGetPvpItemRequirement (unsigned pvpItemIndex, unsigned * attribute, unsigned * value);

// The item broadcasts of the item client's own messages below, {item}.
constexpr uint32_t UI_MSG_ITEM_REPLACED = 0x100000f5;
constexpr uint32_t UI_MSG_ITEM_ADDED = 0x100000f6;
constexpr uint32_t UI_MSG_ITEM_REMOVED = 0x100000f7;
constexpr uint32_t UI_MSG_ITEM_CHANGED = 0x100000f9;
// The player's worn equipment as the game server gives it (as character
// creation dresses its character): an item worn in an equipment slot of
// the player's inventory, with its data record (ITEM_MSG_WORN), and an
// item gone (ITEM_MSG_GONE {item}). A worn item becomes the player's
// inventory's when the client has none yet, takes the place of what the
// slot held (gone first), and broadcasts UI_MSG_ITEM_ADDED {item}, or
// UI_MSG_ITEM_CHANGED when the item was known (a new colour). A gone item
// leaves its slot and its record and broadcasts UI_MSG_ITEM_REMOVED; a gone
// item 0 answers a change of a slot that holds nothing. A worn item of no
// inventory, id 0, a slot, type or colour past its table is refused,
// logged.
constexpr uint32_t ITEM_MSG_WORN = 0x7e30;
constexpr uint32_t ITEM_MSG_GONE = 0x7e31;
struct ItemMsgWorn {
    uint32_t code;
    uint32_t inventory;
    uint32_t equipSlot; // 1 byte on the wire
    uint32_t itemId;
    uint32_t fileId;
    uint32_t type; // 1 byte
    uint32_t dyeColor; // 1 byte
    uint32_t flags;
};
bool ItemCliApplyWorn (const ItemMsgWorn & msg);
void ItemCliApplyGone (unsigned itemId);
unsigned ItemCliOnWorn (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnGone (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// The player's carried things as the game server gives them: an item with
// its record, value, stack and name (ITEM_MSG_CARRIED), placed in a bag of
// the inventory, or in no bag (ITEM_BAG_SLOTS) for an item the player only
// sees, such as a merchant's goods; the gold carried and in storage
// (ITEM_MSG_GOLD {carried, storage}); a bag in a bag slot (ITEM_MSG_BAG,
// bag id 0 takes the slot's bag away). An item broadcasts UI_MSG_ITEM_ADDED
// {item}, or UI_MSG_ITEM_CHANGED when it was known, after its place's
// broadcasts; a name is shown as it stands. An item of id 0, a type or a
// bag slot past its table, a quantity of 0 or above 255, a placed item of
// inventory 0 and a bag of a slot past the table are refused (logged).
constexpr uint32_t ITEM_MSG_CARRIED = 0x7e33;
constexpr uint32_t ITEM_MSG_GOLD = 0x7e34;
constexpr uint32_t ITEM_MSG_BAG = 0x7e35;
constexpr unsigned ITEM_MSG_NAME_CHARS = 64;
constexpr unsigned ITEM_STACK_MAX = 255;
struct ItemMsgCarried {
    uint32_t code;
    uint32_t inventory;
    uint32_t itemId;
    uint32_t fileId;
    uint32_t type; // 1 byte on the wire
    uint32_t flags;
    uint32_t value;
    uint32_t quantity; // 2 bytes
    uint32_t bagSlot; // 1 byte
    uint32_t position; // 1 byte
    wchar_t name[ITEM_MSG_NAME_CHARS];
};
struct ItemMsgBag {
    uint32_t code;
    uint32_t bagSlot; // 1 byte
    uint32_t bagId;
    uint32_t bagItemId;
    uint32_t slotCount; // 1 byte
};
bool ItemCliApplyCarried (const ItemMsgCarried & msg);
bool ItemCliApplyBag (const ItemMsgBag & msg);
unsigned ItemCliOnCarried (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnGold (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned ItemCliOnBag (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// Links the item channel's tables into a program that calls nothing else
// of them.
void ItemCliMsgLink ();

// The drop of a carried item onto the world: ITEM_MSG_DROP {item, quantity}
// (0x404 each) to the game server. Not sent for an unknown item, a
// quantity of 0 or above the stack, an item whose drop still waits, past
// ITEM_DROPS_PENDING_MAX waiting drops or without a game connection (each
// logged). A drop waits until its item is gone or its stack changed.
constexpr uint32_t ITEM_MSG_DROP = 0x7e32;
constexpr unsigned ITEM_DROPS_PENDING_MAX = 8;
bool ItemCliDropItem (uint32_t itemId, unsigned quantity);
unsigned ItemCliGetPendingDropCount ();
void ItemCliDropsReset ();
