// The HUD's bars: the skill bar with its eight slots, the weapon bar, the
// effects window with its effect and status icons, the skill monitor and
// warm-up bar, the damage monitor and the bundle button. The game view
// creates them as its children; the hero and pet commanders and the deck
// builder make skill bars and effects windows of their own.
#pragma once

#include "engine/frame/frame.h"
#include "zq/item/cli/itemcli.h"

#include <cstdint>

// Mouse operations and drop answers shared by the windows that drag.
constexpr uint32_t MOUSE_OP_DRAG_ITEM = 5;
constexpr uint32_t MOUSE_OP_DRAG_SKILL = 8;
constexpr uint32_t GM_DROP_ANSWER_MOVE = 3;
constexpr uint32_t GM_DROP_ANSWER_LEAVE = 5; // a skill leaves its bar
constexpr uint32_t GM_DROP_ANSWER_EQUIP = 6;
// The record of MOUSE_OP_DRAG_SKILL: hotKeyIndex is the source slot, or
// GM_SKILL_DRAG_ELSEWHERE from any other window.
constexpr uint32_t GM_SKILL_DRAG_ELSEWHERE = 8;
struct GmSkillDrag {
    uint32_t skillId;
    uint32_t agentId;
    uint32_t hotKeyIndex;
};

// Requests of the HUD carried out by the game view and the deck builder.
constexpr uint32_t UI_MSG_DECK_BUILDER_AGENT = 0x1000018b; // the agent in place of a record
constexpr uint32_t UI_MSG_DECK_BUILDER_AGENT_QUERY = 0x1000018c; // out word
constexpr uint32_t UI_MSG_DECK_BUILDER_OPEN = 0x1000018d; // the agent in place of a record
constexpr uint32_t UI_MSG_HINT_TARGET = 0x1000019a; // the element's code in place of a record
constexpr uint32_t UI_MSG_ACTIONS_SUPPRESSED_QUERY = 0x1000019b; // out word
constexpr uint32_t UI_MSG_EQUIP_ITEM_REQUEST = 0x1000019d; // {item, agent}
// The hint codes of the controlled character's slots 0 .. 7.
constexpr uint32_t GM_HINT_TARGET_SKILL_SLOT_FIRST = 6;

// Whether a key bound to the report command is held (never while
// observing).
constexpr uint32_t GM_KEY_COMMAND_REPORT = 148;
bool GmIsReportKeyDown ();

// The skill bar. Private messages of the bar: 70 out MathVec2 (the size of
// slot 0), 71 the agent (by value).
int32_t GmSkillBarProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmSkillSlotProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t SKILL_SLOT_STYLE_ALWAYS_TIP = 0x1000;
constexpr uint32_t SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON = 0x2000;
constexpr uint32_t SKILL_SLOT_STYLE_USE_ON_CLICK = 0x4000;
constexpr uint32_t SKILL_BAR_STYLE_ART = 0x8000;
constexpr uint32_t SKILL_BAR_STYLE_SINGLE_ROW = 0x10000;
// The bar's backdrops (art cut in thirds of 64 by 64) in a game map and in
// an outpost, along a bottom or top edge and along a side.
constexpr uint32_t SKILL_BAR_ART_GAME = 143021;
constexpr uint32_t SKILL_BAR_ART_GAME_SIDE = 143022;
constexpr uint32_t SKILL_BAR_ART_OUTPOST = 143023;
constexpr uint32_t SKILL_BAR_ART_OUTPOST_SIDE = 143024;
constexpr uint32_t SKILL_BAR_MSG_GET_ICON_DIMS = FRAME_MSG_EX;
constexpr uint32_t SKILL_BAR_MSG_SET_AGENT = FRAME_MSG_EX + 1;
constexpr uint32_t SKILL_SLOT_MSG_SET_AGENT = FRAME_MSG_EX;
constexpr uint32_t SKILL_SLOT_MSG_SET_MODE = FRAME_MSG_EX + 1; // const GmSkillSlotMode *
struct GmSkillSlotMode {
    uint32_t modeEdge; // 0 bottom, 1 left, 2 right, 3 top
    uint32_t modeType; // 0 game map, 1 outpost
};
constexpr uint32_t SKILL_BAR_MODE_EDGES = 4;
constexpr uint32_t SKILL_BAR_MODE_TYPES = 2;
constexpr int32_t SKILL_SLOT_CHILD_DARKENER = 0;
constexpr int32_t SKILL_SLOT_CHILD_ICON = 2;
constexpr uint32_t SKILL_SLOT_DARKENER_COLOR = 0xa0000000;
// The bar's cursors while a slot's skill is dragged, and the chat text of
// a skill that left the bar for a new one.
constexpr uint32_t SKILL_SLOT_CURSOR_ACCEPT = 9075;
constexpr uint32_t SKILL_SLOT_CURSOR_REFUSE = 8957;
constexpr uint32_t SKILL_SLOT_CURSOR_REFUSE_FILE = 89820;
constexpr uint32_t SKILL_SLOT_TEXT_REMOVED = 72196;
constexpr uint32_t SKILL_SLOT_PREF_NO_TIPS = 52;
// The bar's grid for a rect: columns, rows and the slots' size.
struct GmSkillBarGrid {
    unsigned columns;
    unsigned rows;
    float icon;
};
GmSkillBarGrid GmSkillBarGetGrid (float width, float height, bool singleRow);
// Places a skill dragged from elsewhere on the slot of the agent's bar, as
// a drop does.
void GmSkillSlotPlaceSkill (unsigned agentId, unsigned hotKey, uint32_t sourceSkillId);

// The weapon bar. Private messages of the bar (from the game view's keys):
// 70 the set (by value), 71 the direction (by value; non-zero forward).
int32_t GmWeaponBarProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmWeaponSlotProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t WEAPON_BAR_MSG_SELECT = FRAME_MSG_EX;
constexpr uint32_t WEAPON_BAR_MSG_CYCLE = FRAME_MSG_EX + 1;
constexpr uint32_t WEAPON_SLOT_MSG_SHOW_SET = 0x100000e7; // {0, shown set}
constexpr int32_t WEAPON_SLOT_CHILD_FIRST = 0x10000000; // + set
constexpr unsigned WEAPON_BAR_PREF_SET_FIRST = 13; // flags 13 .. 16
constexpr uint32_t WEAPON_BAR_BACKGROUND_FILE = 144758;
constexpr uint32_t WEAPON_BAR_GLYPH_FILE = 143032;
constexpr uint32_t WEAPON_BAR_KEY_COMMAND_FIRST = 129;
constexpr uint32_t WEAPON_SLOT_NO_KEY = 117;
// The weapon bar's grid: columns, rows and the slots' size (neighbours
// overlap by a quarter).
struct GmWeaponBarGrid {
    unsigned columns;
    unsigned rows;
    float size;
};
GmWeaponBarGrid GmWeaponBarGetGrid (float width, float height);
// The glyph cell of an OS key index in the key glyph atlas.
unsigned GmWeaponSlotGlyph (uint32_t key);
// A slot's state, for its owners' tests.
struct GmWeaponSlotState {
    bool current;
    float growth;
    uint32_t weaponId;
    uint32_t offHandId;
    uint32_t key;
};
bool GmWeaponSlotGetState (FrameId slot, GmWeaponSlotState * state);

// The effects window (GmEffect). Private messages: 70 the agent (by
// value), 71 const float * icon size. Container styles: upkeep mode, fixed
// size, compact icons.
int32_t GmEffectProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmEffectSkillProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmEffectUpkeepProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmEffectMissionProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmEffectCounterProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmEffectMoraleProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The current mission's completion, as the mission status icon shows it:
// missions of kind 5 or 6 can be completed; in world 0 a mission is
// complete when its bits of both mission bit arrays are set, in worlds 2,
// 4, 5 and 6 it uses medals and is complete at CharCliMissionGetState 3.
struct GmEffectMissionState {
    bool canComplete;
    bool complete;
    bool usesMedals;
};
GmEffectMissionState GmEffectGetMissionState ();
// The icon's good state (its image 1 and gold bar): not a counted map
// with things left, and a mission that is complete or cannot be.
bool GmEffectMissionIsGood (uint32_t left);
constexpr uint32_t GM_EFFECT_MSG_SET_AGENT = FRAME_MSG_EX;
constexpr uint32_t GM_EFFECT_MSG_SET_ICON_SIZE = FRAME_MSG_EX + 1;
constexpr uint32_t GM_EFFECT_STYLE_FIXED_SIZE = 0x1000;
constexpr uint32_t GM_EFFECT_STYLE_UPKEEP = 0x2000;
constexpr uint32_t GM_EFFECT_STYLE_COMPACT = 0x4000;
constexpr int32_t CTL_EFFECT_MISSION = 1;
constexpr int32_t CTL_EFFECT_COUNTER = 2;
constexpr int32_t CTL_EFFECT_MORALE = 3;
constexpr int32_t CTL_EFFECT_SKILL_FIRST = 4;
constexpr int32_t CTL_EFFECT_SKILL_TERM = 0x1000004;
constexpr int32_t CTL_EFFECT_UPKEEP_FIRST = 0x1000004;
constexpr int32_t CTL_EFFECT_UPKEEP_TERM = 0x2000004;
constexpr uint32_t GM_EFFECT_GROUP_UNSORTED = 14;
constexpr uint32_t GM_EFFECT_SKILL_MISSION_MARKER = 1912;
constexpr uint32_t GM_EFFECT_SKILL_CALL_OUT_ACTION = 2854;
constexpr unsigned GM_EFFECT_PREF_NO_TIPS = 51;
// Messages of the icons (from the container).
constexpr uint32_t GM_EFFECT_ICON_MSG_ACTIVATE = FRAME_MSG_EX;
constexpr uint32_t GM_EFFECT_ICON_MSG_PLACEMENT = FRAME_MSG_EX + 1; // flags by value
constexpr uint32_t GM_EFFECT_ICON_MSG_ADD = FRAME_MSG_EX + 2; // const CharBuff *
constexpr uint32_t GM_EFFECT_NOTIFY_ACTIVATE = FRAME_NOTIFY_EX;
constexpr uint32_t GM_EFFECT_NOTIFY_REMOVE = FRAME_NOTIFY_EX + 1;
// The sort group of a skill effect by the skill's type (13 for another type
// of 1..29, GM_EFFECT_GROUP_UNSORTED outside).
uint32_t GmEffectGetSkillGroup (unsigned skillId);
// Where the container's icons go for a client w x h, its icon size and
// placement flags: count positions in children order. And its measure for
// k icons.
void GmEffectGetLayout (float width, float height, float iconSize, uint32_t placement, unsigned count, MathVec2 positions[], float * side);
MathVec2 GmEffectMeasure (float width, float height, float iconSize, unsigned count);
// A skill effect icon's state, for its owners' tests.
struct GmEffectSkillState {
    unsigned stacks;
    uint32_t shownRank;
    float longest, elapsed, duration, nextBlink;
};
bool GmEffectSkillGetState (FrameId icon, GmEffectSkillState * state);
// The morale icon's text for a morale ("+10%", "-5%").
void GmEffectMoraleText (uint32_t morale, wchar_t out[8]);

// The skill monitor and the warm-up bar.
int32_t GmSkillMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmSkillAgentMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmSkillWarmupProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t UI_MSG_SKILL_ACTIVATION_CANCELED = 0x10000023; // {agent, skill}
constexpr uint32_t UI_MSG_SKILL_ACTIVATION_DONE = 0x10000024; // {agent, skill}
constexpr uint32_t UI_MSG_SKILL_INSTANT_USED = 0x10000025; // {agent, skill}
constexpr uint32_t UI_MSG_SKILL_ACTIVATION_STOPPED = 0x10000026; // {agent, skill}
constexpr uint32_t UI_MSG_SKILL_ACTIVATION_STARTED = 0x10000027; // UiMsgSkillActivation
struct UiMsgSkillActivation {
    uint32_t agentId;
    uint32_t skillId;
    float seconds;
};
constexpr int32_t CHILD_MONITOR_FIRST = 0x1000000;
constexpr int32_t CHILD_MONITOR_TERM = 0x1ffffff;
constexpr int32_t CHILD_FAST_BOOST_FIRST = 0x1000000;
constexpr int32_t CHILD_FAST_BOOST_TERM = 0x1ffffff;
constexpr int32_t CHILD_WARMUP_FIRST = 0x2000000;
constexpr int32_t CHILD_WARMUP_TERM = 0x2ffffff;
constexpr float GM_SKILL_WARMUP_MIN_SECONDS = 1.5f;
// To an agent monitor or the warm-up bar: the ids it takes next, for tests
// of their wrap. msg: const int32_t[2] {activation id, instant id} (the
// warm-up bar reads the first: the id it moves on from).
constexpr uint32_t GM_SKILL_MONITOR_MSG_SET_IDS = FRAME_MSG_EX;

// The damage monitor and its rows.
int32_t GmDmgMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmDmgMonitorRowProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t UI_MSG_AGENT_DAMAGED = 0x1000000b; // GmDamageRecord
struct GmDamageRecord {
    uint32_t amount;
    uint32_t skillId;
};
constexpr int32_t GM_DMG_MONITOR_CHILD_LIST = 0;
constexpr int32_t GM_DMG_ROW_CHILD_POP = 0;
constexpr int32_t GM_DMG_ROW_CHILD_NAME = 1;
constexpr int32_t GM_DMG_ROW_CHILD_COUNT = 2;
constexpr uint32_t GM_DMG_ROW_MSG_RESET = FRAME_MSG_EX;
constexpr uint32_t GM_DMG_ROW_MSG_GET_AGE = FRAME_MSG_EX + 1; // out float
constexpr uint32_t GM_DMG_ROW_MSG_GET_DAMAGE = FRAME_MSG_EX + 2; // out GmDamageRecord
constexpr uint32_t GM_DMG_ROW_MSG_HIT = FRAME_MSG_EX + 3;
constexpr uint32_t GM_DMG_ROW_MSG_SET = FRAME_MSG_EX + 4; // const GmDamageRecord *
constexpr float GM_DMG_ROW_FADE_AGE = 4.75f;
constexpr uint32_t GM_DMG_TEXT_HITS = 55319;

// The bundle button.
int32_t GmBundleProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t GM_BUNDLE_CHILD_BUTTON = 0;
constexpr uint32_t GM_BUNDLE_TEXT = 762;
