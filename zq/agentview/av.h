// The agent view: what shows the agents (views, animation, sounds), as the
// game clients call it. Its library is not part of the program yet:
// Zq.exe links a stand-in (zq/main/standin).
//
// Agent ids come from the game modules: an entry that needs a record logs
// an id without one and does nothing, and a reader answers as for an
// agent without a record. Game thread only.
#pragma once

#include "engine/agent/agentpoint.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlapi.h"
#include "engine/model/model.h"
#include "engine/sound/snd.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "zq/char/cli/charagent.h"

#include <cstdint>

// The agent view's frame: started and stopped with the game interface,
// updated (nothing for 0 seconds) and drawn once a frame. The draw appends
// its models to list; *first and *count give the range the view records
// filled.
void AvInitialize ();
void AvShutdown ();
void AvUpdate (float seconds);
void AvDraw (float seconds, TArray<HGrModel> * list, unsigned * first, unsigned * count);
void AvSaveLog ();
// The game clients below the agent view call it through tables it gives
// them: the program gives them as it starts, a test that links a client
// with the agent view gives that client's. Each installer is a file of
// its own, so that a program links only the clients it gives to.
void AvInstallCineView ();
void AvInstallGadgetView ();
void AvInstallMissionView ();
void AvInstallPartyView ();
// Preference 0 is the shadow detail; any other is refused (logged, 0).
constexpr unsigned AV_PREF_SHADOW_DETAIL = 0;
int AvGetPref (unsigned pref);
void AvSetPref (unsigned pref, int value);
// The footprints' visited-position grid (FootprintGetGrid).
const uint16_t * AvGetFootprintGrid (unsigned dims[2]);

// The command flags the compass places for the party and the heroes, each
// shown in the world at its position (a flag already shown moves); a flag
// at or past AV_FLAGS is refused (logged). While the agents are hidden a
// flag is only taken away.
constexpr unsigned AV_FLAGS = 8;
void AvSetCommandFlag (unsigned flag, const AgentPoint & position);
void AvClearCommandFlag (unsigned flag);

// Records. The type is 0 without a record; the others read the record's
// and, without one, answer zeros.
uint32_t AvGetType (AgentId agent);
void AvGetDirection (MathVec2 * out, AgentId agent);
void AvGetVelocity (MathVec3 * out, AgentId agent);
void AvSetAlpha (AgentId agent, uint8_t alpha);
void AvEnumAgents (uint32_t mask, TArray<AgentId> * ids);
void AvQueryRect (const MathRect & rect, uint32_t mask, TArray<AgentId> * ids);
bool AvFilterTest (AgentId agent, uint32_t mask);

// Focus and modes.
// The focus changes post a record whose first word is the agent or the
// marker.
constexpr uint32_t UI_MSG_FOCUS_CHANGED = 0x10000022; // AvMsgFocusAgent
constexpr uint32_t UI_MSG_FOCUS_MARKER = 0x1000006f; // AvMsgFocusMarker
struct AvMsgFocusAgent {
    AgentId agent;
};
struct AvMsgFocusMarker {
    uint32_t marker;
    AgentPoint point;
};
void AvSetFocusAgent (AgentId agent);
AgentId AvGetFocusAgent ();
// A marker the character client does not know is refused (false, logged).
bool AvSetFocusMarker (uint32_t marker);
uint32_t AvGetFocusMarker ();
void AvSetFocusPoint (const MathVec3 & point);
void AvHideAgents ();
void AvShowAgents ();
void AvSetTagAlwaysMask (uint32_t mask);
void AvSetTagNearbyMask (uint32_t mask);
// Entering hides the agents and drops the shadow detail to 1 until
// leaving; entering twice or leaving when not entered is refused
// (logged).
bool AvIsCinematic ();
void AvSetFloaterContext (void * context);

// A music code (0..22) of the game's music table: the sound engine's music
// state and parameter for it; other codes do nothing.
void AvMusicSetState (unsigned code);

// Targets: the cycling steps make their result (or none) the manual
// target and return it.
AgentId AvGetTarget ();
AgentId AvGetAutoTarget ();
AgentId AvGetManualTarget ();
AgentId AvGetHoverAgent ();
void AvSetTarget (AgentId agent);
void AvSetHoverAgent (AgentId agent);
AgentId AvTargetNearest (uint32_t mask);
AgentId AvTargetNext (uint32_t mask);
AgentId AvTargetPrevious (uint32_t mask);
AgentId AvTargetScreenNext (uint32_t mask);
AgentId AvTargetScreenPrevious (uint32_t mask);
void AvClearTargets ();
void AvSetAutoTargetEnabled (uint32_t value);
void AvSetFallbackEnabled (uint32_t value);
// The ground cursor: a ghost of its model at the map point, playing its
// sequence once; the old one goes first, and while the agents are hidden
// there is none.
void AvSetTargetCursor (const AgentPoint & point);

// Character readers: the display data the agent view keeps (avchar.h).
// Allegiance 7 and level 255 answer for none.
// What the windows read of a statistic.
// What the windows read of a statistic.
struct CharStatInfo {
    float fraction; // shown, 0..1; 0 when dead
    uint32_t maximum;
    float rate; // of the current fraction; 0 when dead
    float target; // not below 0
    uint32_t status;
};
constexpr unsigned AV_CHAR_STAT_ENERGY = 0;
constexpr unsigned AV_CHAR_STAT_HEALTH = 1;
constexpr uint8_t AV_ALLEGIANCE_NONE = 7;
void AvGetEnergy (AgentId agent, CharStatInfo * out);
void AvGetHealth (AgentId agent, CharStatInfo * out);
uint8_t AvGetLevel (AgentId agent);
bool AvIsPlayer (AgentId agent);
void AvGetProfessions (AgentId agent, uint8_t * primary, uint8_t * secondary);
uint8_t AvGetAllegiance (AgentId agent);
bool AvTestCharClassFlag (AgentId agent);
bool AvIsCharKnown (AgentId agent);
// Whether the agent has a live character view; its team colour id (1..7,
// 0 none); its name colour (grey dead, enemy, ally, player colours), false
// and *out untouched without a character view.
bool AvIsCharView (AgentId agent);
uint8_t AvGetColorId (AgentId agent);
bool AvGetNameColor (uint32_t * out, AgentId agent);

// Character commands that write the display data at once.
// Damage for agent 0 is refused (logged).
void AvCharDamage (AgentId agent, AgentId source, float amount, uint32_t skill, uint32_t flags);
// The level is stored at once; a character view shows the level-up in its
// turn.
void AvCharLevelUp (AgentId agent, uint8_t level);
// Effects shown in the character's turn (after a wait for a hit, at the
// hit); an agent without a character view is logged and nothing is
// queued. The shake asks the game view to shake its camera
// (UI_MSG_AGENT_SHAKE). A party marker supersedes those still waiting; 0
// clears it at once. An allegiance outside 1..6, a knock-down not longer
// than 0 or longer than 60 s are refused (logged).
void AvCharShake (AgentId agent);
// A blow's result on the character from the attacker (0 a hit, 1..4 the
// misses and blocks): its sound, a hit's model toward the attacker, and
// its text when the attacker is the focus.
void AvCharHitResult (AgentId agent, AgentId attacker, uint32_t result);
// A number floating over the character, in its turn.
void AvCharNumber (AgentId agent, int32_t value);
// A text floating over the character in its turn: string 1149 with the
// number in green; string 1150 with the number in the colour of its kind
// (0 blue, 1 red, 2 gold, 3 violet, another white).
void AvCharText (AgentId agent, uint32_t text);
void AvCharColorText (AgentId agent, uint32_t colorKind, uint32_t text);
// The effect's model on the character, aimed at the target, in its turn.
void AvCharEffect (AgentId agent, AgentId target, uint32_t effect);
// An aura's model on the character or off, in its turn.
void AvCharAura (AgentId agent, uint32_t aura, bool on);
// The marker of the id over the character's head, and none; the glow of
// the id (a character without a view is logged).
void AvCharMark (AgentId agent, uint32_t id);
void AvCharUnmark (AgentId agent);
void AvCharGlow (AgentId agent, uint32_t id);
void AvCharSetPartyMarker (AgentId agent, uint8_t marker);
uint8_t AvGetPartyMarker (AgentId agent);
void AvCharSetAllegiance (AgentId agent, uint8_t allegiance);
void AvCharKnockDown (AgentId agent, float seconds);
void AvCharSetLevel (AgentId agent, uint8_t level);
void AvCharStatChange (AgentId agent, AgentId source, unsigned stat, float amount, uint32_t skill, uint32_t flags);
void AvCharStatRates (AgentId agent, unsigned stat, float target, float rate);
void AvCharSetStatCurrent (AgentId agent, unsigned stat, float fraction);
void AvCharSetStatMax (AgentId agent, unsigned stat, uint32_t maximum);
void AvCharSetStatRate (AgentId agent, unsigned stat, float rate);
// Energy only: another statistic is refused (logged).
void AvCharEnergyChange (AgentId agent, unsigned stat, float amount);
void AvCharSetStatus (AgentId agent, uint32_t status);
void AvCharChangeStatus (AgentId agent, uint32_t status, bool post);
// A change of the guild or the team colour refreshes a view's cape or
// team colour (once it was drawn).
void AvCharSetGuild (AgentId agent, uint16_t guild);
// The guild set and a view's cape refreshed whether it changed or not.
void AvCharForceGuild (AgentId agent, uint16_t guild);
// Whether a character shows its guild's cape (the team colour of a team
// map shows regardless); an agent without a view is logged.
void AvCharShowCape (AgentId agent, bool on);
// A monster form of the class over the character (a class without a
// model is refused, logged), and back; the look built again (its slots'
// items kept); the hands emptied, or taking the character client's hand
// items, in their turn.
void AvCharTransform (AgentId agent, uint32_t classId);
void AvCharEndTransform (AgentId agent);
void AvCharRefreshAppearance (AgentId agent);
// The character's display name changed: its name tag follows at once (a
// shown tag takes the new name, or goes with a name that is gone).
void AvCharRefreshName (AgentId agent);
// A copy of the character's look for a window (its form's, a player's
// with the slots' items, or a monster's), playing the copy's sequence;
// false with both null without one. The caller closes both handles.
bool AvCharAppearanceCopy (AgentId agent, HModel * outModel, HHandle * outComposite);
void AvCharRefreshHands (AgentId agent, bool clear);
void AvCharSetProfessions (AgentId agent, uint8_t primary, uint8_t secondary);
void AvCharSetTeamColor (AgentId agent, uint8_t color);
// The team-colour byte of the character's display data (0 without one).
uint8_t AvGetTeamColor (AgentId agent);
// Fades the whole character to alpha (0..1) over the milliseconds (0 at
// once); a value outside is refused, logged.
void AvCharFade (AgentId agent, float alpha, uint32_t milliseconds);
void AvCharSetPoseStyle (AgentId agent, uint8_t style);
void AvCharResetData (AgentId agent);
void AvCharNoOp (AgentId agent);

// Character actions (avcharact.h), played in the order they come. The
// waits for the hit or the impact make the effects that follow (damage)
// bind to them, so their numbers show when the blow lands; any other
// action ends that binding. An agent without a character view is logged
// and nothing is queued.
void AvCharAwaitHit (AgentId agent);
void AvCharAwaitImpact (AgentId agent);
void AvCharSkillAwaitHit (AgentId agent);
void AvCharSkillAwaitImpact (AgentId agent);
void AvCharSkillAwaitHitQuiet (AgentId agent);
void AvCharStopAttack (AgentId agent);
void AvCharAttack (AgentId agent, AgentId target, uint32_t value);
void AvCharSetPendingAttack (AgentId agent);
// An attack skill (skill type 14) swings as an attack at the attack's
// pace, its use reported with its hit time and swing; another skill's use
// is reported with its activation time.
void AvCharSkillAttack (AgentId agent, AgentId target, uint32_t skill);
// The profession's celebration, with the level's effect model (0 none).
void AvCharCelebrate (AgentId agent, uint32_t level, uint32_t value);
// A hand (0 main, 1 off-hand; others refused, logged) takes the item, or
// none, in order with the other actions; an item the item client does not
// know leaves the hand empty.
void AvCharEquip (AgentId agent, unsigned slot, uint16_t item);
void AvCharUnequip (AgentId agent, unsigned slot);
// A projectile of the effect's model (effect 143 with a thrown main item:
// the item) leaves at the blow's hit for the point, over its ground, and
// arrives after the flight time (0 to 60 s, else refused, logged); the
// group events of its key that follow wait for the arrival, and the
// effects queued after them (damage) show then.
void AvCharLaunchAt (AgentId agent, const AgentPoint & target, float flightTime, uint32_t effect, uint32_t key);
// Agent 0 queues it on the world character (for events without an
// owner), where it binds no effect.
void AvCharGroupEvent (AgentId agent, uint32_t key, uint32_t sound);
// An effect model standing at the point on its plane's ground for whole
// seconds (at most 255; 0: one pass of its sequence), on the world
// character: after a wait for a hit it shows at the hit. A point that is
// no finite number is refused (logged). The team colour is kept with it.
void AvEffectAt (uint32_t effect, float x, float y, uint32_t plane, uint32_t seconds, uint32_t teamColor);
// A monster's model takes the geometry of its composite ids, in its turn.
void AvCharSetGeometry (AgentId agent);
// The items the character is picking up go once its pick-up plays.
void AvCharPickUp (AgentId agent, uint32_t value);
// A sequence played with an effect model chosen by the value (two tables).
void AvCharPlayEffectSequence (AgentId agent, uint32_t sequence, uint32_t value);
void AvCharPlayEffectSequence2 (AgentId agent, uint32_t sequence, uint32_t value);
void AvCharEmote (AgentId agent, uint32_t sequence, unsigned variant, uint32_t flags);
void AvCharCancelSkill (AgentId agent);
void AvCharInterruptSkill (AgentId agent);
// A cast time that is not a number of seconds from 0 to 60 is refused
// (logged).
void AvCharSetCastTime (AgentId agent, float seconds);
void AvCharCast (AgentId agent, AgentId target, uint32_t skill);
// Seconds per attack and the factor on it; values that are not positive
// numbers are refused (logged) and the other one is still taken.
void AvCharSetAttackInterval (AgentId agent, float interval, float modifier);
// The callback once every action queued before it, of every character,
// is done (at once when none is queued).
void AvCharBarrier (void (*callback)(void * context), void * context);

// Whether the agent has a record and a live client-world agent; its
// position (zeros without a record, logged) and height (0 without one).
bool AvValidate (AgentId agent);
void AvGetPosition (MathVec3 * out, AgentId agent);
float AvGetHeight (AgentId agent);
// The game view's form of the position (its callers keep three floats).
void AvGetPosition (unsigned agentId, float point[3]);
// Cinematic mode. Leaving shows the agents, ends every character's
// scripted sequence and equips its hands again from the character
// client's hand items (an empty hand there leaves the view's hand as it
// is), and restores the shadow detail of before entering.
void AvEnterCinematic ();
void AvLeaveCinematic ();
// What cinematic scripts play on a character (an agent without a
// character view is logged): a sequence of its model, its row picked by
// the variant (0 at random), once or looping, and its end; deformer
// sequences layered on its model (started once or held, weighted 0..1,
// stopped); lip sync with a sound (the view keeps a duplicate of it)
// until the sound ends or it is stopped.
void AvCharPlayScripted (AgentId agent, uint32_t sequence, unsigned variant, bool looping);
void AvCharEndScripted (AgentId agent);
void AvCharDeformerStart (AgentId agent, uint32_t sequence, bool once);
void AvCharDeformerWeight (AgentId agent, uint32_t sequence, float weight);
void AvCharDeformerStop (AgentId agent, uint32_t sequence);
void AvCharLipSyncStart (AgentId agent, HSound sound);
// A sound file at the character, kept until it ends: nothing while the
// one it played before still plays; the flags go to the sound engine
// without the no-handle flag, a player's sound with priority (0x2000);
// with AV_SOUND_LIP_SYNC (the engine's level flag) the character's lips
// follow it. A character without a view is logged.
constexpr uint32_t AV_SOUND_LIP_SYNC = 0x10000;
void AvPlaySound (AgentId agent, const wchar_t sound[], uint32_t flags);
void AvCharLipSyncStop (AgentId agent);
// A script's scale of the agent's record (refused, logged, outside
// (0, AV_SCALE_MAX): the model's range); the value that comes with it has
// no effect here. A script's
// view option of the agent: its record is checked (logged without one),
// no option changes anything in the views.
constexpr float AV_SCALE_MAX = 10000;
void AvSetScale (AgentId agent, float scale, uint32_t value);
void AvSetViewOption (AgentId agent, uint32_t value);

// Character views. The allegiance comes from the character client; an id
// past the agents' limit, one that holds a record already, or an
// allegiance outside 1..6 is refused (logged). Creation posts
// UI_MSG_AGENT_CREATED and destruction UI_MSG_AGENT_DESTROYED (also for
// an agent without a view), each with the agent id as the message
// (avcharview.h).
void AvCreateChar (AgentId agent, uint32_t classKey);
void AvCreateCharEx (AgentId agent, uint32_t classKey, uint32_t player);
void AvDestroyChar (AgentId agent);
// The party side evaluated again (the party changed): of the agent's
// character view, or of every one.
void AvCharUpdatePartySide (AgentId agent);
void AvCharUpdatePartySideAll ();

// Gadget views of the gadget client's types. Creation refuses an id past
// the agents' limit, one with a record and an undescribed type (logged);
// the others log an agent without a gadget view and do nothing (the flags
// read 0).
void AvCreateGadget (AgentId agent, uint32_t typeIndex);
void AvDestroyGadget (AgentId agent);
void AvGadgetActivate (AgentId agent, uint32_t flags);
void AvGadgetDeactivate (AgentId agent, uint32_t flags);
uint32_t AvGadgetGetFlags (AgentId agent);
void AvGadgetSetDisabled (AgentId agent, bool on);
// The team colour of the id on the gadget's model (0: none).
void AvGadgetSetColor (AgentId agent, unsigned colorId);
void AvGadgetLaunch (AgentId agent);
// A projectile of the effect's model from the gadget to the target's
// ground at the speed (units per second, above 0), at the gadget's launch
// or at once; its arrival plays the effects of its value (AvGadgetEffect)
// that wait for it. A gadget holds at most 64 of both (further ones
// refused, logged).
void AvGadgetLaunchAt (AgentId agent, const AgentPoint & target, uint32_t effect, float speed, uint32_t value);
void AvGadgetEffect (AgentId agent, uint32_t a, uint32_t b);

// Item views. Creation replaces any record at the agent (logged); an item
// announced for a chest or a character stays hidden until it drops. A
// pick-up by a character keeps the item until the character's pick-up is
// done or the character goes; by anyone else it goes at once, as does a
// removed item that is not being picked up.
void AvCreateItem (AgentId agent, uint32_t item);
void AvItemExpectDrop (AgentId item, AgentId owner);
void AvItemSetOwner (AgentId agent, AgentId owner);
uint32_t AvItemGetItem (AgentId agent);
void AvItemRebuild (AgentId agent);
void AvItemRemove (AgentId agent);
void AvItemPickUp (AgentId agent, AgentId picker);

// Mannequins: dressed player figures without agents, index below 64
// (others are refused, logged); the appearance's item composites are
// requested from the downloads.
struct AvMannequinItem {
    uint32_t compositeId;
    uint32_t dyeColor;
    uint32_t dyeByte;
};
void AvMannequinSetPlace (unsigned index, const MathVec3 & position, const MathVec2 & facing);
void AvMannequinSetAppearance (unsigned index, uint32_t appearance, unsigned count, const AvMannequinItem items[]);
void AvMannequinClear (unsigned index);

// The gadget client's reset of a gadget: its deactivation with flags 0;
// and its value, which no gadget view shows (an agent without a gadget
// view is logged).
void AvGadgetReset (AgentId agent);
void AvGadgetSetValue (AgentId agent, uint32_t value);
// The gadget's team token: its team colour from the team's owner.
void AvGadgetSetTeam (AgentId agent, uint32_t teamToken);

// The agent's player (0 when it is no player's character) and its status
// bits (0x10 dead); 0 for an agent without a view.
unsigned AvGetPlayerId (unsigned agentId);
uint32_t AvGetStatus (unsigned agentId);
// The combo state a character's last attack skill left for the next one
// (0 none, 1 .. AV_COMBO_STATES - 1), as the character client keeps it
// from the server. A change is broadcast as UI_MSG_AGENT_COMBO_STATE
// (charagent.h).
constexpr unsigned AV_COMBO_STATES = CHAR_COMBO_STATES;
using AvMsgComboState = CharMsgComboState;
uint32_t AvGetComboState (AgentId agent);
// The model the agent's view shows (the view keeps it): null for an agent
// without a view or a model.
HModel AvGetModel (AgentId agent);
// The agent's action state (1..3 the states a skill's target conditions
// name); 0 while the view keeps none for it.
uint32_t AvGetActionState (unsigned agentId);
