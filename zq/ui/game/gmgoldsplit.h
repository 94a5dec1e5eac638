// The gold split dialog ("GmGoldSplit"): asks for an amount of money with
// the gold entry and answers its owner (notification
// GM_GOLD_SPLIT_NOTIFY_DONE, value: the amount) when OK is clicked; it
// sends no request. Style 0x1000 or 0x2000 bounds the amount by the
// deposit or withdrawal limit, any other by the gold carried.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

struct GmGoldSplitCreate {
    const wchar_t * prompt; // coded
    const wchar_t * okLabel; // coded
};

constexpr uint32_t GM_GOLD_SPLIT_STYLE_DEPOSIT = 0x1000;
constexpr uint32_t GM_GOLD_SPLIT_STYLE_WITHDRAW = 0x2000;
constexpr uint32_t GM_GOLD_SPLIT_NOTIFY_DONE = 6;
constexpr int32_t GM_GOLD_SPLIT_CHILD_PROMPT = 0;
constexpr int32_t GM_GOLD_SPLIT_CHILD_EDIT = 1;
constexpr int32_t GM_GOLD_SPLIT_CHILD_MAX = 2;
constexpr int32_t GM_GOLD_SPLIT_CHILD_OK = 3;
constexpr int32_t GM_GOLD_SPLIT_CHILD_CANCEL = 4;

int32_t GmGoldSplitProc (const FrameMsgHdr & hdr, void * msg, void * result);
