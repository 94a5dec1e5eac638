// The party search window and its lists (posted parties by search type,
// the player's heroes, the hireable henchmen), the description row of the
// own posted party, and the redirect dialog. Everything shown is read from
// the party and character clients when it changes; everything done is a
// request through them.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Interface messages of the party search window.
constexpr uint32_t UI_MSG_PARTY_SEARCH_CLOSED = 0x100001a5;
constexpr uint32_t UI_MSG_PARTY_SEARCH_IS_OPEN = 0x100001a6; // result: uint32_t, 1 while open
constexpr uint32_t UI_MSG_PARTY_SEARCH_OPENED = 0x100001a7;
// The leader name of a posted party for the chat window (payload: the
// name) and for the vote dialog ({0, name}).
constexpr uint32_t UI_MSG_PARTY_SEARCH_WHISPER = 0x10000090;
constexpr uint32_t UI_MSG_PARTY_SEARCH_VOTE = 0x1000006d;

// Search types and their display positions.
constexpr uint32_t PS_SEARCH_TYPES = 5; // also "no type"

// Window children.
constexpr int32_t PS_CHILD_ACCEPT = 0;
constexpr int32_t PS_CHILD_ADD_HERO = 1;
constexpr int32_t PS_CHILD_HIRE = 2;
constexpr int32_t PS_CHILD_DECLINE = 3;
constexpr int32_t PS_CHILD_CLOSE = 4;
constexpr int32_t PS_CHILD_REQUEST = 5;
constexpr int32_t PS_CHILD_REMOVE = 6;
constexpr int32_t PS_CHILD_CANCEL = 7;
constexpr int32_t PS_CHILD_MESSAGE = 8;
constexpr int32_t PS_CHILD_VOTE = 9;
constexpr int32_t PS_CHILD_DISTRICT_CHECK = 10;
constexpr int32_t PS_CHILD_POST_CHECK = 11;
constexpr int32_t PS_CHILD_DESCRIPTION = 12;
constexpr int32_t PS_CHILD_TABS = 13;
constexpr int32_t PS_CHILD_STATUS = 14;

// Lists (tab page codes).
constexpr uint32_t PS_LIST_PARTIES = 0;
constexpr uint32_t PS_LIST_HEROES = 1;
constexpr uint32_t PS_LIST_HENCHMEN = 2;
constexpr uint32_t PS_LISTS = 3;

// Messages of the lists.
constexpr uint32_t PS_LIST_MSG_GET_SELECTION = 70; // result: uint32_t
constexpr uint32_t PS_LIST_MSG_OWN_SIZE = 71; // msg: size as a word
constexpr uint32_t PS_LIST_MSG_REFILTER = 72; // parties only
constexpr uint32_t PS_LIST_NOTIFY_ACTIVATED = 6;
constexpr uint32_t PS_LIST_NOTIFY_SELECTED = 7; // value: the id, 0 none

// Messages of the description row.
constexpr uint32_t PS_DESC_MSG_GET_TEXT = 70; // msg: capacity as a word; result: wchar_t[capacity]
constexpr uint32_t PS_DESC_MSG_GET_LENGTH = 71; // result: uint32_t
constexpr uint32_t PS_DESC_MSG_GET_TYPE = 72; // result: uint32_t
constexpr uint32_t PS_DESC_MSG_SYNC = 73; // msg: reset flag as a word
constexpr uint32_t PS_DESC_NOTIFY_COMMIT = 6;
constexpr uint32_t PS_DESC_NOTIFY_TYPE = 7; // value: the search type
constexpr unsigned PS_DESC_CHARS = 32;

// Redirect dialog children.
constexpr int32_t PS_REDIRECT_CHILD_BUTTON = 0;
constexpr int32_t PS_REDIRECT_CHILD_TEXT = 1;

// The observed-parties display: the outer frame's content panel and the
// rosters' child ids (the owner plus this base).
constexpr int32_t PS_HUD_CHILD_PANEL = 0;
constexpr int32_t PS_HUD_ROSTER_BASE = 0x1000000;
constexpr float PS_HUD_COLUMN = 220;
constexpr float PS_HUD_GAP = 4;
constexpr uint32_t UI_MSG_OBSERVED_TEAMS = 0x1000010c; // {count, team tokens}
constexpr unsigned PS_HUD_TEAMS_MAX = 64;

// The minion roster's children and messages.
constexpr int32_t PS_MINION_CHILD_LIST1 = 1;
constexpr int32_t PS_MINION_CHILD_LIST2 = 2;
constexpr int32_t PS_MINION_CHILD_HEADER1 = 4;
constexpr int32_t PS_MINION_CHILD_HEADER2 = 5;
constexpr uint32_t PS_MINION_MSG_GET_SELECTION = 70; // result: three words
constexpr uint32_t PS_MINION_MSG_TAKE_CHANGED = 71; // result: uint32_t
// Class flags that list a team agent, and the one of the second group.
constexpr uint32_t PS_MINION_CLASS_LISTED = 0x100;
constexpr uint32_t PS_MINION_CLASS_SECOND = 0x4000;
constexpr uint32_t PS_MINION_CLASS_COMPACT = 0x400;

// The windows.
int32_t PartySearch (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchDescProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchPartyListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchPartyHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchPartyEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchHenchmanListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchHenchmanEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchHeroListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchHeroEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtSearchTextMarginsProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtRedirectProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PartyMinions (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtMinionRosterProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtObservedPartiesHudProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtObservedPartiesPanelProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Posts UI_MSG_OBSERVED_TEAMS with the observed game's teams in the
// mission client's order (none outside an observed game map).
void PsObservedTeamsUpdate ();

// The flag preference that is set while the type's category is
// collapsed; PREF_FLAGS for a type that has none.
unsigned PsSearchTypeCollapsePref (uint32_t type);
