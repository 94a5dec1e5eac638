// The controlled character's answers to a dialogue: to an object's
// (gadget) and to a character's. The client keeps the last answer asked
// for; with no character under control nothing is answered.
#include "zq/char/cli/charcli.h"

#include "base/rtl/log.h"

namespace {

CharInteractAnswer s_lastAnswer;

void Answer (unsigned kind, uint32_t value) {
    if (!CharCliAgentGetControlled()) {
        LogMsg(1, "Char: dialogue answer %u not sent: no controlled character", value);
        return;
    }
    s_lastAnswer.kind = kind;
    s_lastAnswer.value = value;
    ++s_lastAnswer.count;
}

} // namespace

void CharCliSendGadgetInteract (uint32_t value) {
    Answer(CHAR_INTERACT_GADGET, value);
}

void CharCliSendInteract (uint32_t value) {
    Answer(CHAR_INTERACT_CHARACTER, value);
}

void CharCliGetLastInteract (CharInteractAnswer * answer) {
    *answer = s_lastAnswer;
}
