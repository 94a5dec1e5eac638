/*
 * Keeps the client's state of one trade and turns interface calls into server messages. A request
 * passes its checks, is noted in pending with its arguments in arg1 and arg2, and is sent;
 * OnStatus later applies it or takes it back and frees pending for the next one. Server messages
 * reach the handlers through the tables registered at static initialisation, and the handlers tell
 * the interface through Post. A session ends in EndSession, or in TradeCliReset when the
 * connection is gone. All of it works on the context in the property slot, which has to exist
 * before any call.
 */
#include "zq/trade/cli/tradecli.h"

#include "zq/net/cli/gc.h"

#include "net/msg/msgrecord.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

#include <cstring>
#include <iterator>
#include <new>

namespace {

void * CreateProc () {
    return TradeCliContextCreate();
}
void DestroyProc (void * value) {
    TradeCliContextDestroy(static_cast<TradeContext *>(value));
}
// The two constants are there for their initialisers, which hand both procedures to the property
// system during static initialisation. The slot's value is then created and destroyed without a
// call from this file.
const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_TRADE, CreateProc);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_TRADE, DestroyProc);

// Dereferences without a check: the property slot must already hold a context.
TradeContext & T () {
    return *TradeCliContext();
}

// The record is always two words, so a subscriber may read both even where the message has no
// arguments. It lives on this stack frame, so a subscriber must copy what it wants to keep.
void Post (uint32_t msgId, uint32_t a = 0, uint32_t b = 0) {
    uint32_t record[2] = { a, b };
    FrameBroadcast(msgId, record, nullptr);
}

// The first word of a record is its message id, which the log line relies on. Without a connection
// the message is dropped; requests check for that earlier through Busy, but the answer sent by
// OnOpenAnswer does not.
void Send (const uint32_t * record, unsigned words) {
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Trade: message 0x%x not sent: no game connection", record[0]);
        return;
    }
    MsgConnSend(conn, words * 4, record);
}

void EmptyOffer (TradeOffer * offer) {
    offer->gold = 0;
    offer->items.ArraySetCount(0);
}

// Every own item is announced as removed, then both offers go.
void EndSession (uint32_t msgId) {
    // The posts are delivered while the flags, the request and the offers still stand: a
    // subscriber that asks TradeCliIsIdle during them still gets false. The partner's name is not
    // part of the session and stays.
    TradeContext & t = T();
    for (const TradeItem & item : t.own.items)
        Post(UI_MSG_TRADE_ITEM_WITHDRAWN, item.itemId);
    Post(msgId);
    t.flags = 0;
    t.pending = 0;
    EmptyOffer(&t.own);
    EmptyOffer(&t.partner);
}

// A request goes only with no request pending and a game connection; one
// that cannot go changes nothing.
bool Busy () {
    if (T().pending)
        return true;
    if (!GcGetGameConn()) {
        LogMsg(1, "Trade: request not sent: no game connection");
        return true;
    }
    return false;
}

// To be called only after Busy returned false, as it overwrites pending. The kind is noted before
// sending because the status answer does not name its request.
bool Request (uint32_t kind, const uint32_t * record, unsigned words) {
    T().pending = kind;
    Send(record, words);
    return true;
}

// The record layouts the handlers copy: one 32-bit word for each entry of the receive format, the
// id first. A U8 field takes a whole word here too.
struct Value {
    uint32_t code;
    uint32_t value;
};
struct Two {
    uint32_t code;
    uint32_t a;
    uint32_t b;
};
struct Count {
    uint32_t code;
    uint32_t statusCode;
    uint32_t value;
};

// The partner's id is sent back as the answer and passed on to the interface: { 0x0, 77 } from the
// server leads to the same two words sent and a post of { 1, 77 }.
unsigned OnOpenAnswer (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<Value>(record, bytes);
    T().flags |= TRADE_FLAG_OPEN;
    const uint32_t answer[] = { TC_MSG_ANSWER, m.value };
    Send(answer, 2);
    Post(UI_MSG_TRADE_OPENED, 1, m.value);
    return 1;
}
// Opens the session without an answer to the server; the first word of the post, 0 instead of 1,
// tells the interface which way it opened.
unsigned OnOpen (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<Value>(record, bytes);
    T().flags |= TRADE_FLAG_OPEN;
    Post(UI_MSG_TRADE_OPENED, 0, m.value);
    return 1;
}

unsigned OnStatus (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<Value>(record, bytes);
    TradeContext & t = T();
    // An answer may come after its session has ended. It is dropped here, before it could be
    // applied or announced.
    if (!(t.flags & TRADE_FLAG_OPEN))
        return 1;
    switch (m.value) {
        case TRADE_STATUS_GRANTED:
            // The answer does not say what it answers, so pending decides. This is why a second
            // request must not go out before the first is settled.
            switch (t.pending) {
                case TRADE_REQUEST_OFFER_ITEM:
                    t.own.items.ArrayAdd({ t.arg1, t.arg2 });
                    Post(UI_MSG_TRADE_ITEM_OFFERED, t.arg1, 0);
                    break;
                case TRADE_REQUEST_UNACCEPT:
                    // Taking back the acceptance takes back the submission as well: flags 7 become
                    // 1.
                    t.flags &= ~(TRADE_FLAG_SUBMITTED | TRADE_FLAG_ACCEPTED);
                    break;
                case TRADE_REQUEST_REMOVE_ITEM:
                    // Compares id and quantity and removes the first match only, so of two equal
                    // entries one stays. Without a match nothing is withdrawn, but the transaction
                    // is still reported as done.
                    for (unsigned i = 0; i < t.own.items.Count(); ++i)
                        if (t.own.items[i].itemId == t.arg1 && t.own.items[i].quantity == t.arg2) {
                            t.own.items.ArrayRemoveAt(i);
                            Post(UI_MSG_TRADE_ITEM_WITHDRAWN, t.arg1, 0);
                            break;
                        }
                    break;
                case TRADE_REQUEST_MODIFY:
                    // Only the flag goes (3 becomes 1); the own gold keeps its old amount until
                    // another submission is granted.
                    t.flags &= ~TRADE_FLAG_SUBMITTED;
                    break;
                case TRADE_REQUEST_SUBMIT:
                    // The submitted flag was already set when the request was sent; just the
                    // amount waited for the grant.
                    t.own.gold = t.arg1;
                    break;
                // A granted acceptance has its flag since sending. A granted cancel does not end
                // the session by itself; that comes with TRADE_STATUS_CANCELLED.
                default:
                    break;
            }
            // Cleared before the last post, so that a subscriber can send its next request from
            // within it. The item posts above still run with the request pending, and a request
            // made there returns false.
            t.arg1 = 0;
            t.arg2 = 0;
            t.pending = 0;
            Post(UI_MSG_TRADE_TRANSACTION_DONE);
            break;
        case TRADE_STATUS_REFUSED:
            // Takes back what was set at sending: 5 becomes 1 for an acceptance, 3 becomes 1 for a
            // submission. Unaccept and modify change no flag before their grant, so they have
            // nothing to undo.
            switch (t.pending) {
                case TRADE_REQUEST_ACCEPT:
                    t.flags &= ~TRADE_FLAG_ACCEPTED;
                    break;
                case TRADE_REQUEST_OFFER_ITEM:
                case TRADE_REQUEST_REMOVE_ITEM:
                    t.arg1 = 0;
                    t.arg2 = 0;
                    break;
                case TRADE_REQUEST_SUBMIT:
                    t.arg1 = 0;
                    t.flags &= ~TRADE_FLAG_SUBMITTED;
                    break;
                default:
                    break;
            }
            t.pending = 0;
            Post(UI_MSG_TRADE_TRANSACTION_FAILED);
            break;
        // Ends the session whatever request is pending, or with none.
        case TRADE_STATUS_CANCELLED:
            EndSession(UI_MSG_TRADE_ENDED);
            break;
        // Not a final answer: pending stays set, so further requests are refused until a later
        // status, the end of the trade or a reset.
        case TRADE_STATUS_3:
            Post(UI_MSG_TRADE_LOCKED);
            break;
        default:
            break;
    }
    return 1;
}

unsigned OnCount (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<Count>(record, bytes);
    if (m.statusCode != TRADE_STATUS_OFFER_COUNT) {
        LogMsg(2, "Trade: message 0x2 with status code %u", m.statusCode);
        return 1;
    }
    Post(UI_MSG_TRADE_OFFER_COUNT, m.value);
    return 1;
}
unsigned OnGold (void *, MsgConn *, const void * record, unsigned bytes) {
    T().partner.gold = MsgRecordCopy<Value>(record, bytes).value;
    Post(UI_MSG_TRADE_PARTNER_SUBMITTED);
    return 1;
}
unsigned OnItem (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<Two>(record, bytes);
    TradeOffer & offer = T().partner;
    // Tested before adding, so the 64th item is still taken and the 65th is refused. Accepted
    // items are stored without a post.
    if (offer.items.Count() >= TRADE_ITEMS_MAX) {
        LogMsg(2, "Trade: partner's item %u refused, the offer holds %u items already", m.a, TRADE_ITEMS_MAX);
        return 1;
    }
    offer.items.ArrayAdd({ m.a, m.b });
    return 1;
}
unsigned On6 (void *, MsgConn *, const void *, unsigned) {
    Post(UI_MSG_TRADE_6);
    return 1;
}
// Clears the own acceptance too, since it was given for an offer that no longer stands; the own
// submission stays, so flags 7 become 3. OnCleared leaves the flags alone.
unsigned OnClearedUnaccept (void *, MsgConn *, const void *, unsigned) {
    EmptyOffer(&T().partner);
    T().flags &= ~TRADE_FLAG_ACCEPTED;
    Post(UI_MSG_TRADE_PARTNER_CHANGED);
    return 1;
}
unsigned OnCleared (void *, MsgConn *, const void *, unsigned) {
    EmptyOffer(&T().partner);
    Post(UI_MSG_TRADE_PARTNER_CHANGED);
    return 1;
}
unsigned OnEnd (void *, MsgConn *, const void *, unsigned) {
    EndSession(UI_MSG_TRADE_COMPLETED);
    return 1;
}

constexpr uint32_t U8 = 0x104;
constexpr uint32_t U32 = 0x404;

const uint32_t c0[] = { TC_MSG_ANSWER, U32 };
const uint32_t c1[] = { TC_MSG_CANCEL };
const uint32_t c2[] = { TC_MSG_OFFER_ITEM, U32, U8 };
const uint32_t c3[] = { TC_MSG_SUBMIT, U32 };
const uint32_t c4[] = { TC_MSG_UNACCEPT };
const uint32_t c5[] = { TC_MSG_REMOVE_ITEM, U32, U8 };
const uint32_t c6[] = { TC_MSG_MODIFY };
const uint32_t c7[] = { TC_MSG_ACCEPT };
const uint32_t c9[] = { TC_MSG_REQUEST, U32 };
// Each count is the length of its array with the id word included: { id, U32, U8 } is 3. The
// functions below have to send exactly that many words.
const MsgSendFormat s_send[] = {
    { c0, 2 },
    { c1, 1 },
    { c2, 3 },
    { c3, 2 },
    { c4, 1 },
    { c5, 3 },
    { c6, 1 },
    { c7, 1 },
    { c9, 2 },
};

const uint32_t s0[] = { TS_MSG_OPEN_ANSWER, U32 };
const uint32_t s1[] = { TS_MSG_STATUS, U8 };
const uint32_t s2[] = { TS_MSG_COUNT, U8, U32 };
const uint32_t s3[] = { TS_MSG_GOLD, U32 };
const uint32_t s4[] = { TS_MSG_ITEM, U32, U8 };
const uint32_t s5[] = { TS_MSG_OPEN, U32 };
const uint32_t s6[] = { TS_MSG_6 };
const uint32_t s7[] = { TS_MSG_CLEARED_UNACCEPT };
const uint32_t s8[] = { TS_MSG_CLEARED };
const uint32_t s9[] = { TS_MSG_END };
// Ties each message to its handler. The struct a handler copies must have as many words as its
// format here, as Count has three for s2.
const MsgRecvFormat s_recv[] = {
    { s0, 2, OnOpenAnswer },
    { s1, 2, OnStatus },
    { s2, 3, OnCount },
    { s3, 2, OnGold },
    { s4, 3, OnItem },
    { s5, 2, OnOpen },
    { s6, 1, On6 },
    { s7, 1, OnClearedUnaccept },
    { s8, 1, OnCleared },
    { s9, 1, OnEnd },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
// Stands after both tables, as objects in one file are initialised in the order of their
// definition.
const Registration s_registration;

} // namespace

TradeContext * TradeCliContext () {
    return static_cast<TradeContext *>(PropGet(PROP_SLOT_TRADE));
}

TradeContext * TradeCliContextCreate () {
    // The block comes from MemAlloc and the object is built in place. It therefore has to be ended
    // by an explicit destructor call and MemFree, not by delete.
    void * block = MemAlloc(sizeof(TradeContext), MEM_FLAG_ZERO, __FILE__, __LINE__);
    return new (block) TradeContext();
}

void TradeCliContextDestroy (TradeContext * context) {
    // partnerName is a plain pointer that the destructor does not free, so it is freed first,
    // while the context can still be read.
    MemFree(context->partnerName);
    context->~TradeContext();
    MemFree(context);
}

void TradeCliReset () {
    TradeContext & t = T();
    // Read before the flags are cleared, as it also decides on the last post.
    const bool open = (t.flags & TRADE_FLAG_OPEN) != 0;
    // An open session ends as a cancelled one does, so that the trade
    // window closes as an ended trade; nothing is sent, the connection is
    // gone.
    if (open)
        for (const TradeItem & item : t.own.items)
            Post(UI_MSG_TRADE_ITEM_WITHDRAWN, item.itemId);
    EmptyOffer(&t.own);
    EmptyOffer(&t.partner);
    t.flags = 0;
    t.pending = 0;
    t.arg1 = 0;
    // Posted after the state is cleared, unlike in EndSession: a subscriber already finds the
    // client idle here.
    if (open)
        Post(UI_MSG_TRADE_ENDED);
}

bool TradeCliRequestCancel () {
    TradeContext & t = T();
    if (t.pending)
        return false;
    // With no session there is nothing to cancel, which counts as success although nothing is
    // sent. The pending check comes first, so an unanswered request gives false even then.
    if (!(t.flags & TRADE_FLAG_OPEN))
        return true;
    if (Busy())
        return false;
    const uint32_t m[] = { TC_MSG_CANCEL };
    return Request(TRADE_REQUEST_CANCEL, m, 1);
}

bool TradeCliAccept () {
    TradeContext & t = T();
    if (Busy())
        return false;
    // Set at sending and not at the grant, so 1 becomes 5 at once; a refusal clears it again. It
    // is set after Busy, so that a request that cannot go leaves the flags alone.
    t.flags |= TRADE_FLAG_ACCEPTED;
    const uint32_t m[] = { TC_MSG_ACCEPT };
    return Request(TRADE_REQUEST_ACCEPT, m, 1);
}

bool TradeCliOfferItem (uint32_t itemId, uint32_t quantity) {
    TradeContext & t = T();
    if (Busy())
        return false;
    // The item is only noted here; it enters the own offer when the server grants it.
    t.arg1 = itemId;
    t.arg2 = quantity;
    const uint32_t m[] = { TC_MSG_OFFER_ITEM, itemId, quantity };
    return Request(TRADE_REQUEST_OFFER_ITEM, m, 3);
}

bool TradeCliUnaccept () {
    TradeContext & t = T();
    // The flag is tested first, so that a request that makes no sense now does not log a missing
    // connection.
    if (!(t.flags & TRADE_FLAG_ACCEPTED) || Busy())
        return false;
    const uint32_t m[] = { TC_MSG_UNACCEPT };
    return Request(TRADE_REQUEST_UNACCEPT, m, 1);
}

bool TradeCliRemoveItem (uint32_t itemId) {
    TradeContext & t = T();
    if (Busy())
        return false;
    // Takes the first entry with this id and sends its whole quantity: with { 5, 2 } and { 5, 1 }
    // in the offer, item 5 goes out as 5, 2. The entry stays until the grant, and an id not in the
    // offer gives false.
    for (const TradeItem & item : t.own.items)
        if (item.itemId == itemId) {
            t.arg1 = itemId;
            t.arg2 = item.quantity;
            const uint32_t m[] = { TC_MSG_REMOVE_ITEM, itemId, item.quantity };
            return Request(TRADE_REQUEST_REMOVE_ITEM, m, 3);
        }
    return false;
}

bool TradeCliModifyOffer () {
    TradeContext & t = T();
    if (!(t.flags & TRADE_FLAG_SUBMITTED) || Busy())
        return false;
    const uint32_t m[] = { TC_MSG_MODIFY };
    return Request(TRADE_REQUEST_MODIFY, m, 1);
}

bool TradeCliSubmitOffer (uint32_t gold) {
    TradeContext & t = T();
    if ((t.flags & TRADE_FLAG_SUBMITTED) || Busy())
        return false;
    // Blocks a second submission at once; a refusal clears it. The gold waits in arg1 until the
    // grant.
    t.flags |= TRADE_FLAG_SUBMITTED;
    t.arg1 = gold;
    const uint32_t m[] = { TC_MSG_SUBMIT, gold };
    return Request(TRADE_REQUEST_SUBMIT, m, 2);
}

// The items pointer leads into the live array, so it is good only until the offer next changes.
// The gold is the last amount granted, not one still pending.
void TradeCliGetOwnOffer (uint32_t * gold, unsigned * count, const TradeItem ** items) {
    *gold = T().own.gold;
    *count = T().own.items.Count();
    *items = T().own.items.Ptr();
}

void TradeCliGetPartnerOffer (uint32_t * gold, unsigned * count, const TradeItem ** items) {
    *gold = T().partner.gold;
    *count = T().partner.items.Count();
    *items = T().partner.items.Ptr();
}

bool TradeCliIsRequestPending () {
    return T().pending != 0;
}

// Keeps a copy of its own, which the context frees; null leaves no name stored.
void TradeCliSetPartnerName (const wchar_t name[]) {
    TradeContext & t = T();
    MemFree(t.partnerName);
    t.partnerName = name ? StrDup(name) : nullptr;
}

// A missing name on either side matches nothing, not even another missing name.
bool TradeCliIsPartnerName (const wchar_t name[]) {
    const wchar_t * stored = T().partnerName;
    return stored && name && StrCmp(stored, name) == 0;
}

bool TradeCliRequestTrade (uint32_t agentId) {
    TradeContext & t = T();
    if (t.pending || (t.flags & TRADE_FLAG_OPEN))
        return false;
    if (!GcGetGameConn()) {
        LogMsg(1, "Trade: a trade with agent %u not asked: no game connection", agentId);
        return false;
    }
    // Does not set pending, because no status answer settles this request: outside a session
    // OnStatus ignores them. A second request can therefore follow before the server opens the
    // trade.
    const uint32_t m[] = { TC_MSG_REQUEST, agentId };
    Send(m, 2);
    return true;
}

bool TradeCliIsIdle () {
    // Looks at the open session only, so the client is still idle after TradeCliRequestTrade until
    // the server opens the trade.
    return !(T().flags & TRADE_FLAG_OPEN);
}
