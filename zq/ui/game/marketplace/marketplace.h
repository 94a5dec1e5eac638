// The marketplace removal confirmation: a small dialog that names an item,
// says by a reason code which action asks for its removal from the
// marketplace, and answers its opener with confirm or cancel. The openers
// ask first whether the item is on the marketplace; in this system it
// never is, so they go ahead without it.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr unsigned MARKETPLACE_CONFIRM_REMOVAL_REASONS = 10;
constexpr uint32_t MARKETPLACE_REASON_NONE = 1; // not a reason of the dialog

struct MarpConfirmRemovalCreate {
    uint32_t itemId; // not 0
    uint32_t shownItemId; // 0: the item itself is named
    uint32_t reason; // below MARKETPLACE_CONFIRM_REMOVAL_REASONS, not 1
};
struct MarpInventorySlot {
    uint32_t a;
    uint32_t b;
};

constexpr int32_t MARP_CHILD_CONFIRM = 0;
constexpr int32_t MARP_CHILD_CANCEL = 1;
constexpr int32_t MARP_CHILD_TEXT = 2;
constexpr uint32_t MARP_MSG_GET_ITEM = 70; // result: uint32_t
constexpr uint32_t MARP_MSG_GET_AGENT = 71; // result: uint32_t
constexpr uint32_t MARP_MSG_GET_SLOT = 72; // result: MarpInventorySlot
constexpr uint32_t MARP_MSG_SET_AGENT = 73; // msg: agent as a word
constexpr uint32_t MARP_MSG_SET_SLOT = 74; // msg: const MarpInventorySlot *
constexpr uint32_t MARP_NOTIFY_CONFIRMED = 6; // value: the item
constexpr uint32_t MARP_NOTIFY_CANCELLED = 7; // value: the item
constexpr uint32_t MARP_TEXT_CONFIRM = 32;
constexpr uint32_t MARP_TEXT_CANCEL = 24;
constexpr uint32_t MARP_NAME_FLAGS = 247;

// The reason's text id; 0 for a reason the dialog does not show.
uint32_t MarpGetReasonText (uint32_t reason);
// The dialog. A create record without an item, or with a reason it does
// not show, makes a dialog that cancels at once (logged).
int32_t MarpConfirmRemovalProc (const FrameMsgHdr & hdr, void * msg, void * result);
