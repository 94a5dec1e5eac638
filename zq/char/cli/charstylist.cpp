// The stylist and the storage keeper on the game connection: the server's
// opening of the hair style window and of the account storage, and the
// request of the character's new appearance word.
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "engine/frame/frame.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"

#include <iterator>

namespace {

// Ties the stylist and storage messages to the game protocol: a static object registers one
// outgoing and two incoming formats before any message can use them. An outgoing appearance change
// is built as a record and handed to CharSendRecord. Incoming records are copied into local
// structs by their handlers and passed on as frame broadcasts. Each format table has one entry per
// word of its record, so the two must change together.
const uint32_t s_appearanceChange[] = { CHAR_MSG_APPEARANCE_CHANGE, 0x404, 0x404 };
const MsgSendFormat s_send[] = {
    { s_appearanceChange, (unsigned)std::size(s_appearanceChange) },
};
const uint32_t s_stylistOpen[] = { CHAR_MSG_STYLIST_OPEN, 0x404 };
const uint32_t s_storageOpen[] = { CHAR_MSG_STORAGE_OPEN, 0x404, 0x404 };
const MsgRecvFormat s_recv[] = {
    { s_stylistOpen, (unsigned)std::size(s_stylistOpen), CharCliOnStylistOpen },
    { s_storageOpen, (unsigned)std::size(s_storageOpen), CharCliOnStorageOpen },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
// Its constructor does the registration during static initialisation; the tables it passes need no
// run-time initialisation, so they are ready by then.
const Registration s_registration;

} // namespace

bool CharCliSendAppearanceChange (uint32_t appearance) {
    const uint32_t record[] = { CHAR_MSG_APPEARANCE_CHANGE, CHAR_APPEARANCE_CHANGE_CODE, appearance };
    return CharSendRecord(record);
}

unsigned CharCliOnStylistOpen (void *, MsgConn *, const void * record, unsigned bytes) {
    struct Open {
        uint32_t code;
        uint32_t agent;
    };
    uint32_t agent = MsgRecordCopy<Open>(record, bytes).agent;
    // The payload points at a local, so listeners must not keep the pointer after the handler
    // returns.
    FrameBroadcast(UI_MSG_HAIR_STYLE_OPEN, &agent, nullptr);
    return 1;
}

unsigned CharCliOnStorageOpen (void *, MsgConn *, const void * record, unsigned bytes) {
    struct Open {
        uint32_t code;
        uint32_t word;
        uint32_t panes;
    };
    const Open m = MsgRecordCopy<Open>(record, bytes);
    // Each pane bit becomes exactly 0 or 1, and other bits of panes are dropped; with both bits
    // set, the broadcast carries {word, 1, 1}.
    UiMsgStorageOpen open = { m.word, (m.panes & CHAR_STORAGE_MATERIAL_PANE) ? 1u : 0u, (m.panes & CHAR_STORAGE_EXTRA_PANE) ? 1u : 0u };
    FrameBroadcast(UI_MSG_STORAGE_OPEN, &open, nullptr);
    return 1;
}
