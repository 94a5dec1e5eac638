// Skills: hot keys and their use, the bar's state, the skills owned and
// offered, heroes' hot keys, reports and call-outs.
#pragma once

#include "zq/char/cli/charbuild.h"

#include <cstdint>

struct MsgConn;

// Skill use, attribute records, title records and equipment requests.
//
// The hot keys are the skill bar's slots.
constexpr unsigned CHAR_SKILL_HOTKEYS = CHAR_SKILL_BAR_SLOTS;
// Target kinds of a skill: 0 needs none, 1 only the user itself, 2 an ally
// (the user among them), 3 an enemy; any other kind takes any agent.
constexpr unsigned CHAR_TARGET_KIND_SELF = 1;
constexpr unsigned CHAR_TARGET_KIND_ALLY = 2;
constexpr unsigned CHAR_TARGET_KIND_ENEMY = 3;
bool CharCliSkillCanTarget (unsigned targetKind, unsigned agentId);
// Uses the controlled character's hot key on the target (0 none), with the
// call-out flag: CHAR_MSG_SKILL_USE {skill, copy, target, call-out} on the
// game connection. The caller checks that the map is a game map. Statuses:
constexpr unsigned CHAR_SKILL_USE_EMPTY = 0; // the hot key holds no skill
constexpr unsigned CHAR_SKILL_USE_SENT = 1;
constexpr unsigned CHAR_SKILL_USE_CANNOT_ACT = 2; // not the controlled character, or it is blocked
constexpr unsigned CHAR_SKILL_USE_NO_CONNECTION = 3;
constexpr uint32_t CHAR_MSG_SKILL_USE = 30;
unsigned CharCliSkillUseOn (unsigned agentId, unsigned hotKey, unsigned targetId, bool callOut);
// The last use asked for (whether or not the connection took it) and how
// many were asked for.
struct CharSkillUse {
    uint32_t skillId;
    uint32_t copy;
    uint32_t targetId;
    bool callOut;
    unsigned count;
};
void CharCliGetLastSkillUse (CharSkillUse * use);
// The HUD's state of the skill bars, effects and counters, as the server's
// channel sets it (through the setters until it is here), each change
// broadcast.
//
// Hot keys: the copy index stored with a skill (CharCliSkillGetHotKeyState
// gives it), the disabled bit (a hero's skill its AI may not use), the
// active hot key (CHAR_SKILL_HOTKEYS none), the pending (skill, copy) uses
// (at most CHAR_SKILL_PENDING_MAX, a further one refused, logged), the
// adrenaline counter and the recharge's end on the millisecond clock
// (ExeTimeGetMs). Agents with bar state: at most CHAR_BAR_AGENTS_MAX; a
// set past that is refused, logged.
constexpr unsigned CHAR_BAR_AGENTS_MAX = 64;
constexpr unsigned CHAR_SKILL_PENDING_MAX = 16;
constexpr uint32_t CHAR_SKILL_RECHARGE_NEVER = 0x7fffffff;
constexpr uint32_t UI_MSG_SKILL_ADRENALINE_TIMER = 0x10000058; // {agent, timer record}
constexpr uint32_t UI_MSG_SKILL_ADRENALINE_CHANGED = 0x10000059; // {agent}
constexpr uint32_t UI_MSG_SKILL_HOTKEY_DISABLED = 0x1000005a; // {agent, hot key, disabled}
constexpr uint32_t UI_MSG_SKILL_PENDING = 0x1000005b; // {agent, skill, copy, pending}
constexpr uint32_t UI_MSG_SKILL_ACTIVE = 0x1000005c; // {agent, skill, copy, active}
constexpr uint32_t UI_MSG_SKILL_RECHARGE = 0x1000005d; // UiMsgSkillRecharge
struct UiMsgSkillRecharge {
    uint32_t agentId;
    uint32_t skillId;
    uint32_t copy;
    float remaining; // seconds
    float total;
};
bool CharCliSkillSetHotKeyDisabled (unsigned agentId, unsigned hotKey, bool disabled); // Only the tests call this.
bool CharCliSkillIsHotKeyDisabled (unsigned agentId, unsigned hotKey);
// The old active hot key's skill is posted with 0, the new one's with 1.
bool CharCliSkillSetActiveHotKey (unsigned agentId, unsigned hotKey); // Only the tests call this.
bool CharCliSkillIsActiveHotKey (unsigned agentId, unsigned hotKey);
bool CharCliSkillSetPending (unsigned agentId, uint32_t skillId, uint32_t copy, bool pending); // Only the tests call this.
bool CharCliSkillIsPending (unsigned agentId, unsigned hotKey);
bool CharCliSkillSetHotKeyAdrenaline (unsigned agentId, unsigned hotKey, uint32_t adrenaline); // Only the tests call this.
uint32_t CharCliSkillGetHotKeyAdrenaline (unsigned agentId, unsigned hotKey);
// ms until the recharge ends (CHAR_SKILL_RECHARGE_NEVER: it never does);
// the broadcast carries the seconds and the skill's recharge time.
bool CharCliSkillSetRecharge (unsigned agentId, unsigned hotKey, uint32_t ms, float totalSeconds); // Only the tests call this.
uint32_t CharCliSkillGetRechargeRemaining (unsigned agentId, unsigned hotKey);
// Forgets every agent's bar state.
void CharCliBarStateReset (); // Only the tests call this.

// Changes of the bar the player makes: the skill and copy of a hot key
// (CHAR_MSG_SKILL_SET_HOT_KEY {agent, hot key, skill, copy}; callers check
// that the player is in an outpost), and two hot keys swapped
// (CHAR_MSG_SKILL_SWAP_HOT_KEYS {agent, hot key, hot key}) or one skill
// moved to an empty hot key (CHAR_MSG_SKILL_MOVE_HOT_KEY {agent, from,
// to}). Each clears the moved hot keys' other state, stores the bar and
// broadcasts UI_MSG_SKILL_BAR_CHANGED. An agent without a skill bar, a
// hot key past the bar or a skill past the table is refused, logged.
constexpr uint32_t CHAR_MSG_SKILL_SET_HOT_KEY = 0x1c;
constexpr uint32_t CHAR_MSG_SKILL_SWAP_HOT_KEYS = 0x41;
constexpr uint32_t CHAR_MSG_SKILL_MOVE_HOT_KEY = 0x43;
bool CharCliSkillSetHotKey (unsigned agentId, unsigned hotKey, uint32_t skillId, uint32_t copy);
bool CharCliSkillSwapHotKeys (unsigned agentId, unsigned hotKey1, unsigned hotKey2);
// Whether the agent has a skill bar.
bool CharCliSkillHasBar (unsigned agentId);

// The skills the character owns: copies of a skill (0 not owned; a skill
// owned without a count is 1). A skill past the table is refused, logged.
// A change of the copies broadcasts UI_MSG_SKILL_INVENTORY_CHANGED.
bool CharCliSkillSetOwnedCopies (uint32_t skillId, uint32_t copies);
uint32_t CharCliSkillGetOwnedCopies (uint32_t skillId);
void CharCliSkillOwnedReset ();
// Non-zero when the character owns the skill.
uint32_t CharCliSkillIsKnown (uint32_t skillId);
constexpr uint32_t UI_MSG_SKILL_INVENTORY_CHANGED = 0x10000051; // UiMsgSkillInventory
struct UiMsgSkillInventory {
    uint32_t skillId;
    uint32_t copies;
};
// The server's word on what a skill trainer changed, on the vendor
// channel: a skill's owned copies, a stat of the controlled character and
// an agent's professions, each set as its setter does (and refused as it
// refuses).
constexpr uint32_t CHAR_MSG_SKILL_INVENTORY = 0x7e05; // {skill, copies}
constexpr uint32_t CHAR_MSG_STAT = 0x7e06; // {stat index, value}
constexpr uint32_t CHAR_MSG_AGENT_PROFESSIONS = 0x7e07; // {agent, primary, secondary}
struct CharMsgSkillInventory {
    uint32_t code;
    uint32_t skill;
    uint32_t copies;
};
struct CharMsgStat {
    uint32_t code;
    uint32_t stat;
    uint32_t value;
};
struct CharMsgAgentProfessions {
    uint32_t code;
    uint32_t agent;
    uint32_t primary;
    uint32_t secondary;
};
unsigned CharCliOnSkillInventory (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnStat (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnAgentProfessions (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// A skill trainer's offer (kind 10) travels in the service's item ids, a
// skill each with its flag in the top bit; the broadcast carries the
// offered skills as {skill, flag} pairs: count pairs at itemIds.
constexpr uint32_t CHAR_VENDOR_SKILL_FLAG = 0x80000000;
// The owned skills in id order from *cursor (0 at the start), advancing
// it: false at the end.
bool CharCliSkillEnum (unsigned * cursor, uint32_t * skillId, uint32_t * copies);
// Broadcasts about the owned skills and the server's skill offers: a skill
// learnt {skill, copies}, the skill offer withdrawn, the owned skills
// replaced, one dropped {skill, copy} (UI_MSG_SKILL_INVENTORY_CHANGED
// above).
constexpr uint32_t UI_MSG_SKILL_OFFER_ENDED = 0x10000053;
constexpr uint32_t UI_MSG_SKILLS_REPLACED = 0x1000005f;
constexpr uint32_t UI_MSG_SKILL_DROPPED = 0x10000060;
// Answers to the server's offers, on the game connection: the skill
// captured from a boss (CHAR_MSG_SKILL_CAPTURE {skill}) or none
// (CHAR_MSG_SKILL_CAPTURE_CANCEL), and the bar slot a new skill goes to
// (CHAR_MSG_SKILL_PLACE {slot}, -1 declines; only while the character may
// act). False when nothing was sent (logged); the last answer asked for
// is kept.
constexpr uint32_t CHAR_MSG_SKILL_CAPTURE_CANCEL = 97;
constexpr uint32_t CHAR_MSG_SKILL_CAPTURE = 98;
constexpr uint32_t CHAR_MSG_SKILL_PLACE = 68;
struct CharSkillOfferAnswer {
    uint32_t code;
    int32_t value;
    unsigned count;
};
bool CharCliSendSkillCapture (uint32_t skillId);
bool CharCliSendSkillCaptureCancel ();
bool CharCliSendSkillPlace (int32_t slot);
void CharCliGetLastSkillOfferAnswer (CharSkillOfferAnswer * answer);

// A hero's hot keys, on the game connection: its disabled bit toggled
// (CHAR_MSG_HERO_SKILL_TOGGLE {agent, hot key}); the skill used on a
// target or its use stopped (CHAR_MSG_HERO_SKILL_USE {agent, skill, copy,
// target}, CHAR_MSG_HERO_SKILL_CANCEL {agent, skill, copy}; callers check
// that the map is a game map). False when nothing was sent (logged).
constexpr uint32_t CHAR_MSG_HERO_SKILL_TOGGLE = 27;
constexpr uint32_t CHAR_MSG_HERO_SKILL_USE = 31;
constexpr uint32_t CHAR_MSG_HERO_SKILL_CANCEL = 32;
bool CharCliHeroSkillToggle (unsigned agentId, unsigned hotKey);
bool CharCliHeroSkillUse (unsigned agentId, unsigned hotKey, unsigned targetId);
bool CharCliHeroSkillCancel (unsigned agentId, unsigned hotKey);

// Reports and call-outs to the party, on the game connection: a skill
// (CHAR_MSG_REPORT_SKILL {agent, skill}), a weapon set
// (CHAR_MSG_REPORT_WEAPON_SET {agent, weapon, off-hand}), a maintained
// effect (CHAR_MSG_UPKEEP_CALLOUT {source agent, buff}), an effect on an
// agent (CHAR_MSG_EFFECT_CALLOUT {agent, skill}); a maintained effect
// dropped (CHAR_MSG_DROP_UPKEEP {buff}, only while the controlled
// character may act); the weapon set asked for (CHAR_MSG_CHANGE_WEAPON_SET
// {set}, a set past CHAR_WEAPON_SETS refused); and the controlled
// character's held bundle dropped (CHAR_MSG_DROP_BUNDLE, only while it
// holds one). False when nothing was sent (logged).
constexpr unsigned CHAR_WEAPON_SETS = 4;
constexpr uint32_t CHAR_MSG_UPKEEP_CALLOUT = 36;
constexpr uint32_t CHAR_MSG_EFFECT_CALLOUT = 37;
constexpr uint32_t CHAR_MSG_REPORT_SKILL = 43;
constexpr uint32_t CHAR_MSG_REPORT_WEAPON_SET = 44;
constexpr uint32_t CHAR_MSG_DROP_UPKEEP = 48;
constexpr uint32_t CHAR_MSG_CHANGE_WEAPON_SET = 57;
bool CharCliSendReportSkill (unsigned agentId, uint32_t skillId);
bool CharCliSendReportWeaponSet (unsigned agentId, uint32_t weaponId, uint32_t offHandId);
bool CharCliSendUpkeepCallout (unsigned sourceAgentId, uint32_t buffId);
bool CharCliSendEffectCallout (unsigned agentId, uint32_t skillId);
bool CharCliDropUpkeep (uint32_t buffId);
bool CharCliSendChangeWeaponSet (unsigned set);
bool CharCliReleaseHeldItem ();
// The last of these requests asked for (whether or not the connection took
// it): its record's words, and how many were asked for.
struct CharBarRequest {
    uint32_t words[5];
    unsigned count;
};
void CharCliGetLastBarRequest (CharBarRequest * request);
