// The stylist's request on the game connection: the character's new
// appearance word.
#include "zq/char/cli/charcli.h"
#include "zq/char/cli/charlocal.h"

#include "net/msg/msg.h"

#include <iterator>

namespace {

const uint32_t s_appearanceChange[] = { CHAR_MSG_APPEARANCE_CHANGE, 0x404, 0x404 };
const MsgSendFormat s_send[] = {
    { s_appearanceChange, (unsigned)std::size(s_appearanceChange) },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

} // namespace

bool CharCliSendAppearanceChange (uint32_t appearance) {
    const uint32_t record[] = { CHAR_MSG_APPEARANCE_CHANGE, CHAR_APPEARANCE_CHANGE_CODE, appearance };
    return CharSendRecord(record);
}
