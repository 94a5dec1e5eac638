// The mission map's request on the game connection: an observer asks the
// server to focus the view on a map marker.
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charlocal.h"

#include "net/msg/msg.h"

#include <iterator>

namespace {

const uint32_t s_markerFocus[] = { CHAR_MSG_MARKER_FOCUS, 0x404 };
const MsgSendFormat s_send[] = {
    { s_markerFocus, (unsigned)std::size(s_markerFocus) },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

} // namespace

bool CharCliSendMarkerFocus (uint32_t markerId) {
    const uint32_t record[] = { CHAR_MSG_MARKER_FOCUS, markerId };
    return CharSendRecord(record);
}
