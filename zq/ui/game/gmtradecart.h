// The trade cart: one side of a player-to-player trade, a row of seven item
// slots under a one-line summary. The player fills the own cart by dropping
// inventory items on it (a stack asks for the count first) and empties it
// by dragging items out or double-clicking them; the other side's cart is
// filled by its owner. The cart sends no request: it tells its owner.
#pragma once

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

#include <cstdint>

constexpr unsigned GM_TRADE_CART_CAPACITY = 7;
// Frame style: the cart starts disabled (the other side's cart).
constexpr uint32_t GM_TRADE_CART_STYLE_DISABLED = 0x1000;

// Private messages.
constexpr uint32_t GM_TRADE_CART_MSG_ADD = 70; // msg: const uint32_t[2] {item, quantity}, the other side's
constexpr uint32_t GM_TRADE_CART_MSG_CONFIRM = 71; // the player's last item was accepted
constexpr uint32_t GM_TRADE_CART_MSG_CLEAR = 72; // empties the cart, notifying each slot
constexpr uint32_t GM_TRADE_CART_MSG_REJECT = 73; // drops the last slot without notifying
constexpr uint32_t GM_TRADE_CART_MSG_SET_DISABLED = 74; // msg: flag as a word
constexpr uint32_t GM_TRADE_CART_MSG_SET_LOCKED = 75; // msg: flag as a word

// Notifications to the owner: value the item, param const uint32_t[2]
// {item, quantity}.
constexpr uint32_t GM_TRADE_CART_NOTIFY_ADDED = 6;
constexpr uint32_t GM_TRADE_CART_NOTIFY_CLEARED = 7;

constexpr int32_t GM_TRADE_CART_CHILD_SUMMARY = 0;
constexpr int32_t GM_TRADE_CART_CHILD_SLOTS = 1;
constexpr int32_t GM_TRADE_CART_CHILD_SPLIT = 2;

// The slot's measured size.
constexpr float GM_TRADE_CART_SLOT_WIDTH = 52;
constexpr float GM_TRADE_CART_SLOT_HEIGHT = 64;

constexpr uint32_t GM_TRADE_CART_TEXT_SPLIT_OK = 1097;
constexpr uint32_t GM_TRADE_CART_TEXT_SPLIT_PROMPT = 1098;
constexpr uint32_t GM_TRADE_CART_TEXT_ONE_ITEM = 75295;

int32_t GmTradeCartProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmTradeCartSlotProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A row of icons placed one after another (placement flags 0x94) inside
// the list's rectangle, and its measure: the frame list handlers of the
// cart's slots and the stylist's pickers.
void GmIconRowArrange (const TArray<FrameId> & items, const FrameMsgLayout & layout);
void GmIconRowMeasure (const TArray<FrameId> & items, FrameMsgMeasure & measure);
