// The game view: the frame in which the player plays (child 6 of the Game
// frame), its HUD children shown and hidden by show type, and the 57
// floating dialogs it opens, toggles and remembers.
#pragma once

#include "zq/ui/controls/uictl.h"

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "zq/agentview/avcharact.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charwindow.h"

#include <cstdint>

// The Game frame's child that holds the view; bit 0 of its create
// parameter starts it with the HUD hidden for a cinematic.
constexpr int32_t UI_GAME_CHILD_GAME_VIEW = 6;
constexpr uint32_t GM_VIEW_STYLE = 0x80;
constexpr uintptr_t GM_VIEW_CREATE_HUD_HIDDEN = 0x1;

int32_t GmViewProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Control codes: the mapped children are 0 .. CONTROL_DIRECTLY_MAPPED_TERM - 1.
constexpr int32_t CONTROL_DIRECTLY_MAPPED_TERM = 134;
constexpr int32_t CONTROL_CINEMATIC = 1;
constexpr int32_t CONTROL_CREDITS_ROLL = 2;
constexpr int32_t CONTROL_CREDITS = 3;
constexpr int32_t CONTROL_BOOK = 10;
constexpr int32_t CONTROL_PERF = 7;
constexpr int32_t CONTROL_DIALOG_FIRST = 18;
constexpr int32_t CONTROL_BLURB = 94;
constexpr int32_t CONTROL_HINT = 95;
constexpr int32_t CONTROL_NOTIFY_TEXT = 96;
constexpr int32_t CONTROL_PARTY_MAIN = 89;
constexpr int32_t CONTROL_SCORE_SUMMARY = 100;
constexpr int32_t CONTROL_STAT_ENERGY = 108;
constexpr int32_t CONTROL_STAT_HEALTH = 109;
constexpr int32_t CONTROL_BTN_TRADE = 112;
constexpr int32_t CONTROL_WORLD_MAP = 133;
constexpr int32_t CONTROL_PARTY_SPAWNED = 134;

// Show types: a per-control switch, a running cinematic, the full-screen
// world map, the player's HUD layout preference.
constexpr unsigned SHOW_TYPE_CONTROL = 0;
constexpr unsigned SHOW_TYPE_CINEMATIC = 1;
constexpr unsigned SHOW_TYPE_WORLD_MAP = 2;
constexpr unsigned SHOW_TYPE_HUD_PREF = 3;
constexpr unsigned SHOW_TYPES = 4;

// Clears (shown) or sets the show type's bit in the control's hide byte,
// then shows an existing child exactly when its byte is 0.
void GmViewSetShown (FrameId view, int32_t controlCode, bool shown, unsigned showType);
// Show type 1 covers codes 10 .. 133, show type 2 codes 11 .. 131.
void GmViewSetShownAll (FrameId view, unsigned showType, bool shown);
uint8_t GmViewGetHideByte (int32_t controlCode);

// The customizable HUD elements: 26, or 9 while observing.
constexpr unsigned GM_HUD_CUSTOMIZE_MAX = 26;
constexpr unsigned GM_HUD_CUSTOMIZE_OBSERVING = 9;
struct GmHudCustomizeTable {
    const int32_t * codes;
    unsigned codeCount;
    const bool * alwaysShown;
    const unsigned * windowPrefs;
    unsigned term; // 135, read by the customize dialog
};
void GmViewGetHudCustomizeTable (GmHudCustomizeTable * table);
// Places one element from its window preference and shows it (show type
// 3) when it is always shown or the preference's visible bit is set. An
// element whose child does not exist keeps only its hide byte; a
// preference whose rectangle is all zero keeps the layout's placement.
void GmViewApplyHudPref (FrameId view, unsigned customizeIndex);

// Looks from the position at the target (up is -z) and gives the view the
// perspective of the field of view; a view volume reaching past
// ±1 000 000 is logged. A field of view not above 0 is not used, logged.
void GmViewSetCamera (FrameId view, const MathVec3 & position, const MathVec3 & target, float fov);
// Gives the transforms the camera the view last took: input comes between
// frames, when the interface's drawing has left its own in place, and a
// point on the screen is taken into the world through the view's. Nothing
// before the view took one.
void GmViewUseCamera ();
// The camera the view drew with last.
void GmViewGetCamera (MathVec3 * position, MathVec3 * target, float * fov);

// The view's size at its last layout (0 × 0 without a view).
void GmViewGetSize (float size[2]);

// Floating dialogs: row r is the view's child 18 + r.
constexpr unsigned GM_DIALOGS = 57;
constexpr unsigned DLG_AUTO_TOURN = 9;
constexpr unsigned DLG_DECK_BUILDER = 10;
constexpr unsigned DLG_SELECT_MISSION = 42;
constexpr unsigned DLG_VOTE = 56;
constexpr unsigned DLG_AGENT_COMMANDERS = 7;
constexpr unsigned DLG_ANNOUNCEMENT = 7;
constexpr unsigned DLG_FEAT_BOARD = 12;
constexpr unsigned DLG_DYE = 11;
constexpr unsigned DLG_INV_AUXILIARY = 20;
constexpr unsigned DLG_INV_EQUIP_SET = 21;
constexpr unsigned DLG_INVENTORY = 17;
constexpr unsigned DLG_INV_UPGRADE = 22;
constexpr unsigned DLG_HAIR_STYLE = 15;
constexpr unsigned DLG_INV_ACCOUNT = 18;
constexpr unsigned DLG_NPC_INTERACT = 25;
constexpr unsigned DLG_PARTY_BATTLE = 27;
constexpr unsigned DLG_PARTY_SEARCH = 29;
constexpr unsigned DLG_PARTY_MINIONS = 28;
constexpr unsigned DLG_PVP_ITEM_CREATE = 38;
constexpr unsigned DLG_TEMPLATES_MANAGE = 50;
constexpr unsigned DLG_TRADE = 53;
constexpr unsigned DLG_VENDOR = 54;
constexpr unsigned DLG_VENDOR_NPC = 55;
// A row without a window preference, a command key or a start-menu entry.
constexpr unsigned GM_DIALOG_PREF_NONE = 102;
// The key-binding table's commands run from CONST_KEY_FIRST to before
// CONST_KEY_TERM, which stands for none.
constexpr uint32_t CONST_KEY_FIRST = 128;
constexpr uint32_t CONST_KEY_TERM = 298;
constexpr uint32_t GM_DIALOG_KEY_NONE = CONST_KEY_TERM;
constexpr unsigned GM_START_MENU_NONE = 17;
// The window preferences of the moved "Vendor" dialog and party window.
constexpr unsigned GM_VENDOR_WINDOW_PREF = 92;
constexpr unsigned GM_PARTY_WINDOW_PREF = 72;

struct GmDialogRow {
    FrameProc proc;
    const wchar_t * name;
    uint32_t dialogFlags;
    uint32_t frameStyle;
    uint32_t openFlags; // 1 open state remembered, 2 reopened without a start-menu entry
    uint32_t titleTextId;
    uint32_t commandKey;
    unsigned startMenuIndex;
    unsigned windowPref;
};
const GmDialogRow & GmViewGetDialogRow (unsigned row);

FrameId DialogGetFrame (FrameId view, unsigned row);
// Opens (or with open false closes) the row; an open row is activated, or
// rebuilt when a create parameter is given. The dialog, or 0 when closing.
FrameId GmViewOpenDialog (FrameId view, unsigned row, bool open, void * createParam);
FrameId GmViewToggleDialog (FrameId view, unsigned row, void * createParam);
void GmViewCloseNpcDialogs (FrameId view);
// The upgrade exchange's steps (UI_MSG_UPGRADE_REQUEST, _PREVIEW and
// _READY with their records): the last request is kept, relayed to the
// server, and confirmed in the "InvUpgrade" window.
void GmViewOnUpgrade (FrameId view, uint32_t msgId, const uint32_t * record);
// The salvage exchange's steps: UI_MSG_SALVAGE_PENDING {item, kit} is kept;
// the server's answer (UI_MSG_SALVAGE_ANSWER {item, three components})
// takes the materials at once, asks first (view children
// GM_VIEW_CHILD_SALVAGE_ASK_KIT and _ASK_RARE) or opens "Salvage";
// UI_MSG_SALVAGE_CLOSE closes it. GmViewOnSalvageNotify carries out the
// questions' answers; true when the notification was theirs.
constexpr unsigned DLG_SALVAGE = 40;
constexpr int32_t GM_VIEW_CHILD_SALVAGE_ASK_KIT = 98;
constexpr int32_t GM_VIEW_CHILD_SALVAGE_ASK_RARE = 99;
constexpr uint32_t UI_MSG_UPGRADE_CLOSE = 0x10000108;
void GmViewOnSalvage (FrameId view, uint32_t msgId, const uint32_t * record);
bool GmViewOnSalvageNotify (FrameId view, const FrameNotify & n);
// The inventory dialogs' notifications to the view: the all-bags window
// closed or asked for, the weapon-set and PvP item windows opened. True
// when the notification was the inventory's.
bool GmViewOnDialogNotify (FrameId view, const FrameNotify & notify);
void GmViewSaveWindowPref (FrameId dialog, unsigned windowPref);
// The row of a template dialog kind 0 .. 6.
unsigned GmViewGetTemplateDialog (unsigned kind);

// Shows the full-screen world map when it is absent or fading out, else
// hides it; while it is fully open the HUD is hidden (show type 2).
void GmViewToggleWorldMap (FrameId view);
bool GmViewIsWorldMapFull ();

// The cinematic effects layer (child 1, layer 5): letterbox bars, the skip
// button and its count, subtitles, the title label and the fade overlay.
// With this style it starts black.
constexpr uint32_t GM_CINEMATIC_STYLE_BLACK = 0x1000;
// What drives it, as the cinematic client posts it: the skip count
// {count, total}, the start {0 new, 1 resumed}, a subtitle, a title, the
// end, the skip button disabled, the overlay faded away {seconds}, faded in
// {seconds, colour, texture operation}; the mission's flags changed.
constexpr uint32_t UI_MSG_CINEMATIC_SKIP_COUNT = 0x10000074;
constexpr uint32_t UI_MSG_CINEMATIC_START = 0x10000075;
constexpr uint32_t UI_MSG_CINEMATIC_SUBTITLE = 0x10000076;
constexpr uint32_t UI_MSG_CINEMATIC_TITLE = 0x10000077;
constexpr uint32_t UI_MSG_CINEMATIC_END = 0x10000079;
constexpr uint32_t UI_MSG_CINEMATIC_SKIP_DISABLE = 0x1000007a;
constexpr uint32_t UI_MSG_CINEMATIC_FADE_OUT = 0x1000007b;
constexpr uint32_t UI_MSG_CINEMATIC_FADE_IN = 0x1000007c;
constexpr uint32_t UI_MSG_MISSION_FLAGS_CHANGED = 0x1000008a;
// Bars on or off: {uint32_t on}; posted by other windows too.
constexpr uint32_t UI_MSG_CINEMATIC_BARS = 0x10000078;
int32_t GmCinematicEffectsProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Each bar's height on a W x H screen: the bars leave a 1.85 : 1 picture,
// each between an eighth and a quarter of the height.
float GmCinematicGetBarHeight (float width, float height);
// {0, bar, 0, bar} (left, bottom, right, top) on the current screen.
void GmCinematicGetBarMargins (MathRect * margins);

// The notify text, an item of the view's notify queue (child 96). Its
// display time is 0 until its text is decoded, then grows as it shows.
int32_t GmNotifyTextProc (const FrameMsgHdr & hdr, void * msg, void * result);
float GmNotifyTextGetDisplayTime (FrameId frame);
// Queues a coded text; an empty one is refused, logged.
bool GmViewQueueNotifyText (FrameId view, const wchar_t codedText[]);

// The blurb window (the one item of the blurb queue, child 94) and its
// lines; the character client announces each stored line.
constexpr uint32_t UI_MSG_BLURB_ADDED = 0x10000147; // UiMsgBlurb
constexpr uint32_t UI_MSG_BLURBS_CLEARED = 0x10000148;
struct UiMsgBlurb {
    const wchar_t * codedText;
    uint32_t flags;
};
int32_t GmBlurbProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmBlurbLineProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Hints: {id, coded text, image file id (0 none), duration in ms (0 from
// the text), kind}, queued by the view's hint queue (child 95) one at a
// time under their id; a shown hint posts UI_MSG_HINT_SHOWN {kind}.
constexpr uint32_t UI_MSG_HINT_ADDED = 0x100000df; // UiMsgHint
constexpr uint32_t UI_MSG_HINT_REMOVED = 0x100000e0; // {hint id}
constexpr uint32_t UI_MSG_HINT_SHOWN = 0x1000019a; // {hint kind}
constexpr uint32_t HINT_ID_BIT_CLIENT = 0x10000000;
struct UiMsgHint {
    uint32_t hintId;
    const wchar_t * codedText;
    uint32_t imageFileId;
    uint32_t durationMs;
    uint32_t kind;
};

// The hint window, an item of the hint queue: the text with a picture (the
// image file) or, for kinds 6 .. 13, the icon of the skill in skill-bar
// slot kind - 6; it shows once its display time is known. A picture that
// cannot be made is left out.
int32_t GmHintProc (const FrameMsgHdr & hdr, void * msg, void * result);
float GmHintGetDisplayTime (FrameId hint);

// Spoken lines: {agent, coded speaker name, coded message, duration in ms
// (0 from the text), non-zero for the first dialogue queue}. Each is a
// speech bubble queued in "NpcDialogue1" (child 92) or "NpcDialogue2"
// (child 93, the portrait at the right), or a chat line while the HUD
// layout hides that queue.
constexpr uint32_t UI_MSG_AGENT_DIALOGUE = 0x1000000c;
struct UiMsgAgentDialogue {
    uint32_t agentId;
    const wchar_t * speakerName;
    const wchar_t * message;
    uint32_t durationMs;
    uint32_t firstQueue;
};
constexpr int32_t GM_VIEW_CHILD_DIALOGUE_1 = 92;
constexpr int32_t GM_VIEW_CHILD_DIALOGUE_2 = 93;
constexpr uint32_t GM_AGENT_DIALOGUE_STYLE_RIGHT = 0x1000;
// The speech bubble's create parameter.
struct GmAgentDialogueCreate {
    uint32_t agentId;
    const wchar_t * speakerName;
    const wchar_t * message;
    uint32_t durationMs;
};
// The bubble, an item of a dialogue queue: it shows once its display time
// is known, for a second more (4 s when another line waits and it would
// be longer), copies its line into the chat and hurries when another
// line is queued behind it.
int32_t GmAgentDialogueProc (const FrameMsgHdr & hdr, void * msg, void * result);
float GmAgentDialogueGetDisplayTime (FrameId bubble);
// True when the line was queued.
bool GmViewQueueAgentDialogue (FrameId view, const UiMsgAgentDialogue & line);

// Title labels: a title and a subtitle that fade in after the delay, stay
// for the display seconds and fade out. A new label fades out every
// earlier one.
struct GmLabelRecord {
    const wchar_t * title; // coded
    const wchar_t * subtitle; // coded, may be null
    uint32_t subtitleStyle; // text style
    uint32_t color;
    float delaySeconds;
    float displaySeconds; // kept as whole seconds
    float fadeSeconds; // kept as whole seconds
};
struct GmLabelRequest {
    const wchar_t * title;
    const wchar_t * subtitle;
    bool subtitleStyleFlag; // text style 8 for a subtitle, else 9
    float seconds; // 4 when not above 0
    uint32_t color;
};
int32_t GmLabelProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Shows a label over the view: {GmLabelRequest}.
constexpr uint32_t UI_MSG_NAME_LABEL = 0x10000029;
FrameId GmLabelCreate (FrameId parent, int32_t childId, const GmLabelRequest & request);
// The current map's title (child 0 of the parent), where its kind has one.
FrameId GmLabelShowMapTitle (FrameId parent);
void GmLabelFadeAll ();
unsigned GmLabelCount ();

// The animation monitor "AnimMonitor" (child 0), a developer window made
// on the first UI_MSG_ANIM_MONITOR_UPDATE {agent, coded name, sequence,
// animation} (plain texts), a row per agent; UI_MSG_ANIM_MONITOR_REMOVE
// {agent} takes the row away. It shows while rows remain; closing hides it.
constexpr uint32_t UI_MSG_ANIM_MONITOR_UPDATE = 0x10000015;
constexpr uint32_t UI_MSG_ANIM_MONITOR_REMOVE = 0x10000016;
struct UiMsgAnimMonitor {
    uint32_t agentId;
    const wchar_t * codedName;
    const wchar_t * sequence;
    const wchar_t * animation;
};
constexpr int32_t GM_VIEW_CHILD_ANIM_MONITOR = 0;
int32_t GmAnimMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmAnimMonitorRowProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Makes the monitor when there is none and hands it the record.
FrameId GmViewOnAnimMonitor (FrameId view, const UiMsgAnimMonitor & record);

// The performance readout "Perf" (child 7, with the command-line flag
// "perf"): strings 1115 and 1864 with the frame counters, the larger byte
// rate and the server's load, refreshed every second for every readout;
// the readouts share the sound graph and the timer while one exists.
int32_t GmPerfProc (const FrameMsgHdr & hdr, void * msg, void * result);
unsigned GmPerfGetReadoutCount ();
bool GmPerfHasGraph ();
// Refreshes the texts at once (the timer's work); a readout's decoded
// text (empty before its first, null for a frame that is no readout).
void GmPerfRefresh ();
const wchar_t * GmPerfGetText (FrameId readout);

// The screen flash overlay (child 9, layer 1): {ARGB colour, 1}.
struct GmScreenFlash {
    uint32_t color;
    uint32_t one;
};
// The agent view posts the flash of a blow on an unseen own character.
static_assert(sizeof(GmScreenFlash) == sizeof(AvMsgScreenFlash));
int32_t GmOverlayProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Flashes the view in the colour: the overlay fades from 0.5 to 0 over a
// quarter second.
FrameId GmViewScreenFlash (FrameId view, uint32_t color);

// The interface messages the view turns into chat lines, commander moves,
// notify texts and post-processing overrides; true when the message was
// one of them. Server data out of range is refused, logged.
bool GmViewInterfaceMessage (FrameId view, uint32_t msgId, void * msg);
extern const uint32_t GM_VIEW_INTERFACE_MESSAGES[];
extern const unsigned GM_VIEW_INTERFACE_MESSAGE_COUNT;

// A scripted post-processing moment: {preset, weight}. Weight 0 fades the
// override out; otherwise the preset's contrast, tint and wave are blended
// in by the weight (squared for presets other than 0).
constexpr uint32_t UI_MSG_POSTPROC_PRESET = 0x10000034;
struct GmMsgPostProcPreset {
    uint32_t preset;
    float weight;
};
constexpr unsigned GM_POSTPROC_PRESETS = 9;
struct GmPostProcPreset {
    float strength;
    float contrast;
    float amplitude;
    float frequency;
    float speed;
    float tint;
    uint8_t color[3]; // blue, green, red
};
// The preset's row; null past the table (logged).
const GmPostProcPreset * GmViewGetPostProcPreset (uint32_t preset);
// The values the preset blends in at the weight: contrast strength and
// contrast, tint amount, wave amplitude (the frequency, speed and colour
// are the row's). False for a preset past the table.
struct GmPostProcBlend {
    float contrastStrength;
    float contrast;
    float tint;
    float amplitude;
};
bool GmViewPostProcBlend (uint32_t preset, float weight, GmPostProcBlend * blend);

// Chat texts of a hero's behaviour change (behaviours 0, 1, 2).
constexpr uint32_t GM_TEXT_HERO_BEHAVIOUR = 1643;
constexpr uint32_t GM_TEXT_HERO_BEHAVIOUR_FIRST = 56359;
constexpr unsigned GM_CHAT_CHANNEL_SENDER = 11;

// A trade with an agent (a player's character) is asked for: {agent}. The
// trade button posts it with the current target.
constexpr uint32_t UI_MSG_TRADE_REQUEST = 0x100001a0;
// Texts of the view's notices: a party search entry asked to join, an
// account feature's free unlocks ({num1} of {str1}).
constexpr uint32_t GM_TEXT_PARTY_SEARCH_REQUEST = 57793;
constexpr uint32_t GM_TEXT_ACCOUNT_UNLOCKS_FREE = 1728;
// A window holds the hover agent: {agent}, 0 lets the pointer pick again.
constexpr uint32_t UI_MSG_AGENT_HOVER_FORCE = 0x10000185;
// The error banner "TxtError" (child 4, layer 1) shows the last chat line
// of the error channel and starts fading GM_VIEW_ERROR_SECONDS after it.
constexpr int32_t GM_VIEW_CHILD_ERROR = 4;
constexpr unsigned GM_CHAT_CHANNEL_ERROR = 7;
constexpr float GM_VIEW_ERROR_SECONDS = 1.5f;
constexpr uint32_t GM_VIEW_ERROR_COLOR = 0xfffc423b;
// Examine mode of game masters (UI_MSG_TOGGLE_EXAMINE); it ends with the
// view and when the player stops being a game master.
bool GmViewIsExamineMode ();
// The view's message state back to its start (at the view's creation).
void GmViewInterfaceReset ();
// The skill-use lines of the chat (channel 5): while on, the view hears
// the skill activations 0x10000023 to 0x10000027 and posts each as the
// agent's name, what happened and the skill's name.
constexpr unsigned GM_CHAT_CHANNEL_SKILL_USE = 5;
void GmViewSetSkillUseChat (FrameId view, bool on);
bool GmViewIsSkillUseChat ();
// The party tag over another player's character in outposts (child
// AT_CHILD_PARTY + agent, layer -7) from the player's linked record: its
// kind is the party's size, white for one player, else cyan. Made again
// on each call; none for the own player or without a linked record of
// the same player.
void GmViewCreatePartyFloater (FrameId view, unsigned playerId);
// The party tags of the players' characters the agent view already shows
// (made before the view was), at the view's start.
void GmViewCreatePartyFloaters (FrameId view);

// The reminder of a hero's unspent attribute points (more than 9, and
// more than half of its points) as a chat line; made at the view's start
// and when a hero joins the party (UI_MSG_HERO_ACTIVATED). The hero of the
// rule maps has a note of its own there.
struct CharHeroData;
void GmViewRemindHeroAttributes (const CharHeroData & hero);
void GmViewNoteRuleMapHero (unsigned heroId);

// Window messages without a record: the help guide (row 16) opens, the
// mercenary roster (row 24) opens, the tournament window toggles.
constexpr unsigned DLG_HELP_GUIDE = 16;
constexpr unsigned DLG_MERCENARY_ROSTER = 24;
constexpr uint32_t UI_MSG_AUTOTOURN_TOGGLE = 0x1000016a;

// The interface messages that open the server's windows, the party's
// locks and results, the level, new quests and the HUD's window
// preferences (each a record as named; an absent record is ignored):
// - UI_MSG_ANNOUNCEMENT {coded text}: the announcement (row 7) is made
//   again with the text; a text that is not valid coded text is refused,
//   logged.
// - UI_MSG_AUTOTOURN_OPEN {agent}: the tournament window opens, its title
//   the agent's name.
// - UI_MSG_HAIR_STYLE_OPEN, UI_MSG_HAIR_STYLE_SHOW (charappear.h): the hair
//   stylist (row 15) opens.
// - UI_MSG_VIEW_FORWARD: broadcast again as UI_MSG_VIEW_FORWARDED {1}.
// - UI_MSG_SKILL_CAPTURE_OFFER {GmSkillCaptureCreate}: the capture dialog
//   (row 43) is made again with the offer.
// - UI_MSG_SKILL_PLACE_OFFER {GmSkillPlaceCreate}: the NPC dialogs close,
//   the placement dialog (row 44) is made again, the record's agent is the
//   vendor agent.
// - UI_MSG_SKILL_TOME_OPEN {GmSkillTomeCreate}: the tome window (row 45)
//   closes; for an item the client holds it opens on the tome, its title
//   the item's name.
// - UI_MSG_CHAR_STAT_CHANGED: the level reaching 2 opens the deck builder,
//   except on missions of flag 0x40000 and on mission 212.
// - UI_MSG_QUEST_ADDED: a quest with a name is a notify text (text 1735,
//   through UI_MSG_MISSION_TEXT_BLOCK).
// - UI_MSG_PARTY_LOCK_FLAG_CHANGED {locked}: unlocked, while the party may act, the
//   battle guide (row 27) closes.
// - UI_MSG_PARTY_STATUS {code, coded text}: the text is an error line.
// - UI_MSG_PARTY_LOCK_CHANGED {locked}: locked, the party search (row 29)
//   closes and is not reopened with the view.
// - UI_MSG_PREF_WINDOW_CHANGED: the HUD elements of that window
//   preference are placed again.
// - UI_MSG_WINDOW_LAYOUT_QUERY: answered with the customizable HUD
//   elements (the always shown ones without a check box).
constexpr unsigned DLG_SKILL_CAPTURE = 43;
constexpr unsigned DLG_SKILL_PLACE = 44;
constexpr unsigned DLG_SKILL_TOME = 45;
constexpr uint32_t UI_MSG_ANNOUNCEMENT = 0x10000028;
constexpr uint32_t UI_MSG_VIEW_FORWARD = 0x10000045;
constexpr uint32_t UI_MSG_VIEW_FORWARDED = 0x1000017e;
constexpr uint32_t UI_MSG_SKILL_PLACE_OFFER = 0x100000a3;
// - UI_MSG_SCREEN_FLASH {GmScreenFlash}: the view flashes in the colour.
// - UI_MSG_EQUIP_ITEM_REQUEST {item, agent}: the item is equipped on the
//   agent (GmItemEquip); no item or no agent is refused, logged.
// - UI_MSG_MOVE_ITEM_REQUEST {InvMoveRequest}: the whole stack moves
//   (GmItemMoveToBag); with the split word the split dialog (child 107)
//   asks how many first, and GmViewOnWindowNotify moves what it answers.
// - UI_MSG_ACTIONS_SUPPRESSED_QUERY: the out word is 1 while the player
//   holds off interaction.
// - UI_MSG_AGENT_SHAKE {AvMsgAgentShake}, UI_MSG_POINT_SHAKE
//   {GmMsgPointShake}: the camera shakes by the strength less 0.0032 a
//   unit of distance from the focus agent (over the ground for a point),
//   when that is above 0; values that are not finite are refused, logged.
// - UI_MSG_ITEM_PICKED_UP (the agent view's): while preference flag 48 is
//   set, in the missions of world 1 an item of a kind other than 6 and 20
//   opens the inventory and clears the flag; elsewhere the flag is cleared.
// - UI_MSG_EXAMINE_TARGET (the chat's ".examine"): GmViewExamineTarget.
constexpr uint32_t UI_MSG_POINT_SHAKE = 0x10000073;
struct GmMsgPointShake {
    float strength;
    float seconds;
    float x;
    float y;
};
// - UI_MSG_PLAYER_DIED, UI_MSG_PLAYER_RESURRECTED (after the camera's
//   part): unless observing, the view greys out (the post-processing
//   override: tint 0, saturation 0.4, faded in over 4 s) and comes back
//   (faded out over 1 s).
// - UI_MSG_PARTY_HOLD_CHANGED {word}: in the outposts of mission flag 0x80000 a
//   non-zero word hides the party window, a zero word shows it and, while
//   the membership is locked, the party may act and no party message
//   (child 6) is open, opens the battle guide (row 27).
// - UI_MSG_PARTY_RESET {party, enabled}, UI_MSG_PARTY_PLAYER_ADDED {party,
//   PartyPlayer}: the party's other players are remembered in the friends
//   list (GmViewRememberPlayer, category 3); a reset also rebuilds the
//   party window (GmViewRebuildPartyWindow): a party transferred to the
//   client tells the windows nothing, the server names the party the
//   player's own after it.
// - UI_MSG_MISSION_DISTRICT_CHANGED {district}: the district chooser
//   (child 76) is told the current district.
constexpr int32_t GM_VIEW_CHILD_DISTRICT = 76;
// The party window (CONTROL_PARTY_MAIN) made again where the old one
// stood, its content read afresh from the party client; nothing without
// one (while observing).
void GmViewRebuildPartyWindow (FrameId view);
// Tells the chooser the district: the current mission in the game
// server's territory, the district's region and its number.
void GmViewSetDistrict (FrameId chooser, int32_t district);
// A player the character client knows, other than this client's own,
// goes into a client-only friends category (3 met in a party, 4 traded
// with) unless the list holds the name already (a friend keeps its
// category). Each category keeps at most GM_VIEW_REMEMBERED_MAX players;
// past that the player is not remembered, logged.
constexpr unsigned GM_FRIEND_CATEGORY_PARTY = 3;
constexpr unsigned GM_FRIEND_CATEGORY_TRADE = 4;
constexpr unsigned GM_VIEW_REMEMBERED_MAX = 500;
void GmViewRememberPlayer (unsigned playerId, unsigned category);
bool GmViewOnWindowNotify (FrameId view, const FrameNotify & n);
// A game master's examination of the current target: the chat command
// "/.examine <agent>" is sent with the target.
void GmViewExamineTarget ();
bool GmViewWindowMessage (FrameId view, uint32_t msgId, void * msg);
extern const uint32_t GM_VIEW_WINDOW_MESSAGES[];
extern const unsigned GM_VIEW_WINDOW_MESSAGE_COUNT;

// The start menu's entry icons the player placed on the view: child 114 +
// entry, made at the view's start for every shown, available entry whose
// icon the player placed; when the player's flags change the icons of
// entries no longer available go and the others are made. The start button's
// notifications run an entry or place its dropped icon; an icon's click
// runs its entry, its move places it anew, its drop back on the start
// button removes it. True when the notification was theirs.
constexpr int32_t GM_VIEW_CHILD_START_ICON_FIRST = 114;
void GmViewCreateStartMenuIcons (FrameId view);
bool GmViewOnStartMenuNotify (FrameId view, const FrameNotify & notify);

// The pet commanders: row 30 for the player's own pet, 31 + slot for the
// pet of the hero in that commander slot. UI_MSG_PET_COMMANDER_TOGGLE
// {pet} (the pet keys) brings the pet's open commander forward or opens
// it, UI_MSG_PET_COMMANDER_OPEN opens it, UI_MSG_PET_COMMANDER_CLOSE
// closes it. A pet the character client does not know, or whose owner is
// neither the player nor a commanded hero, gets none (logged).
constexpr unsigned DLG_PET_COMMANDER_PLAYER = 30;
constexpr unsigned DLG_PET_COMMANDER_HERO_LAST = 37;
constexpr uint32_t UI_MSG_PET_COMMANDER_TOGGLE = 0x100001af; // {pet}
unsigned GmViewPetCommanderRow (uint32_t pet); // GM_DIALOGS for none
FrameId GmViewOpenPetCommander (FrameId view, uint32_t pet);
bool GmViewPetCommanderMessage (FrameId view, uint32_t msgId, const void * msg);
constexpr unsigned GM_VIEW_PET_COMMANDER_MESSAGE_COUNT = 3;
extern const uint32_t GM_VIEW_PET_COMMANDER_MESSAGES[GM_VIEW_PET_COMMANDER_MESSAGE_COUNT];

// The start menu's "leave" entry while observing (and key 194 then): the
// confirmation box of text 830 (child 87, buttons 25 and 26); its yes
// broadcasts UI_MSG_LEAVE_OBSERVING.
constexpr int32_t GM_VIEW_CHILD_LEAVE_OBSERVING = 87;
constexpr uint32_t GM_TEXT_LEAVE_OBSERVING = 830;
constexpr uint32_t GM_TEXT_LEAVE_OBSERVING_YES = 25;
constexpr uint32_t GM_TEXT_LEAVE_OBSERVING_NO = 26;
constexpr uint32_t UI_MSG_LEAVE_OBSERVING = 0x10000178;
void GmViewConfirmLeaveObserving (FrameId view);

// The game menu: the start menu's "Game menu" entry (its key command 135)
// broadcasts UI_MSG_GAME_MENU, on which the view opens the menu's box
// (child 136) or closes an open one. Its buttons go back to the character
// selection (Enter, or C), quit the program (Q) or go back to the game
// (Escape); the store's link in its text (anchor 1, or S) opens the store
// over the view, which comes back when the store closes. Key command 133
// (close the windows) opens it too when no window was open.
constexpr uint32_t UI_MSG_GAME_MENU = 0x1000016c;
constexpr int32_t GM_VIEW_CHILD_GAME_MENU = 136;
constexpr uint32_t GM_TEXT_GAME_MENU_TITLE = 846;
constexpr uint32_t GM_TEXT_GAME_MENU = 100262;
constexpr uint32_t GM_TEXT_GAME_MENU_SELECTION = 100263;
constexpr uint32_t GM_TEXT_GAME_MENU_QUIT = 100264;
constexpr uint32_t GM_TEXT_GAME_MENU_BACK = 100265;
constexpr uint32_t GM_GAME_MENU_ANCHOR_STORE = 1;
void GmViewToggleGameMenu (FrameId view);
// Places the open menu in the middle of the view of the given size at the
// size its content takes; the view's layout calls it again whenever that
// content changes (a text or label decoded late).
void GmViewPlaceGameMenu (FrameId view, float width, float height);
