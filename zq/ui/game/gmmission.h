// The HUD's mission windows: the mission status lines beside the score
// box, the mission progress bars, the level progress bar and the vote and
// mission selection dialogs. The game view creates them as its children
// and dialogs.
#pragma once

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Mission status: up to three status lines (party, tournament, mission
// clock) over the score box (child 0).

int32_t GmMissionStatusProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmMissionStatusLineProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The window's private message: the party wait with a value in place of a
// record (0 removes the wait line).
constexpr uint32_t GM_MISSION_STATUS_MSG_PARTY_WAIT = 70;
constexpr int32_t GM_MISSION_STATUS_CHILD_SCORE_BOX = 0;
constexpr int32_t GM_MISSION_STATUS_SLOT_PARTY = 1;
constexpr int32_t GM_MISSION_STATUS_SLOT_TOURNAMENT = 2;
constexpr int32_t GM_MISSION_STATUS_SLOT_CLOCK = 3;
// The party wait line: the leader's name, string 3 for none.
constexpr uint32_t GM_MISSION_STATUS_TEXT_WAIT = 59834;
constexpr uint32_t GM_MISSION_STATUS_TEXT_NO_NAME = 3;

// Requests and answers of the lines' buttons.
constexpr uint32_t UI_MSG_AUTOTOURN_SHOWN_QUERY = 0x10000186; // out word
constexpr uint32_t UI_MSG_AUTOTOURN_SHOW = 0x10000187; // {tournament}
constexpr uint32_t UI_MSG_AUTOTOURN_SHOWN = 0x10000188; // shown, in place of a record
constexpr uint32_t UI_MSG_PARTY_MISSION_REQUEST = 0x100001a2; // {value}

// A line's set-up (its private message 70).
constexpr uint32_t GM_STATUS_LINE_MSG_SET = 70;
struct GmStatusLineMsg {
    uint32_t clockSeconds;
    uint32_t reserved;
    uint32_t flags;
    const wchar_t * text; // coded, or null
    uint32_t timerType;
    uint32_t value;
};
constexpr uint32_t STATUS_LINE_FLAG_TINTED = 0x1;
constexpr uint32_t STATUS_LINE_FLAG_MISSION_BUTTON = 0x2;
constexpr uint32_t STATUS_LINE_FLAG_FLASH = 0x4;
constexpr uint32_t STATUS_LINE_FLAG_PARTY_BUTTON = 0x8;
constexpr uint32_t STATUS_LINE_FLAG_TIP_LOOK = 0x10;
constexpr uint32_t STATUS_LINE_FLAG_TOURNAMENT_BUTTON = 0x40;
constexpr uint32_t TIMER_TYPE_NONE = 0;
constexpr uint32_t TIMER_TYPE_COUNTDOWN = 1;
constexpr uint32_t TIMER_TYPE_MISSION_CLOCK = 3;
constexpr int32_t STATUS_LINE_CHILD_BUTTON_MISSION = 0;
constexpr int32_t STATUS_LINE_CHILD_BUTTON_PARTY = 1;
constexpr int32_t STATUS_LINE_CHILD_BUTTON_TOURNAMENT = 2;
constexpr int32_t STATUS_LINE_CHILD_CLOCK = 3;
constexpr int32_t STATUS_LINE_CHILD_TEXT = 4;
constexpr uint32_t STATUS_LINE_TEXT_MISSION = 1210;
constexpr uint32_t STATUS_LINE_TEXT_PARTY = 24;
constexpr uint32_t STATUS_LINE_TEXT_TOURNAMENT = 63139;
constexpr uint32_t STATUS_LINE_TINT = 0x40ff0000;
// A countdown's mission button flashes from this many seconds left.
constexpr float STATUS_LINE_FLASH_SECONDS = 30;

// A line's state, for its owners' tests.
struct GmStatusLineState {
    uint32_t flags;
    uint32_t timerType;
    uint32_t value;
    double timeSec;
    bool tipLook;
};
bool GmMissionStatusLineGetState (FrameId line, GmStatusLineState * state);

// ---------------------------------------------------------------------------
// Mission progress: one entry per progress id of the mission client (child
// id = the id), each a text over a bar; wider than tall the bars stack
// away from the nearer top or bottom edge, taller than wide they line up
// away from the nearer side.

int32_t GmMissionProgressProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmMissionProgressEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmMissionProgressBarProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmMissionProgressTextProc (const FrameMsgHdr & hdr, void * msg, void * result);

constexpr unsigned MISSION_PROGRESS_ORIENTATIONS = 2; // 0 horizontal with text, 1 vertical
constexpr uint32_t GM_MISSION_PROGRESS_MSG_ORIENTATION = 70; // by value
constexpr int32_t GM_MISSION_PROGRESS_ENTRY_CHILD_BAR = 0;
constexpr int32_t GM_MISSION_PROGRESS_ENTRY_CHILD_TEXT = 1;
constexpr int32_t GM_MISSION_PROGRESS_BAR_CHILD_CONTROL = 0;
constexpr uint32_t GM_MISSION_PROGRESS_MAX = 2048;
constexpr uint32_t GM_MISSION_PROGRESS_ART = 143005;
// The mission whose bars glide to their values on every tick.
constexpr unsigned GM_MISSION_PROGRESS_SPRING_MISSION = 467;
constexpr float GM_MISSION_PROGRESS_SMOOTHING = 0.5f;

// A progress control position for a server value: value * 2048 rounded,
// the value taken into 0..1 first (NaN as 0).
uint32_t GmMissionProgressPosition (float value);
// One step of dt seconds of the bar's spring towards target.
struct GmProgressSpring {
    float shown;
    float target;
    float velocity;
};
void GmMissionProgressSpringStep (GmProgressSpring * spring, float dt);

// ---------------------------------------------------------------------------
// Level progress: the experience bar (child 1) with the level in its text,
// and the level-up button (child 0) while preference flag 49 is set; the
// button's click is raised to the parent as notification 6.

int32_t GmLevelProgressProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t GM_LEVEL_PROGRESS_CHILD_BUTTON = 0;
constexpr int32_t GM_LEVEL_PROGRESS_CHILD_BAR = 1;
constexpr unsigned GM_LEVEL_PROGRESS_PREF_BUTTON = 49;
constexpr uint32_t GM_LEVEL_PROGRESS_TEXT_LEVEL = 821;
constexpr uint32_t GM_LEVEL_PROGRESS_TEXT_BUTTON = 822;
constexpr uint32_t GM_LEVEL_PROGRESS_STAT_SKIN = 4;
constexpr uint32_t UI_MSG_ATTRIB_POINTS_AVAILABLE = 0x1000002e; // {agent, points available}
// The bar's thickness for a window: 8 % of its length, at most the
// available thickness and at least 4.
MathVec2 GmLevelProgressMeasure (float width, float height);

// ---------------------------------------------------------------------------
// Quest complete: a completion's model playing one sequence, its notes
// (child 0) near the top and its rewards (child 1) near the bottom, both
// also posted to chat; the window ends itself once all three are gone. The
// game view creates it as child 8 and passes it the completion message as
// a private message with the same id.

int32_t GmQuestCompleteProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t GM_QUEST_COMPLETE_CHILD_NOTES = 0;
constexpr int32_t GM_QUEST_COMPLETE_CHILD_REWARDS = 1;
// Rewards shown of one completion; the rest are left out, logged.
constexpr unsigned GM_QUEST_COMPLETE_REWARDS_MAX = 16;
constexpr unsigned GM_QUEST_COMPLETE_CHAT_CHANNEL = 10;

// The model file and sequence of a completion message; false (logged) for
// a record that names none: a medal or a location kind outside the tables,
// a completion without the flags that pick a sequence.
struct GmQuestCompleteFacts {
    bool partyFlag10;
    uint32_t locationKind;
};
bool GmQuestCompleteGetModel (uint32_t msgId, const void * msg, const GmQuestCompleteFacts & facts, uint32_t * modelFile, uint32_t * sequence);
// The rewards blurb of a completion (coded, into buffer); null without
// rewards to show.
const wchar_t * GmQuestCompleteRewardsText (TArray<wchar_t> * buffer, unsigned count, const struct CharQuestReward * rewards);

// ---------------------------------------------------------------------------
// The vote window: the player starts a vote about a named player for one
// of six reasons; the last reason chosen is preference value 29.

int32_t GmVoteProc (const FrameMsgHdr & hdr, void * msg, void * result);
struct GmVoteCreate {
    uint32_t leechAllowed;
    const wchar_t * name; // plain, or a coded text that is decoded first
};
constexpr unsigned GM_VOTE_PREF_REASON = 29;
constexpr unsigned GM_VOTE_REASON_DEFAULT = 2; // for a stored value outside 0 .. 5
constexpr unsigned GM_VOTE_BUTTONS = 6;
constexpr int32_t GM_VOTE_CHILD_CANCEL = 6;
constexpr int32_t GM_VOTE_CHILD_VOTE = 7;
constexpr int32_t GM_VOTE_CHILD_IMAGE = 8;
constexpr int32_t GM_VOTE_CHILD_DESCRIPTION = 9;
constexpr int32_t GM_VOTE_CHILD_NAME = 10;
constexpr uint32_t GM_VOTE_ART = 144535;
// The reason of each button and back.
unsigned GmVoteReasonOfButton (unsigned button);
unsigned GmVoteButtonOfReason (unsigned reason);
// The reason the window shows for a stored value and whether leeching
// may be voted on.
unsigned GmVoteShownReason (uint32_t stored, bool leechAllowed);
// The plain name the window shows and sends (decoded when it is coded).
const wchar_t * GmVoteGetName (FrameId window);

// ---------------------------------------------------------------------------
// The match window: a card per team of a team battle on a circle round the
// middle of the screen, fading in one after another, the lowest rating
// first; it ends itself when the cards are gone.

int32_t GmMatchProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmMatchTeamProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Called by the game view once per game map: in a team battle (mission
// types 3, 12 and 16) with more than one team, makes the window as the
// view's child GM_MATCH_VIEW_CHILD.
void GmMatchCreate (FrameId view);
constexpr int32_t GM_MATCH_VIEW_CHILD = 134;
constexpr int32_t GM_MATCH_CARD_CHILD_NAME = 0;
constexpr int32_t GM_MATCH_CARD_CHILD_TERRITORY = 1;
constexpr int32_t GM_MATCH_CARD_CHILD_RATING = 2;
constexpr int32_t GM_MATCH_CARD_CHILD_DOLL = 3;
constexpr float GM_MATCH_FIRST_DELAY = 2.0f;
constexpr float GM_MATCH_SHOW_SECONDS = 10;
// The circle of n cards: its radius, the angle between neighbours and the
// delay between their fade-ins.
struct GmMatchGeometry {
    float radius;
    float angleStep;
    float delayStep;
};
GmMatchGeometry GmMatchGetGeometry (unsigned teams);
// A card's state, for its owners' tests: its delay.
float GmMatchTeamGetDelay (FrameId card);

// ---------------------------------------------------------------------------
// Mission selection: the player picks one of the caller's missions (or a
// random one) and one of its foe options (or a random one). Create
// parameter: a pointer to a const GmSelectMissionRequest *. On confirm the
// window raises notification GM_SELECT_MISSION_NOTIFY_CHOSEN with a
// GmSelectMissionChoice and closes; cancel closes it silently.

int32_t GmSelectMissionProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmSelectMissionEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmSelectMissionFoeProc (const FrameMsgHdr & hdr, void * msg, void * result);

struct GmSelectMissionFoe {
    uint32_t value;
    uint32_t nameText;
    uint32_t descriptionText;
};
struct GmSelectMissionRequest {
    TArray<uint32_t> missions;
    TArray<GmSelectMissionFoe> foes;
};
struct GmSelectMissionChoice {
    uint32_t missionId;
    uint32_t foeValue; // GM_SELECT_MISSION_NO_FOE without options
};
constexpr uint32_t GM_SELECT_MISSION_NOTIFY_CHOSEN = 6;
constexpr uint32_t GM_SELECT_MISSION_NO_FOE = 0xffffffff;
// Entries kept of a request; the rest (and mission ids 0 or given twice)
// are left out, logged.
constexpr unsigned GM_SELECT_MISSION_MAX = 256;
constexpr int32_t GM_SELECT_MISSION_CHILD_CONFIRM = 0;
constexpr int32_t GM_SELECT_MISSION_CHILD_CANCEL = 1;
constexpr int32_t GM_SELECT_MISSION_CHILD_LIST = 2;
constexpr int32_t GM_SELECT_MISSION_CHILD_FOE = 3;
constexpr int32_t GM_SELECT_MISSION_ENTRY_CHILD_SELECTION = 0;
constexpr int32_t GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION = 1;
constexpr int32_t GM_SELECT_MISSION_ENTRY_CHILD_TITLE = 2;
constexpr int32_t GM_SELECT_MISSION_ENTRY_CHILD_ART = 3;
constexpr int32_t GM_SELECT_MISSION_FOE_CHILD_LIST = 0;
constexpr int32_t GM_SELECT_MISSION_FOE_CHILD_DESCRIPTION = 1;
constexpr int32_t GM_SELECT_MISSION_FOE_CHILD_LABEL = 2;
constexpr int32_t GM_SELECT_MISSION_FOE_CHILD_NAME = 3;
// The foe panel's private messages: the chosen option's value (out word;
// a random option for the random choice, left as it is without options)
// and the mission whose name it shows (by value).
constexpr uint32_t GM_SELECT_MISSION_FOE_MSG_GET_VALUE = 70;
constexpr uint32_t GM_SELECT_MISSION_FOE_MSG_SHOW_MISSION = 71;
// The mission list's code of the random entry.
constexpr int32_t GM_SELECT_MISSION_RANDOM = 0;

// ---------------------------------------------------------------------------
// Unlock blurbs: the game view's queue (child GM_UNLOCK_BLURB_VIEW_CHILD)
// shows one at a time a panel announcing an unlocked hero, account unlock,
// mission or skill, which posts a chat line and fades out after its
// reading time.

int32_t GmUnlockBlurbProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t GM_UNLOCK_BLURB_VIEW_CHILD = 97;
constexpr unsigned GM_UNLOCK_TYPES = 4;
constexpr uint32_t GM_UNLOCK_HERO = 0;
constexpr uint32_t GM_UNLOCK_ACCOUNT = 1;
constexpr uint32_t GM_UNLOCK_MISSION = 2;
constexpr uint32_t GM_UNLOCK_SKILL = 3;
// The account unlock record (UI_MSG_ACCOUNT_UNLOCK_UPDATED).
struct GmUnlockAccountRecord {
    uint32_t row;
    const wchar_t * name; // coded
    const wchar_t * description; // coded, or null
    uint32_t modelFile;
};
// Create parameter: the type and its message's record (words).
struct GmUnlockBlurbCreate {
    uint32_t type;
    const void * data;
};
constexpr int32_t GM_UNLOCK_BLURB_CHILD_TITLE = 4;
constexpr int32_t GM_UNLOCK_BLURB_CHILD_NAME = 5;
constexpr int32_t GM_UNLOCK_BLURB_CHILD_DESCRIPTION = 6;
constexpr float GM_UNLOCK_BLURB_MIN_SECONDS = 6;
constexpr unsigned GM_UNLOCK_BLURB_CHAT_CHANNEL = 10;
// The seconds a blurb stays shown for a description of so many
// characters (the fade-in second not counted).
float GmUnlockBlurbDisplaySeconds (unsigned chars);
// Seconds a blurb shows (0 until known), for its owners' tests.
float GmUnlockBlurbGetSeconds (FrameId blurb);
// A hero joined the account's pool: {hero id, word, appearance words 2}.
constexpr uint32_t UI_MSG_HERO_UNLOCK_ADDED = 0x100000bc;
// Queues the blurb of an unlock message on the view's queue: false (and
// nothing queued) for a message that names nothing to announce.
bool GmViewQueueUnlockBlurb (FrameId view, uint32_t msgId, const void * record);
