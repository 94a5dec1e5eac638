// The trade client: the client's side of one player-to-player trade. The
// server runs the trade; the client sends one request at a time, waits for
// the server's status answer, and only then changes its own offer.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// Flags.
constexpr uint32_t TRADE_FLAG_OPEN = 0x1;
constexpr uint32_t TRADE_FLAG_SUBMITTED = 0x2;
constexpr uint32_t TRADE_FLAG_ACCEPTED = 0x4;

// Request kinds.
constexpr uint32_t TRADE_REQUEST_CANCEL = 1;
constexpr uint32_t TRADE_REQUEST_ACCEPT = 2;
constexpr uint32_t TRADE_REQUEST_OFFER_ITEM = 3;
constexpr uint32_t TRADE_REQUEST_UNACCEPT = 4;
constexpr uint32_t TRADE_REQUEST_REMOVE_ITEM = 5;
constexpr uint32_t TRADE_REQUEST_MODIFY = 6;
constexpr uint32_t TRADE_REQUEST_SUBMIT = 7;

// Status answers (server message 0x1).
constexpr uint32_t TRADE_STATUS_GRANTED = 0;
constexpr uint32_t TRADE_STATUS_REFUSED = 1;
constexpr uint32_t TRADE_STATUS_CANCELLED = 2;
constexpr uint32_t TRADE_STATUS_3 = 3;
// The only status code of server message 0x2.
constexpr uint32_t TRADE_STATUS_OFFER_COUNT = 0;

// Client messages.
constexpr uint32_t TC_MSG_ANSWER = 0x0;
constexpr uint32_t TC_MSG_CANCEL = 0x1;
constexpr uint32_t TC_MSG_OFFER_ITEM = 0x2;
constexpr uint32_t TC_MSG_SUBMIT = 0x3;
constexpr uint32_t TC_MSG_UNACCEPT = 0x4;
constexpr uint32_t TC_MSG_REMOVE_ITEM = 0x5;
constexpr uint32_t TC_MSG_MODIFY = 0x6;
constexpr uint32_t TC_MSG_ACCEPT = 0x7;
// Asks the server to open a trade with the agent's player: {agent}. The
// server opens the session with TS_MSG_OPEN when the player agrees.
constexpr uint32_t TC_MSG_REQUEST = 0x9;
// Server messages.
constexpr uint32_t TS_MSG_OPEN_ANSWER = 0x0;
constexpr uint32_t TS_MSG_STATUS = 0x1;
constexpr uint32_t TS_MSG_COUNT = 0x2;
constexpr uint32_t TS_MSG_GOLD = 0x3;
constexpr uint32_t TS_MSG_ITEM = 0x4;
constexpr uint32_t TS_MSG_OPEN = 0x5;
constexpr uint32_t TS_MSG_6 = 0x6;
constexpr uint32_t TS_MSG_CLEARED_UNACCEPT = 0x7;
constexpr uint32_t TS_MSG_CLEARED = 0x8;
constexpr uint32_t TS_MSG_END = 0x9;

// Interface messages.
constexpr uint32_t UI_MSG_TRADE_ITEM_OFFERED = 0x10000102; // {item, 0}
constexpr uint32_t UI_MSG_TRADE_ITEM_WITHDRAWN = 0x10000103; // {item, 0}
constexpr uint32_t UI_MSG_TRADE_ENDED = 0x1000015d;
constexpr uint32_t UI_MSG_TRADE_PARTNER_SUBMITTED = 0x1000015e;
constexpr uint32_t UI_MSG_TRADE_COMPLETED = 0x1000015f;
constexpr uint32_t UI_MSG_TRADE_OPENED = 0x10000160; // {answered, player id}
constexpr uint32_t UI_MSG_TRADE_6 = 0x10000161;
constexpr uint32_t UI_MSG_TRADE_PARTNER_CHANGED = 0x10000162;
constexpr uint32_t UI_MSG_TRADE_LOCKED = 0x10000163;
constexpr uint32_t UI_MSG_TRADE_OFFER_COUNT = 0x10000164; // {value}
constexpr uint32_t UI_MSG_TRADE_TRANSACTION_FAILED = 0x10000165;
constexpr uint32_t UI_MSG_TRADE_TRANSACTION_DONE = 0x10000166;

struct TradeItem {
    uint32_t itemId;
    uint32_t quantity;
};
// The most items one side of a trade holds: the partner's items past it
// are refused (logged), so that a server cannot grow an offer without
// bound.
constexpr unsigned TRADE_ITEMS_MAX = 64;
struct TradeOffer {
    uint32_t gold = 0;
    TArray<TradeItem> items{ 32 };
};

struct TradeContext {
    uint32_t flags = 0;
    uint32_t pending = 0;
    uint32_t arg1 = 0;
    uint32_t arg2 = 0;
    TradeOffer own;
    TradeOffer partner;
    wchar_t * partnerName = nullptr;
};

// The context in property slot 22.
TradeContext * TradeCliContext ();
TradeContext * TradeCliContextCreate ();
void TradeCliContextDestroy (TradeContext * context);
// Game server tear-down: both offers emptied, flags and the request cleared.
// An open session is told as ended (the own items as taken back, then
// UI_MSG_TRADE_ENDED); nothing is sent.
void TradeCliReset ();

// Requests: true when the message was sent; false (nothing changed) while a
// request is pending or the precondition fails.
bool TradeCliRequestCancel ();
bool TradeCliAccept ();
bool TradeCliOfferItem (uint32_t itemId, uint32_t quantity);
bool TradeCliUnaccept ();
bool TradeCliRemoveItem (uint32_t itemId);
bool TradeCliModifyOffer ();
bool TradeCliSubmitOffer (uint32_t gold);
// Asks for a trade with the agent's player: false (nothing sent) while a
// session is open or a request is pending, or without a game connection.
bool TradeCliRequestTrade (uint32_t agentId);
// True unless a trade session is open.
bool TradeCliIsIdle ();

void TradeCliGetOwnOffer (uint32_t * gold, unsigned * count, const TradeItem ** items);
void TradeCliGetPartnerOffer (uint32_t * gold, unsigned * count, const TradeItem ** items);
bool TradeCliIsRequestPending ();
void TradeCliSetPartnerName (const wchar_t name[]);
bool TradeCliIsPartnerName (const wchar_t name[]);

// Frame system: delivers msg synchronously to the id's subscribers.
void FrameBroadcast (uint32_t msgId, void * msg, void * result);
