// The character client's fight records: what the server reports characters
// doing in a fight, checked and handed to the character views' sink in the
// order it came.
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/exe/file.h"
#include "net/msg/msgrecord.h"

#include <cmath>
#include <iterator>

namespace {

// The format entry for one field after the message code. Floats use it as well as integers: the
// damage amount and the launch point are declared with the same entry as the agent ids.
constexpr uint32_t WORD = 0x404;

const uint32_t s_attack[] = { CHAR_MSG_FIGHT_ATTACK, WORD, WORD, WORD };
const uint32_t s_await[] = { CHAR_MSG_FIGHT_AWAIT, WORD, WORD };
const uint32_t s_stopAttack[] = { CHAR_MSG_FIGHT_STOP_ATTACK, WORD };
const uint32_t s_damage[] = { CHAR_MSG_FIGHT_DAMAGE, WORD, WORD, WORD, WORD, WORD };
const uint32_t s_castTime[] = { CHAR_MSG_FIGHT_CAST_TIME, WORD, WORD };
const uint32_t s_cast[] = { CHAR_MSG_FIGHT_CAST, WORD, WORD, WORD };
const uint32_t s_skillEnd[] = { CHAR_MSG_FIGHT_SKILL_END, WORD, WORD };
const uint32_t s_attackSpeed[] = { CHAR_MSG_FIGHT_ATTACK_SPEED, WORD, WORD, WORD };
const uint32_t s_skillAttack[] = { CHAR_MSG_FIGHT_SKILL_ATTACK, WORD, WORD, WORD };
const uint32_t s_launch[] = { CHAR_MSG_FIGHT_LAUNCH, WORD, WORD, WORD, WORD, WORD, WORD, WORD };
const uint32_t s_group[] = { CHAR_MSG_FIGHT_GROUP, WORD, WORD, WORD };
const uint32_t s_hitResult[] = { CHAR_MSG_FIGHT_HIT_RESULT, WORD, WORD, WORD };
const uint32_t s_status[] = { CHAR_MSG_FIGHT_STATUS, WORD, WORD };
const uint32_t s_knockDown[] = { CHAR_MSG_FIGHT_KNOCK_DOWN, WORD, WORD };
const uint32_t s_level[] = { CHAR_MSG_FIGHT_LEVEL, WORD, WORD };
const uint32_t s_stat[] = { CHAR_MSG_FIGHT_STAT, WORD, WORD, WORD, WORD, WORD };
// All rows share one handler, which tells the records apart by their code. A new fight message
// needs a format and a row here, a case in Check if it has fields to test, a case in Deliver, and
// a code inside the range that CharCliOnFightRecord accepts.
const MsgRecvFormat s_recv[] = {
    { s_attack, (unsigned)std::size(s_attack), CharCliOnFightRecord },
    { s_await, (unsigned)std::size(s_await), CharCliOnFightRecord },
    { s_stopAttack, (unsigned)std::size(s_stopAttack), CharCliOnFightRecord },
    { s_damage, (unsigned)std::size(s_damage), CharCliOnFightRecord },
    { s_castTime, (unsigned)std::size(s_castTime), CharCliOnFightRecord },
    { s_cast, (unsigned)std::size(s_cast), CharCliOnFightRecord },
    { s_skillEnd, (unsigned)std::size(s_skillEnd), CharCliOnFightRecord },
    { s_attackSpeed, (unsigned)std::size(s_attackSpeed), CharCliOnFightRecord },
    { s_skillAttack, (unsigned)std::size(s_skillAttack), CharCliOnFightRecord },
    { s_launch, (unsigned)std::size(s_launch), CharCliOnFightRecord },
    { s_group, (unsigned)std::size(s_group), CharCliOnFightRecord },
    { s_hitResult, (unsigned)std::size(s_hitResult), CharCliOnFightRecord },
    { s_status, (unsigned)std::size(s_status), CharCliOnFightRecord },
    { s_knockDown, (unsigned)std::size(s_knockDown), CharCliOnFightRecord },
    { s_level, (unsigned)std::size(s_level), CharCliOnFightRecord },
    { s_stat, (unsigned)std::size(s_stat), CharCliOnFightRecord },
};

struct Registration {
    // Runs before main, once the tables above are set up. This file only receives, so the send
    // formats are null and 0.
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, nullptr, 0, s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

// Null until a sink is set; records that arrive before then are checked and dropped. Only the
// pointer is kept, so the sink must outlive its use here.
const CharFightSink * s_sink;

// The agent a record is about must exist, so 0 is refused. The limit itself is already out of
// range.
bool AgentValid (uint32_t agent) {
    return agent && agent < CHAR_FIGHT_AGENT_LIMIT;
}

// Unlike the agent, a target, source or attacker may be 0, so the sink has to cope with 0 in those
// places.
bool TargetValid (uint32_t target) {
    return target < CHAR_FIGHT_AGENT_LIMIT;
}

// Whether f is a finite number from low to high.
bool InRange (float f, float low, float high) {
    // Both ends are included. Callers that need a value above 0 test that separately.
    return std::isfinite(f) && f >= low && f <= high;
}

// The record's fault, or null when the sink may take it. Slots the
// record left read 0.
const char * Check (uint32_t code, const void * record, unsigned bytes) {
    // Every fight record is first read through the common head, so this one test covers the agent
    // for all codes, also those without a case below.
    if (!AgentValid(MsgRecordCopy<CharMsgFightRecord>(record, bytes).agent))
        return "agent out of range";
    switch (code) {
        case CHAR_MSG_FIGHT_ATTACK:
            return TargetValid(MsgRecordCopy<CharMsgFightAttack>(record, bytes).target) ? nullptr : "target out of range";
        case CHAR_MSG_FIGHT_CAST:
            return TargetValid(MsgRecordCopy<CharMsgFightCast>(record, bytes).target) ? nullptr : "target out of range";
        case CHAR_MSG_FIGHT_SKILL_ATTACK:
            return TargetValid(MsgRecordCopy<CharMsgFightSkillAttack>(record, bytes).target) ? nullptr : "target out of range";
        case CHAR_MSG_FIGHT_AWAIT:
            // Deliver uses this kind as an index into its table of waits, so the bound here is
            // what keeps that lookup inside the array.
            return MsgRecordCopy<CharMsgFightAwait>(record, bytes).kind < CHAR_FIGHT_AWAITS ? nullptr : "unknown wait";
        case CHAR_MSG_FIGHT_SKILL_END:
            // Deliver treats any kind but cancel as an interrupt, so an unknown kind has to be
            // stopped here.
            return MsgRecordCopy<CharMsgFightSkillEnd>(record, bytes).kind <= CHAR_FIGHT_SKILL_INTERRUPT ? nullptr : "unknown end";
        case CHAR_MSG_FIGHT_DAMAGE: {
            const auto m = MsgRecordCopy<CharMsgFightDamage>(record, bytes);
            if (!TargetValid(m.source))
                return "source out of range";
            // The range runs to both sides of 0, so a negative amount is valid and reaches the
            // sink with its sign.
            if (!InRange(m.amount, -CHAR_FIGHT_DAMAGE_MAX, CHAR_FIGHT_DAMAGE_MAX))
                return "amount out of range";
            // One bit outside the known set refuses the whole record; the bit is not just masked
            // off.
            return (m.flags & ~CHAR_FIGHT_DAMAGE_FLAGS) ? "unknown flags" : nullptr;
        }
        case CHAR_MSG_FIGHT_CAST_TIME:
            return InRange(MsgRecordCopy<CharMsgFightCastTime>(record, bytes).seconds, 0, CHAR_FIGHT_CAST_SECONDS_MAX) ? nullptr : "cast time out of range";
        case CHAR_MSG_FIGHT_ATTACK_SPEED: {
            const auto m = MsgRecordCopy<CharMsgFightAttackSpeed>(record, bytes);
            // InRange would let 0 through, hence the extra test. Writing it as !(interval > 0)
            // also catches a NaN, since every ordered comparison with NaN is false. A record that
            // ends before the interval reads 0 here and is refused too.
            if (!(m.interval > 0) || !InRange(m.interval, 0, CHAR_FIGHT_INTERVAL_MAX))
                return "interval out of range";
            return m.modifier > 0 && InRange(m.modifier, 0, CHAR_FIGHT_MODIFIER_MAX) ? nullptr : "modifier out of range";
        }
        case CHAR_MSG_FIGHT_HIT_RESULT: {
            const auto m = MsgRecordCopy<CharMsgFightHitResult>(record, bytes);
            if (!TargetValid(m.attacker))
                return "attacker out of range";
            return m.result < CHAR_FIGHT_RESULTS ? nullptr : "unknown result";
        }
        case CHAR_MSG_FIGHT_KNOCK_DOWN: {
            const float seconds = MsgRecordCopy<CharMsgFightKnockDown>(record, bytes).seconds;
            // A knock-down of 0 seconds is refused, while a cast time or a flight of 0 is
            // accepted.
            return seconds > 0 && InRange(seconds, 0, CHAR_FIGHT_KNOCK_DOWN_MAX) ? nullptr : "knock-down out of range";
        }
        case CHAR_MSG_FIGHT_LEVEL:
            return MsgRecordCopy<CharMsgFightLevel>(record, bytes).level <= CHAR_FIGHT_LEVEL_MAX ? nullptr : "level out of range";
        case CHAR_MSG_FIGHT_STAT: {
            const auto m = MsgRecordCopy<CharMsgFightStat>(record, bytes);
            // Only these two stats are known. The fraction is a share from 0 to 1 apart from the
            // maximum, and regeneration may be negative.
            if (m.stat != CHAR_FIGHT_STAT_ENERGY && m.stat != CHAR_FIGHT_STAT_HEALTH)
                return "unknown stat";
            if (m.maximum > CHAR_FIGHT_STAT_MAX)
                return "maximum out of range";
            if (!InRange(m.fraction, 0, 1))
                return "fraction out of range";
            return InRange(m.regeneration, -CHAR_FIGHT_REGENERATION_MAX, CHAR_FIGHT_REGENERATION_MAX) ? nullptr : "regeneration out of range";
        }
        case CHAR_MSG_FIGHT_LAUNCH: {
            const auto m = MsgRecordCopy<CharMsgFightLaunch>(record, bytes);
            // The point only has to be finite; no map bounds are applied to it here.
            if (!std::isfinite(m.x) || !std::isfinite(m.y))
                return "point out of range";
            if (m.effect > FILE_ID_PATH_MAX)
                return "effect out of range";
            return InRange(m.flight, 0, CHAR_FIGHT_FLIGHT_MAX) ? nullptr : "flight out of range";
        }
        default:
            // The remaining codes, such as stop attack, group and status, need nothing beyond a
            // valid agent. Their other fields go to the sink unchecked.
            return nullptr;
    }
}

// Expects a record that Check has passed and tests no value again. The callbacks are called
// without a null test, so a sink must fill in every one of them. Each record leads to at most one
// call, made before the handler returns, which keeps the sink's calls in the order of arrival.
void Deliver (const CharFightSink & sink, uint32_t code, const void * record, unsigned bytes) {
    switch (code) {
        case CHAR_MSG_FIGHT_ATTACK: {
            const auto m = MsgRecordCopy<CharMsgFightAttack>(record, bytes);
            sink.attack(m.agent, m.target, m.value);
            break;
        }
        case CHAR_MSG_FIGHT_AWAIT: {
            const auto m = MsgRecordCopy<CharMsgFightAwait>(record, bytes);
            // The order of this table gives the kinds their meaning: kind 0 calls awaitHit and
            // kind 4 skillAwaitHitQuiet. It must follow the numbering of the message's kinds, and
            // a new kind needs both a larger CHAR_FIGHT_AWAITS and an entry here.
            void (*const waits[CHAR_FIGHT_AWAITS])(uint32_t) = { sink.awaitHit, sink.awaitImpact, sink.skillAwaitHit, sink.skillAwaitImpact, sink.skillAwaitHitQuiet };
            waits[m.kind](m.agent);
            break;
        }
        case CHAR_MSG_FIGHT_STOP_ATTACK:
            sink.stopAttack(MsgRecordCopy<CharMsgFightStopAttack>(record, bytes).agent);
            break;
        case CHAR_MSG_FIGHT_DAMAGE: {
            const auto m = MsgRecordCopy<CharMsgFightDamage>(record, bytes);
            sink.damage(m.agent, m.source, m.amount, m.skill, m.flags);
            break;
        }
        case CHAR_MSG_FIGHT_CAST_TIME: {
            const auto m = MsgRecordCopy<CharMsgFightCastTime>(record, bytes);
            sink.setCastTime(m.agent, m.seconds);
            break;
        }
        case CHAR_MSG_FIGHT_CAST: {
            const auto m = MsgRecordCopy<CharMsgFightCast>(record, bytes);
            sink.cast(m.agent, m.target, m.skill);
            break;
        }
        case CHAR_MSG_FIGHT_SKILL_END: {
            const auto m = MsgRecordCopy<CharMsgFightSkillEnd>(record, bytes);
            (m.kind == CHAR_FIGHT_SKILL_CANCEL ? sink.cancelSkill : sink.interruptSkill)(m.agent);
            break;
        }
        case CHAR_MSG_FIGHT_ATTACK_SPEED: {
            const auto m = MsgRecordCopy<CharMsgFightAttackSpeed>(record, bytes);
            sink.setAttackInterval(m.agent, m.interval, m.modifier);
            break;
        }
        case CHAR_MSG_FIGHT_SKILL_ATTACK: {
            const auto m = MsgRecordCopy<CharMsgFightSkillAttack>(record, bytes);
            sink.skillAttack(m.agent, m.target, m.skill);
            break;
        }
        case CHAR_MSG_FIGHT_LAUNCH: {
            const auto m = MsgRecordCopy<CharMsgFightLaunch>(record, bytes);
            // The argument order is the sink's: the flight time comes before the effect and the
            // key last. The group record below also passes a key.
            sink.launch(m.agent, m.x, m.y, m.plane, m.flight, m.effect, m.key);
            break;
        }
        case CHAR_MSG_FIGHT_GROUP: {
            const auto m = MsgRecordCopy<CharMsgFightGroup>(record, bytes);
            sink.group(m.agent, m.key, m.sound);
            break;
        }
        case CHAR_MSG_FIGHT_HIT_RESULT: {
            const auto m = MsgRecordCopy<CharMsgFightHitResult>(record, bytes);
            // This record names its agents victim and attacker, and the victim goes first.
            sink.hitResult(m.victim, m.attacker, m.result);
            break;
        }
        case CHAR_MSG_FIGHT_STATUS: {
            const auto m = MsgRecordCopy<CharMsgFightStatus>(record, bytes);
            sink.changeStatus(m.agent, m.status);
            break;
        }
        case CHAR_MSG_FIGHT_KNOCK_DOWN: {
            const auto m = MsgRecordCopy<CharMsgFightKnockDown>(record, bytes);
            sink.knockDown(m.agent, m.seconds);
            break;
        }
        case CHAR_MSG_FIGHT_LEVEL: {
            const auto m = MsgRecordCopy<CharMsgFightLevel>(record, bytes);
            sink.setLevel(m.agent, m.level);
            break;
        }
        case CHAR_MSG_FIGHT_STAT: {
            const auto m = MsgRecordCopy<CharMsgFightStat>(record, bytes);
            sink.setStat(m.agent, m.stat, m.maximum, m.fraction, m.regeneration);
            break;
        }
        // A code inside the accepted range but without a case ends here quietly, with no call and
        // no log line.
        default:
            break;
    }
}

} // namespace

void CharCliSetFightSink (const CharFightSink * sink) {
    // Replaces the earlier sink; null detaches it, after which records are dropped again.
    s_sink = sink;
}

unsigned CharCliOnFightRecord (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto head = MsgRecordCopy<CharMsgFightRecord>(record, bytes);
    // A record under 4 bytes holds no complete code, so 0 is used for the test and the log line.
    const uint32_t code = bytes >= 4 ? head.code : 0;
    // 8 bytes cover the code and the agent, the least that any fight record needs. A longer record
    // may still end early: an attack of just 8 bytes reads target 0 and passes, while an attack
    // speed of 8 bytes fails on its interval. The code test relies on attack being the lowest
    // fight code and stat the highest.
    if (bytes < 8 || code < CHAR_MSG_FIGHT_ATTACK || code > CHAR_MSG_FIGHT_STAT) {
        LogMsg(1, "Char: fight record %#x of %u bytes refused", code, bytes);
        return 1;
    }
    // Checked before the sink is looked at, so a bad record is logged as refused even while no
    // views are attached.
    if (const char * fault = Check(code, record, bytes)) {
        LogMsg(1, "Char: fight record %#x for agent %u refused: %s", code, head.agent, fault);
        return 1;
    }
    if (!s_sink) {
        LogMsg(2, "Char: fight record %#x for agent %u dropped: no character views", code, head.agent);
        return 1;
    }
    Deliver(*s_sink, code, record, bytes);
    // The result is 1 for delivered, refused and dropped records alike, so only the log tells them
    // apart.
    return 1;
}
