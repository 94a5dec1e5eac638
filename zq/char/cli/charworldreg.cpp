// The factory of agent definition 1: each character agent gets its view
// once it stands in both worlds, and loses it with the agent.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charworld.h"

#include "base/rtl/log.h"
#include "engine/agent/agent.h"

namespace {

// What the factory keeps of a character agent.
struct CharAgent {
    uint32_t agentId;
    uint32_t defValue;
    // True only if the sink reported a view after creation; the removal notice destroys a view
    // only then.
    bool viewed;
};

bool IsMonster (uint32_t defValue) {
    // The lower bound is tested first so that the unsigned subtraction cannot wrap. For example,
    // 0x20000007 gives class 7.
    return defValue >= CHAR_CLASS_MONSTER_BASE && defValue - CHAR_CLASS_MONSTER_BASE < CHAR_MONSTER_CLASSES;
}

// Zero is excluded because it marks an agent without a character.
bool IsPlayer (uint32_t defValue) {
    return defValue && defValue < CHAR_CLASS_MONSTER_BASE;
}

// Runs only on the created notice, so a monster's class must have its model file by then to get a
// view. A player's view is given the common player class key plus the player id, a monster's the
// bare class id.
void CreateView (CharAgent * agent) {
    if (!CharWorldSink())
        return;
    const uint32_t value = agent->defValue;
    if (IsPlayer(value)) {
        CharWorldSink()->createEx(agent->agentId, CHAR_CLASS_PLAYER_BASE, value);
    } else if (IsMonster(value) && CharCliMonsterClassGet(value - CHAR_CLASS_MONSTER_BASE).modelFileId) {
        CharWorldSink()->create(agent->agentId, value - CHAR_CLASS_MONSTER_BASE);
    } else {
        LogMsg(2, "Char: agent %u of def value 0x%x names no player or known monster class: no view", agent->agentId, value);
        return;
    }
    // The create calls return nothing, so the sink is asked whether a view came of them before the
    // focus is given.
    agent->viewed = CharWorldSink()->exists(agent->agentId);
    if (agent->viewed && agent->agentId == CharCliAgentGetControlled())
        CharWorldSink()->focus(agent->agentId);
}

void Notify (const AgentNotify & notify) {
    auto * agent = static_cast<CharAgent *>(notify.ownerData);
    if (!agent)
        return;
    switch (notify.code) {
        case AGENT_NOTIFY_CREATED:
            CreateView(agent);
            break;
        case AGENT_NOTIFY_REMOVED:
            // The view goes first, then the agent's stored data and def value. The delete comes
            // last because the calls before it read the id from the same object.
            if (agent->viewed && CharWorldSink())
                CharWorldSink()->destroy(agent->agentId);
            CharCliAgentRemove(agent->agentId);
            CharWorldSetDefValue(agent->agentId, 0);
            delete agent;
            break;
        case AGENT_NOTIFY_MOVE_DONE:
        case AGENT_NOTIFY_MOVE_STOPPED:
            // The notice of a move that ended may come after a new move
            // began: only an agent at rest stands.
            if (agent->agentId == CharCliAgentGetControlled() && AgentIsValid(agent->agentId)) {
                float vx = 0, vy = 0;
                AgentGetVelocity(agent->agentId, &vx, &vy);
                // Both components must be zero: a velocity of (0, 3) means a new move is under
                // way, and the moving state stays as it is.
                if (vx == 0 && vy == 0)
                    CharControlSetMoving(agent->agentId, false);
            }
            break;
        default:
            break;
    }
}

// The CharAgent allocated here belongs to the agent and is freed by Notify on removal. The def
// value is stored already at this point, so hand item records are accepted before the view exists.
// An id past the table returns with no owner data or notify function set.
void Factory (AgentId agentId, uint32_t defValue, const void *, AgentNotifyFunc * notifyFunc, void ** ownerData, float *, uint32_t *) {
    if (agentId >= AGENT_ID_LIMIT)
        return;
    CharWorldSetDefValue(agentId, defValue);
    *ownerData = new CharAgent{ agentId, defValue, false };
    *notifyFunc = Notify;
}

} // namespace

void CharCliWorldRegister () {
    CharPlayerMsgLink();
    AgentRegisterDef(ZQ_AGENTDEF_CHAR, Factory);
}
