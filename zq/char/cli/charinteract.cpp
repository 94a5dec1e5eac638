// The controlled character's answers to a dialogue: to an object's
// (gadget) and to a character's, sent on the game connection. The client
// keeps the last answer given; with no character under control, or one
// that is blocked, nothing is answered.
#include "zq/char/cli/charcli.h"

#include "base/rtl/log.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <iterator>

namespace {

CharInteractAnswer s_lastAnswer;

const uint32_t s_interact[] = { CHAR_MSG_INTERACT, 0x404 };
const uint32_t s_gadgetInteract[] = { CHAR_MSG_GADGET_INTERACT, 0x404 };
const MsgSendFormat s_send[] = {
    { s_interact, (unsigned)std::size(s_interact) },
    { s_gadgetInteract, (unsigned)std::size(s_gadgetInteract) },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

void Answer (unsigned kind, uint32_t code, uint32_t value) {
    if (!CharCliAgentGetControlled()) {
        LogMsg(1, "Char: dialogue answer %u not sent: no controlled character", value);
        return;
    }
    if (CharCliControlledGetFlags() & CHAR_RECORD_FLAG_BLOCKED) {
        LogMsg(1, "Char: dialogue answer %u not sent: the character is blocked", value);
        return;
    }
    s_lastAnswer.kind = kind;
    s_lastAnswer.value = value;
    ++s_lastAnswer.count;
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Char: dialogue answer %u not sent: no game connection", value);
        return;
    }
    const uint32_t record[] = { code, value };
    MsgConnSend(conn, sizeof(record), record);
}

} // namespace

void CharCliSendGadgetInteract (uint32_t value) {
    Answer(CHAR_INTERACT_GADGET, CHAR_MSG_GADGET_INTERACT, value);
}

void CharCliSendInteract (uint32_t value) {
    Answer(CHAR_INTERACT_CHARACTER, CHAR_MSG_INTERACT, value);
}

void CharCliGetLastInteract (CharInteractAnswer * answer) {
    *answer = s_lastAnswer;
}
