// The item split dialog ("GmItemSplit"): asks how many items of a stack to
// take and answers its owner (notification GM_ITEM_SPLIT_NOTIFY_DONE with a
// GmItemSplitAnswer) when OK is clicked; it sends no request. It closes
// unanswered when the item leaves its bag, and when the stack holds fewer
// than two items (logged).
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

struct GmItemSplitCreate {
    uint32_t itemId; // not 0
    const wchar_t * okLabel; // coded
    const wchar_t * prompt; // coded
};
struct GmItemSplitAnswer {
    uint32_t itemId;
    uint32_t count;
};

// Private messages: the inventory slot the owner keeps with the dialog.
constexpr uint32_t GM_ITEM_SPLIT_MSG_GET_SLOT = 70; // result: uint32_t[2]
constexpr uint32_t GM_ITEM_SPLIT_MSG_SET_SLOT = 71; // msg: const uint32_t[2]
constexpr uint32_t GM_ITEM_SPLIT_NOTIFY_DONE = 6;
constexpr int32_t GM_ITEM_SPLIT_CHILD_PROMPT = 0;
constexpr int32_t GM_ITEM_SPLIT_CHILD_EDIT = 1;
constexpr int32_t GM_ITEM_SPLIT_CHILD_SPINNER = 2;
constexpr int32_t GM_ITEM_SPLIT_CHILD_OK = 3;
constexpr int32_t GM_ITEM_SPLIT_CHILD_MAX = 4;
constexpr int32_t GM_ITEM_SPLIT_CHILD_CANCEL = 5;
constexpr uint32_t GM_ITEM_SPLIT_TEXT_MAX = 962; // parameter 1: the stack

int32_t GmItemSplitProc (const FrameMsgHdr & hdr, void * msg, void * result);
