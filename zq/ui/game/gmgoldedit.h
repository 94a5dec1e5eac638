// The gold entry: a platinum and a gold edit box, each with a spinner and
// its coin, with which the player enters an amount of money. The value
// stays between a minimum and a maximum; styles bind the maximum to the
// gold the player can move into storage, out of storage, or carried.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Style bits: the maximum follows the deposit limit, the withdrawal limit
// or the character's gold.
constexpr uint32_t GM_GOLD_EDIT_STYLE_DEPOSIT = 0x1000;
constexpr uint32_t GM_GOLD_EDIT_STYLE_WITHDRAW = 0x2000;
constexpr uint32_t GM_GOLD_EDIT_STYLE_CARRIED = 0x4000;
constexpr uint32_t GM_GOLD_EDIT_STYLES = 0x7000;

// Private messages.
constexpr uint32_t GM_GOLD_EDIT_MSG_SUBSCRIBE = 70; // msg: flag as a word
constexpr uint32_t GM_GOLD_EDIT_MSG_GET_VALUE = 71; // result: uint32_t
constexpr uint32_t GM_GOLD_EDIT_MSG_GET_MAX = 72; // result: uint32_t
constexpr uint32_t GM_GOLD_EDIT_MSG_SET_VALUE = 73; // msg: value as a word
constexpr uint32_t GM_GOLD_EDIT_MSG_SET_TO_MAX = 74;
constexpr uint32_t GM_GOLD_EDIT_MSG_SET_MAX = 75; // msg: maximum as a word
constexpr uint32_t GM_GOLD_EDIT_MSG_SET_MIN = 76; // msg: minimum as a word
// Notifications to the parent: the value changed (value), the maximum was
// recomputed from the gold (value: the maximum), and that maximum is below
// the minimum.
constexpr uint32_t GM_GOLD_EDIT_NOTIFY_VALUE = 6;
constexpr uint32_t GM_GOLD_EDIT_NOTIFY_MAX = 7;
constexpr uint32_t GM_GOLD_EDIT_NOTIFY_MAX_BELOW_MIN = 8;

constexpr int32_t GM_GOLD_EDIT_CHILD_EDIT_GOLD = 0;
constexpr int32_t GM_GOLD_EDIT_CHILD_EDIT_PLAT = 1;
constexpr int32_t GM_GOLD_EDIT_CHILD_ICON_GOLD = 2;
constexpr int32_t GM_GOLD_EDIT_CHILD_ICON_PLAT = 3;
constexpr int32_t GM_GOLD_EDIT_CHILD_SPIN_GOLD = 4;
constexpr int32_t GM_GOLD_EDIT_CHILD_SPIN_PLAT = 5;

int32_t GmGoldEditProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The gold that may go into storage: min(carried, storage limit - stored),
// 0 when the storage is full; and out of it: min(stored, carry limit -
// carried), 0 when the character carries its limit.
uint32_t GmGoldGetDepositMax ();
uint32_t GmGoldGetWithdrawMax ();
