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
void SkillListContextReset ();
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
