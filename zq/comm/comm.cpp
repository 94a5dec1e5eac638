/*
 * Sends typed texts to the game server, turns the server's messages into chat window broadcasts,
 * and runs a list of objects waiting to be polled. Sent texts are kept in a ring that
 * CommCliSendText fills and CommCliOnForward reads when the server names a slot. The two handlers
 * are reached through the format tables registered at start-up. The ring and the pending list are
 * plain file-level state without locking, so calls must not overlap between threads.
 */
#include "zq/comm/comm.h"

#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint32_t V32 = 0x10;
// The high part is the character count, 138 = 0x8a, above the low byte 0x17; it has to change
// together with COMM_TEXT_CHARS.
constexpr uint32_t S138 = 0x8a17;
constexpr uint32_t U32 = 0x404;

wchar_t * s_sentTexts[COMM_SENT_SLOTS];
unsigned s_nextSlot;
CommPending * s_pending[COMM_PENDING_MAX];
unsigned s_pendingCount;

// A format lists the message code and then one entry per field, in the order of the message
// struct, so struct and format must change together.
const uint32_t s_c6b[] = { COMM_MSG_TEXT, V32, S138 };
const uint32_t s_s109[] = { COMM_MSG_FORWARD, U32 };
// The sender entry works out as 0x17 | 20 << 8 = 0x1417, since the shift binds tighter than the
// or.
const uint32_t s_chatLine[] = { COMM_MSG_CHAT_LINE, U32, U32, 0x17 | COMM_SENDER_CHARS << 8, S138 };
const MsgSendFormat s_send[] = { { s_c6b, (unsigned)std::size(s_c6b) } };
const MsgRecvFormat s_recv[] = {
    { s_s109, (unsigned)std::size(s_s109), CommCliOnForward },
    { s_chatLine, (unsigned)std::size(s_chatLine), CommCliOnChatLine },
};

// The channel is registered before the entry, on the game protocol.
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

// Clearing the pointers lets CommCliFree follow CommCliReset without freeing a text twice, and
// makes the slots read as empty.
void FreeSlots () {
    for (wchar_t *& text : s_sentTexts) {
        MemFree(text);
        text = nullptr;
    }
}

struct NoticeText {
    unsigned code;
    unsigned textId;
};
// Codes must stay unique, as the first match wins, but texts may repeat: 2 and 118 share 1646. The
// order is free.
const NoticeText s_noticeTexts[] = {
    { 2, 1646 },
    { 23, 501 },
    { 28, 715 },
    { 31, 1275 },
    { 36, 499 },
    { 37, 500 },
    { 44, 1268 },
    { 52, 1922 },
    { 53, 1920 },
    { 54, 1921 },
    { 55, 1918 },
    { 65, 1924 },
    { 91, 502 },
    { 117, 1919 },
    { 118, 1646 },
    { 123, 1294 },
    { 231, 83574 },
};

} // namespace

void CommCliSendText (const wchar_t text[], uint32_t target) {
    ASSERT(text);
    MemFree(s_sentTexts[s_nextSlot]);
    s_sentTexts[s_nextSlot] = StrDup(text);
    // Slot 15 is followed by slot 0, so the 17th text replaces the first. The ring holds the whole
    // text; only the copy sent below is cut.
    s_nextSlot = (s_nextSlot + 1) % COMM_SENT_SLOTS;

    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Comm: text not sent: no game connection");
        return;
    }
    // The empty braces zero the text array, so the unused tail of the fixed-size message carries
    // no stale stack contents.
    CommMsgText msg = { COMM_MSG_TEXT, target, {} };
    StrCopy(msg.text, text, COMM_TEXT_CHARS);
    MsgConnSend(conn, sizeof(msg), &msg);
}

unsigned CommCliOnForward (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(CommMsgForward)) {
        LogMsg(2, "Comm: forward request of %u bytes is short", bytes);
        return 1;
    }
    const auto * msg = static_cast<const CommMsgForward *>(record);
    // The slot number comes from the server, so it is range-checked before it indexes the ring.
    if (msg->slot < COMM_SENT_SLOTS && s_sentTexts[msg->slot])
        GcSendChatText(s_sentTexts[msg->slot]);
    return 1;
}

unsigned CommCliOnChatLine (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(CommMsgChatLine)) {
        LogMsg(2, "Comm: chat line of %u bytes refused", bytes);
        return 1;
    }
    // A copy of the record's own to terminate its texts (on the stack: a
    // line costs no block).
    CommMsgChatLine line;
    MemCopy(&line, record, sizeof(line));
    CommMsgChatLine * m = &line;
    // A name or text that fills its array loses its last character here; without the terminators
    // the reads below could run past the array.
    m->sender[COMM_SENDER_CHARS - 1] = 0;
    m->text[COMM_TEXT_CHARS - 1] = 0;
    if (m->channel >= COMM_TYPES || !m->text[0]) {
        // When both checks fail, the reason logged is "no text".
        LogMsgCounted(2, __FILE__, __LINE__, "Comm: chat line on channel %u refused (%s)", m->channel, m->text[0] ? "no such channel" : "no text");
        return 1;
    }
    // Another player's text shows as it stands: a literal.
    const wchar_t * coded = TextEncodeFormat(COMM_TEXT_LITERAL, 7, m->text, 0);
    // Id 0, or a player whose name is not known here, falls through to the message that carries
    // the sender's name itself.
    if (m->playerId && CharCliPlayerGetName(m->playerId)) {
        UiMsgChatPlayerMessage msg = { m->channel, coded, m->playerId };
        FrameBroadcast(UI_MSG_CHAT_PLAYER_MESSAGE, &msg, nullptr);
    } else {
        // The sender pointer leads into this function's local copy, so a receiver that keeps the
        // name must copy it.
        UiMsgChatMessage msg = { m->channel, coded, m->sender, nullptr, UI_CHAT_MESSAGE_FLAG_OUTSIDE };
        FrameBroadcast(UI_MSG_CHAT_MESSAGE, &msg, nullptr);
    }
    return 1;
}

// CommMsgText carries no slot number, so which slot a text lands in depends on counting from 0
// again. Pending objects stay linked.
void CommCliReset () {
    s_nextSlot = 0;
    FreeSlots();
}

// The pending objects are dropped without a last poll; they belong to their owners and are not
// freed.
void CommCliFree () {
    FreeSlots();
    s_pendingCount = 0;
}

bool CommCliAddPending (CommPending & pending) {
    if (!pending.poll) {
        LogMsg(2, "Comm: a pending object without a poll refused");
        return false;
    }
    for (unsigned i = 0; i < s_pendingCount; ++i) {
        if (s_pending[i] == &pending) {
            LogMsg(2, "Comm: a pending object linked twice refused");
            return false;
        }
    }
    if (s_pendingCount == COMM_PENDING_MAX) {
        LogMsg(2, "Comm: %u objects pending already, one more refused", COMM_PENDING_MAX);
        return false;
    }
    // Only the address is stored, so the object must not move while linked.
    s_pending[s_pendingCount++] = &pending;
    return true;
}

// Closes the gap in place and keeps the order: removing B from A, B, C moves C to index 1 and
// leaves a count of 2. An object that is not linked changes nothing.
void CommCliRemovePending (CommPending & pending) {
    unsigned kept = 0;
    for (unsigned i = 0; i < s_pendingCount; ++i) {
        if (s_pending[i] != &pending)
            s_pending[kept++] = s_pending[i];
    }
    s_pendingCount = kept;
}

void CommCliPollPending (float seconds) {
    // A poll may add or remove objects: walk a copy of the list as it
    // stood, skipping any removed on the way.
    CommPending * polled[COMM_PENDING_MAX];
    const unsigned count = s_pendingCount;
    std::copy(s_pending, s_pending + count, polled);
    for (unsigned i = 0; i < count; ++i) {
        CommPending * p = polled[i];
        // The search compares addresses only, so an object that an earlier poll unlinked and
        // destroyed is never dereferenced.
        if (std::find(s_pending, s_pending + s_pendingCount, p) == s_pending + s_pendingCount)
            continue;
        // A poll may unlink its own object and still return true, as the second removal then finds
        // nothing.
        if (p->poll(*p, seconds))
            CommCliRemovePending(*p);
    }
}

unsigned CommCliPendingCount () {
    return s_pendingCount;
}

// The ring keeps ownership: the pointer holds only until the slot is reused or the ring is reset
// or freed.
const wchar_t * CommCliGetSentText (unsigned slot) {
    return slot < COMM_SENT_SLOTS ? s_sentTexts[slot] : nullptr;
}

// The text must already be in coded form. CharCliPlayerGetName is handed over as a callback for
// the encoder, not called here.
void CommCliPostCodedText (unsigned channel, const wchar_t codedText[]) {
    ASSERT(TextValidateCoded(codedText));
    UiMsgChatText msg = { channel, TextEncodePlain(codedText, 13, 15, CharCliPlayerGetName) };
    FrameBroadcast(UI_MSG_CHAT_TEXT, &msg, nullptr);
}

unsigned ChatNoticeText (unsigned code) {
    for (const NoticeText & n : s_noticeTexts)
        if (n.code == code)
            return n.textId;
    return 0;
}
