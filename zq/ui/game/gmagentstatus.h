// The agent windows' building blocks: the status panel of one agent or
// party player (name label, status dot, health and energy bars), the
// game view's target frame, the agent name control and the status dot.
//
// Everything runs on the game's event context.
#pragma once

#include "engine/frame/frame.h"
#include "zq/agentview/av.h"

#include <array>
#include <cstdint>

// ---------------------------------------------------------------------------
// Status panel.

constexpr uint32_t AGENT_STATUS_STYLE_NO_DOT = 0x1000;
constexpr uint32_t AGENT_STATUS_STYLE_PROPORTIONAL = 0x2000;
constexpr uint32_t AGENT_STATUS_STYLE_SHOW_ACTION = 0x4000;
constexpr uint32_t AGENT_STATUS_STYLE_HIGHLIGHT = 0x8000;
constexpr uint32_t AGENT_STATUS_STYLE_SHOW_ENERGY = 0x10000;
constexpr uint32_t AGENT_STATUS_STYLE_SHOW_HEALTH = 0x20000;
constexpr uint32_t AGENT_STATUS_STYLE_GREY_ABSENT = 0x40000;
constexpr uint32_t AGENT_STATUS_STYLE_BARS_ONLY = 0x80000;
constexpr uint32_t AGENT_STATUS_STYLE_HEALTH_COLOR_ID = 0x100000;
constexpr uint32_t AGENT_STATUS_STYLE_CHILD_ALT = 0x200000;
constexpr uint32_t AGENT_STATUS_STYLE_ASSUME_FULL = 0x400000;

// The panel's state flags.
constexpr uint32_t AGENT_STATUS_FLAG_DEAD = 0x1;
constexpr uint32_t AGENT_STATUS_FLAG_INACTIVE = 0x2;
constexpr uint32_t AGENT_STATUS_FLAG_MOUSE_OVER = 0x4;
constexpr uint32_t AGENT_STATUS_FLAG_ABSENT = 0x8;
constexpr uint32_t AGENT_STATUS_FLAG_SELECTED = 0x10;

constexpr int32_t AGENT_STATUS_CHILD_ACTION = 0;
constexpr int32_t AGENT_STATUS_CHILD_PARTY_ICON = 1;
constexpr int32_t AGENT_STATUS_CHILD_NAME = 2;
constexpr int32_t AGENT_STATUS_CHILD_HEALTH = 3;
constexpr int32_t AGENT_STATUS_CHILD_ENERGY = 4;
constexpr int32_t AGENT_STATUS_CHILD_DOT = 5;

// Private messages; the argument is a word.
constexpr uint32_t AGENT_STATUS_MSG_SET_AGENT = 70;
constexpr uint32_t AGENT_STATUS_MSG_SET_ACTIVE = 71;
constexpr uint32_t AGENT_STATUS_MSG_SET_PLAYER = 72;
constexpr uint32_t AGENT_STATUS_MSG_SET_SELECTED = 73;
constexpr uint32_t AGENT_STATUS_MSG_NAME_TEXT = 74; // passed to the name as 75
constexpr uint32_t AGENT_STATUS_MSG_NAME_PROFESSION = 75; // passed to the name as 76
// The panel's state flags, for its owners.
constexpr uint32_t AGENT_STATUS_MSG_GET_FLAGS = 76; // result: uint32_t

// Bars count in this many steps.
constexpr uint32_t AGENT_STATUS_BAR_STEPS = 2048;
// The stat look's neutral colour and skin until the next update.
constexpr uint32_t AGENT_STATUS_COLOR_NONE = 8;
constexpr uint32_t AGENT_STATUS_SKIN_NEUTRAL = 9;

// The name colours.
constexpr uint32_t AGENT_STATUS_COLOR_NORMAL = 0xffffffff;
constexpr uint32_t AGENT_STATUS_COLOR_INACTIVE = 0xff808080;
constexpr uint32_t AGENT_STATUS_COLOR_DEAD = 0xffa0a0a0;
constexpr uint32_t AGENT_STATUS_COLOR_ABSENT = 0xffc0c0c0;
constexpr uint32_t AGENT_STATUS_COLOR_SELECTED = 0xffffeb46;
uint32_t GmAgentStatusNameColor (uint32_t flags, uint32_t style);

// What one bar shows: its value and marker in AGENT_STATUS_BAR_STEPS, its
// number (-1 for none) and its regeneration pips.
struct GmAgentStatusBarLook {
    uint32_t value;
    uint32_t marker;
    int32_t number;
    int32_t pips;
};
// The bar of a statistic, with a regeneration scale, a minimum number and
// a cap (0: none). Server values are clamped before they are rounded: a
// number past the bar's range shows as its bound.
GmAgentStatusBarLook GmAgentStatusComputeBar (const CharStatInfo & stat, bool barsOnly, bool dead, float regenScale, float minimum, float cap);

// The health bar's skin, colour and cap for a known character.
struct GmAgentStatusHealthLook {
    uint32_t skin;
    uint32_t color;
    float cap;
};
GmAgentStatusHealthLook GmAgentStatusHealthStyle (uint32_t style, uint32_t status, bool liveView, uint8_t colorId);

// The panel's size for the space available.
MathVec2 GmAgentStatusMeasure (uint32_t style, float width, float height);

// The call-outs of a click on a bars-only panel with the call-out key
// held, in order: dead, or health then energy (each when its bar is shown).
constexpr unsigned AGENT_STATUS_CALL_OUT_DEAD = 0;
constexpr unsigned AGENT_STATUS_CALL_OUT_ENERGY = 1;
constexpr unsigned AGENT_STATUS_CALL_OUT_HEALTH = 5;
constexpr unsigned AGENT_STATUS_CALL_OUT_NONE = ~0u;
std::array<unsigned, 2> GmAgentStatusCallOuts (bool health, bool energy, bool dead);

// The select flags of a click on the panel.
uint32_t GmAgentStatusClickFlags (uint32_t style, bool doubleClick);

// The panel's frame procedure; the create parameter is the agent id.
int32_t GmAgentStatusProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The party member icon a panel of a party player shows in an outpost
// while the member's flag 2 is set.
int32_t GmAgentStatusPartyIconProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// The target frame: the panel of the manually chosen target with a button
// that clears the choice; shown only while both a target and a manual
// target exist.

constexpr int32_t AGENT_SELECTION_CHILD_PANEL = 0;
constexpr int32_t AGENT_SELECTION_CHILD_BACKDROP = 1;
constexpr int32_t AGENT_SELECTION_CHILD_CLEAR = 2;
constexpr float AGENT_SELECTION_FADE_FROM = 0.65f;
constexpr float AGENT_SELECTION_FADE_SECONDS = 0.25f;
constexpr uint32_t AGENT_SELECTION_BACKDROP_ALPHA = 0x80;
// The four-character team tokens of targets that get no backdrop.
constexpr uint32_t AGENT_SELECTION_TEAM_NONC = 0x6e6f6e63;
constexpr uint32_t AGENT_SELECTION_TEAM_NONN = 0x6e6f6e6e;
constexpr uint32_t AGENT_SELECTION_MISSION_FLAG_NO_BACKDROP = 0x20000;
// The backdrop's colour for a target: 0 for none.
struct GmAgentSelectionFacts {
    bool outpost;
    bool liveView;
    uint32_t missionFlags;
    uint8_t allegiance;
    uint32_t teamToken;
    uint32_t nameColor;
};
uint32_t GmAgentSelectionBackdrop (const GmAgentSelectionFacts & facts);

int32_t GmAgentSelectionProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmAgentSelectionButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// Agent name control: the agent's name over its professions and level.

constexpr uint32_t AGENT_NAME_STYLE_NO_LEVEL = 0x1000;
constexpr uint32_t AGENT_NAME_STYLE_NO_NAME = 0x2000;
constexpr uint32_t AGENT_NAME_STYLE_FAINT = 0x4000;
constexpr uint32_t AGENT_NAME_STYLE_PROFESSION = 0x8000;
constexpr int32_t AGENT_NAME_CHILD_NAME = 0;
constexpr int32_t AGENT_NAME_CHILD_PROFESSION = 1;
constexpr uint32_t AGENT_NAME_MSG_SET_AGENT = 70; // agent as a word
constexpr uint32_t AGENT_NAME_MSG_SET_COLOR = 71; // const uint32_t *
constexpr uint32_t AGENT_NAME_MSG_SET_AUTO = 72; // word: 0 stops the automatic texts
constexpr uint32_t AGENT_NAME_MSG_SET_TEXT_FLAGS = 73; // word
constexpr uint32_t AGENT_NAME_MSG_SET_PLAYER = 74; // player id as a word
constexpr uint32_t AGENT_NAME_MSG_SET_NAME = 75; // coded text
constexpr uint32_t AGENT_NAME_MSG_SET_PROFESSION = 76; // const GmAgentNameProfession *
struct GmAgentNameProfession {
    uint32_t primary;
    uint32_t secondary;
    int32_t level; // -1: none
};
int32_t GmAgentNameProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The leader's name and profession lines of a party row: a class over the
// agent name control. 74 (player id as a word) shows that player's name
// and professions, 71 (const uint32_t * ARGB) the colour of both lines.
constexpr uint32_t GM_NAME_PROFESSION_MSG_SET_COLOR = AGENT_NAME_MSG_SET_COLOR;
constexpr uint32_t GM_NAME_PROFESSION_MSG_SET_PLAYER = AGENT_NAME_MSG_SET_PLAYER;
int32_t GmNameProfessionProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The professions-and-level text (coded, in a buffer of the text engine):
// level -1 leaves the level out. Professions past the table count as none.
const wchar_t * GmProfessionText (uint32_t primary, uint32_t secondary, int32_t level);
const wchar_t * GmAgentProfessionText (AgentId agent, bool withLevel);
// An agent's name as coded text, null when it has none. The controlled
// character before the server's player record has named it (a window
// reopened as the world is entered) goes by the name it entered the world
// with, shown as it stands.
const wchar_t * GmAgentNameText (AgentId agent);

// ---------------------------------------------------------------------------
// Status dot: tiny icons of one character's status bits.

constexpr int32_t AGENT_STATUS_DOT_CHILD_COMBO = 0;
constexpr unsigned AGENT_STATUS_DOT_ICONS = 4; // children 1 .. 4
constexpr uint32_t AGENT_STATUS_DOT_MSG_SET_AGENT = 70; // agent as a word
// The status bit each icon child 1 .. 4 shows.
constexpr uint32_t AGENT_STATUS_DOT_BITS[AGENT_STATUS_DOT_ICONS] = { 0x80, 0x2, 0x800, 0x8000 };
constexpr uint32_t AGENT_STATUS_DOT_CHANGED_MASK = 0x8882;
int32_t GmAgentStatusDotProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// Posse roster: a row of agent dolls, the player's character and its heroes
// in the own party, padded with empty dolls to eight; one of them is
// selected, the same one in every roster.

constexpr int32_t POSSE_CHILD_DOLL_FIRST = 0x1000000; // + agent
constexpr int32_t POSSE_CHILD_DOLL_TERM = 0x2000000;
constexpr unsigned POSSE_DOLLS = 8;
constexpr float POSSE_DOLL_MAX = 45;
constexpr uint32_t POSSE_COLOR_UNSELECTED = 0xff100060;
constexpr uint32_t POSSE_COLOR_SELECTED = 0xfff0d050;
constexpr uint32_t POSSE_COLOR_PLACEHOLDER = 0xff000000;
constexpr uint32_t POSSE_MSG_GET_SELECTED = 70; // msg: uint32_t * out
constexpr uint32_t POSSE_MSG_SELECT = 71; // agent as a word
constexpr uint32_t POSSE_NOTIFY_SELECTED = 6; // value: the agent
// The roster's size for a width and a number of dolls and placeholders.
MathVec2 GmPosseRosterMeasure (float width, unsigned dolls);
int32_t GmPosseRosterProc (const FrameMsgHdr & hdr, void * msg, void * result);
