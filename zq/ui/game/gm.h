// The game view's shared state: the game-interface context that outlives
// the view's windows and resets with the account, the help guide's recent
// missions and skills, and the small helpers of the game view (display
// times of texts, item kind texts, whose eyes the camera may look through).
//
// Everything here runs on the game's event context; nothing is locked.
#pragma once

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

#include <cstdint>

// The text id of the empty text.
constexpr uint32_t GM_TEXT_ID_NONE = 100298;

// The hero-commander slots and the deck builder's remembered positions.
constexpr unsigned GM_HERO_COMMANDER_SLOTS = 7;
constexpr unsigned GM_DECK_LIST_STATES = 8;
// The party battle kind when none is chosen.
constexpr int32_t GM_PARTY_BATTLE_KIND_NONE = 11;
// The party battle guide's two name stores: outposts of mission type 15,
// then of mission type 4.
constexpr unsigned GM_PARTY_BATTLE_NAMES = 2;

struct GmHeroCommander {
    int32_t rosterIndex; // -1 when unknown
    int32_t slotIndex; // 0 .. GM_HERO_COMMANDER_SLOTS - 1
    uint32_t heroId; // the sort key
};

struct GmContext {
    uint32_t deckListState[GM_DECK_LIST_STATES];
    // Sorted by hero id, at most GM_HERO_COMMANDER_SLOTS entries.
    TArray<GmHeroCommander> heroCommanders{ 21 };
    uint32_t heroCommanderSlot[GM_HERO_COMMANDER_SLOTS]; // hero id, 0 free
    float mapZoom; // 1.0 .. 3.5
    int32_t partyBattleKind;
    // Each holds a zero-terminated text.
    TArray<wchar_t> partyBattleName[GM_PARTY_BATTLE_NAMES] = { TArray<wchar_t>(128), TArray<wchar_t>(128) };
    uint32_t partySearchTab;
};

// Created once by the interface, destroyed with it; the sub-contexts (the
// help guide's) are created and destroyed with it. Creating a second one
// asserts; destroying without one only destroys the sub-contexts.
void GmContextCreate ();
void GmContextDestroy ();
// The reset on a change of account: the sub-contexts are emptied and every
// field takes its default.
void GmContextUpdate ();
// The record; asserts that it exists.
GmContext & GmContextGet ();
bool GmContextExists ();

// The lower-bound search of the hero-commander registry: true with the
// entry's index when the hero holds a slot, else false with the index at
// which it would be inserted.
bool GmHeroCommanderLowerBound (uint32_t heroId, unsigned * index);

// Presence notifications of other people: reports about a character,
// held PERSON_DISPATCH_SECONDS and merged by type and name (without
// regard to case), then dispatched, which shows nothing. At most
// PERSON_NOTIFICATIONS_MAX wait; a report past them, or without a name,
// is dropped (logged). Made and ended with the game-interface context;
// a new map drops what waits.
constexpr uint32_t PERSON_ONLINE = 0;
constexpr uint32_t PERSON_OFFLINE = 1;
constexpr uint32_t PERSON_NOTIFICATION_TYPES = 2;
constexpr float PERSON_DISPATCH_SECONDS = 2.0f;
constexpr unsigned PERSON_NOTIFICATIONS_MAX = 256;
void PersonCreate ();
void PersonDestroy ();
// Drops every report still waiting (a new map, another account).
void PersonUpdate ();
void PersonTick (float seconds);
unsigned PersonGetPendingCount ();
void PersonNotifyFriendOnline (const wchar_t friendName[], const wchar_t characterName[]);
void PersonNotifyFriendOffline (const wchar_t friendName[], const wchar_t characterName[]);
void PersonNotifyGuildMemberOnline (const wchar_t guildMemberName[], const wchar_t characterName[]);
void PersonNotifyGuildMemberOffline (const wchar_t guildMemberName[], const wchar_t characterName[]);

// A mission's display kind (what its title calls it) and the text that
// names it. Mission GM_MISSION_SPLIT_KIND is kind 5 once the character has
// the three of its bits GM_MISSION_SPLIT_BITS (in bit array 1 or 3), else
// 10; a mission of kind 4 or 5 with flag 0x100 that waits on a mission the
// character has not done (bit array 4) while its mission state is 0 is
// kind 10; any other mission has its row's kind.
constexpr unsigned GM_MISSION_SPLIT_KIND = 38;
constexpr unsigned GM_MISSION_SPLIT_BITS = 116; // 116, 117 and 118
constexpr uint32_t GM_MISSION_NO_REQUIREMENT = 1440;
unsigned GmMissionGetDisplayKind (unsigned missionId);
uint32_t GmMissionGetNameText (unsigned missionId);

// Seconds a text of the game view stays on screen: 1 + 0.075 a character.
float GmTextGetDisplayTime (const wchar_t text[]);

// Item flags read by GmItemGetTypeTextId.
constexpr uint32_t GM_ITEM_FLAG_A = 0x10000;
constexpr uint32_t GM_ITEM_FLAG_B = 0x100000;
constexpr uint32_t GM_ITEM_FLAG_KIND = 0x4000000;
// The text id that names an item's kind (GM_TEXT_ID_NONE when none).
uint32_t GmItemGetTypeTextId (unsigned itemType, uint32_t itemFlags);

// Whether the camera may look through another character's eyes: a living
// player only through their own, a dead one also through their party's
// members, an observer through anyone's.
bool GmCanViewAgent (unsigned agentId);
bool GmCanViewPlayer (unsigned playerId);

// The help guide context: the missions entered and the skills met most
// recently, newest first.
constexpr unsigned HELP_GUIDE_MISSIONS = 877; // mission ids are below
constexpr unsigned HELP_GUIDE_SKILLS = 3433; // skill ids are below
constexpr unsigned HELP_GUIDE_RECENT_MISSIONS_MAX = 5;
constexpr unsigned HELP_GUIDE_RECENT_SKILLS_MAX = 18;
constexpr uint32_t UI_MSG_HELP_RECENT_MISSIONS_CHANGED = 0x10000194;
constexpr uint32_t UI_MSG_HELP_RECENT_SKILLS_CHANGED = 0x10000195;

struct HelpGuideMission {
    unsigned missionId;
    unsigned mapKind;
};

void HelpGuideCreate ();
void HelpGuideDestroy ();
// Empties both lists, keeping the context.
void HelpGuideUpdate ();
// Moves the mission (with its map kind) or the skill to the front of its
// list, dropping the oldest past the list's bound; each change broadcasts
// its message. Ids out of range are refused, logged.
void HelpGuideNoteMission (unsigned missionId, unsigned mapKind);
void HelpGuideNoteSkill (unsigned skillId);
// The lists newest first: the count, and the element at index (index below
// the count).
unsigned HelpGuideGetMissionCount ();
HelpGuideMission HelpGuideGetMission (unsigned index);
unsigned HelpGuideGetSkillCount ();
unsigned HelpGuideGetSkill (unsigned index);
// The text naming what kind of place a mission is, by the mission's kind
// and its map kind (HELP_GUIDE_MAP_OUTPOST or HELP_GUIDE_MAP_GAME); a
// combination without a text, or a map kind past these, gives
// HELP_GUIDE_TEXT_NO_TYPE, logged.
constexpr unsigned HELP_GUIDE_MAP_OUTPOST = 0;
constexpr unsigned HELP_GUIDE_MAP_GAME = 1;
constexpr uint32_t HELP_GUIDE_TEXT_NO_TYPE = 3;
uint32_t HelpGuideMissionTypeText (unsigned missionId, unsigned missionKind, unsigned mapKind);

// The help guide window: the search button and box, a separator and the
// view of the page; the search opens the wiki's search for the box's text
// (at most HELP_GUIDE_SEARCH_CHARS_MAX characters), or its main page
// without one. The page holds the fixed pages' list and the groups' list
// under their headings.
constexpr int32_t HELP_GUIDE_CHILD_SEARCH = 0;
constexpr int32_t HELP_GUIDE_CHILD_SEARCH_BOX = 1;
constexpr int32_t HELP_GUIDE_CHILD_SEPARATOR = 2;
constexpr int32_t HELP_GUIDE_CHILD_VIEW = 3;
constexpr int32_t HELP_GUIDE_PAGE_FIXED_LIST = 0;
constexpr int32_t HELP_GUIDE_PAGE_GROUP_LIST = 1;
constexpr int32_t HELP_GUIDE_PAGE_FIXED_TEXT = 2;
constexpr int32_t HELP_GUIDE_PAGE_GROUP_TEXT = 3;
constexpr unsigned HELP_GUIDE_SEARCH_CHARS_MAX = 256;
constexpr unsigned HELP_GUIDE_URL_WIKI = 20;
int32_t HelpGuideProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t HelpGuidePageProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A group of help links on the help guide's page: a collapsible header
// (with frame style HELP_ENTRY_GROUP_STYLE_HEADER) over a list of web
// links. The create parameter is the group's type. The group tells its
// parent (notification HELP_ENTRY_GROUP_NOTIFY_AVAILABLE) when it gets its
// first available page or loses its last; message
// HELP_ENTRY_GROUP_MSG_HAS_PAGES answers 1 while it has one. Whether each
// type's group is open is kept while any group exists.
constexpr unsigned HELP_ENTRY_GROUP_TYPES = 6;
constexpr unsigned HELP_ENTRY_GROUP_FIXED = 5;
constexpr uint32_t HELP_ENTRY_GROUP_STYLE_HEADER = 0x1000;
constexpr int32_t HELP_ENTRY_GROUP_CHILD_HEADER = 0;
constexpr int32_t HELP_ENTRY_GROUP_CHILD_LIST = 1;
constexpr uint32_t HELP_ENTRY_GROUP_MSG_HAS_PAGES = 70; // msg: uint32_t * out
constexpr uint32_t HELP_ENTRY_GROUP_NOTIFY_AVAILABLE = 6; // value: 1 or 0
int32_t HelpEntryGroupProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Whether the groups of a type are open (all are, while no group exists).
bool HelpEntryGroupIsOpen (unsigned type);

// Entry points for other subsystems.

// The value tables of the interface's enumeration preferences: pairs of
// 32-bit values. GmPrefEnumValues asks the automated tournament module for
// kind 0 (none here: it has no table yet); both clear their outs first.
void GmPrefEnumTable (unsigned kind, const uint32_t (**table)[2], unsigned * count);
void GmPrefEnumValues (unsigned kind, const uint32_t (**table)[2], unsigned * count);
// The skill icons' texture cache (see SkillImageCacheAcquire).
void GmSkillIconCacheAddRef ();
void GmSkillIconCacheRelease ();
void GmSkillIconCacheTrim ();
void GmSkillIconCachePreload (unsigned count, const uint32_t iconFileIds[]);
// The camera's field of view, rotation speed and default view.
void GmCamSetFov (float degrees);
void GmCamSetRotateSpeed (float speed);
void GmCamDefaultView (const MathVec2 & point, float yaw, MathVec3 * eye, MathVec3 * lookAt);
// The skill's coded help text: type, description and attribute or title,
// its numbers from rank 0 to rank 12 or 15 as its row asks; a non-zero flag
// takes the concise description, 0 the full one.
const wchar_t * GmSkillText (unsigned skillId, uint32_t flag);
