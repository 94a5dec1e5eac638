// The store's transactions on the authentication connection: a bounded
// queue of the transactions under way, each matched to its reply by serial
// and ended with one EVENT_MESSAGE.
#include "zq/net/cli/gcstore.h"
#include "zq/net/cli/gcauth.h"
#include "zq/net/cli/gclocal.h"
#include "zq/net/cli/gclogin.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/event/event.h"

#include <cmath>
#include <iterator>

namespace {

constexpr uint32_t String (unsigned chars) {
    return MsgField(MSG_FIELD_STRING, 1, chars);
}
constexpr uint32_t V = 0x404; // one 32-bit value
// Fixed size: 128 products of 4 bytes make 512 bytes, sent whole even for an order of one product.
constexpr uint32_t ORDER_BLOCK = MsgField(MSG_FIELD_BLOCK, 0, GC_STORE_ORDER_MAX * 4);
// A count field stands directly before the variable block it measures, in this pair and in the
// items pair below. The limit here is 164 bytes, the subtotal payload, which is the largest
// payload OnReply passes on.
constexpr uint32_t DATA_COUNT = MsgField(MSG_FIELD_COUNT, 0, GC_STORE_REPLY_DATA_BYTES);
constexpr uint32_t DATA = MsgField(MSG_FIELD_VARBLOCK, 0, GC_STORE_REPLY_DATA_BYTES);
// At most 78 items of 52 bytes, so 4056 bytes.
constexpr uint32_t ITEMS_COUNT = MsgField(MSG_FIELD_COUNT, 0, NET_SHOP_ITEMS * sizeof(GcStoreWireItem));
constexpr uint32_t ITEMS = MsgField(MSG_FIELD_VARBLOCK, 0, NET_SHOP_ITEMS * sizeof(GcStoreWireItem));

// Each table lists the fields of its GcStoreMsg record in the record's own order, the code first
// and then the serial. A field added, resized or moved in the header has to change here as well,
// or the table and the record no longer agree.
const uint32_t s_open[] = { GC_STORE_MSG_OPEN, V, V };
const uint32_t s_items[] = { GC_STORE_MSG_ITEMS, V, V };
const uint32_t s_login[] = { GC_STORE_MSG_LOGIN, V, String(GC_STORE_NAME_CHARS), String(GC_STORE_PASSWORD_CHARS) };
// The six values are the serial, the three birth fields, the choice and the offers; the strings
// then follow in the order of GcStoreMsgCreate.
const uint32_t s_create[] = { GC_STORE_MSG_CREATE, V, V, V, V, V, V, String(GC_STORE_NAME_CHARS), String(GC_STORE_PASSWORD_CHARS), String(257), String(33), String(29), String(29), String(33), String(33), String(29), String(5), String(33), String(5), String(29), String(13), String(21), String(65) };
// The five values after the order blocks are the record's zero word, the card kind, the issue and
// the start month and year.
const uint32_t s_billing[] = { GC_STORE_MSG_BILLING, V, V, ORDER_BLOCK, ORDER_BLOCK, V, V, V, V, V, String(65), String(65), String(29), String(5), String(5), String(GC_STORE_CARD_CHARS), String(13), String(GC_STORE_EXPIRY_CHARS), String(33), String(29), String(65), String(65), String(11), String(GC_STORE_SECURITY_CHARS) };
const uint32_t s_close[] = { GC_STORE_MSG_CLOSE, V };
const uint32_t s_phonePay[] = { GC_STORE_MSG_PHONE_PAY, V, V, V, V, String(GC_STORE_PHONE_CODE_CHARS + 1) };
const uint32_t s_phoneInfo[] = { GC_STORE_MSG_PHONE_INFO, V, V, V };
const uint32_t s_subtotal[] = { GC_STORE_MSG_SUBTOTAL, V, V, ORDER_BLOCK, ORDER_BLOCK };
const MsgSendFormat s_send[] = {
    { s_open, std::size(s_open) },
    { s_items, std::size(s_items) },
    { s_login, std::size(s_login) },
    { s_create, std::size(s_create) },
    { s_billing, std::size(s_billing) },
    { s_close, std::size(s_close) },
    { s_phonePay, std::size(s_phonePay) },
    { s_phoneInfo, std::size(s_phoneInfo) },
    { s_subtotal, std::size(s_subtotal) },
};

// The last two entries are dataBytes and data of GcStoreMsgReply.
const uint32_t s_reply[] = { GC_STORE_MSG_REPLY, V, V, DATA_COUNT, DATA };
const uint32_t s_itemsReply[] = { GC_STORE_MSG_ITEMS_REPLY, V, V, V, V, ITEMS_COUNT, ITEMS };
// The four values are the low and high words of the two masks, which OnAccess joins.
const uint32_t s_access[] = { GC_STORE_MSG_ACCESS, V, V, V, V };

// The kind is kept because a reply carries only the serial: it decides which event the reply
// becomes and how many bytes it must hold.
struct Trans {
    uint32_t serial;
    uint32_t kind; // GC_TRANS_STORE_*
};

// The first count entries of pending are in use, oldest first and without gaps. The serial belongs
// to the whole run and is not set back by GcStoreReset.
struct Store {
    uint32_t serial = 0;
    Trans pending[GC_STORE_TRANS_MAX] = {};
    unsigned count = 0;
    uint64_t access = 0;
    uint64_t extra = 0;
};
Store s_store;

// The reply id and payload size (after the error word) of a transaction.
void ReplyOf (uint32_t kind, uint32_t * replyId, unsigned * payloadBytes) {
    // These sizes serve both ways a transaction can end: OnReply demands at least this many bytes,
    // and PostError zeroes as many. With the error word they give the event's full size, for
    // example 32 + 4 = 36 for a purchase.
    switch (kind) {
        case GC_TRANS_STORE_OPEN:
            *replyId = GC_STORE_REPLY_STATUS;
            *payloadBytes = 0;
            break;
        case GC_TRANS_STORE_LOGIN:
        case GC_TRANS_STORE_CREATE:
            *replyId = GC_STORE_REPLY_STATUS;
            *payloadBytes = 4;
            break;
        case GC_TRANS_STORE_ITEMS:
            *replyId = GC_STORE_REPLY_ITEMS;
            *payloadBytes = sizeof(ShopItemsReply) - 4;
            break;
        case GC_TRANS_STORE_BILLING:
            *replyId = GC_STORE_REPLY_PURCHASE;
            *payloadBytes = sizeof(ShopPurchaseReply) - 4;
            break;
        case GC_TRANS_STORE_PHONE_PAY:
            *replyId = GC_STORE_REPLY_PHONE_PURCHASE;
            *payloadBytes = sizeof(ShopPurchaseReply) - 4;
            break;
        case GC_TRANS_STORE_PHONE_INFO:
            *replyId = GC_STORE_REPLY_PHONE_INFO;
            *payloadBytes = GC_STORE_PHONE_INFO_BYTES - 4;
            break;
        case GC_TRANS_STORE_SUBTOTAL:
            *replyId = GC_STORE_REPLY_SUBTOTAL;
            *payloadBytes = GC_STORE_SUBTOTAL_BYTES - 4;
            break;
        // The close transaction comes here, as would a kind without a case of its own.
        default:
            *replyId = GC_STORE_REPLY_CLOSE;
            *payloadBytes = 0;
            break;
    }
}

// Ends a transaction with the error and a zeroed payload.
void PostError (uint32_t kind, uint32_t error) {
    // The event has the same id and size as a good reply of this kind, so a reader can use the
    // full record without asking first whether it failed. A cancelled item request thus posts
    // 10768 bytes, zero but for the error.
    uint32_t replyId = 0;
    unsigned payload = 0;
    ReplyOf(kind, &replyId, &payload);
    auto * data = static_cast<uint32_t *>(MemAlloc(4 + payload, MEM_FLAG_ZERO, __FILE__, __LINE__));
    data[0] = error;
    if (!EventPost(EventContextGetActive(), 0, replyId, data, 4 + payload))
        LogMsg(1, "Gc: store reply %u not delivered", replyId);
    MemFree(data);
}

void Post (uint32_t replyId, const void * data, unsigned bytes) {
    if (!EventPost(EventContextGetActive(), 0, replyId, data, bytes))
        LogMsg(1, "Gc: store reply %u not delivered", replyId);
}

// Starts a transaction: its serial, or 0 when it cannot be (ended already).
uint32_t Start (uint32_t kind, MsgConn ** conn) {
    *conn = GcAuthLoggedInConn();
    // On failure Start itself posts the ending event, before it returns. Callers that get 0 must
    // therefore only return: another post would end the transaction twice.
    if (!*conn) {
        LogMsg(1, "Gc: store transaction %#x without a logged-in authentication connection", kind);
        PostError(kind, GC_RESULT_CANCELLED);
        return 0;
    }
    // The new transaction is the one turned away; the 16 under way keep their places.
    if (s_store.count >= GC_STORE_TRANS_MAX) {
        LogMsg(1, "Gc: more than %u store transactions under way: %#x cancelled", GC_STORE_TRANS_MAX, kind);
        PostError(kind, GC_RESULT_CANCELLED);
        return 0;
    }
    Trans & t = s_store.pending[s_store.count++];
    // Counting up before the use makes the first serial 1, which leaves 0 free to mean failure.
    t.serial = ++s_store.serial;
    t.kind = kind;
    return t.serial;
}

// Removes the transaction of the serial; false when none is under way.
bool Finish (uint32_t serial, Trans * out) {
    // A serial is found once at most: its entry is removed here, so a second reply with the same
    // serial finds nothing and posts no event.
    for (unsigned i = 0; i < s_store.count; ++i) {
        if (s_store.pending[i].serial != serial)
            continue;
        *out = s_store.pending[i];
        // The later entries move down one place instead of the last one filling the gap, which
        // keeps the oldest first for GcStoreFailAll. With serials 5, 6 and 7 under way, finishing
        // 6 leaves 5 and 7.
        for (unsigned j = i + 1; j < s_store.count; ++j)
            s_store.pending[j - 1] = s_store.pending[j];
        --s_store.count;
        return true;
    }
    return false;
}

// The flush follows each record, so a request does not wait for a later one to fill a buffer.
void Send (MsgConn * conn, unsigned bytes, const void * record) {
    MsgConnSend(conn, bytes, record);
    MsgConnFlush(conn);
}

// A null text is sent as an empty one. The length is the room in the destination in characters,
// terminator included.
void CopyText (wchar_t out[], const wchar_t in[], unsigned chars) {
    StrCopy(out, in ? in : L"", chars);
}

// Turns a general reply into the event its transaction awaits. A record from a connection other
// than the logged-in one is dropped before its serial is looked at, as serials count only for that
// connection's transactions.
unsigned OnReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != GcAuthLoggedInConn())
        return 1;
    const auto * msg = static_cast<const GcStoreMsgReply *>(record);
    Trans t = {};
    // The transaction leaves the queue before the reply is checked. A refused reply therefore
    // still ends it, and each path below has to post exactly one event.
    if (!Finish(msg->serial, &t))
        return 1; // a cancelled transaction's late reply
    uint32_t replyId = 0;
    unsigned payload = 0;
    ReplyOf(t.kind, &replyId, &payload);
    // Item lists have their own message and may not come this way. For the other kinds a short
    // reply is refused, while surplus bytes are ignored: a purchase needs 32, so 28 are refused
    // and of 40 the first 32 are used.
    if (t.kind == GC_TRANS_STORE_ITEMS || msg->dataBytes < payload) {
        LogMsg(2, "Gc: store reply %u of %u bytes for %u is refused", replyId, msg->dataBytes, payload);
        PostError(t.kind, GC_STORE_RESULT_SERVER);
        return 1;
    }
    // The error word goes in front of the payload, as the reply structs have it. The buffer
    // suffices because item replies, the only larger ones, were turned away above.
    uint8_t data[4 + GC_STORE_REPLY_DATA_BYTES] = {};
    MemCopy(data, &msg->error, 4);
    MemCopy(data + 4, msg->data, payload);
    if (t.kind == GC_TRANS_STORE_BILLING || t.kind == GC_TRANS_STORE_PHONE_PAY) {
        // Copied into a struct of its own, since the byte buffer need not be aligned for its words
        // and floats.
        ShopPurchaseReply reply;
        MemCopy(&reply, data, sizeof(reply));
        bool finite = true;
        for (float amount : reply.amounts)
            finite = finite && std::isfinite(amount);
        // This holds for replies that report an error too: a declined payment with currency 4
        // reaches the store as GC_STORE_RESULT_SERVER, not as declined.
        if (reply.currency >= NET_SHOP_CURS || !finite) {
            LogMsg(2, "Gc: a purchase reply in currency %u or with an amount not finite is refused", reply.currency);
            PostError(t.kind, GC_STORE_RESULT_SERVER);
            return 1;
        }
    }
    Post(replyId, data, 4 + payload);
    return 1;
}

// Checks an item list and rearranges it into the layout the store reads. As in OnReply, the
// transaction is taken off the queue first, so a refusal ends it with an error event.
unsigned OnItemsReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != GcAuthLoggedInConn())
        return 1;
    const auto * msg = static_cast<const GcStoreMsgItemsReply *>(record);
    Trans t = {};
    if (!Finish(msg->serial, &t))
        return 1;
    // The serial may belong to a transaction of another kind. That one is ended with an event of
    // its own kind, not with an item list.
    if (t.kind != GC_TRANS_STORE_ITEMS) {
        LogMsg(2, "Gc: an item list answering store transaction %#x is refused", t.kind);
        PostError(t.kind, GC_STORE_RESULT_SERVER);
        return 1;
    }
    // The division rounds down, so the remainder is tested as well: 104 bytes are two items, while
    // 100 would count as one with 48 left over and are refused.
    const unsigned count = msg->itemBytes / sizeof(GcStoreWireItem);
    bool fits = msg->itemBytes % sizeof(GcStoreWireItem) == 0 && count <= NET_SHOP_ITEMS && msg->currency < NET_SHOP_CURS && msg->discount < NET_SHOP_DISCOUNTS;
    // The loop runs only while the list fits, so a count past NET_SHOP_ITEMS never indexes the
    // items.
    for (unsigned i = 0; fits && i < count; ++i) {
        for (const auto & prices : msg->items[i].prices) {
            for (float price : prices)
                fits = fits && std::isfinite(price);
        }
    }
    if (!fits) {
        LogMsg(2, "Gc: an item list of %u bytes, currency %u, discount %u or a price not finite is refused", msg->itemBytes, msg->currency, msg->discount);
        PostError(t.kind, GC_STORE_RESULT_SERVER);
        return 1;
    }
    // Zeroed, so the slots past the item count and the tail are 0 in the event.
    auto * reply = static_cast<ShopItemsReply *>(MemAlloc(sizeof(ShopItemsReply), MEM_FLAG_ZERO, __FILE__, __LINE__));
    reply->error = msg->error;
    reply->currency = msg->currency;
    reply->discount = msg->discount;
    reply->itemCount = count;
    // The wire groups prices by item, the reply by price, then currency, then item. The second
    // price of item 5 in currency 2 moves from items[5].prices[2][1] to prices2[2][5].
    for (unsigned i = 0; i < count; ++i) {
        reply->serverIds[i] = msg->items[i].serverId;
        for (unsigned c = 0; c < NET_SHOP_CURS; ++c) {
            reply->prices1[c][i] = msg->items[i].prices[c][0];
            reply->prices2[c][i] = msg->items[i].prices[c][1];
            reply->prices3[c][i] = msg->items[i].prices[c][2];
        }
    }
    Post(GC_STORE_REPLY_ITEMS, reply, sizeof(*reply));
    MemFree(reply);
    return 1;
}

unsigned OnAccess (void *, MsgConn * conn, const void * record, unsigned) {
    // Without a login GcAuthLoggedInConn gives null, which a null conn would equal; hence the
    // separate test.
    if (!conn || conn != GcAuthLoggedInConn())
        return 1; // none before the login
    const auto * msg = static_cast<const GcStoreMsgAccess *>(record);
    // The low word comes first: words 1 and 2 give 0x200000001. The cast must come before the
    // shift, as a 32-bit value cannot be shifted by 32.
    s_store.access = msg->access[0] | (uint64_t)msg->access[1] << 32;
    s_store.extra = msg->extra[0] | (uint64_t)msg->extra[1] << 32;
    return 1;
}

} // namespace

// Without a handler the three client functions above take the replies; a given handler replaces
// all three. The owner is passed on to the channel unchanged.
void GcStoreRegister (void * owner, FMsgHandler handler) {
    const MsgRecvFormat recv[] = {
        { s_reply, std::size(s_reply), handler ? handler : OnReply },
        { s_itemsReply, std::size(s_itemsReply), handler ? handler : OnItemsReply },
        { s_access, std::size(s_access), handler ? handler : OnAccess },
    };
    MsgChannelRegister(MSG_PROTOCOL_AUTH, owner, s_send, std::size(s_send), recv, std::size(recv));
}

void GcStoreFailAll () {
    // Oldest first; the queue is emptied before the posts.
    Trans pending[GC_STORE_TRANS_MAX];
    // Works on a copy, so a transaction started while the events go out enters the emptied queue
    // and is not cancelled along with the old ones. A late reply to a cancelled one finds no
    // serial and is dropped.
    const unsigned count = s_store.count;
    MemCopy(pending, s_store.pending, sizeof(Trans) * count);
    s_store.count = 0;
    for (unsigned i = 0; i < count; ++i)
        PostError(pending[i].kind, GC_RESULT_CANCELLED);
}

// Unlike GcStoreFailAll this drops the transactions without an event. As the serial counts on, a
// late reply to one of them cannot match a newer transaction.
void GcStoreReset () {
    s_store.count = 0;
    GcStoreForgetAccount();
}

void GcStoreForgetAccount () {
    s_store.access = 0;
    s_store.extra = 0;
}

uint64_t GcGetAccountAccess (unsigned index) {
    return index ? 0 : s_store.access;
}

uint64_t GcGetAccountAccessExtra (unsigned index) {
    return index ? 0 : s_store.extra;
}

unsigned GcStorePending () {
    return s_store.count;
}

void GcStoreOpen (uint32_t argument) {
    MsgConn * conn = nullptr;
    // The requests share this pattern: Start queues the transaction and gives the connection, and
    // the record carries the serial back for OnReply or OnItemsReply to match.
    if (const uint32_t serial = Start(GC_TRANS_STORE_OPEN, &conn)) {
        const GcStoreMsgValue msg = { GC_STORE_MSG_OPEN, serial, argument };
        Send(conn, sizeof(msg), &msg);
    }
}

// Both forms are the same kind of transaction and end in the same event; the reply does not tell
// which one was asked for.
static void RequestItems (uint32_t form) {
    MsgConn * conn = nullptr;
    if (const uint32_t serial = Start(GC_TRANS_STORE_ITEMS, &conn)) {
        const GcStoreMsgValue msg = { GC_STORE_MSG_ITEMS, serial, form };
        Send(conn, sizeof(msg), &msg);
    }
}

void GcStoreRequestItems () {
    RequestItems(0);
}

void GcStoreRequestItemsUnlinked () {
    RequestItems(1);
}

void GcStoreLogin (const wchar_t login[], const wchar_t password[]) {
    MsgConn * conn = nullptr;
    const uint32_t serial = Start(GC_TRANS_STORE_LOGIN, &conn);
    // Tested before the record is filled, so the password is copied only when it will be sent.
    if (!serial)
        return;
    GcStoreMsgLogin msg = { GC_STORE_MSG_LOGIN, serial, {}, {} };
    CopyText(msg.login, login, GC_STORE_NAME_CHARS);
    CopyText(msg.password, password, GC_STORE_PASSWORD_CHARS);
    Send(conn, sizeof(msg), &msg);
    // Clears the password from the stack record; the caller's own strings stay as they are.
    MemZero(&msg, sizeof(msg));
}

void GcStoreCreateAccount (const GcStoreAccountData & d) {
    MsgConn * conn = nullptr;
    const uint32_t serial = Start(GC_TRANS_STORE_CREATE, &conn);
    if (!serial)
        return;
    // The zero fill also clears the characters behind each text's end, so what goes out holds no
    // leftovers of earlier heap use.
    auto * msg = static_cast<GcStoreMsgCreate *>(MemAlloc(sizeof(GcStoreMsgCreate), MEM_FLAG_ZERO, __FILE__, __LINE__));
    msg->code = GC_STORE_MSG_CREATE;
    msg->serial = serial;
    msg->birth[0] = d.birthYear;
    msg->birth[1] = d.birthMonth;
    msg->birth[2] = d.birthDay;
    msg->choice = d.choice;
    msg->offers = d.offers;
    CopyText(msg->login, d.login, std::size(msg->login));
    CopyText(msg->password, d.password, std::size(msg->password));
    CopyText(msg->textA, d.textA, std::size(msg->textA));
    CopyText(msg->textB, d.textB, std::size(msg->textB));
    CopyText(msg->firstName, d.firstName, std::size(msg->firstName));
    CopyText(msg->lastName, d.lastName, std::size(msg->lastName));
    CopyText(msg->address1, d.address1, std::size(msg->address1));
    CopyText(msg->address2, d.address2, std::size(msg->address2));
    CopyText(msg->city, d.city, std::size(msg->city));
    CopyText(msg->state, d.state, std::size(msg->state));
    CopyText(msg->province, d.province, std::size(msg->province));
    CopyText(msg->country, d.country, std::size(msg->country));
    CopyText(msg->extra, d.extra, std::size(msg->extra));
    CopyText(msg->postal, d.postal, std::size(msg->postal));
    CopyText(msg->phone, d.phone, std::size(msg->phone));
    CopyText(msg->email, d.email, std::size(msg->email));
    Send(conn, sizeof(*msg), msg);
    // Must come before the free, or the password and personal data would go back to the allocator
    // still readable.
    MemZero(msg, sizeof(*msg));
    MemFree(msg);
}

void GcStoreBilling (unsigned count, const uint32_t serverIds[], const uint32_t counts[], const GcStoreBillingData & d) {
    // Checked before Start, so a refused order takes no serial and no place in the queue. An order
    // of 128 passes and one of 129 does not; null arrays are accepted with a count of 0.
    if (count > GC_STORE_ORDER_MAX || (count && (!serverIds || !counts))) {
        LogMsg(2, "Gc: an order of %u products is refused", count);
        PostError(GC_TRANS_STORE_BILLING, GC_STORE_RESULT_SERVER);
        return;
    }
    MsgConn * conn = nullptr;
    const uint32_t serial = Start(GC_TRANS_STORE_BILLING, &conn);
    if (!serial)
        return;
    auto * msg = static_cast<GcStoreMsgBilling *>(MemAlloc(sizeof(GcStoreMsgBilling), MEM_FLAG_ZERO, __FILE__, __LINE__));
    msg->code = GC_STORE_MSG_BILLING;
    msg->serial = serial;
    msg->count = count;
    // The count was bounded above, so this fills at most the 512 bytes of the array. Entries past
    // the count stay 0 from the allocation, as does the record's zero word.
    MemCopy(msg->serverIds, serverIds, count * 4);
    MemCopy(msg->counts, counts, count * 4);
    msg->cardKind = d.cardKind;
    msg->issue = d.issue;
    msg->startMonth = d.startMonth;
    msg->startYear = d.startYear;
    CopyText(msg->name, d.name, std::size(msg->name));
    CopyText(msg->address, d.address, std::size(msg->address));
    CopyText(msg->city, d.city, std::size(msg->city));
    CopyText(msg->state, d.state, std::size(msg->state));
    CopyText(msg->country, d.country, std::size(msg->country));
    CopyText(msg->cardNumber, d.cardNumber, std::size(msg->cardNumber));
    CopyText(msg->postal, d.postal, std::size(msg->postal));
    // "m/yy" gains its leading zero.
    if (d.expiry && d.expiry[0] && d.expiry[1] == L'/') {
        // "3/27" is written from the second character on and becomes "03/27", with one character
        // less of room. "12/27" has no slash in second place and is copied unchanged. The test of
        // the first character keeps an empty text from being read past its end.
        msg->expiry[0] = L'0';
        CopyText(msg->expiry + 1, d.expiry, std::size(msg->expiry) - 1);
    } else
        CopyText(msg->expiry, d.expiry, std::size(msg->expiry));
    CopyText(msg->province, d.province, std::size(msg->province));
    CopyText(msg->countryText, d.countryText, std::size(msg->countryText));
    CopyText(msg->kind12a, d.kind12a, std::size(msg->kind12a));
    CopyText(msg->kind12b, d.kind12b, std::size(msg->kind12b));
    CopyText(msg->kind12c, d.kind12c, std::size(msg->kind12c));
    CopyText(msg->securityCode, d.securityCode, std::size(msg->securityCode));
    Send(conn, sizeof(*msg), msg);
    // Cleared before the free because the block holds the card number and the security code.
    MemZero(msg, sizeof(*msg));
    MemFree(msg);
}

void GcStorePhonePay (uint32_t serverId, uint32_t method, const wchar_t code[]) {
    MsgConn * conn = nullptr;
    const uint32_t serial = Start(GC_TRANS_STORE_PHONE_PAY, &conn);
    if (!serial)
        return;
    // The fifth word, named one in the record, is 1 in each phone payment.
    GcStoreMsgPhonePay msg = { GC_STORE_MSG_PHONE_PAY, serial, serverId, method, 1, {} };
    // The wire slot has one character more than the limit given here, and that last one stays 0
    // from the initializer.
    CopyText(msg.text, code, GC_STORE_PHONE_CODE_CHARS);
    Send(conn, sizeof(msg), &msg);
    MemZero(&msg, sizeof(msg));
}

void GcStorePhoneInfo (uint32_t serverId, uint32_t method) {
    MsgConn * conn = nullptr;
    if (const uint32_t serial = Start(GC_TRANS_STORE_PHONE_INFO, &conn)) {
        const GcStoreMsgPhoneInfo msg = { GC_STORE_MSG_PHONE_INFO, serial, serverId, method };
        Send(conn, sizeof(msg), &msg);
    }
}

void GcStoreSubtotal (unsigned count, const uint32_t serverIds[], const uint32_t counts[]) {
    // The same bounds as for an order in GcStoreBilling, with the refusal posted as a subtotal
    // event.
    if (count > GC_STORE_ORDER_MAX || (count && (!serverIds || !counts))) {
        LogMsg(2, "Gc: a subtotal of %u products is refused", count);
        PostError(GC_TRANS_STORE_SUBTOTAL, GC_STORE_RESULT_SERVER);
        return;
    }
    MsgConn * conn = nullptr;
    const uint32_t serial = Start(GC_TRANS_STORE_SUBTOTAL, &conn);
    if (!serial)
        return;
    auto * msg = static_cast<GcStoreMsgSubtotal *>(MemAlloc(sizeof(GcStoreMsgSubtotal), MEM_FLAG_ZERO, __FILE__, __LINE__));
    msg->code = GC_STORE_MSG_SUBTOTAL;
    msg->serial = serial;
    msg->count = count;
    MemCopy(msg->serverIds, serverIds, count * 4);
    MemCopy(msg->counts, counts, count * 4);
    Send(conn, sizeof(*msg), msg);
    // Freed without clearing, unlike the order: the record holds only product ids and counts.
    MemFree(msg);
}

// Queued and answered like the others. It does not cancel what is under way, and it too ends with
// an error when 16 transactions are pending.
void GcStoreClose () {
    MsgConn * conn = nullptr;
    if (const uint32_t serial = Start(GC_TRANS_STORE_CLOSE, &conn)) {
        const GcStoreMsgSerial msg = { GC_STORE_MSG_CLOSE, serial };
        Send(conn, sizeof(msg), &msg);
    }
}
