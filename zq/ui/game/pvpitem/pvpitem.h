// The PvP item creation window: a PvP character (or one of its heroes)
// makes equipment from the game's catalogue of PvP items, with up to three
// upgrades and a dye, on eight pages of an item list and three upgrade
// lists, worn at once or kept in a bag.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr unsigned PVP_PAGES = 8;
constexpr unsigned PVP_PAGE_TYPES_MAX = 5;
constexpr unsigned PVP_ITEM_TYPE_NONE = 46;
constexpr unsigned PVP_EQUIP_SLOT_NONE = 9;
constexpr unsigned PVP_PROFESSION_NONE = 11;
constexpr uint32_t PVP_LIST_MASK_ITEMS = 0xffffffff;
constexpr uint32_t PVP_LIST_MASK_5 = 0x10000;
constexpr uint32_t PVP_LIST_MASK_6 = 0x100000;
constexpr uint32_t PVP_LIST_MASK_3 = 0x4000000;
constexpr int32_t PVP_SELECTION_NONE = -1;
// Data flags of a worn item: a created PvP item, and one of a kind that
// cannot be replaced.
constexpr uint32_t PVP_ITEM_FLAG_CREATED = 0x10000000;
constexpr uint32_t PVP_ITEM_FLAG_KEPT = 0x10;

// A page kind's tab text, the equipment slot its items go to and the item
// types it offers.
struct PvpPageKind {
    uint32_t tabText;
    unsigned equipSlot;
    unsigned typeCount;
    unsigned types[PVP_PAGE_TYPES_MAX];
};
const PvpPageKind & PvpItemGetPageKind (unsigned kind);
bool PvpItemPageHasType (unsigned kind, unsigned itemType);
// The item type a template entry without an item stands for in its slot.
unsigned PvpItemSlotAssumedType (unsigned equipSlot);
// Whether an unlock of type u fits an item of type t.
bool PvpItemUpgradeAccepts (unsigned t, unsigned u);
// Whether the account lacks the unlock row (an index past the account's
// bits counts as locked).
bool PvpItemIsLocked (unsigned unlockIndex);
// An agent's profession (PVP_PROFESSION_NONE for none).
unsigned PvpItemAgentProfession (unsigned agent);

// The window.
constexpr int32_t PVP_CHILD_ROSTER = 0;
constexpr int32_t PVP_CHILD_CREATE = 1;
constexpr int32_t PVP_CHILD_CHECK = 2;
constexpr int32_t PVP_CHILD_PAGES = 3;
constexpr int32_t PVP_CHILD_NO_EQUIP_TEXT = 4;
constexpr int32_t PVP_CHILD_NOTICE = 6;
constexpr int32_t PVP_CHILD_CONFIRM = 7;
constexpr uint32_t PVP_TEXT_CREATE = 50505;
constexpr uint32_t PVP_TEXT_EQUIP = 50504;
constexpr uint32_t PVP_TEXT_NO_EQUIP = 70165;
constexpr uint32_t PVP_TEXT_CONFIRM = 55532;
constexpr uint32_t PVP_TEXT_NOTICE = 70164;
int32_t PvpItemCreateProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A page: create record {agent, kind}.
struct PvpPageCreate {
    uint32_t agent;
    uint32_t kind;
};
struct PvpPageRecord {
    uint32_t pvpItem;
    uint32_t unlock5, unlock6, unlock3;
    uint32_t color;
};
constexpr int32_t PVP_PAGE_CHILD_PICKER = 0;
constexpr int32_t PVP_PAGE_CHILD_LIST_3 = 3;
constexpr int32_t PVP_PAGE_CHILD_TEXT = 2;
constexpr int32_t PVP_PAGE_CHILD_ITEMS = 4;
constexpr int32_t PVP_PAGE_CHILD_LIST_5 = 5;
constexpr int32_t PVP_PAGE_CHILD_LIST_6 = 6;
constexpr uint32_t PVP_PAGE_MSG_REFRESH = 70;
constexpr uint32_t PVP_PAGE_MSG_GET_RECORD = 71; // result: PvpPageRecord
constexpr uint32_t PVP_PAGE_MSG_SET_AGENT = 72; // msg: agent as a word
constexpr uint32_t PVP_PAGE_MSG_SET_COLOR = 73; // msg: colour index as a word
constexpr uint32_t PVP_PAGE_NOTIFY_COLOR = 6; // value: colour index
constexpr uint32_t PVP_PAGE_NOTIFY_CHOICE = 7;
constexpr unsigned PVP_COLORS = 8;
extern const uint32_t PVP_COLOR_CODES[PVP_COLORS];
int32_t PvpItemPageProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A list: create record {agent, list mask, upgrade list}.
struct PvpListCreate {
    uint32_t agent;
    uint32_t listMask;
    uint32_t upgrade;
};
struct PvpListContext {
    uint32_t agent;
    uint32_t kind;
    uint32_t itemType;
    uint32_t profession;
    uint32_t equipSlot;
};
constexpr int32_t PVP_LIST_CHILD_HEADER = 0;
constexpr int32_t PVP_LIST_CHILD_VIEW = 1;
constexpr uint32_t PVP_LIST_MSG_GET_SELECTION = 70; // result: int32_t
constexpr uint32_t PVP_LIST_MSG_HAS_ENTRIES = 71; // result: uint32_t
constexpr uint32_t PVP_LIST_MSG_SELECT = 72; // msg: code as a word, without notifying
constexpr uint32_t PVP_LIST_MSG_SET_CONTEXT = 73; // msg: const PvpListContext *
constexpr uint32_t PVP_LIST_MSG_REFRESH = 74;
constexpr uint32_t PVP_LIST_NOTIFY_SELECTED = 6; // value: the code
constexpr uint32_t PVP_TEXT_ITEMS = 394;
constexpr uint32_t PVP_TEXT_UPGRADES = 54505;
int32_t PvpItemListProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The list's page of entries (the frame list).
FrameId PvpItemListEntries (FrameId list);

// An entry: create record {agent, row, item, equip slot}.
struct PvpEntryCreate {
    uint32_t agent;
    uint32_t row;
    uint32_t item;
    uint32_t equipSlot;
};
constexpr int32_t PVP_ENTRY_CHILD_ICON = 0;
constexpr int32_t PVP_ENTRY_CHILD_NAME = 1;
constexpr int32_t PVP_ENTRY_CHILD_DESCRIPTION = 2;
constexpr uint32_t PVP_ENTRY_MSG_GET_ROW = 70; // result: uint32_t
constexpr uint32_t PVP_ENTRY_MSG_SELECT = 71; // msg: bool as a word
constexpr uint32_t PVP_ENTRY_MSG_REFRESH = 72;
constexpr uint32_t PVP_ENTRY_NOTIFY_CLICK = 6; // value: row
constexpr uint32_t PVP_ENTRY_NOTIFY_DOUBLE_CLICK = 7;
constexpr uint32_t PVP_ENTRY_NOTIFY_DECODED = 8;
constexpr uint32_t PVP_TEXT_NONE = 410;
constexpr uint32_t PVP_COLOR_NAME = 0xffffeab8;
constexpr uint32_t PVP_COLOR_DESCRIPTION = 0xfff0f0f0;
constexpr uint32_t PVP_COLOR_LOCKED_NAME = 0xffb4b4b4;
constexpr uint32_t PVP_COLOR_LOCKED_DESCRIPTION = 0xffa0a0a0;
constexpr uint32_t PVP_COLOR_UNMET = 0xffacacac;
constexpr uint32_t PVP_SOUND_CLICK = 175330;
// The item entry and the upgrade entry.
int32_t PvpItemListEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PvpItemUpgradeEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Whether an entry's requirement is unmet, and whether it is locked.
bool PvpItemEntryUnmet (FrameId entry);
bool PvpItemEntryLocked (FrameId entry);
