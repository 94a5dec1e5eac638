// Fights: the server's fight records and the sink they go to.
#pragma once

#include <cstdint>

struct MsgConn;

// What the server reports characters doing in a fight (net/PROTOCOL.md,
// "Fight records"): attacks, the waits for their blows, damage, casts and
// their ends, and attack speeds. Each record is checked here and handed,
// in the order it came, to the action sink the character views install;
// a record out of its range, or one without a sink, is refused (logged)
// and the connection stays.
constexpr uint32_t CHAR_MSG_FIGHT_ATTACK = 0x7e70; // {agent, target, value}
constexpr uint32_t CHAR_MSG_FIGHT_AWAIT = 0x7e71; // {agent, kind}
constexpr uint32_t CHAR_MSG_FIGHT_STOP_ATTACK = 0x7e72; // {agent}
constexpr uint32_t CHAR_MSG_FIGHT_DAMAGE = 0x7e73; // {agent, source, amount (f32), skill, flags}
constexpr uint32_t CHAR_MSG_FIGHT_CAST_TIME = 0x7e74; // {agent, seconds (f32)}
constexpr uint32_t CHAR_MSG_FIGHT_CAST = 0x7e75; // {agent, target, skill}
constexpr uint32_t CHAR_MSG_FIGHT_SKILL_END = 0x7e76; // {agent, kind}
constexpr uint32_t CHAR_MSG_FIGHT_ATTACK_SPEED = 0x7e77; // {agent, interval (f32), modifier (f32)}
constexpr uint32_t CHAR_MSG_FIGHT_SKILL_ATTACK = 0x7e78; // {agent, target, skill}
constexpr uint32_t CHAR_MSG_FIGHT_LAUNCH = 0x7e79; // {agent, x (f32), y (f32), plane, flight (f32), effect, key}
constexpr uint32_t CHAR_MSG_FIGHT_GROUP = 0x7e7a; // {agent, key, sound}
constexpr uint32_t CHAR_MSG_FIGHT_HIT_RESULT = 0x7e7b; // {victim, attacker, result 0..4}
constexpr uint32_t CHAR_MSG_FIGHT_STATUS = 0x7e7c; // {agent, status word}
constexpr uint32_t CHAR_MSG_FIGHT_KNOCK_DOWN = 0x7e7d; // {agent, seconds (f32) (0, 60]}
// A character's level and its health or energy: what its bars show.
constexpr uint32_t CHAR_MSG_FIGHT_LEVEL = 0x7e7e; // {agent, level 0..CHAR_FIGHT_LEVEL_MAX}
constexpr uint32_t CHAR_MSG_FIGHT_STAT = 0x7e7f; // {agent, stat, maximum, fraction (f32), regeneration (f32)}
constexpr uint32_t CHAR_FIGHT_RESULTS = 5;
// The records as the wire carries them (the code, then 32-bit slots): the
// client reads them, the loopback servers write them. Every one has the
// agent it is about in its second slot (CharMsgFightRecord).
struct CharMsgFightRecord {
    uint32_t code;
    uint32_t agent;
};
struct CharMsgFightAttack {
    uint32_t code;
    uint32_t agent;
    uint32_t target;
    uint32_t value;
};
struct CharMsgFightAwait {
    uint32_t code;
    uint32_t agent;
    uint32_t kind;
};
struct CharMsgFightStopAttack {
    uint32_t code;
    uint32_t agent;
};
struct CharMsgFightDamage {
    uint32_t code;
    uint32_t agent;
    uint32_t source;
    float amount;
    uint32_t skill;
    uint32_t flags;
};
struct CharMsgFightCastTime {
    uint32_t code;
    uint32_t agent;
    float seconds;
};
struct CharMsgFightCast {
    uint32_t code;
    uint32_t agent;
    uint32_t target;
    uint32_t skill;
};
struct CharMsgFightSkillEnd {
    uint32_t code;
    uint32_t agent;
    uint32_t kind;
};
struct CharMsgFightAttackSpeed {
    uint32_t code;
    uint32_t agent;
    float interval;
    float modifier;
};
struct CharMsgFightSkillAttack {
    uint32_t code;
    uint32_t agent;
    uint32_t target;
    uint32_t skill;
};
struct CharMsgFightLaunch {
    uint32_t code;
    uint32_t agent;
    float x, y;
    uint32_t plane;
    float flight;
    uint32_t effect;
    uint32_t key;
};
struct CharMsgFightGroup {
    uint32_t code;
    uint32_t agent;
    uint32_t key;
    uint32_t sound;
};
struct CharMsgFightHitResult {
    uint32_t code;
    uint32_t victim;
    uint32_t attacker;
    uint32_t result;
};
struct CharMsgFightStatus {
    uint32_t code;
    uint32_t agent;
    uint32_t status;
};
struct CharMsgFightKnockDown {
    uint32_t code;
    uint32_t agent;
    float seconds;
};
struct CharMsgFightLevel {
    uint32_t code;
    uint32_t agent;
    uint32_t level;
};
struct CharMsgFightStat {
    uint32_t code;
    uint32_t agent;
    uint32_t stat;
    uint32_t maximum;
    float fraction;
    float regeneration;
};
static_assert(sizeof(CharMsgFightLaunch) == 8 * 4 && sizeof(CharMsgFightStat) == 6 * 4);
// The waits of CHAR_MSG_FIGHT_AWAIT: for the blow's hit or a projectile's
// impact, of an attack or of a skill (quiet: the victim's reaction makes
// no sound).
constexpr uint32_t CHAR_FIGHT_AWAIT_HIT = 0;
constexpr uint32_t CHAR_FIGHT_AWAIT_IMPACT = 1;
constexpr uint32_t CHAR_FIGHT_AWAIT_SKILL_HIT = 2;
constexpr uint32_t CHAR_FIGHT_AWAIT_SKILL_IMPACT = 3;
constexpr uint32_t CHAR_FIGHT_AWAIT_SKILL_HIT_QUIET = 4;
constexpr uint32_t CHAR_FIGHT_AWAITS = 5;
// The ends of CHAR_MSG_FIGHT_SKILL_END.
constexpr uint32_t CHAR_FIGHT_SKILL_CANCEL = 0;
constexpr uint32_t CHAR_FIGHT_SKILL_INTERRUPT = 1;
// Damage flags the server may send: a critical blow, shown without moving
// the stored health, a blow without a reaction (a killing blow).
constexpr uint32_t CHAR_FIGHT_DAMAGE_CRITICAL = 0x1;
constexpr uint32_t CHAR_FIGHT_DAMAGE_SHOW_ONLY = 0x2;
constexpr uint32_t CHAR_FIGHT_DAMAGE_NO_REACTION = 0x10000;
constexpr uint32_t CHAR_FIGHT_DAMAGE_FLAGS = CHAR_FIGHT_DAMAGE_CRITICAL | CHAR_FIGHT_DAMAGE_SHOW_ONLY | CHAR_FIGHT_DAMAGE_NO_REACTION;
// Agents (and targets; a target may be 0, none) are below this; damage is
// at most this fraction of the health either way, a cast time at most
// CHAR_FIGHT_CAST_SECONDS_MAX seconds, an attack interval at most
// CHAR_FIGHT_INTERVAL_MAX seconds and its modifier at most
// CHAR_FIGHT_MODIFIER_MAX, each a finite number.
constexpr uint32_t CHAR_FIGHT_AGENT_LIMIT = 65536;
constexpr float CHAR_FIGHT_DAMAGE_MAX = 100;
constexpr float CHAR_FIGHT_CAST_SECONDS_MAX = 60;
constexpr float CHAR_FIGHT_INTERVAL_MAX = 60;
constexpr float CHAR_FIGHT_MODIFIER_MAX = 100;
// A launch flies at most this long (seconds) to a finite point, its
// effect a file id a path can name.
constexpr float CHAR_FIGHT_FLIGHT_MAX = 60;
// A knock-down lasts more than 0 and at most this many seconds.
constexpr float CHAR_FIGHT_KNOCK_DOWN_MAX = 60;
// A level is at most CHAR_FIGHT_LEVEL_MAX; a stat (CHAR_FIGHT_STAT_ENERGY
// or CHAR_FIGHT_STAT_HEALTH) has a maximum of at most CHAR_FIGHT_STAT_MAX,
// a fraction from 0 to 1 and a regeneration (fractions a second) of at
// most CHAR_FIGHT_REGENERATION_MAX either way.
constexpr uint32_t CHAR_FIGHT_LEVEL_MAX = 254;
constexpr uint32_t CHAR_FIGHT_STAT_ENERGY = 0;
constexpr uint32_t CHAR_FIGHT_STAT_HEALTH = 1;
constexpr uint32_t CHAR_FIGHT_STAT_MAX = 100000;
constexpr float CHAR_FIGHT_REGENERATION_MAX = 10;
// Where the checked records go (each entry must be set).
struct CharFightSink {
    void (*attack)(uint32_t agent, uint32_t target, uint32_t value);
    void (*awaitHit)(uint32_t agent);
    void (*awaitImpact)(uint32_t agent);
    void (*skillAwaitHit)(uint32_t agent);
    void (*skillAwaitImpact)(uint32_t agent);
    void (*skillAwaitHitQuiet)(uint32_t agent);
    void (*stopAttack)(uint32_t agent);
    void (*damage)(uint32_t agent, uint32_t source, float amount, uint32_t skill, uint32_t flags);
    void (*setCastTime)(uint32_t agent, float seconds);
    void (*cast)(uint32_t agent, uint32_t target, uint32_t skill);
    void (*cancelSkill)(uint32_t agent);
    void (*interruptSkill)(uint32_t agent);
    void (*setAttackInterval)(uint32_t agent, float interval, float modifier);
    void (*skillAttack)(uint32_t agent, uint32_t target, uint32_t skill);
    void (*launch)(uint32_t agent, float x, float y, uint32_t plane, float flight, uint32_t effect, uint32_t key);
    void (*group)(uint32_t agent, uint32_t key, uint32_t sound);
    void (*hitResult)(uint32_t victim, uint32_t attacker, uint32_t result);
    void (*changeStatus)(uint32_t agent, uint32_t status);
    void (*knockDown)(uint32_t agent, float seconds);
    void (*setLevel)(uint32_t agent, uint32_t level);
    void (*setStat)(uint32_t agent, uint32_t stat, uint32_t maximum, float fraction, float regeneration);
};
// Installs the sink (null removes it); the sink must outlive its use.
void CharCliSetFightSink (const CharFightSink * sink);
// The handler of every fight record (as parsed: the code, then 32-bit
// slots); it never ends the connection.
unsigned CharCliOnFightRecord (void * owner, MsgConn * conn, const void * record, unsigned bytes);
