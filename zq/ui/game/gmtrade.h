// The trade window ("DlgTrade"): the exchange of items and gold between two
// players. It opens as a prompt when the other player asked, or straight on
// the offer view when this player did; it drives the trade client one
// request at a time, mirrors the partner's offer and closes when the trade
// ends. Its close is always vetoed: closing asks the trade client to
// cancel, and the window goes when the cancel is granted.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The create parameter.
struct GmTradeCreate {
    uint32_t incoming; // non-zero: the partner asked, the prompt shows
    uint32_t partner; // player id
};

// Private messages.
constexpr uint32_t GM_TRADE_MSG_VIEW = 70; // clicks View while the prompt shows
constexpr uint32_t GM_TRADE_MSG_IS_PAST_PROMPT = 71; // result: uint32_t
constexpr uint32_t GM_TRADE_MSG_GET_PARTNER = 72; // result: uint32_t player id
// For owners' tests: the state and the pending transaction.
constexpr uint32_t GM_TRADE_MSG_GET_STATE = 73; // result: uint32_t[2]

// Notifications to the parent: the trade ended past the prompt, and the
// offer view opened.
constexpr uint32_t GM_TRADE_NOTIFY_ENDED = 6;
constexpr uint32_t GM_TRADE_NOTIFY_VIEW_OPENED = 7;

// States and transactions.
constexpr uint32_t TRADE_STATE_NONE = 0; // the prompt
constexpr uint32_t TRADE_STATE_COMPOSING = 1;
constexpr uint32_t TRADE_STATE_SUBMITTED = 2;
constexpr uint32_t TRADE_STATE_ACCEPTED = 3;
constexpr uint32_t TRADE_STATE_LOCKED = 4;
constexpr uint32_t TRADE_STATE_ENDING = 5;
constexpr uint32_t TRADE_TRANSACT_NONE = 0;
constexpr uint32_t TRADE_TRANSACT_CANCEL = 1;
constexpr uint32_t TRADE_TRANSACT_ACCEPT = 2;
constexpr uint32_t TRADE_TRANSACT_UNACCEPT = 3;
constexpr uint32_t TRADE_TRANSACT_OFFER_ITEM = 4;
constexpr uint32_t TRADE_TRANSACT_REVOKE_ITEM = 5;
constexpr uint32_t TRADE_TRANSACT_SUBMIT = 6;
constexpr uint32_t TRADE_TRANSACT_RETRACT = 7;

// Children.
constexpr int32_t GM_TRADE_CHILD_MODIFY = 0;
constexpr int32_t GM_TRADE_CHILD_CANCEL = 1;
constexpr int32_t GM_TRADE_CHILD_ACCEPT = 2;
constexpr int32_t GM_TRADE_CHILD_PARTNER_OFFER = 3;
constexpr int32_t GM_TRADE_CHILD_PARTNER_MODIFYING = 4;
constexpr int32_t GM_TRADE_CHILD_WARN_MODIFIED = 5;
constexpr int32_t GM_TRADE_CHILD_PLAYER_OFFER = 6;
constexpr int32_t GM_TRADE_CHILD_CART_PARTNER = 7;
constexpr int32_t GM_TRADE_CHILD_CART_PLAYER = 8;
constexpr int32_t GM_TRADE_CHILD_GOLD_PARTNER = 9;
constexpr int32_t GM_TRADE_CHILD_GOLD_PLAYER = 10;
constexpr int32_t GM_TRADE_CHILD_CONFIRM = 11;
constexpr int32_t GM_TRADE_CHILD_PROMPT = 12;
constexpr int32_t GM_TRADE_CHILD_DECLINE = 13;
constexpr int32_t GM_TRADE_CHILD_VIEW = 14;

// Texts.
constexpr uint32_t GM_TRADE_TEXT_TITLE = 1099;
constexpr uint32_t GM_TRADE_TEXT_RECEIVED = 1100; // partner, list
constexpr uint32_t GM_TRADE_TEXT_GIVEN = 1101; // partner, list
constexpr uint32_t GM_TRADE_TEXT_MODIFY_OFFER = 1102;
constexpr uint32_t GM_TRADE_TEXT_PARTNER_NOTICE = 1103;
constexpr uint32_t GM_TRADE_TEXT_PARTNER_OFFER = 1104;
constexpr uint32_t GM_TRADE_TEXT_PARTNER_CHANGING = 1105;
constexpr uint32_t GM_TRADE_TEXT_PLAYER_OFFER = 1106;
constexpr uint32_t GM_TRADE_TEXT_SUBMIT_OFFER = 1107;
constexpr uint32_t GM_TRADE_TEXT_PROMPT = 1108;
constexpr uint32_t GM_TRADE_TEXT_VIEW = 1109;
constexpr uint32_t GM_TRADE_TEXT_CONFIRM_CUSTOM = 1110;
constexpr uint32_t GM_TRADE_TEXT_ENDED = 1113;
constexpr uint32_t GM_TRADE_TEXT_WARN_MODIFIED = 40466;
constexpr uint32_t GM_TRADE_TEXT_PARTNER_COMPOSING = 73528;
constexpr uint32_t GM_TRADE_TEXT_CONFIRM_FLAGGED = 77619;
constexpr uint32_t GM_TRADE_TEXT_CONFIRM_QUESTION = 77620;
// The chat channel of the trade's notices.
constexpr unsigned GM_TRADE_CHAT_CHANNEL = 10;

int32_t GmTradeProc (const FrameMsgHdr & hdr, void * msg, void * result);
