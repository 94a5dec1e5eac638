// The attributes window of the game view: the equipment doll, name and
// professions, the experience bar with the level and the skill points, and
// three pages (account, factions, titles); the attribute list the deck
// builder shows; the character stat line and the attribute tooltip.
//
// Everything reads the character client again on each refresh and follows
// its broadcasts; the only requests are the attribute changes of the list
// and the title display of the title page.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The window (the game view's "Attributes" dialog row) and its stats panel.
constexpr int32_t ATTRIB_CHILD_STATS = 0;
constexpr int32_t ATTRIB_CHILD_DOLL = 1;
constexpr int32_t ATTRIB_CHILD_PAGES = 2;
constexpr int32_t ATTRIB_CHILD_NAME = 3;
constexpr int32_t ATTRIB_CHILD_PROFESSIONS = 4;
constexpr int32_t ATTRIB_STATS_CHILD_BAR = 0;
constexpr int32_t ATTRIB_STATS_CHILD_LEVEL = 1;
constexpr int32_t ATTRIB_STATS_CHILD_SKILL_POINTS = 2;
constexpr int32_t ATTRIB_PAGE_ACCOUNT = 0;
constexpr int32_t ATTRIB_PAGE_FACTIONS = 1;
constexpr int32_t ATTRIB_PAGE_TITLES = 2;
constexpr float ATTRIB_DOLL_SIZE = 52;
// The doll's messages: the agent, and the two records the window gives.
constexpr uint32_t ATTRIB_DOLL_MSG_SET_AGENT = 84;
constexpr uint32_t ATTRIB_DOLL_MSG_SET_SLOTS = 88;
constexpr uint32_t ATTRIB_DOLL_MSG_SET_VIEW = 90;
// The level at which the experience tooltip stops naming the next level.
constexpr uint32_t ATTRIB_LEVEL_TOP_TEXT = 20;
int32_t Attributes (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribStatsProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The page the window shows when it opens next (the last one shown).
int32_t AttribGetLastPage ();
void AttribResetLastPage ();
// The experience tooltip's text.
const wchar_t * AttribExperienceTipText ();

// The attribute list of one agent: rows of name, level and the lowering
// and raising buttons. Its create parameter is unused; the agent comes with
// ATTRIB_LIST_MSG_SET_AGENT (the id as the message). Unless the list has
// ATTRIB_LIST_STYLE_NO_BACKGROUND its view gets the background class.
constexpr uint32_t ATTRIB_LIST_STYLE_NO_BACKGROUND = 0x1000;
constexpr uint32_t ATTRIB_LIST_MSG_SET_AGENT = FRAME_MSG_EX;
constexpr int32_t ATTRIB_LIST_CHILD_VIEW = 0;
constexpr int32_t ATTRIB_ROW_CHILD_DEC = 0;
constexpr int32_t ATTRIB_ROW_CHILD_INC = 1;
constexpr int32_t ATTRIB_ROW_CHILD_LEVEL = 2;
constexpr int32_t ATTRIB_ROW_CHILD_NAME = 3;
constexpr uint32_t ATTRIB_NAME_COLOR = 0xffffeab8;
constexpr uint32_t ATTRIB_LEVEL_COLOR_BELOW = 0xffe65046;
constexpr uint32_t ATTRIB_LEVEL_COLOR_ABOVE = 0xff4bb3f6;
constexpr uint32_t ATTRIB_LEVEL_COLOR_EQUAL = 0xfff0f0f0;
// The mission flag under which ranks stay as they are outside outposts.
constexpr uint32_t ATTRIB_MISSION_FLAG_LOCKED = 0x40000;
struct AttribRowParam {
    uint32_t agentId;
    uint32_t attribute;
};
int32_t AttribListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribListItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribBtnDecProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribBtnIncProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribBtnSkinProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribLevelProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The skin's image (0..7: state + 4 x kind) and its label's colour and
// offset for a state: 0 normal, 1 hot, 2 pushed, 3 disabled.
constexpr unsigned ATTRIB_BTN_DEC = 0;
constexpr unsigned ATTRIB_BTN_INC = 1;
struct AttribBtnLook {
    unsigned image;
    uint32_t color;
    float dx, dy;
};
AttribBtnLook AttribBtnGetLook (unsigned kind, unsigned state, bool mouseOver);
// The state a button shows: 3 disabled, 2 pushed, 1 under the mouse or
// focused, else 0.
unsigned AttribBtnState (FrameId button);
// The preference system's value list of list 0: {1, 0}; false for other
// lists.
bool AttribPrefValueList (unsigned list, unsigned * count, const int32_t ** values);

// The faction page and its rows (one per faction, codes 0..3).
constexpr unsigned ATTRIB_FACTIONS = 4;
constexpr int32_t ATTRIB_FACTION_CHILD_SEPARATOR = 0;
constexpr int32_t ATTRIB_FACTION_CHILD_ICON = 1;
constexpr int32_t ATTRIB_FACTION_CHILD_BAR = 2;
constexpr int32_t ATTRIB_FACTION_CHILD_NAME = 3;
// The page's view and the rows' position flags (message 70).
constexpr int32_t ATTRIB_PAGE_CHILD_VIEW = 0;
constexpr uint32_t ATTRIB_ROW_MSG_SET_POSITION = FRAME_MSG_EX;
constexpr uint32_t ATTRIB_ROW_MSG_GET_POSITION = FRAME_MSG_EX + 1; // result: uint32_t
constexpr uint32_t ATTRIB_ROW_FIRST = 0x1;
constexpr uint32_t ATTRIB_ROW_LAST = 0x2;
int32_t AttribFactionPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribFactionRowProc (const FrameMsgHdr & hdr, void * msg, void * result);
uint32_t AttribFactionRowGetPosition (FrameId row);
const wchar_t * AttribFactionTipText (unsigned faction);

// The title page: one row per title with points, kept sorted.
constexpr int32_t ATTRIB_TITLE_CHILD_DISPLAY = 0;
constexpr int32_t ATTRIB_TITLE_CHILD_PANEL = 1;
constexpr int32_t ATTRIB_TITLE_CHILD_BAR = 2;
constexpr int32_t ATTRIB_TITLE_CHILD_NAME = 3;
int32_t AttribTitlePageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribTitleRowProc (const FrameMsgHdr & hdr, void * msg, void * result);
// True when the row of title a belongs after the row of title b.
bool AttribTitleCompare (FrameId a, FrameId b);
uint32_t AttribTitleRowGetPosition (FrameId row);
// The progress of a title record: value of maximum (maximum at least 1).
struct AttribTitleFraction {
    uint32_t value;
    uint32_t maximum;
};
AttribTitleFraction AttribTitleGetFraction (unsigned index);
const wchar_t * AttribTitleTipText (unsigned index);

// The account page inside its scroll view, its counter section and rows.
constexpr int32_t ATTRIB_ACCOUNT_CHILD_OFFER = 0;
constexpr int32_t ATTRIB_ACCOUNT_CHILD_NAME = 1;
constexpr int32_t ATTRIB_ACCOUNT_CHILD_NOTICE = 2;
constexpr int32_t ATTRIB_ACCOUNT_CHILD_SECTION = 4;
constexpr int32_t ATTRIB_SECTION_CHILD_HEADER = 0;
constexpr int32_t ATTRIB_SECTION_CHILD_LIST = 1;
constexpr int32_t ATTRIB_COUNTER_CHILD_STAT = 0;
constexpr unsigned ATTRIB_COUNTER_KINDS = 6;
constexpr uint32_t UI_MSG_ACCOUNT_PAGE_OFFER = 0x10000176;
constexpr uint32_t UI_MSG_CHAR_UNLOCK_SET = 0x100000c0; // {bit, value}
constexpr uint32_t UI_MSG_CHAR_UNLOCKS_LOADED = 0x100000c5;
constexpr uint32_t ATTRIB_UNLOCK_NOTICE_BIT = 549;
int32_t AttribAccountPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribAccountSectionProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AttribAccountCounterProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The stat line: one character stat (the create parameter, as a word) with
// its label and tooltip.
constexpr int32_t GM_CHAR_STAT_CHILD = 0;
int32_t GmCharStat (const FrameMsgHdr & hdr, void * msg, void * result);
const wchar_t * GmCharStatTipText (unsigned stat);
// The attribute tooltip; its create parameter is an AttribRowParam and its
// tooltip style picks the parts it tells.
constexpr uint32_t GM_TIP_ATTRIB_LEVEL = 0x1000;
constexpr uint32_t GM_TIP_ATTRIB_DEC = 0x2000;
constexpr uint32_t GM_TIP_ATTRIB_INC = 0x4000;
int32_t GmTipCharAttrib (const FrameMsgHdr & hdr, void * msg, void * result);
const wchar_t * GmTipCharAttribText (unsigned agentId, unsigned attribute, uint32_t parts);
