// The controlled character's actions on another agent: attack it, go to
// it, talk to it, pick it up or use it. Each goes to the game server, which
// decides what comes of it; nothing is sent for a character that takes no
// action.
#include "zq/char/cli/charaction.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charlocal.h"

#include "base/rtl/log.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <iterator>

namespace {

// Each format lists the message code and then one entry per field, so its length must match the
// record sent: three for agent and call-out, two for s_goTo, which has no call-out.
const uint32_t s_attack[] = { CHAR_MSG_ATTACK_AGENT, 0x404, 0x404 };
const uint32_t s_goTo[] = { CHAR_MSG_GO_TO_AGENT, 0x404 };
const uint32_t s_talk[] = { CHAR_MSG_TALK_TO_AGENT, 0x404, 0x404 };
const uint32_t s_pickUp[] = { CHAR_MSG_PICK_UP_ITEM, 0x404, 0x404 };
const uint32_t s_useGadget[] = { CHAR_MSG_USE_GADGET, 0x404, 0x404 };
const MsgSendFormat s_send[] = {
    { s_attack, (unsigned)std::size(s_attack) },
    { s_goTo, (unsigned)std::size(s_goTo) },
    { s_talk, (unsigned)std::size(s_talk) },
    { s_pickUp, (unsigned)std::size(s_pickUp) },
    { s_useGadget, (unsigned)std::size(s_useGadget) },
};

// The constructor of the static object below registers the formats during static initialization,
// before main runs, so no start-up call is needed. The tables it passes are static and outlive the
// registration.
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

// Checks what can be known locally and logs the reason for a refusal, so each action that is not
// sent leaves a trace.
bool MayAct (uint32_t code, unsigned agentId) {
    if (!agentId) {
        LogMsg(1, "Char: action %u not sent: no agent", code);
        return false;
    }
    if (!CharCliAgentGetControlled()) {
        LogMsg(1, "Char: action %u on agent %u not sent: no controlled character", code, agentId);
        return false;
    }
    // Read only once a controlled character is known to exist.
    if (CharCliControlledGetFlags() & CHAR_RECORD_FLAG_BLOCKED) {
        LogMsg(1, "Char: action %u on agent %u not sent: the character is blocked", code, agentId);
        return false;
    }
    return true;
}

bool Send (uint32_t code, unsigned agentId, bool callOut) {
    if (!MayAct(code, agentId))
        return false;
    // Attacking agent 7 with the call-out gives { 45, 7, 1 }. The order follows the formats above.
    const uint32_t record[] = { code, agentId, callOut ? 1u : 0u };
    return CharSendRecord(record);
}

} // namespace

bool CharCliAttackAgent (unsigned agentId, bool callOut) {
    return Send(CHAR_MSG_ATTACK_AGENT, agentId, callOut);
}

bool CharCliGoToAgent (unsigned agentId) {
    // Does not go through Send, which would add a call-out word that this message's format lacks.
    if (!MayAct(CHAR_MSG_GO_TO_AGENT, agentId))
        return false;
    const uint32_t record[] = { CHAR_MSG_GO_TO_AGENT, agentId };
    return CharSendRecord(record);
}

bool CharCliTalkToAgent (unsigned agentId, bool callOut) {
    return Send(CHAR_MSG_TALK_TO_AGENT, agentId, callOut);
}

bool CharCliPickUpItem (unsigned agentId, bool callOut) {
    return Send(CHAR_MSG_PICK_UP_ITEM, agentId, callOut);
}

bool CharCliUseGadget (unsigned agentId, bool callOut) {
    return Send(CHAR_MSG_USE_GADGET, agentId, callOut);
}
