// The skill lists' shared state: which groups are open, per character the
// player commands, per kind of list and per sort method.
//
// Everything here runs on the game's event context; nothing is locked.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// User 0 is the controlled character, user n (1..38) the hero of hero
// index n - 1.
constexpr unsigned SKILL_LIST_USERS = 39;
constexpr unsigned GM_CTL_SKILL_LIST_PREF_TYPES = 5; // also: no pref type
constexpr unsigned SKILL_LIST_SORT_METHODS = 8;
constexpr unsigned SKILL_LIST_VIEW_MODES = 3;
// The menu buttons' icons: 24 by 24, ten a row in a 256 by 128 sheet, a
// menu item's icon and its pressed look side by side (SkillListMenuIcon).
constexpr uint32_t SKILL_LIST_ART_MENU_ICONS = 277156;
constexpr unsigned SKILL_LIST_MENU_ICON_COUNT = 36;
// A user keeps at most this many group states; a toggle past them is
// refused (logged).
constexpr unsigned SKILL_LIST_GROUP_STATES_MAX = 4096;

// Broadcast when a group opens or closes.
constexpr uint32_t UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED = 0x100001b3;
struct SkillListMsgGroupOpen {
    uint32_t agent;
    uint32_t prefType;
    uint32_t sortMethod;
    uint32_t groupCode;
    uint32_t open;
};

// The state of a group; an agent of 0 or pref type 5 is always open. An
// agent that is neither the controlled character nor a known hero (the
// party may name it before its hero record arrives) reads as agent 0.
bool SkillListContextIsGroupOpen (unsigned agent, unsigned prefType, unsigned sortMethod, uint32_t groupCode);
void SkillListContextToggleGroup (unsigned agent, unsigned prefType, unsigned sortMethod, uint32_t groupCode);
void SkillListContextSetGroupOpen (unsigned user, unsigned prefType, unsigned sortMethod, uint32_t groupCode, bool open, unsigned agent);
// Opens the attribute group of an attribute that gained points and closes
// it when they go back to 0 (pref type 1, sort method 0). Attributes from
// CHAR_ATTRIBS up are ignored (logged).
void SkillListContextSyncAttribute (unsigned agent, unsigned attribute);
void SkillListContextSyncAgent (unsigned agent);
void SkillListContextSyncAll ();
// The record of UI_MSG_PARTY_MEMBER_ADDED {party, hero entry}.
void SkillListContextSyncPartyAgent (const void * record);
void SkillListContextUpdate ();
// The group states a user keeps (for tests).
unsigned SkillListContextCount (unsigned user);

// Skill list entries: {skill id (non-zero, below 65536), flags}. Flag bit
// 0 greys the icon; bits 1 and 2 choose the card's tag (texts 903, 904).
struct SkillListEntry {
    uint32_t skillId;
    uint32_t flags;
};
constexpr uint32_t SKILL_LIST_ENTRY_ID_LIMIT = 65536;

// The grouping of a sort method (0 attribute or title, 1 campaign, 2 cost,
// 3 elite, 4 profession, 5 recharge, 6 type, 7 activation time): the group
// a skill joins for the list's agent, the group's sort code and its title
// (coded text, in the text engine's buffers).
struct SkillListGroupInfo {
    uint32_t code;
    uint32_t sortCode;
    const wchar_t * title;
};
SkillListGroupInfo SkillListGroupOf (unsigned sortMethod, unsigned skillId, unsigned agent);
// Groups go by ascending sort code, then by their decoded header texts.
bool SkillListGroupBefore (uint32_t sortCodeA, const wchar_t headerA[], uint32_t sortCodeB, const wchar_t headerB[]);

// The grid of the icon views: the number of columns for items of a width
// in an available width (1 at least, also for items not measured yet),
// and the left offset that centres them.
unsigned SkillListGridColumns (float available, float itemWidth);
float SkillListGridOffset (float width, float itemWidth, unsigned columns);
// The preferred size of an entry in a view mode (3: none yet, 0 x 0).
MathVec2 SkillListEntrySize (unsigned viewMode, float availableWidth);
// The item code of copy k of a skill in its group.
uint32_t SkillListCopyCode (uint32_t skillId, unsigned copy);

// The skill list: its owner fills it with entries; it groups them by the
// sort method (preference value 17) and shows them in the view mode
// (value 18), with the selected skill on a card. Notifications to the
// owner: 6 {in/out MathVec2 drag size}, 7 {out uint32_t: non-zero lets a
// drag start}, 8 {const SkillListEntry *: the selection}.
int32_t GmCtlSkillListProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t GM_CTL_SKILL_LIST_STYLE_NO_CARD = 0x1000;
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_CLEAR = FRAME_MSG_EX; // -
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_ADD = FRAME_MSG_EX + 1; // const SkillListEntry *
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_REMOVE = FRAME_MSG_EX + 2; // skill id as the pointer
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_IS_EMPTY = FRAME_MSG_EX + 3; // out uint32_t
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_GET_SELECTED = FRAME_MSG_EX + 4; // out SkillListEntry
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_COUNT = FRAME_MSG_EX + 5; // skill id as the pointer, out uint32_t
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_SELECT = FRAME_MSG_EX + 6; // skill id as the pointer
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_SET_AGENT = FRAME_MSG_EX + 7; // agent as the pointer
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_SET_FLAGS = FRAME_MSG_EX + 8; // word as the pointer
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_SET_PREF_TYPE = FRAME_MSG_EX + 9; // pref type as the pointer
constexpr uint32_t GM_CTL_SKILL_LIST_MSG_SET_STATUS = FRAME_MSG_EX + 10; // coded text
constexpr uint32_t GM_CTL_SKILL_LIST_NOTIFY_DRAG_SIZE = FRAME_NOTIFY_EX;
constexpr uint32_t GM_CTL_SKILL_LIST_NOTIFY_DRAG_QUERY = FRAME_NOTIFY_EX + 1;
constexpr uint32_t GM_CTL_SKILL_LIST_NOTIFY_SELECTION = FRAME_NOTIFY_EX + 2;
constexpr int32_t GM_CTL_SKILL_LIST_CHILD_GROUPS = 0;
constexpr int32_t GM_CTL_SKILL_LIST_CHILD_CARD = 4;
constexpr int32_t GM_CTL_SKILL_LIST_CHILD_STATUS = 5;
constexpr float GM_CTL_SKILL_LIST_CARD_HEIGHT = 145;
constexpr float GM_CTL_SKILL_LIST_MIN_GROUPS_HEIGHT = 60;
// The skill lists' preference values.
constexpr unsigned PREF_VALUE_SKILL_LIST_SORT_METHOD = 17;
constexpr unsigned PREF_VALUE_SKILL_LIST_VIEW_MODE = 18;
// The drag of a skill: operation code 8 with this record.
constexpr uint32_t SKILL_LIST_DRAG_CODE = 8;
struct SkillListDrag {
    uint32_t skillId;
    uint32_t agent;
    uint32_t slot; // 8: no skill bar slot
};

// A group of the list (an item of its child 0) and an entry of a group.
int32_t GmCtlSkillListGroupProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillListEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t SKILL_LIST_GROUP_MSG_ADD = FRAME_MSG_EX + 2; // const SkillListEntry *
constexpr uint32_t SKILL_LIST_GROUP_MSG_REMOVE = FRAME_MSG_EX + 3; // skill id as the pointer
constexpr uint32_t SKILL_LIST_GROUP_MSG_IS_EMPTY = FRAME_MSG_EX + 4; // out uint32_t
constexpr uint32_t SKILL_LIST_GROUP_MSG_GET_HEADER = FRAME_MSG_EX + 5; // out TArray<wchar_t>
constexpr uint32_t SKILL_LIST_GROUP_MSG_GET_SELECTED = FRAME_MSG_EX + 6; // out SkillListEntry
constexpr uint32_t SKILL_LIST_GROUP_MSG_COUNT = FRAME_MSG_EX + 7; // skill id as the pointer, out uint32_t
constexpr uint32_t SKILL_LIST_GROUP_MSG_GET_ENTRIES = FRAME_MSG_EX + 8; // out TArray<SkillListEntry>
constexpr uint32_t SKILL_LIST_GROUP_MSG_GET_SORT_CODE = FRAME_MSG_EX + 9; // out uint32_t
constexpr uint32_t SKILL_LIST_GROUP_MSG_SELECT = FRAME_MSG_EX + 10; // skill id as the pointer
constexpr uint32_t SKILL_LIST_GROUP_MSG_SET_AGENT = FRAME_MSG_EX + 11;
constexpr uint32_t SKILL_LIST_GROUP_MSG_SET_VIEW = FRAME_MSG_EX + 12;
constexpr uint32_t SKILL_LIST_GROUP_MSG_SET_OPEN = FRAME_MSG_EX + 13;
// The group's create parameter: its sort code and title (coded, may be
// null: no header).
struct SkillListGroupParam {
    uint32_t sortCode;
    const wchar_t * title;
};
constexpr uint32_t SKILL_LIST_GROUP_MSG_CLEAR_SELECTION = FRAME_MSG_EX;
constexpr uint32_t SKILL_LIST_GROUP_MSG_SELECT_FIRST = FRAME_MSG_EX + 1;
// Notifications a group raises to the list.
constexpr uint32_t SKILL_LIST_GROUP_NOTIFY_SELECT_ME = 7;
constexpr uint32_t SKILL_LIST_GROUP_NOTIFY_CLEARED = 8;
constexpr uint32_t SKILL_LIST_GROUP_NOTIFY_DRAG_SIZE = 9;
constexpr uint32_t SKILL_LIST_GROUP_NOTIFY_DRAG_QUERY = 10;
constexpr uint32_t SKILL_LIST_GROUP_NOTIFY_TOGGLE = 11;
constexpr uint32_t SKILL_LIST_GROUP_NOTIFY_RESORT = 12;
constexpr uint32_t SKILL_LIST_GROUP_NOTIFY_SELECTED = 13; // param: const SkillListEntry *
constexpr int32_t SKILL_LIST_GROUP_CHILD_HEADER = 0;
constexpr int32_t SKILL_LIST_GROUP_CHILD_ENTRIES = 1;

// The skill card: the selected skill's icon, name, tag, stats and
// description. Notifications 6 and 7 as the list's.
int32_t GmCtlSkillCardProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t GM_CTL_SKILL_CARD_MSG_SET_AGENT = FRAME_MSG_EX; // agent as the pointer
constexpr uint32_t GM_CTL_SKILL_CARD_MSG_SET_FLAGS = FRAME_MSG_EX + 1; // flags as the pointer
constexpr uint32_t GM_CTL_SKILL_CARD_MSG_SET_SKILL = FRAME_MSG_EX + 2; // skill id as the pointer
constexpr int32_t GM_CTL_SKILL_CARD_CHILD_ICON = 0;
constexpr int32_t GM_CTL_SKILL_CARD_CHILD_DESCRIPTION = 5;
constexpr int32_t GM_CTL_SKILL_CARD_CHILD_TAG = 6;
constexpr int32_t GM_CTL_SKILL_CARD_CHILD_NAME = 7;
// The card's tag text for entry flags: 903, 904, or 0 for none.
uint32_t SkillCardTagText (uint32_t flags);

// The list's menu buttons (its children 1 to 3) and their items' art.
// Mode 3 chooses the sort method, 4 the view mode, 5 the sealed deck's
// show-all filter; messages 72, 73 and 74 set the mode and the current
// item; a choice raises 8 (mode 3) or 9 (modes 4 and 5) with the value.
int32_t GmCtlSkillListMenuProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillListMenuItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t GM_CTL_SKILL_LIST_MENU_MSG_SORT = FRAME_MSG_EX + 2; // value as the pointer
constexpr uint32_t GM_CTL_SKILL_LIST_MENU_MSG_VIEW = FRAME_MSG_EX + 3; // value as the pointer
constexpr uint32_t GM_CTL_SKILL_LIST_MENU_MSG_FILTER = FRAME_MSG_EX + 4; // -
constexpr uint32_t GM_CTL_SKILL_LIST_MENU_MSG_GET_ITEM = FRAME_MSG_EX + 5; // out GmCtlSkillListMenuItem
struct GmCtlSkillListMenuItem {
    uint32_t value;
    uint32_t icon;
    uint32_t text;
    uint32_t tooltip;
};
// A mode's items in menu order; null with 0 for a mode outside 3..5.
const GmCtlSkillListMenuItem * SkillListMenuItems (unsigned mode, unsigned * count);
// The icon image a menu item shows for a paint kind (4 pressed, 5 not)
// and value, enabled or not.
unsigned SkillListMenuIcon (uint32_t kind, uint32_t value, bool enabled);
constexpr uint32_t UI_MSG_SEALED_DECK_FILTER = 0x1000018f;
struct SkillListSealedDeckFilter {
    uint32_t seed;
    uint32_t deckSize;
    uint32_t options[5];
    uint32_t showAll;
};
constexpr int32_t GM_CTL_SKILL_LIST_CHILD_FILTER_MENU = 1;
constexpr int32_t GM_CTL_SKILL_LIST_CHILD_SORT_MENU = 2;
constexpr int32_t GM_CTL_SKILL_LIST_CHILD_VIEW_MENU = 3;
