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

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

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
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, nullptr, 0, s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

const CharFightSink * s_sink;

float FloatOf (uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

bool AgentValid (uint32_t agent) {
    return agent && agent < CHAR_FIGHT_AGENT_LIMIT;
}

bool TargetValid (uint32_t target) {
    return target < CHAR_FIGHT_AGENT_LIMIT;
}

// Whether f is a finite number from low to high.
bool InRange (float f, float low, float high) {
    return std::isfinite(f) && f >= low && f <= high;
}

// The record's fault, or null when the sink may take it.
const char * Check (const uint32_t w[8]) {
    const uint32_t code = w[0];
    if (!AgentValid(w[1]))
        return "agent out of range";
    switch (code) {
        case CHAR_MSG_FIGHT_ATTACK:
        case CHAR_MSG_FIGHT_CAST:
        case CHAR_MSG_FIGHT_SKILL_ATTACK:
            return TargetValid(w[2]) ? nullptr : "target out of range";
        case CHAR_MSG_FIGHT_AWAIT:
            return w[2] < CHAR_FIGHT_AWAITS ? nullptr : "unknown wait";
        case CHAR_MSG_FIGHT_SKILL_END:
            return w[2] <= CHAR_FIGHT_SKILL_INTERRUPT ? nullptr : "unknown end";
        case CHAR_MSG_FIGHT_DAMAGE:
            if (!TargetValid(w[2]))
                return "source out of range";
            if (!InRange(FloatOf(w[3]), -CHAR_FIGHT_DAMAGE_MAX, CHAR_FIGHT_DAMAGE_MAX))
                return "amount out of range";
            return (w[5] & ~CHAR_FIGHT_DAMAGE_FLAGS) ? "unknown flags" : nullptr;
        case CHAR_MSG_FIGHT_CAST_TIME:
            return InRange(FloatOf(w[2]), 0, CHAR_FIGHT_CAST_SECONDS_MAX) ? nullptr : "cast time out of range";
        case CHAR_MSG_FIGHT_ATTACK_SPEED:
            if (!(FloatOf(w[2]) > 0) || !InRange(FloatOf(w[2]), 0, CHAR_FIGHT_INTERVAL_MAX))
                return "interval out of range";
            return FloatOf(w[3]) > 0 && InRange(FloatOf(w[3]), 0, CHAR_FIGHT_MODIFIER_MAX) ? nullptr : "modifier out of range";
        case CHAR_MSG_FIGHT_HIT_RESULT:
            if (!TargetValid(w[2]))
                return "attacker out of range";
            return w[3] < CHAR_FIGHT_RESULTS ? nullptr : "unknown result";
        case CHAR_MSG_FIGHT_KNOCK_DOWN:
            return FloatOf(w[2]) > 0 && InRange(FloatOf(w[2]), 0, CHAR_FIGHT_KNOCK_DOWN_MAX) ? nullptr : "knock-down out of range";
        case CHAR_MSG_FIGHT_LEVEL:
            return w[2] <= CHAR_FIGHT_LEVEL_MAX ? nullptr : "level out of range";
        case CHAR_MSG_FIGHT_STAT:
            if (w[2] != CHAR_FIGHT_STAT_ENERGY && w[2] != CHAR_FIGHT_STAT_HEALTH)
                return "unknown stat";
            if (w[3] > CHAR_FIGHT_STAT_MAX)
                return "maximum out of range";
            if (!InRange(FloatOf(w[4]), 0, 1))
                return "fraction out of range";
            return InRange(FloatOf(w[5]), -CHAR_FIGHT_REGENERATION_MAX, CHAR_FIGHT_REGENERATION_MAX) ? nullptr : "regeneration out of range";
        case CHAR_MSG_FIGHT_LAUNCH:
            if (!std::isfinite(FloatOf(w[2])) || !std::isfinite(FloatOf(w[3])))
                return "point out of range";
            if (w[6] > FILE_ID_PATH_MAX)
                return "effect out of range";
            return InRange(FloatOf(w[5]), 0, CHAR_FIGHT_FLIGHT_MAX) ? nullptr : "flight out of range";
        default:
            return nullptr;
    }
}

void Deliver (const CharFightSink & sink, const uint32_t w[8]) {
    switch (w[0]) {
        case CHAR_MSG_FIGHT_ATTACK:
            sink.attack(w[1], w[2], w[3]);
            break;
        case CHAR_MSG_FIGHT_AWAIT: {
            void (*const waits[CHAR_FIGHT_AWAITS])(uint32_t) = { sink.awaitHit, sink.awaitImpact, sink.skillAwaitHit, sink.skillAwaitImpact, sink.skillAwaitHitQuiet };
            waits[w[2]](w[1]);
            break;
        }
        case CHAR_MSG_FIGHT_STOP_ATTACK:
            sink.stopAttack(w[1]);
            break;
        case CHAR_MSG_FIGHT_DAMAGE:
            sink.damage(w[1], w[2], FloatOf(w[3]), w[4], w[5]);
            break;
        case CHAR_MSG_FIGHT_CAST_TIME:
            sink.setCastTime(w[1], FloatOf(w[2]));
            break;
        case CHAR_MSG_FIGHT_CAST:
            sink.cast(w[1], w[2], w[3]);
            break;
        case CHAR_MSG_FIGHT_SKILL_END:
            (w[2] == CHAR_FIGHT_SKILL_CANCEL ? sink.cancelSkill : sink.interruptSkill)(w[1]);
            break;
        case CHAR_MSG_FIGHT_ATTACK_SPEED:
            sink.setAttackInterval(w[1], FloatOf(w[2]), FloatOf(w[3]));
            break;
        case CHAR_MSG_FIGHT_SKILL_ATTACK:
            sink.skillAttack(w[1], w[2], w[3]);
            break;
        case CHAR_MSG_FIGHT_LAUNCH:
            sink.launch(w[1], FloatOf(w[2]), FloatOf(w[3]), w[4], FloatOf(w[5]), w[6], w[7]);
            break;
        case CHAR_MSG_FIGHT_GROUP:
            sink.group(w[1], w[2], w[3]);
            break;
        case CHAR_MSG_FIGHT_HIT_RESULT:
            sink.hitResult(w[1], w[2], w[3]);
            break;
        case CHAR_MSG_FIGHT_STATUS:
            sink.changeStatus(w[1], w[2]);
            break;
        case CHAR_MSG_FIGHT_KNOCK_DOWN:
            sink.knockDown(w[1], FloatOf(w[2]));
            break;
        case CHAR_MSG_FIGHT_LEVEL:
            sink.setLevel(w[1], w[2]);
            break;
        case CHAR_MSG_FIGHT_STAT:
            sink.setStat(w[1], w[2], w[3], FloatOf(w[4]), FloatOf(w[5]));
            break;
        default:
            break;
    }
}

} // namespace

void CharCliSetFightSink (const CharFightSink * sink) {
    s_sink = sink;
}

unsigned CharCliOnFightRecord (void *, MsgConn *, const void * record, unsigned bytes) {
    // The words after the code; missing ones read 0.
    uint32_t w[8] = {};
    std::memcpy(w, record, bytes < sizeof(w) ? bytes : sizeof(w));
    if (bytes < 8 || w[0] < CHAR_MSG_FIGHT_ATTACK || w[0] > CHAR_MSG_FIGHT_STAT) {
        LogMsg(1, "Char: fight record %#x of %u bytes refused", bytes >= 4 ? w[0] : 0, bytes);
        return 1;
    }
    if (const char * fault = Check(w)) {
        LogMsg(1, "Char: fight record %#x for agent %u refused: %s", w[0], w[1], fault);
        return 1;
    }
    if (!s_sink) {
        LogMsg(2, "Char: fight record %#x for agent %u dropped: no character views", w[0], w[1]);
        return 1;
    }
    Deliver(*s_sink, w);
    return 1;
}
