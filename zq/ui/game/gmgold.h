// The gold display: an amount of money as platinum and gold, each with its
// coin icon. Bound to the character's or the storage's gold it follows the
// item client's gold messages and lets the player drag gold out of its
// icons; with an affordability style it colours a price it cannot pay.
// Amounts are unsigned 32-bit numbers of gold, 1000 to a platinum.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Style bits.
constexpr uint32_t GM_GOLD_STYLE_FROM_LEFT = 0x1000;
constexpr uint32_t GM_GOLD_STYLE_ALWAYS_PLATINUM = 0x2000;
constexpr uint32_t GM_GOLD_STYLE_NO_DRAG = 0x4000;
constexpr uint32_t GM_GOLD_STYLE_CHARACTER = 0x8000;
constexpr uint32_t GM_GOLD_STYLE_STORAGE = 0x10000; // read only without GM_GOLD_STYLE_CHARACTER
constexpr uint32_t GM_GOLD_STYLE_AFFORD = 0x20000;
constexpr uint32_t GM_GOLD_STYLE_AFFORD_WITH_ACCOUNT = 0x40000;
constexpr uint32_t GM_GOLD_STYLE_PLAIN = 0x80000;

// Private message: {amount} shows it.
constexpr uint32_t GM_GOLD_MSG_SET_AMOUNT = 70;
// Notification to the parent at the end of a gold drag, with the drag's
// record.
constexpr uint32_t GM_GOLD_NOTIFY_DRAG_END = 6;

constexpr int32_t GM_GOLD_CHILD_GOLD_ICON = 0;
constexpr int32_t GM_GOLD_CHILD_PLATINUM_ICON = 1;
constexpr int32_t GM_GOLD_CHILD_GOLD_TEXT = 2;
constexpr int32_t GM_GOLD_CHILD_PLATINUM_TEXT = 3;
constexpr int32_t GM_GOLD_CHILD_LABEL = 4;

constexpr uint32_t GM_GOLD_COLOR = 0xffffeab8;
constexpr uint32_t GM_GOLD_COLOR_UNAFFORDABLE = 0xfffc423b;
// The coin images: platinum 0, gold 1, 32 x 32 each.
constexpr uint32_t GM_GOLD_ART_COINS = 122674;
// Mouse operation codes of a gold drag.
constexpr uint32_t MOUSE_OP_DRAG_CHARACTER_GOLD = 3;
constexpr uint32_t MOUSE_OP_DRAG_STORAGE_GOLD = 4;

int32_t GmGoldProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A coin icon: create record {image index, image list}. Icon style 0x1000
// drags the character's gold, 0x2000 the storage's; private message
// GM_GOLD_COIN_MSG_DRAGGING answers 1 while its drag runs.
constexpr uint32_t GM_GOLD_COIN_STYLE_CHARACTER = 0x1000;
constexpr uint32_t GM_GOLD_COIN_STYLE_STORAGE = 0x2000;
constexpr uint32_t GM_GOLD_COIN_MSG_DRAGGING = 70;
int32_t GmGoldCoinProc (const FrameMsgHdr & hdr, void * msg, void * result);
