// The controlled character's equipment display flags: when the cape, the
// helm and the two costumes are shown.
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charlocal.h"

#include "engine/frame/frame.h"

#include <iterator>

namespace {

uint32_t s_displayFlags;

const uint32_t s_setDisplayFlags[] = { CHAR_MSG_SET_DISPLAY_FLAGS, 0x404, 0x404 };
const MsgSendFormat s_send[] = {
    { s_setDisplayFlags, (unsigned)std::size(s_setDisplayFlags) },
};
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

} // namespace

void CharCliApplyDisplayFlags (uint32_t value, uint32_t mask) {
    // Bits outside the mask stay as they were. With flags 5, value 14 and mask 3 this gives 4 | 2
    // = 6, and the XOR below gives 3, the two bits that flipped.
    const uint32_t flags = (s_displayFlags & ~mask) | (value & mask);
    const uint32_t changed = flags ^ s_displayFlags;
    // Stored before the broadcast, so a handler that calls CharCliGetDisplayFlags already reads
    // the new flags.
    s_displayFlags = flags;
    if (!changed)
        return;
    UiMsgDisplayFlags msg = { changed, flags };
    FrameBroadcast(UI_MSG_DISPLAY_FLAGS_CHANGED, &msg, nullptr);
}

void CharCliSetDisplayFlags (uint32_t value, uint32_t mask) {
    const uint32_t record[] = { CHAR_MSG_SET_DISPLAY_FLAGS, value & mask, mask };
    CharSendRecord(record);
    // Applied whatever the send returned. If the server later sets the same bits, nothing changes
    // and no second broadcast goes out.
    CharCliApplyDisplayFlags(value, mask);
}

uint32_t CharCliGetDisplayFlags () {
    return s_displayFlags;
}
