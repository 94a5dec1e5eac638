// The vote about a named player on the game connection.
#include "zq/char/cli/charvote.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/log.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <cwchar>
#include <iterator>

namespace {

// Fills and sends the record of a vote about a player. The record's send format is registered with
// the game protocol during static initialisation, CharCliMakeVote builds the record, and
// CharCliSendVote checks the reason and the connection before handing it to the message layer. The
// fields of s_vote follow CharMsgVote in order: code, name, reason.
const uint32_t s_vote[] = { CHAR_MSG_VOTE, MsgField(MSG_FIELD_STRING, 1, CHAR_VOTE_NAME_CHARS), 0x404 };
const MsgSendFormat s_send[] = {
    { s_vote, (unsigned)std::size(s_vote) },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

} // namespace

// The reason is tested before the connection is looked up, so with six reasons 5 passes and 6 is
// refused even while offline.
bool CharCliSendVote (const wchar_t name[], unsigned reason) {
    if (reason >= CHAR_VOTES) {
        LogMsg(2, "Char: vote for reason %u refused", reason);
        return false;
    }
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Char: vote not sent: no game connection");
        return false;
    }
    CharMsgVote m;
    CharCliMakeVote(name, reason, &m);
    MsgConnSend(conn, sizeof(m), &m);
    return true;
}

// Clearing the whole record first and copying at most 31 characters keeps the name terminated. A
// null name leaves it empty, and the reason is stored unchecked.
void CharCliMakeVote (const wchar_t name[], unsigned reason, CharMsgVote * out) {
    *out = {};
    out->code = CHAR_MSG_VOTE;
    if (name)
        std::wcsncpy(out->name, name, CHAR_VOTE_NAME_CHARS - 1);
    out->reason = reason;
}
