// The traders' quotes on the vendor channel: the quote and estimate
// requests the trader pages send, the quote drop, and the server's price
// lists and quotes (broadcast to the interface).
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"
#include "zq/net/cli/gc.h"

#include <iterator>

namespace {

// Sends the trader pages' quote requests and quote drops to the server and passes its price lists
// and quotes on to the interface. A static object registers the message formats and the two
// receive handlers on the game channel at program start. A request is checked, recorded and only
// then sent, so the record shows what was asked for even without a connection. Incoming records
// are copied to a local and broadcast from there.
constexpr uint32_t ITEMS = MsgField(MSG_FIELD_COUNT, 2, CHAR_MAX_TRANSACT_ITEM_COUNT);
constexpr uint32_t LIST = MsgField(MSG_FIELD_COUNT, 2, CHAR_VENDOR_PRICE_LIST_MAX);
constexpr uint32_t DATA = MsgField(MSG_FIELD_VARBLOCK, 0, 0);
constexpr uint32_t WORD = 0x404;

// The fields follow the order in which CharCliVendorRequestQuote fills its message: code, kind,
// estimate, gold, then a count with its items, and the same gold, count and items for the other
// side. Change the two together.
const uint32_t s_request[] = { CHAR_MSG_VENDOR_REQUEST_QUOTE, WORD, WORD, WORD, ITEMS, DATA, WORD, ITEMS, DATA };
const uint32_t s_cancel[] = { CHAR_MSG_VENDOR_CANCEL_QUOTE, WORD };
const MsgSendFormat s_send[] = {
    { s_request, (unsigned)std::size(s_request) },
    { s_cancel, (unsigned)std::size(s_cancel) },
};
const uint32_t s_priceList[] = { CHAR_MSG_VENDOR_PRICE_LIST, WORD, LIST, DATA, LIST, DATA };
const uint32_t s_quote[] = { CHAR_MSG_VENDOR_QUOTE, WORD, WORD };
const MsgRecvFormat s_recv[] = {
    { s_priceList, (unsigned)std::size(s_priceList), CharCliOnVendorPriceList },
    { s_quote, (unsigned)std::size(s_quote), CharCliOnVendorQuote },
};

// The owner is registered as null; both handlers ignore that argument.
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

CharVendorQuoteRequest s_lastQuote;
unsigned s_cancels;

// The gate both requests pass before anything is recorded, so a refused kind or a missing
// controlled character leaves the last request and the drop count unchanged.
bool Sendable (uint32_t kind, const char what[]) {
    if (kind != CHAR_TRANSACTION_TRADE_BUY && kind != CHAR_TRANSACTION_TRADE_SELL) {
        LogMsg(1, "Char: a %s of kind %u refused", what, kind);
        return false;
    }
    if (!CharCliAgentGetControlled()) {
        LogMsg(1, "Char: %s of kind %u not sent: no controlled character", what, kind);
        return false;
    }
    return true;
}

} // namespace

bool CharCliVendorRequestQuote (uint32_t kind, bool estimateOnly, uint32_t goldGiven, unsigned countGiven, const uint32_t itemsGiven[], uint32_t goldReceived, unsigned countReceived, const uint32_t itemsReceived[]) {
    // A null list goes with a count of 0 but not with 2. The bound keeps the copy loops below
    // within the item limit the format declares.
    if (countGiven > CHAR_MAX_TRANSACT_ITEM_COUNT || countReceived > CHAR_MAX_TRANSACT_ITEM_COUNT || (countGiven && !itemsGiven) || (countReceived && !itemsReceived)) {
        LogMsg(1, "Char: a quote request of %u and %u items refused", countGiven, countReceived);
        return false;
    }
    if (!Sendable(kind, "quote request"))
        return false;
    // Zeroed first, because the whole struct is handed to the send: item places past the counts
    // hold 0 and not stack contents.
    CharMsgVendorRequestQuote m = {};
    m.code = CHAR_MSG_VENDOR_REQUEST_QUOTE;
    m.kind = kind;
    m.estimateOnly = estimateOnly ? 1 : 0;
    m.goldGiven = goldGiven;
    m.countGiven = countGiven;
    for (unsigned i = 0; i < countGiven; ++i)
        m.itemsGiven[i] = itemsGiven[i];
    m.goldReceived = goldReceived;
    m.countReceived = countReceived;
    for (unsigned i = 0; i < countReceived; ++i)
        m.itemsReceived[i] = itemsReceived[i];
    // The right side is built from the old count before the assignment, so a third request stores
    // 3.
    s_lastQuote = { m, s_lastQuote.count + 1 };

    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Char: quote request of kind %u not sent: no game connection", kind);
        return false;
    }
    MsgConnSend(conn, sizeof(m), &m);
    return true;
}

// False can also mean that the drop was counted but had no connection to go out on.
bool CharCliVendorCancelQuote (uint32_t kind) {
    if (!Sendable(kind, "quote drop"))
        return false;
    ++s_cancels;
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Char: quote drop of kind %u not sent: no game connection", kind);
        return false;
    }
    const uint32_t m[] = { CHAR_MSG_VENDOR_CANCEL_QUOTE, kind };
    MsgConnSend(conn, sizeof(m), m);
    return true;
}

void CharCliGetLastQuoteRequest (CharVendorQuoteRequest * request) {
    *request = s_lastQuote;
}

unsigned CharCliGetQuoteDrops () {
    return s_cancels;
}

unsigned CharCliOnVendorPriceList (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgVendorPriceList>(record, bytes);
    // The broadcast record has one count for both lists, so 3 items with 2 prices cannot be passed
    // on. A refused list still returns 1, as an accepted one does.
    if (m.count > CHAR_VENDOR_PRICE_LIST_MAX || m.count != m.priceCount) {
        LogMsg(2, "Char: a price list of %u items and %u prices refused", m.count, m.priceCount);
        return 1;
    }
    UiMsgVendorPriceList list = { m.kind, m.count, m.itemIds, m.prices };
    // The list and the record behind it are locals, so a receiver that needs the data later must
    // copy it during the broadcast.
    FrameBroadcast(UI_MSG_VENDOR_PRICE_LIST, &list, nullptr);
    return 1;
}

unsigned CharCliOnVendorQuote (void *, MsgConn *, const void * record, unsigned bytes) {
    UiMsgVendorQuote quote = MsgRecordCopy<CharMsgVendorQuote>(record, bytes).quote;
    FrameBroadcast(UI_MSG_VENDOR_QUOTE, &quote, nullptr);
    return 1;
}
