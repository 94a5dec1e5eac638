// The character client's requests on the game connection: the behaviour,
// locked target and bundle of a hero or pet, and the controlled
// character's answers to a dialogue: to an object's (gadget) and to a
// character's. The client
// keeps the last answer given; with no character under control, or one
// that is blocked, nothing is answered.
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charlocal.h"

#include "base/rtl/log.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <iterator>

namespace {

// Starts zeroed, and kind 0 is also CHAR_INTERACT_GADGET, so only a count of 0 tells that no
// answer was given yet.
CharInteractAnswer s_lastAnswer;

const uint32_t s_interact[] = { CHAR_MSG_INTERACT, 0x404 };
const uint32_t s_gadgetInteract[] = { CHAR_MSG_GADGET_INTERACT, 0x404 };
// A format has one entry per word of its record, here the code, the agent and the mode. A record
// that gains a word needs its format extended too.
const uint32_t s_setBehaviour[] = { CHAR_MSG_SET_BEHAVIOUR, 0x404, 0x404 };
const uint32_t s_lockTarget[] = { CHAR_MSG_LOCK_TARGET, 0x404, 0x404 };
const uint32_t s_dropBundle[] = { CHAR_MSG_DROP_BUNDLE, 0x404 };
const uint32_t s_agentAction[] = { CHAR_MSG_AGENT_ACTION, 0x404, 0x404 };
const MsgSendFormat s_send[] = {
    { s_setBehaviour, (unsigned)std::size(s_setBehaviour) },
    { s_lockTarget, (unsigned)std::size(s_lockTarget) },
    { s_dropBundle, (unsigned)std::size(s_dropBundle) },
    { s_agentAction, (unsigned)std::size(s_agentAction) },
    { s_interact, (unsigned)std::size(s_interact) },
    { s_gadgetInteract, (unsigned)std::size(s_gadgetInteract) },
};

// Constructed with the static object below during static initialisation, so the formats are
// registered without any call from outside.
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

// Both kinds of answer pass through here, so they share the two checks and one count. A refused
// answer leaves the last one and the count untouched.
void Answer (unsigned kind, uint32_t code, uint32_t value) {
    if (!CharCliAgentGetControlled()) {
        LogMsg(1, "Char: dialogue answer %u not sent: no controlled character", value);
        return;
    }
    if (CharCliControlledGetFlags() & CHAR_RECORD_FLAG_BLOCKED) {
        LogMsg(1, "Char: dialogue answer %u not sent: the character is blocked", value);
        return;
    }
    // Recorded before the send, whose result is ignored: without a game connection the answer
    // still becomes the last one and is counted.
    s_lastAnswer.kind = kind;
    s_lastAnswer.value = value;
    ++s_lastAnswer.count;
    const uint32_t record[] = { code, value };
    (void)CharSendRecord(record);
}

} // namespace

void CharCliSendGadgetInteract (uint32_t value) {
    Answer(CHAR_INTERACT_GADGET, CHAR_MSG_GADGET_INTERACT, value);
}

void CharCliSendInteract (uint32_t value) {
    Answer(CHAR_INTERACT_CHARACTER, CHAR_MSG_INTERACT, value);
}

// Only the mode is checked, and it must be below CHAR_AI_MODES. The agent id goes out as given.
bool CharCliAgentSetBehaviour (unsigned agentId, unsigned mode) {
    if (mode >= CHAR_AI_MODES) {
        LogMsg(2, "Char: behaviour %u of agent %u refused", mode, agentId);
        return false;
    }
    const uint32_t record[] = { CHAR_MSG_SET_BEHAVIOUR, agentId, mode };
    return CharSendRecord(record);
}

bool CharCliAgentLockTarget (unsigned agentId, unsigned targetId) {
    const uint32_t record[] = { CHAR_MSG_LOCK_TARGET, agentId, targetId };
    return CharSendRecord(record);
}

// The kind comes before the agent in this record, whereas the behaviour, target and bundle records
// have the agent first.
bool CharCliSendAgentAction (unsigned kind, unsigned agentId) {
    const uint32_t record[] = { CHAR_MSG_AGENT_ACTION, kind, agentId };
    return CharSendRecord(record);
}

bool CharCliAgentDropBundle (unsigned agentId) {
    const uint32_t record[] = { CHAR_MSG_DROP_BUNDLE, agentId };
    return CharSendRecord(record);
}

// The caller gets a copy, which later answers do not change. The pointer is written without a
// check, so it must not be null.
void CharCliGetLastInteract (CharInteractAnswer * answer) {
    *answer = s_lastAnswer;
}
