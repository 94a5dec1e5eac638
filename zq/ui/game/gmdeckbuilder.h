// The deck builder: the skills of the controlled character or a hero, its
// attribute points, secondary profession, skill templates and the roster
// of heroes; the skill bar with its descriptions or with the list of every
// skill the agent may take (preference flag 12).
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The game view's dialog row.
constexpr unsigned GM_DIALOG_DECK_BUILDER = 10;
constexpr int32_t GM_DECK_CHILD_ATTRIBS = 0;
constexpr int32_t GM_DECK_CHILD_PROFESSION = 1;
constexpr int32_t GM_DECK_CHILD_BORDER = 2;
constexpr int32_t GM_DECK_CHILD_LABEL = 3;
constexpr int32_t GM_DECK_CHILD_ROSTER = 4;
constexpr int32_t GM_DECK_CHILD_PANE = 5;
constexpr int32_t GM_DECK_CHILD_TEMPLATES = 6;
constexpr int32_t GM_DECK_PANEL_CHILD_LIST = 0;
constexpr int32_t GM_DECK_PANEL_CHILD_HEADER = 1;
constexpr int32_t GM_DECK_PANE_CHILD_TOGGLE = 0;
constexpr int32_t GM_DECK_PANE_CHILD_VIEW = 1;
constexpr int32_t GM_DECK_PANE_CHILD_BAR = 2;
constexpr int32_t GM_DECK_PANE_CHILD_LIST = 3;
constexpr int32_t GM_DECK_PANE_CHILD_EMPTY_HINT = 4;
constexpr int32_t GM_DECK_PANE_CHILD_OUTPOST_HINT = 5;
constexpr int32_t GM_DECK_PAGE_CHILD_ICON_FIRST = 0;
constexpr int32_t GM_DECK_PAGE_CHILD_TEXT_FIRST = 8;
// The private message of the panel, the page and the pane: the agent (as
// the message word).
constexpr uint32_t GM_DECK_MSG_SET_AGENT = FRAME_MSG_EX;
// The window's agent (out uint32_t) and the pane's sealed deck (out
// GmDeckSealed).
constexpr uint32_t GM_DECK_MSG_GET = FRAME_MSG_EX + 1;
// The preference flags: the attribute list open, the list mode, the
// attribute panel seen.
constexpr unsigned GM_DECK_PREF_ATTRIBS_OPEN = 11;
constexpr unsigned GM_DECK_PREF_LIST_MODE = 12;
constexpr unsigned GM_DECK_PREF_ATTRIBS_SEEN = 49;
constexpr unsigned GM_DECK_PREF_DESCRIPTIONS = 50;
constexpr uint32_t UI_MSG_SEALED_DECK_SEED = 0x10000061; // the seed as the message
// The window's create parameter: null, or a pointer to the agent to show.
int32_t GmDeckBuilderProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmDeckAttribPanelProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmDeckSkillPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmDeckSkillPaneProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmDeckToggleProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The agent the window shows (0 none).
uint32_t GmDeckBuilderGetAgent (FrameId window);
// The skill a list shows for a skill: its linked skill under the mission
// rules that substitute them.
uint32_t GmDeckShownSkill (uint32_t skillId);
// The context word that keeps the agent's list selection; null for an
// agent without one.
uint32_t * GmDeckListState (uint32_t agentId);
// The sealed deck of a pane: seed (0 none), deck size, five options, show-all.
struct GmDeckSealed {
    uint32_t seed;
    uint32_t size;
    uint32_t options[5];
    uint32_t showAll;
};
GmDeckSealed GmDeckSkillPaneGetSealed (FrameId pane);
