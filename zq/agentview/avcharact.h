// The character's action queue: what the servers report a character doing
// (attacks, hits, casts, emotes, barriers), played in the order it came,
// each taking visible time. An attack winds up and swings; the actions that
// wait for its hit park on the hit trigger, and the effects bound to them
// (the damage numbers) apply when the blow lands.
//
// Every queued action of every character is also in one global sequence
// queue; a barrier runs once every action queued before it is done.
//
// A character's queue holds at most CHAR_ACTIONS_MAX actions: a further one
// first plays the oldest at once (logged), dropping none.
//
// Game thread only.
#pragma once

#include "engine/agent/agentpoint.h"

#include <cstdint>

// Action codes.
constexpr uint32_t CHAR_ACTION_AWAIT_HIT = 0;
constexpr uint32_t CHAR_ACTION_AWAIT_IMPACT = 1;
constexpr uint32_t CHAR_ACTION_STOP_ATTACK = 2;
constexpr uint32_t CHAR_ACTION_ATTACK = 3;
constexpr uint32_t CHAR_ACTION_EMOTE = 5;
constexpr uint32_t CHAR_ACTION_CELEBRATE = 6;
constexpr uint32_t CHAR_ACTION_EFFECT_SEQUENCE = 7;
constexpr uint32_t CHAR_ACTION_EFFECT_SEQUENCE_2 = 8;
constexpr uint32_t CHAR_ACTION_EQUIP = 9;
constexpr uint32_t CHAR_ACTION_LAUNCH = 11;
constexpr uint32_t CHAR_ACTION_GROUP = 12;
constexpr uint32_t CHAR_ACTION_PICK_UP = 13;
constexpr uint32_t CHAR_ACTION_SET_GEOMETRY = 15;
constexpr uint32_t CHAR_ACTION_BARRIER = 16;
constexpr uint32_t CHAR_ACTION_SKILL_AWAIT_HIT = 17;
constexpr uint32_t CHAR_ACTION_SKILL_AWAIT_IMPACT = 18;
constexpr uint32_t CHAR_ACTION_SKILL_CANCEL = 19;
constexpr uint32_t CHAR_ACTION_SKILL_ATTACK = 21;
constexpr uint32_t CHAR_ACTION_SKILL_AWAIT_HIT_QUIET = 22;
constexpr uint32_t CHAR_ACTION_SKILL_INTERRUPT = 23;
constexpr uint32_t CHAR_ACTION_CAST_TIME = 24;
constexpr uint32_t CHAR_ACTION_CAST = 25;
constexpr uint32_t CHAR_ACTION_UNEQUIP = 27;

constexpr unsigned CHAR_ACTIONS_MAX = 256;
// One processing call plays at most this many actions; a flush runs at
// most this many rounds.
constexpr unsigned CHAR_ACTIONS_PER_PASS = 500;
constexpr unsigned CHAR_FLUSH_ROUNDS = 100;

// The character's trigger kinds of the actions.
constexpr uint32_t CHAR_TRIGGER_ALERT = 1;
constexpr uint32_t CHAR_TRIGGER_RELEASE = 2;
constexpr uint32_t CHAR_TRIGGER_SWING = 4;
constexpr uint32_t CHAR_TRIGGER_CAST = 5;
constexpr uint32_t CHAR_TRIGGER_HIT = 6;
constexpr uint32_t CHAR_TRIGGER_IMPACT = 7;
constexpr uint32_t CHAR_TRIGGER_PRE_HIT = 8;
constexpr uint32_t CHAR_TRIGGER_HURT_END = 13;
constexpr uint32_t CHAR_TRIGGER_GROUP = 14;
constexpr uint32_t CHAR_TRIGGER_PICKUP_DONE = 16;
// The hurt flash: the model's effect for its time, while the character
// flag is set.
constexpr uint32_t CHAR_FLAG_HURT = 0x2000;
constexpr uint32_t CHAR_HURT_EFFECT = 8;
constexpr float CHAR_HURT_SECONDS = 0.15f;

// Visual-state bits: knocked down, the alternate attack, a swing or a
// cast waiting to start, an action waiting on a trigger.
constexpr uint32_t CHAR_VISUAL_KNOCKED_DOWN = 0x10;
constexpr uint32_t CHAR_VISUAL_ATTACK_ALT = 0x20;
constexpr uint32_t CHAR_VISUAL_SWING = 0x100;
constexpr uint32_t CHAR_VISUAL_CAST = 0x200;
constexpr uint32_t CHAR_VISUAL_WAITING = 0x400;
// Bits the playing animation keeps: a supplied sequence (emotes), the
// sequence loops, a movement animation, and the pending animation-finished
// and footstep triggers.
constexpr uint32_t CHAR_VISUAL_SUPPLIED = 0x2;
constexpr uint32_t CHAR_VISUAL_LOOPING = 0x4;
constexpr uint32_t CHAR_VISUAL_MOVING = 0x8;
constexpr uint32_t CHAR_VISUAL_ANIM_DONE = 0x40;
constexpr uint32_t CHAR_VISUAL_FOOTSTEP = 0x80;
// The bits of an animation's row that the action queue and the knock-down
// keep themselves: playing an animation leaves them as they are.
constexpr uint32_t CHAR_VISUAL_KEPT_BY_ACTIONS = CHAR_VISUAL_KNOCKED_DOWN | CHAR_VISUAL_WAITING;
// An animation ends after its sequence's length over its speed.
constexpr uint32_t CHAR_TRIGGER_ANIM_DONE = 3;
// A sequence sped up beyond this plays at its own speed.
constexpr float CHAR_ANIM_SCALE_MAX = 50;

// The logical animations the actions play (avcharanim.h).
constexpr unsigned CHAR_ANIM_EMOTE = 12;
constexpr unsigned CHAR_ANIM_EMOTE_LOOP = 13;
constexpr unsigned CHAR_ANIM_PICK_UP = 33;
constexpr unsigned CHAR_ANIM_RESURRECTION = 34;
constexpr unsigned CHAR_ANIM_LEAD_IN = 35;
constexpr unsigned CHAR_ANIM_CAST_LEAD_SELF = 36;
constexpr unsigned CHAR_ANIM_CAST_LEAD_OTHER = 37;
constexpr unsigned CHAR_ANIM_ATTACK = 41;
constexpr unsigned CHAR_ANIM_ATTACK_PENDING = 42;
constexpr unsigned CHAR_ANIM_ATTACK_FLAG = 43;
constexpr unsigned CHAR_ANIM_ATTACK_ALT = 44;
constexpr unsigned CHAR_ANIM_CAST_LONG_SELF = 48;
constexpr unsigned CHAR_ANIM_CAST_LONG_OTHER = 49;
constexpr unsigned CHAR_ANIM_CAST_SELF = 50;
constexpr unsigned CHAR_ANIM_CAST_OTHER = 51;
constexpr unsigned CHAR_ANIM_CAST_QUICK = 52;
constexpr unsigned CHAR_ANIM_HIT = 53;
constexpr unsigned CHAR_ANIM_HIT_POSTURE = 54;
constexpr unsigned CHAR_ANIM_DEATH = 62;

// Pacing: a head action younger than this plays in the frame; older ones
// catch up to this age; a waiting head is given up after the wait limit.
constexpr float CHAR_ACTION_BEHIND = 2;
constexpr float CHAR_ACTION_CATCH_UP = 0.05f;
constexpr float CHAR_ACTION_WAIT_LIMIT = 6;
// The global queue is stalled when its head is older than this once the
// clock passed the start-up time.
constexpr float CHAR_SEQUENCE_STALL = 5;
constexpr float CHAR_SEQUENCE_STARTUP = 30;
constexpr float CHAR_ALERT_SECONDS = 4;

// The effect kind of damage (payload: source, amount, change, skill,
// flags); flags CHAR_DAMAGE_SHOW_ONLY keep the stored health.
constexpr uint32_t CHAR_EFFECT_DAMAGE = 2;
constexpr uint32_t CHAR_EFFECT_KNOCK_DOWN = 19;
constexpr uint32_t CHAR_EFFECT_AURA = 0;
constexpr uint32_t CHAR_EFFECT_SHAKE = 1;
// A blow's result (payload: attacker, result): its sound, the model of a
// hit (result 0) toward the attacker, and the result's text over the
// character when the attacker is the focus.
constexpr uint32_t CHAR_EFFECT_HIT_RESULT = 7;
// An effect model on the character aimed at a target (payload: target,
// effect).
constexpr uint32_t CHAR_EFFECT_MODEL = 9;
// A number over the character (payload: -, value).
constexpr uint32_t CHAR_EFFECT_NUMBER = 13;
// Texts over the character (payload: text; colour kind, text).
constexpr uint32_t CHAR_EFFECT_TEXT = 4;
constexpr uint32_t CHAR_EFFECT_COLOR_TEXT = 5;
constexpr uint32_t CHAR_TEXT_STRING = 1149;
constexpr uint32_t CHAR_TEXT_COLOR = 0xff00ff00;
constexpr uint32_t CHAR_COLOR_TEXT_STRING = 1150;
uint32_t CharColorTextColor (uint32_t colorKind);
constexpr uint32_t CHAR_HIT_RESULT_EFFECT = 284021;
constexpr uint32_t CHAR_HIT_RESULT_TEXT_COLOR = 0xffffff00;
// The text of a result (0..4; another: the last).
uint32_t CharHitResultText (uint32_t result);
// A statistic's change (payload: source, stat, amount, change, skill,
// flags): a heal's or energy's model, a loss's, and the number's mode of a
// heal.
constexpr uint32_t CHAR_EFFECT_STAT_CHANGE = 11;
constexpr uint32_t CHAR_STAT_GAIN_EFFECT = 9185;
constexpr uint32_t CHAR_STAT_LOSS_EFFECT = 9182;
// An effect model of the focus character's own (ghost flag 4).
constexpr uint32_t CHAR_EFFECT_GHOST_FLAG_OWN = 0x4;
constexpr uint32_t CHAR_FLOAT_MODE_HEAL = 2;
constexpr uint32_t CHAR_EFFECT_PARTY_MARKER = 3;
constexpr uint32_t CHAR_EFFECT_LEVEL = 6;
constexpr uint32_t CHAR_EFFECT_ALLEGIANCE = 8;
// The camera shake a hit asks of the game view {intensity, seconds,
// agent}; the party marker's change {agent, marker}.
constexpr uint32_t UI_MSG_AGENT_SHAKE = 0x10000072;
struct AvMsgAgentShake {
    float intensity;
    float seconds;
    AgentId agent;
};
constexpr float CHAR_SHAKE_INTENSITY = 16;
constexpr float CHAR_SHAKE_SECONDS = 0.25f;
constexpr uint32_t UI_MSG_AGENT_PARTY_MARKER = 0x1000000a;
struct AvMsgAgentPartyMarker {
    AgentId agent;
    uint32_t marker;
};
// Shown damage: the own-damage notice {amount lost in points, skill} and
// the screen flash of a blow on an invisible character {colour, 1}.
constexpr uint32_t UI_MSG_OWN_DAMAGE = 0x1000000b;
struct AvMsgOwnDamage {
    int32_t amount;
    uint32_t skill;
};
constexpr uint32_t UI_MSG_SCREEN_FLASH = 0x1000001f;
struct AvMsgScreenFlash {
    uint32_t color;
    uint32_t one;
};
// The colours of shown damage: a heal, a blow on this client's side (or
// any the observer sees), a blow on an enemy.
constexpr uint32_t CHAR_DAMAGE_COLOR_HEAL = 0xff00ffff;
constexpr uint32_t CHAR_DAMAGE_COLOR_OWN = 0xffff8080;
constexpr uint32_t CHAR_DAMAGE_COLOR_ENEMY = 0xffffff00;
uint32_t CharDamageColor (uint32_t mode, bool observer, bool enemy);
// The level-up's effect model.
constexpr uint32_t CHAR_LEVEL_UP_EFFECT = 9190;
// A knock-down: the fall, lying, the rise; it plays over animations of at
// most this priority, and the trigger that starts the rise.
constexpr unsigned CHAR_ANIM_FALL = 56;
constexpr unsigned CHAR_ANIM_LYING = 57;
constexpr unsigned CHAR_ANIM_RISE = 58;
constexpr unsigned CHAR_KNOCK_DOWN_PRIORITY = 513;
constexpr uint32_t CHAR_TRIGGER_RISE = 19;
// Knock-downs last at most this long (seconds).
constexpr float CHAR_KNOCK_DOWN_MAX = 60;
// Damage flags of the blow: critical, no reaction animation (a killing
// blow), the reaction played at the pre-hit, no hit sound, the hit sounds
// as its group's sound override instead of the attacker's weapon.
constexpr uint32_t CHAR_DAMAGE_CRITICAL = 0x1;
constexpr uint32_t CHAR_DAMAGE_NO_REACTION = 0x10000;
constexpr uint32_t CHAR_DAMAGE_REACTED = 0x20000;
constexpr uint32_t CHAR_DAMAGE_SILENT = 0x40000;
constexpr uint32_t CHAR_DAMAGE_SOUND_OVERRIDE = 0x80000;
// A hit heard from the focus character's ranged weapons (kinds 4, 7, 8)
// carries this far.
constexpr float CHAR_HIT_SOUND_DISTANCE_RANGED = 2000;

// Hit effect models: plain and critical.
constexpr uint32_t CHAR_HIT_EFFECT = 9172;
constexpr uint32_t CHAR_HIT_EFFECT_CRITICAL = 80843;
constexpr uint32_t CHAR_SKILL_STOP_EFFECT = 22223;

// Skill messages: done {agent, skill} at the hit, stopped {agent, skill},
// used {agent, skill, a, b} (the hit time and the swing's duration, or the
// cast time twice).
constexpr uint32_t UI_MSG_AGENT_SKILL_DONE = 0x10000024;
constexpr uint32_t UI_MSG_AGENT_SKILL_STOPPED = 0x10000026;
constexpr uint32_t UI_MSG_AGENT_SKILL_USED = 0x10000027;
struct AvMsgAgentSkill {
    AgentId agent;
    uint32_t skill;
};
struct AvMsgAgentSkillUsed {
    AgentId agent;
    uint32_t skill;
    float a;
    float b;
};

// A launch's projectile starts at the first action point the animation
// data lists, else at the second; it ends this high over the target's
// ground. Effect 143 of a main item of type 36 throws the item itself.
constexpr uint32_t CHAR_LAUNCH_POINT = 0xaff10225;
constexpr uint32_t CHAR_LAUNCH_POINT_FALLBACK = 0x5f19ea9b;
constexpr float CHAR_LAUNCH_END_HEIGHT = 24;
constexpr uint32_t CHAR_LAUNCH_ITEM_EFFECT = 143;
constexpr uint8_t CHAR_LAUNCH_ITEM_TYPE = 36;
// Flights of at most this long (seconds) are launched; one whose
// projectile cannot fly (avproj.h) still arrives.
constexpr float CHAR_LAUNCH_FLIGHT_MAX = 60;

// The skill type of attack skills; the effect model an attack skill shows
// on its user.
constexpr uint32_t CHAR_SKILL_TYPE_ATTACK = 14;
constexpr uint32_t CHAR_SKILL_ATTACK_EFFECT = 620;

// A celebration's sequence for the profession and the appearance's sex
// field, and the effect model of its level (0 none; levels past 2 count
// as 2).
uint32_t CharCelebrationSequence (unsigned profession, unsigned sex);
uint32_t CharCelebrationModel (uint32_t level);

// The effect model that an effect sequence (code 7 or 8) shows for its
// value; 0 none (code 8 with value 0).
uint32_t CharEffectSequenceModel (uint32_t code, uint32_t value);

// A barrier's callback, with the context it was queued with.
using FCharBarrier = void (*)(void * context);
// Runs the callback at once when no action is queued, else once every
// action queued now is done. At most CHAR_BARRIERS_MAX wait: a further
// one runs at once (logged).
constexpr unsigned CHAR_BARRIERS_MAX = 1024;
void CharActionBarrier (FCharBarrier callback, void * context);
// Actions and barriers in the global sequence queue.
unsigned CharActionSequenceCount ();
// The frame's stall check: a head older than CHAR_SEQUENCE_STALL past the
// start-up time flushes every character view (logged).
void CharActionsCheckCongestion ();
// Drops the waiting barriers without running them (logged).
void CharActionsShutdown ();

// The character client's fight records reach the action queue through the
// entry points (av.h) once the views are initialised, and no longer after
// shutdown (avfight.cpp).
void CharFightInstall ();
void CharFightUninstall ();
