// The observer's camera state, told to the game server.
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charlocal.h"

#include "net/msg/msg.h"

#include <iterator>

namespace {

// Registers a format of the code and one word with the game protocol during static initialisation,
// and sends the caller's flag in a record of that shape, returning what CharSendRecord answers.
const uint32_t s_gameView[] = { CHAR_MSG_GAME_VIEW, 0x404 };
const MsgSendFormat s_send[] = {
    { s_gameView, (unsigned)std::size(s_gameView) },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

} // namespace

bool CharCliSendGameViewMsg (uint32_t flag) {
    const uint32_t record[] = { CHAR_MSG_GAME_VIEW, flag };
    return CharSendRecord(record);
}
