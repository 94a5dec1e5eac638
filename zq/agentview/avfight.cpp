// The character client's fight records, as the server sends them, become
// the character views' actions: its sink is the entry points themselves.
#include "zq/agentview/av.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharact.h"

#include "zq/char/cli/charfight.h"

namespace {

static_assert(CHAR_FIGHT_DAMAGE_CRITICAL == CHAR_DAMAGE_CRITICAL);
static_assert(CHAR_FIGHT_DAMAGE_SHOW_ONLY == CHAR_DAMAGE_SHOW_ONLY);
static_assert(CHAR_FIGHT_DAMAGE_NO_REACTION == CHAR_DAMAGE_NO_REACTION);

static_assert(CHAR_FIGHT_STAT_ENERGY == AV_CHAR_STAT_ENERGY);
static_assert(CHAR_FIGHT_STAT_HEALTH == AV_CHAR_STAT_HEALTH);
static_assert(CHAR_FIGHT_LEVEL_MAX < CHAR_LEVEL_UNSET);

void SetLevel (uint32_t agent, uint32_t level) {
    AvCharSetLevel(agent, (uint8_t)level);
}

// The maximum first: a shown character keeps its fraction across it; then
// the fraction as the one shown and the one it heads for, and its rate.
void SetStat (uint32_t agent, uint32_t stat, uint32_t maximum, float fraction, float regeneration) {
    AvCharSetStatMax(agent, stat, maximum);
    AvCharSetStatCurrent(agent, stat, fraction);
    AvCharStatRates(agent, stat, fraction, 0);
    AvCharSetStatRate(agent, stat, regeneration);
}

void Launch (uint32_t agent, float x, float y, uint32_t plane, float flight, uint32_t effect, uint32_t key) {
    AvCharLaunchAt(agent, { x, y, plane, 0 }, flight, effect, key);
}

void ChangeStatus (uint32_t agent, uint32_t status) {
    AvCharChangeStatus(agent, status, true);
}

const CharFightSink s_sink = {
    AvCharAttack,
    AvCharAwaitHit,
    AvCharAwaitImpact,
    AvCharSkillAwaitHit,
    AvCharSkillAwaitImpact,
    AvCharSkillAwaitHitQuiet,
    AvCharStopAttack,
    AvCharDamage,
    AvCharSetCastTime,
    AvCharCast,
    AvCharCancelSkill,
    AvCharInterruptSkill,
    AvCharSetAttackInterval,
    AvCharSkillAttack,
    Launch,
    AvCharGroupEvent,
    AvCharHitResult,
    ChangeStatus,
    AvCharKnockDown,
    SetLevel,
    SetStat,
};

} // namespace

void CharFightInstall () {
    CharCliSetFightSink(&s_sink);
}

void CharFightUninstall () {
    CharCliSetFightSink(nullptr);
}
