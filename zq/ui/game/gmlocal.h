// What the game view's files share among themselves.
#pragma once

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

#include <cstdint>

// The facts that decide whether the camera may look through another
// character's eyes, gathered from the mission, party, character clients
// and the agent view by GmCanViewAgent and GmCanViewPlayer.
struct GmViewFacts {
    bool observing;
    unsigned ownPlayerId;
    bool ownCharacterDead; // the own character exists and is dead
    bool inOwnParty; // the player, or the henchman or hero, is of the own party
};
// The player rule over gathered facts.
bool GmCanViewPlayerBy (unsigned playerId, const GmViewFacts & facts);
// The rule for an agent that is no player's character: controlled agent
// (0 none) and the facts (inOwnParty for the agent as a henchman or hero).
bool GmCanViewOtherAgentBy (unsigned agentId, unsigned controlledAgent, const GmViewFacts & facts);

struct PrefWindow;
struct GmDialogRow;
// A window preference's placement and back: preference bits 0x02, 0x04,
// 0x08, 0x10, 0x20 are the align flags 0x01, 0x02, 0x10, 0x08, 0x04.
void GmPrefWindowToPosition (const PrefWindow & window, FramePosition * position);
void GmPrefWindowFromPosition (const FramePosition & position, PrefWindow * window);
// Places a floating window from its window preference; false, the window
// left where its form puts it, when the player never placed it (the
// preference has no rectangle) and a form places it.
bool GmViewPlaceFromPref (FrameId window, unsigned windowPref);

// The dialogs' view-wide steps: reopening the remembered ones at creation,
// storing a moved dialog's placement, relabelling after a key change.
void GmViewReopenDialogs (FrameId view);
void GmViewOnDialogMoved (FrameId view, FrameId dialog);
void GmViewRelabelDialogs (FrameId view);
void GmViewSetDialogLabels (FrameId dialog, const GmDialogRow & row);

// The view's camera and input (gminput.cpp): set up at creation and ended
// at destruction; the per-frame camera and tick steps; key commands (true
// when taken) and the mouse messages 34, 42, 43, 44 and 45.
void GmViewCameraEnter (FrameId view);
void GmViewCameraLeave ();
void GmViewCameraFrame (FrameId view, const FrameMsgFrame & frame);
void GmViewCameraTick (float smoothed, float raw);
// The pointer's part of the pre-draw: every fourth one picks the agent
// under the pointer, makes it the hover agent once the pointer moved with
// no button held, and sets the cursor by the hover agent's kind (only on a
// change of kind); a cinematic shows the default cursor.
enum GmCursorKind : uint8_t {
    GM_CURSOR_DEFAULT,
    GM_CURSOR_INTERACT,
    GM_CURSOR_FOE,
};
void GmViewPointerPreDraw (FrameId view);
// Another window makes the agent the hover agent and holds it there
// against the pointer's picks; agent 0 lets the pointer pick again.
void GmViewForceHover (unsigned agent);
bool GmViewIsHoverForced ();
GmCursorKind GmViewCursorKindOf (unsigned agent);
GmCursorKind GmViewGetCursorKind ();

// Whether the view started the agent view (it needs a loaded map); the
// tick advances it only then.
bool GmViewIsAgentViewRunning ();
// The HUD's bars, skill bar and effects take the controlled character
// again: the view is made while the map loads, before the server names it.
void GmViewGiveHudControlled (FrameId view);
// Target clicks in explorable missions count up to the targeting hint;
// the count falls by the seconds of each tick, not below 0.
void GmViewLowerHintCount (float seconds);
float GmViewGetHintCount ();
bool GmViewCameraKey (FrameId view, const FrameMsgKey & key, bool down);
void GmViewCameraMouse (FrameId view, uint32_t msgId, const FrameMsgMouse & mouse);
// The interface messages of the camera and walking; true when the view
// has nothing more to do with the message.
bool GmViewCameraMessage (uint32_t msgId, const void * msg);

// The template windows' messages the view answers (gmtemplates.cpp): it
// subscribes to them; true when the message was one of them. And their
// command keys; true when the key is one of them.
constexpr unsigned GM_TEMPLATE_MESSAGE_COUNT = 6;
extern const uint32_t GM_TEMPLATE_MESSAGES[GM_TEMPLATE_MESSAGE_COUNT];
bool GmViewTemplateMessage (FrameId view, uint32_t msgId, void * msg, void * result);
bool GmViewTemplateKey (uint32_t key);

// The view's key commands on its dialogs, the party and the hero
// commanders (gmkeys.cpp); true when the key is one of them.
constexpr unsigned GM_PARTY_MEMBERS_MAX = 64;
bool GmViewCommandKey (FrameId view, uint32_t key, uint32_t modifiers);
// Selects party member n (players, heroes, henchmen, minions), or the
// next or previous member whose agent is valid (any member while the own
// character is dead), one round at most.
void GmViewSelectPartySlot (unsigned slot);
void GmViewCycleParty (bool forward);
// The agent the view selected last, where the party keys step from.
void GmViewNoteSelected (unsigned agentId);
// The game masters' developer keys (Ctrl+Shift exactly): F toggles the
// fly camera and binds its keys; E is taken. False for anyone else.
void GmViewRegisterDeveloperKeys (FrameId view);
// Binds the view's key commands to it (flag 4 each).
void GmViewRegisterKeys (FrameId view);
bool GmViewDeveloperKey (FrameId view, uint32_t key, uint32_t modifiers);
// What the view answers to a dragged kind (message 40): 1 a compass
// marker, 5 an item on a game map outside a cinematic, 5 kind 7, 5 kind 8
// in outposts or of sub-kind 8, 9 and 10 themselves, else 0; and the drop
// (message 38).
// For bag items (kinds 5 and 6) the sub-kind is the item.
uint32_t GmViewDragAnswer (uint32_t kind, uint32_t subKind);
void GmViewDrop (FrameId view, const FrameMsgDrag & drag);
// The party command keys to the compass (code 13): flags 0 .. 7 for the
// henchmen and hero keys, 8 for the action cancel, the party's cancel;
// nothing without the compass, and another key is refused, logged.
// Targets the player's character and follows it with the camera where
// the player may be viewed (not while selections keep from interacting).
void GmViewSelectPlayer (unsigned agent, unsigned playerId);
void GmViewHeroCommandKey (FrameId view, uint32_t key);
// The player's hero number n (its roster index among the hero commanders,
// taken slot by slot) uses its skill bar slot: toggled while no-interact
// is held, else used in a game map (on the current target when the skill
// takes one). A number without a commander or hero, or an empty slot, does
// nothing (logged).
void GmViewHeroUseSkill (unsigned heroNumber, unsigned slot);
// Also among the view's key commands: the hero skill keys, the pet
// commander keys (0x100001af {pet} for the player's own pet or a
// commander slot's hero's pet; nothing, logged, without a pet) and the
// release of the held item.

// The map title of a mission by its display kind: kinds 2, 14 and 18 on
// every map, the others in outposts only, never for mission 646. The
// guild hall (kind 4) names its guild, or has no subtitle without one; a
// held territory names its owner around the subtitle.
struct GuildTerritory;
struct GmMapTitleFacts {
    unsigned missionId;
    unsigned mapKind;
    unsigned displayKind;
    const wchar_t * guildName; // the hall's guild, null without one
    const wchar_t * guildTag;
    const GuildTerritory * territory; // null without one
};
struct GmMapTitle {
    const wchar_t * subtitle; // coded, null without one
    uint32_t subtitleStyle;
    TArray<wchar_t> subtitleBuffer;
};
bool GmLabelMapTitleBy (const GmMapTitleFacts & facts, GmMapTitle * out);

// Whether a frame queue's item is the one shown.
bool GmQueueItemIsShown (FrameId item);

// The view's hint queue: a hint not queued yet is queued under its id,
// unless the player's HUD layout hides the hints; true when queued.
bool GmViewAddHint (FrameId view, const struct UiMsgHint & hint);
void GmViewRemoveHint (FrameId view, uint32_t hintId);
// Counts a target click (GmViewSelectAgent's action 0).
void GmViewCountTargetClick ();

// The instance of a plain frame procedure, kept in its class's slot (null
// before its creation and after its destruction).
template <class T>
T * GmInstanceOf (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<T *>(*hdr.param) : nullptr;
}
// Places every child of the frame over its whole client.
void GmLayoutFillChildren (FrameId frame, float width, float height);
// A quad filled with the colour in the frame's content layer (the frame
// system's colour content is an outline: its rectangle's four sides).
void GmAddSolidQuad (FrameId frame, const MathRect & rect, uint32_t color, uint32_t layer, HGrModel__ ** model);

// Items dropped on the world. An item (drag kind 3) is dropped whole while
// fewer than two drops wait for the server. A bag item (kinds 5 and 6) that
// is known and carried: a stack opens the split dialog (child
// GM_VIEW_CHILD_DROP_SPLIT) and drops the chosen count; an item while the
// player's trade offer holds anything, or within GM_VIEW_DROP_AFTER_TRADE_MS
// of a trade's end, asks first (the box GM_VIEW_CHILD_DROP_CONFIRM, its yes
// drops it if it is still carried); else it is dropped at once.
constexpr int32_t GM_VIEW_CHILD_DROP_CONFIRM = 91;
constexpr int32_t GM_VIEW_CHILD_DROP_SPLIT = 106;
constexpr unsigned GM_VIEW_DROP_AFTER_TRADE_MS = 59999;
bool GmViewItemMayDrop (uint32_t item);
void GmViewDropItem (uint32_t item);
void GmViewDropBagItem (FrameId view, uint32_t item);
// The trade's end, the box's answer and the split dialog's count; true when
// the notification was theirs.
bool GmViewOnDropNotify (FrameId view, const FrameNotify & notify);
void GmViewDropReset ();
// A dialog of the view's own (the item split dialogs) centred on the view
// at the size it measures.
void GmViewCentreDialog (FrameId view, FrameId dialog);

// The game masters' Ctrl+Shift keys besides the fly camera: F5 the
// developer sound dialog (child 16, opened or closed), F6 "DevText" (child
// 17), F7 the post-processing presets in turn (the tenth press fades the
// override out), F10 "/.write", Z "/.hotkey 1 4", L the skill-use lines,
// S the agents' resynchronisation, D held the concise skill descriptions
// flipped (preference flag 50, back on the key's release). The release
// is GmViewDeveloperKeyUp's; true when it was the toggle's.
bool GmViewDeveloperKeyUp (FrameId view, uint32_t key);
bool GmViewIsConciseToggle ();
void GmViewDeveloperReset ();

// The agents whose name tags show always: while held, 137 shows allies and
// 148 foes the other way from preference flags 89 and 90 (the other
// players' and the targets' name plates), 304 shows both; a release gives
// the flags back to the preferences. The mask of the sets (foes 8200 on
// game maps, else 0x2000001; allies 1696 off game maps, 0x8000693
// observing a game map, else 0xa000693) is the agent view's always-tag
// mask; none of them holds the focus character.
uint32_t GmViewHighlightMask (bool allies, bool foes);
void GmViewUpdateHighlights ();
uint32_t GmViewGetHighlights ();
// The agents whose name tags show while near the focus (the agent view's
// nearby-tag mask): with preference flag 59 on a game map whose mission
// flags hold 0x40000 every character but the focus one (0x800249f
// observing, else 0xa00249f); otherwise items and marked characters
// (0x404).
uint32_t GmViewHoverMask ();
void GmViewUpdateHoverMode ();
// Both masks from the preferences, at the view's start.
void GmViewHighlightsReset ();
bool GmViewHighlightKeyUp (uint32_t key);
// A change of preference flag 89, 90 or 59 (true) updates its mask.
bool GmViewHighlightPrefChanged (unsigned flag, uint32_t value);
