// The characters' display data and the statistic arithmetic.
#include "zq/agentview/avchar.h"

#include "zq/agentview/avselect.h"
#include "zq/agentview/avutil.h"

#include "engine/agent/agent.h"
#include "engine/frame/frame.h"

#include "base/rtl/array.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps one display record per agent and does the arithmetic on its statistics, each held as a
// current and a target fraction of a maximum with a rate per second for both. Setters reach the
// record through CharVisGet, which creates it on first use, while readers use CharVisFind and fall
// back to neutral values when there is none. CharVisAdvanceAll moves the statistics on by the
// given seconds, and CharStatApply puts sudden changes on top. Records live until CharVisShutdown,
// so a pointer to one stays good while the arrays grow.
constexpr CharVisibleData INITIAL = { 0, 0, 0, CHAR_LEVEL_UNSET, 0, 0, 0, { CHAR_STAT_INITIAL, CHAR_STAT_INITIAL }, 0 };

// By agent id; null slots for ids never used. The list holds the same
// records in creation order, for the frame's walk.
TArray<CharVisibleData *> s_records;
TArray<CharVisibleData *> s_list;

// v limited as an applied change from start.
float Limit (float start, float v) {
    if (v > 1)
        return 1;
    // The floor is 0 for a positive start and the start itself otherwise, so a fraction already
    // below 0 can rise but not sink further: from 0.3, -0.1 becomes 0; from -0.2, -0.5 becomes
    // -0.2 and -0.1 stays.
    if (v < std::min(start, 0.0f))
        return start > 0 ? 0 : start;
    return v;
}

CharStat * Stat (AgentId agent, unsigned stat) {
    if (stat >= AV_CHAR_STATS) {
        AvLog(2, "Agent %u: statistic %u refused", agent, stat);
        return nullptr;
    }
    CharVisibleData * data = CharVisGet(agent);
    return data ? &data->stats[stat] : nullptr;
}

// A statistic that took a value that is not a number would carry it into
// every later frame.
bool Finite (AgentId agent, const char what[], float value) {
    if (std::isfinite(value))
        return true;
    AvLog(2, "Agent %u: statistic %s %g refused", agent, what, (double)value);
    return false;
}

void ZeroCurrent (CharVisibleData * data) {
    for (CharStat & s : data->stats) {
        s.current = 0;
        s.rateCurrent = 0;
    }
}

void PostFlags (AgentId agent, uint32_t status, uint32_t changed) {
    AvMsgAgentEffectFlags msg = { agent, status & CHAR_STATUS_POSTED, changed & CHAR_STATUS_POSTED };
    FrameBroadcast(UI_MSG_AGENT_EFFECT_FLAGS, &msg, nullptr);
}

} // namespace

float CharStatApply (CharStat * stat, float amount) {
    // Works from the lower fraction and writes only the current one. With current 0.9, target 0.6
    // and amount -0.8, start is 0.6, current becomes 0 and -0.6 is returned, the part that really
    // took effect.
    const float start = std::min(stat->target, stat->current);
    const float v = Limit(start, start + amount);
    stat->current = v;
    return v - start;
}

void CharStatAdvance (CharStat * stat, float seconds) {
    // A rate of 0 skips Limit too, so a fraction stored outside 0..1 stays as it was set until
    // something moves it.
    if (stat->rateCurrent != 0)
        stat->current = Limit(stat->current, stat->current + stat->rateCurrent * seconds);
    if (stat->rateTarget != 0)
        stat->target = Limit(stat->target, stat->target + stat->rateTarget * seconds);
}

void CharStatSetMax (CharStat * stat, uint32_t maximum) {
    if (!maximum) {
        *stat = CHAR_STAT_INITIAL;
        return;
    }
    const float old = (float)stat->maximum, m = (float)maximum;
    if (stat->maximum) {
        // Both fractions convert alike; the rate is rescaled so that its points per second stay
        // the same: 0.06 at 100 is 0.05 at 120.
        auto move = [&] (float * f, float * r) {
            const float amount = old * *f;
            // Raising the maximum adds the new points to the amount held, up to full: 50 of 100
            // becomes 70 of 120. Lowering takes them away: at 80 it becomes 30, and 10 of 100
            // becomes -10, a fraction of -0.125 that CharVisGetStat shows as 0.
            const float gain = m > old ? std::min(m - old, m - amount) : m - old;
            *f = (amount + gain) / m;
            *r = *r * old / m;
        };
        move(&stat->target, &stat->rateTarget);
        move(&stat->current, &stat->rateCurrent);
    }
    stat->maximum = maximum;
}

float CharStatShown (const CharStat & stat) {
    return std::min(stat.target, stat.current);
}

CharVisibleData * CharVisGet (AgentId agent) {
    if (agent >= AGENT_ID_LIMIT) {
        AvLog(2, "Agent %u: no display data past the agents' limit", agent);
        return nullptr;
    }
    if (agent >= s_records.Count()) {
        const unsigned old = s_records.Count();
        s_records.ArraySetCount(agent + 1);
        // The new slots are cleared by hand, since null is what marks an id as unused both here
        // and in CharVisFind.
        for (unsigned i = old; i <= agent; ++i)
            s_records[i] = nullptr;
    }
    if (!s_records[agent]) {
        s_records[agent] = new CharVisibleData(INITIAL);
        s_list.ArrayAdd(s_records[agent]);
    }
    return s_records[agent];
}

CharVisibleData * CharVisFind (AgentId agent) {
    return agent < s_records.Count() ? s_records[agent] : nullptr;
}

// Overwrites the record in place, so pointers to it and its entry in the list stay valid; nothing
// is broadcast.
void CharVisReset (AgentId agent) {
    if (CharVisibleData * data = CharVisFind(agent))
        *data = INITIAL;
}

uint8_t CharVisGetLevel (AgentId agent) {
    const CharVisibleData * data = CharVisFind(agent);
    return data ? data->level : CHAR_LEVEL_UNSET;
}

uint8_t CharVisGetProfession (AgentId agent, unsigned which) {
    const CharVisibleData * data = CharVisFind(agent);
    if (!data)
        return 0;
    return which == 0 ? data->primary : data->secondary;
}

bool CharVisIsKnown (AgentId agent) {
    const CharVisibleData * data = CharVisFind(agent);
    return data && data->level != CHAR_LEVEL_UNSET;
}

void CharVisGetStat (AgentId agent, unsigned stat, CharStatInfo * info) {
    const CharVisibleData * data = CharVisFind(agent);
    if (!data || stat >= AV_CHAR_STATS) {
        *info = { 1, 0, 0, 0, 0 };
        return;
    }
    const CharStat & s = data->stats[stat];
    *info = { std::clamp(CharStatShown(s), 0.0f, 1.0f), s.maximum, s.rateCurrent, std::max(s.target, 0.0f), data->status };
    // ZeroCurrent clears these only when the status is written, and a setter may change them
    // afterwards, so a dead agent's are forced to 0 on reading.
    if (data->status & CHAR_STATUS_DEAD) {
        info->fraction = 0;
        info->rate = 0;
    }
}

uint32_t CharVisGetStatus (AgentId agent) {
    const CharVisibleData * data = CharVisFind(agent);
    return data ? data->status : 0;
}

void CharVisSetGuild (AgentId agent, uint16_t guild) {
    if (CharVisibleData * data = CharVisGet(agent))
        data->guild = guild;
}

void CharVisSetProfessions (AgentId agent, uint8_t primary, uint8_t secondary) {
    CharVisibleData * data = CharVisGet(agent);
    if (!data)
        return;
    data->primary = primary;
    data->secondary = secondary;
    AvMsgAgentProfessions msg = { agent, primary, secondary };
    FrameBroadcast(UI_MSG_AGENT_PROFESSIONS, &msg, nullptr);
}

void CharVisSetLevel (AgentId agent, uint8_t level) {
    CharVisibleData * data = CharVisGet(agent);
    if (!data)
        return;
    data->level = level;
    AvMsgAgentLevel msg = { agent, level };
    FrameBroadcast(UI_MSG_AGENT_LEVEL, &msg, nullptr);
}

void CharVisSetTeamColor (AgentId agent, uint8_t color) {
    CharVisibleData * data = CharVisGet(agent);
    if (!data)
        return;
    data->teamColor = color;
    SelectOnAgentChanged(agent);
}

void CharVisSetPoseStyle (AgentId agent, uint8_t style) {
    if (CharVisibleData * data = CharVisGet(agent))
        data->poseStyle = style;
}

void CharVisSetStatCurrent (AgentId agent, unsigned stat, float fraction) {
    if (!Finite(agent, "current fraction", fraction))
        return;
    if (CharStat * s = Stat(agent, stat))
        s->current = fraction;
}

void CharVisSetStatMax (AgentId agent, unsigned stat, uint32_t maximum, bool rescale) {
    CharStat * s = Stat(agent, stat);
    if (!s)
        return;
    // Death has set current to 0, and rescaling would lift it: from 100 to 120 it would become
    // 20/120. A dead agent's maximum is therefore stored alone.
    if (rescale && !(CharVisGetStatus(agent) & CHAR_STATUS_DEAD))
        CharStatSetMax(s, maximum);
    else
        s->maximum = maximum;
}

void CharVisSetStatRates (AgentId agent, unsigned stat, float target, float rate) {
    if (!Finite(agent, "target", target) || !Finite(agent, "target rate", rate))
        return;
    if (CharStat * s = Stat(agent, stat)) {
        s->target = target;
        s->rateTarget = rate;
    }
}

void CharVisSetStatRate (AgentId agent, unsigned stat, float rate) {
    if (!Finite(agent, "rate", rate))
        return;
    if (CharStat * s = Stat(agent, stat))
        s->rateCurrent = rate;
}

float CharVisStatChange (AgentId agent, unsigned stat, float amount, uint32_t flags, bool skipViewOnly) {
    if (skipViewOnly && (flags & CHAR_STAT_CHANGE_VIEW_ONLY))
        return 0;
    if (!Finite(agent, "change", amount))
        return 0;
    CharStat * s = Stat(agent, stat);
    return s ? CharStatApply(s, amount) : 0;
}

float CharVisDamage (AgentId agent, float amount, uint32_t flags) {
    if (flags & CHAR_DAMAGE_SHOW_ONLY)
        return 0;
    // Damage comes as a negative amount. The negated test also catches a value that is not a
    // number, while minus infinity passes and Limit stops it at its floor.
    if (!(amount <= 0)) {
        AvLog(2, "Agent %u: damage %g counts as 0", agent, (double)amount);
        amount = 0;
    }
    CharStat * s = Stat(agent, AV_CHAR_STAT_HEALTH);
    return s ? CharStatApply(s, amount) : 0;
}

void CharVisSetStatus (AgentId agent, uint32_t status, bool post) {
    CharVisibleData * data = CharVisGet(agent);
    if (!data)
        return;
    data->status = status;
    if (status & CHAR_STATUS_DEAD)
        ZeroCurrent(data);
    // Reports all posted bits as changed, whether they differ or not; CharVisChangeStatus reports
    // only real differences and stays silent when there are none.
    if (post)
        PostFlags(agent, status, CHAR_STATUS_POSTED);
}

void CharVisChangeStatus (AgentId agent, uint32_t status, bool post) {
    CharVisibleData * data = CharVisGet(agent);
    if (!data)
        return;
    const uint32_t changed = data->status ^ status;
    data->status = status;
    if ((changed & CHAR_STATUS_DEAD) && (status & CHAR_STATUS_DEAD))
        ZeroCurrent(data);
    if (post && (changed & CHAR_STATUS_POSTED))
        PostFlags(agent, status, changed);
}

void CharVisAdvanceAll (float seconds) {
    for (unsigned i = 0; i < s_list.Count(); ++i)
        for (CharStat & s : s_list[i]->stats)
            CharStatAdvance(&s, seconds);
}

void CharVisShutdown () {
    // The list holds each record once, without the null slots, so it is the one to delete through.
    // Emptying both arrays afterwards leaves no stale pointer, and a later CharVisGet starts
    // afresh.
    for (unsigned i = 0; i < s_list.Count(); ++i)
        delete s_list[i];
    s_list.ArraySetAlloc(0, 0);
    s_records.ArraySetAlloc(0, 0);
}

unsigned CharVisCount () {
    return s_list.Count();
}
