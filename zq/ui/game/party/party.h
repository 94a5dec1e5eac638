// The party window: the helpers every party window shares, the roster of
// one party and its rows (players with their heroes, henchmen, pets and
// other team agents, parties joined by invitations), the outpost's
// formation panel with its buttons, mode and join panels, the observer's
// team switch, and the "Party" frame that holds one of them.
#pragma once

#include "engine/frame/frame.h"
#include "zq/ui/game/party/ps.h"

#include <cstdint>

// The party buttons' art: the status menu's entry backgrounds (three of
// 24 x 24 in an art of 64 x 64), the buttons' faces (22 x 22 images,
// eleven a row in an art of 256 x 64: the invite button's 6 to 8, the
// status menu's face 19 and 20) and their hover highlight (one of 32 x 32).
constexpr uint32_t PT_ART_MENU_BACKGROUND = 293022;
constexpr uint32_t PT_ART_BUTTONS = 301079;
constexpr uint32_t PT_ART_HIGHLIGHT = 152636;

// ---------------------------------------------------------------------------
// Helpers. They keep no state: each reads the party, mission and character
// clients or the agent view when it is called.

// The party search types 0..4 in display order; a position past the
// table gives PT_SEARCH_TYPE_END, which ends every walk.
constexpr unsigned PT_SEARCH_TYPES = 5;
constexpr unsigned PT_SEARCH_TYPE_END = 5;
unsigned PtSearchTypeFromIndex (unsigned position);
// The position of a type; -1 for none.
int PtSearchTypeToIndex (unsigned type);
uint32_t PtSearchTypeGetText (unsigned type);

// The leader's coded name: the first player of the party; null while the
// party has no player (logged).
const wchar_t * PtGetLeaderName (unsigned partyId);
// Players, heroes, henchmen and the extra count; without the henchmen.
unsigned PtGetPartySize (unsigned partyId);
unsigned PtGetPartySizeNoHenchmen (unsigned partyId);
// The current mission's party limits.
unsigned PtGetMaxPartySize ();
unsigned PtGetMinPartySize ();
unsigned PtGetMaxPlayerCount ();
// An outpost of a mission of type 4 or 15.
bool PtIsSpecialOutpost ();
// The party-composition messages; the first word of each is the party.
bool PtIsPartyMessage (uint32_t msgId);
void PtSubscribePartyMessages (FrameId frameId);
// A hero of a player: the hero's agent in the low 16 bits, the player in
// the high 16 bits. Ids that do not fit give PT_HERO_KEY_NONE (logged).
constexpr uint32_t PT_HERO_KEY_NONE = 0;
uint32_t PtMakeHeroKey (unsigned playerId, unsigned heroAgentId);
void PtSplitHeroKey (uint32_t key, unsigned * playerId, unsigned * heroAgentId);
// The style of a row made in the parent, before the row's own bits.
uint32_t PtRowStyleFlags (FrameId parent);
// The mission lets players invite (mission flag 0x80000 clear).
bool PtMissionAllowsInvite ();
// A player not in any party, or a hireable henchman not in the own party;
// *playerId (may be null) gets the agent's player.
bool PtIsInvitable (unsigned agentId, unsigned * playerId);
bool PtIsTerritoryTwo ();
bool PtIsPartyMissionType ();
// The team's name, with its rating when it has one (coded text).
const wchar_t * PtGetTeamDisplayName (unsigned partyId);

// ---------------------------------------------------------------------------
// The roster: one party's members, or the parties that invited the
// player's party.

// A roster's selection: the member's type, whether it is selected, and
// the agent, player, hero key or party by type.
constexpr uint32_t PT_MEMBER_TYPE_HENCHMAN = 2;
constexpr uint32_t PT_MEMBER_TYPE_HERO = 3;
constexpr uint32_t PT_MEMBER_TYPE_INVITE_IN = 4;
constexpr uint32_t PT_MEMBER_TYPE_INVITE_OUT = 5;
constexpr uint32_t PT_MEMBER_TYPE_PLAYER = 9;
constexpr unsigned PT_MEMBER_TYPES = 10;
struct PtSelection {
    uint32_t memberType;
    uint32_t selected;
    uint32_t id;
};
// The roster's styles; its create parameter is the party id as a word.
constexpr uint32_t PT_ROSTER_STYLE_INCOMING_INVITES_ONLY = 0x8000;
constexpr uint32_t PT_ROSTER_STYLE_TEAM_NAME = 0x10000;
constexpr uint32_t PT_ROSTER_STYLE_TEAM_NAME_FAINT = 0x4000;
constexpr uint32_t PT_ROSTER_STYLE_TAKEN_AGENTS = 0x1000;
// Lists and headers of the roster.
constexpr int32_t PT_ROSTER_CHILD_PLAYERS = 0;
constexpr int32_t PT_ROSTER_CHILD_HENCHMEN = 1;
constexpr int32_t PT_ROSTER_CHILD_INVITES_IN = 2;
constexpr int32_t PT_ROSTER_CHILD_PETS = 3;
constexpr int32_t PT_ROSTER_CHILD_AGENTS = 4;
constexpr int32_t PT_ROSTER_CHILD_INVITES_OUT = 5;
constexpr int32_t PT_ROSTER_CHILD_AGENTS_HEADER = 7;
constexpr int32_t PT_ROSTER_CHILD_PETS_HEADER = 8;
constexpr int32_t PT_ROSTER_CHILD_TEAM_NAME = 9;
// Private messages: the selection (out PtSelection); the changed flag
// (out uint32_t, cleared).
constexpr uint32_t PT_ROSTER_MSG_GET_SELECTION = FRAME_MSG_EX + 0;
constexpr uint32_t PT_ROSTER_MSG_TAKE_CHANGED = FRAME_MSG_EX + 1;
// Notifications: PT_NOTIFY_HAS_MEMBERS {1 first counted row, 0 the last
// gone}, PT_NOTIFY_SELECTION {PtSelection}.
constexpr uint32_t PT_NOTIFY_HAS_MEMBERS = 6;
constexpr uint32_t PT_NOTIFY_SELECTION = 7;
// A notification that the content may have changed (ask message 71).
constexpr uint32_t PT_NOTIFY_CONTENT = 0x7fffffff;
int32_t PtRosterProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A row's create record: the party and its entry (player, henchman or
// hero entry; a pointer to the agent id for a team agent).
struct PtAddRecord {
    uint32_t partyId;
    const void * entry;
};
// Rows take the selection with message 70 (const PtSelection *).
constexpr uint32_t PT_ROW_MSG_SELECTION = FRAME_MSG_EX + 0;
// A player row's hero rows take their slot with message 72.
constexpr uint32_t PT_HERO_MSG_SLOT = FRAME_MSG_EX + 2;
int32_t PtPlayerProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtHeroProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtHeroAddProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtHenchmanProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtTeamAgentProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtPartyEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The status bar of a party row (create parameter: the agent).
int32_t PtAgentStatusProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtPetCommanderButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtAssistButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtMenuIconProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The slots of a player's heroes.
constexpr unsigned PT_HERO_SLOTS = 7;
// The children of a player row: name line, status menu, assist button,
// hero-add list; each hero's row is child agent + PT_PLAYER_CHILD_HERO.
constexpr int32_t PT_PLAYER_CHILD_NAME = 0;
constexpr int32_t PT_PLAYER_CHILD_MENU = 1;
constexpr int32_t PT_PLAYER_CHILD_ASSIST = 2;
constexpr int32_t PT_PLAYER_CHILD_HERO_ADD = 3;
constexpr int32_t PT_PLAYER_CHILD_HERO = 4;
// The assist button: 81 (out uint32_t) its side, 82 set it, 83 primary.
constexpr uint32_t PT_ASSIST_MSG_GET_RIGHT = FRAME_MSG_EX + 11;
constexpr uint32_t PT_ASSIST_MSG_SET_RIGHT = FRAME_MSG_EX + 12;
constexpr uint32_t PT_ASSIST_MSG_SET_PRIMARY = FRAME_MSG_EX + 13;

// Interface messages of the rows (the game view names the pets' others).
constexpr uint32_t UI_MSG_PET_ADDED = 0x10000049;
constexpr uint32_t UI_MSG_HERO_COMMANDER_CLOSE = 0x10000197; // {hero id}
constexpr uint32_t UI_MSG_PET_COMMANDER_CLOSE = 0x100001aa; // {agent}
constexpr uint32_t UI_MSG_PET_COMMANDER_OPEN = 0x100001ad; // {agent}

// ---------------------------------------------------------------------------
// The outpost's panels.

// The party buttons' types and their private messages: 81 the roster
// selection (const PtSelection *), 82 perform.
constexpr uint32_t PT_BUTTON_REMOVE = 0;
constexpr uint32_t PT_BUTTON_LEAVE = 1;
constexpr uint32_t PT_BUTTON_TWO = 2;
constexpr uint32_t PT_BUTTON_SEARCH = 3;
constexpr uint32_t PT_BUTTON_TYPES = 4;
constexpr uint32_t PT_BUTTON_MSG_SELECTION = FRAME_MSG_EX + 11;
constexpr uint32_t PT_BUTTON_MSG_PERFORM = FRAME_MSG_EX + 12;
// The string id of the tooltip (out uint32_t); of a mode button, its state.
constexpr uint32_t PT_BUTTON_MSG_GET_TIP = FRAME_MSG_EX + 13;
constexpr uint32_t PT_MODE_BUTTON_MSG_GET_STATE = FRAME_MSG_EX + 0;
constexpr uint32_t PT_BUTTON_NOTIFY_ACTION = 9;
constexpr uint32_t PT_BUTTON_NOTIFY_RESIZED = 10;
constexpr uint32_t UI_MSG_PARTY_BUTTON_TWO = 0x1000019f;
// The party search window's opened and closed broadcasts are in ps.h.
constexpr uint32_t UI_MSG_PARTY_SEARCH_TOGGLE = 0x100001a8;
int32_t PtButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtInviteButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtModeButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtModePanelProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtJoinProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t PT_MODE_PANEL_MSG_UPDATE = FRAME_MSG_EX + 0;

// The formation panel and its invite panel.
constexpr int32_t PT_FORMATION_CHILD_MAIN = 0;
constexpr int32_t PT_FORMATION_CHILD_REMOVE = 1;
constexpr int32_t PT_FORMATION_CHILD_LEAVE = 2;
constexpr int32_t PT_FORMATION_CHILD_SEARCH = 4;
constexpr int32_t PT_FORMATION_CHILD_SEPARATOR = 6;
constexpr int32_t PT_FORMATION_CHILD_MODE = 7;
constexpr int32_t PT_FORMATION_CHILD_INVITE = 8;
constexpr int32_t PT_FORMATION_CHILD_JOIN = 9;
constexpr int32_t PT_FORMATION_CHILD_REQUEST_DIALOG = 10;
constexpr int32_t PT_FORMATION_CHILD_SIZE_DIALOG = 11;
constexpr int32_t PT_INVITE_CHILD_VIEW = 0;
constexpr int32_t PT_INVITE_CHILD_BUTTON = 1;
constexpr int32_t PT_INVITE_CHILD_EDIT = 2;
// Private messages: 70 placement (out uint32_t), 71 the invite panel's
// height (out float), 72 a choice answered (const PtChoiceAnswer *), 73
// waiting for a choice (flag as a word).
constexpr uint32_t PT_FORMATION_MSG_PLACEMENT = FRAME_MSG_EX + 0;
constexpr uint32_t PT_FORMATION_MSG_INVITE_HEIGHT = FRAME_MSG_EX + 1;
constexpr uint32_t PT_FORMATION_MSG_CHOICE = FRAME_MSG_EX + 2;
constexpr uint32_t PT_FORMATION_MSG_WAITING = FRAME_MSG_EX + 3;
struct PtChoiceAnswer {
    uint32_t missionId;
    uint32_t value;
};
// Notifications to the party frame: 6 the choice list, 7 the join panel
// shown or hidden (const PtJoinShown *), 8 a child changed size.
constexpr uint32_t PT_FORMATION_NOTIFY_CHOICES = 6;
constexpr uint32_t PT_FORMATION_NOTIFY_JOIN = 7;
constexpr uint32_t PT_FORMATION_NOTIFY_RESIZED = 8;
struct PtJoinShown {
    float height;
    uint32_t shown;
};
constexpr uint32_t UI_MSG_PARTY_BATTLE_SHOW = 0x100001a3; // {value}
int32_t PtFormationProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtInvitePanelProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The invite panel's clock; tests replace it.
using FPtClock = uint32_t (*)();
void PtSetClock (FPtClock clock);

// ---------------------------------------------------------------------------
// The observer's panel.

constexpr int32_t PT_OBSERVE_CHILD_SWITCH = 0;
constexpr int32_t PT_OBSERVE_CHILD_VIEW = 1;
constexpr int32_t PT_SWITCH_CHILD_EXTRA = 0;
constexpr uint32_t PT_OBSERVE_MSG_HEIGHT = FRAME_MSG_EX + 0;
constexpr uint32_t PT_OBSERVE_MSG_SELECT = FRAME_MSG_EX + 1;
constexpr uint32_t PT_SWITCH_MSG_GET_PARTY = FRAME_MSG_EX + 0;
constexpr uint32_t PT_SWITCH_MSG_SELECT = FRAME_MSG_EX + 1;
constexpr uint32_t PT_OBSERVE_BUTTON_MSG_TEAM = FRAME_MSG_EX + 11;
// The extra button's record: its rectangle in root coordinates and the
// current party.
struct PtObserveRecord {
    float x0, y0, x1, y1;
    uint32_t partyId;
};
int32_t PtObservePanelProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtObserveSwitchProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtObserveButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The switch's places for n children at width w: the x and y of each.
void PtObserveSwitchPlace (unsigned count, float width, float height, float * xs, float * ys);

// ---------------------------------------------------------------------------
// The frame.

constexpr int32_t PT_FRAME_CHILD_VIEW = 0;
constexpr int32_t PT_FRAME_CHILD_FORMATION = 1;
constexpr int32_t PT_FRAME_CHILD_OBSERVE = 2;
int32_t PtFrameProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The coded title a party frame shows.
const wchar_t * PtFrameTitle (FrameId frameId);
// Fits a party frame to its content (the minion roster uses it too).
void PtFrameFit (FrameId frameId);
