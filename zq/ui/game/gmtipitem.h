// The item tooltips: over an item, a PvP item or an account unlock, the
// title and description the item client composes, at most 400 units wide;
// the comparison tooltip shows a second item below the first, the stack
// tooltip a line of whole stacks. Each is given to FrameSetTooltip with
// its create record; their base class is the tooltip window
// (UiCtlTipProc). The item tooltips follow UI_MSG_ITEM_UPDATED.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr float GM_TIP_ITEM_MAX_WIDTH = 400;
constexpr float GM_TIP_ITEM_GAP = 5;
constexpr uint32_t GM_TIP_ITEM_TITLE_STYLE = 7;
constexpr uint32_t GM_TIP_ITEM_TEXT_STACKS = 1060; // {name, whole stacks, stack size}
constexpr uint32_t GM_TIP_ITEM_TEXT_STACK = 1061; // {name, stack size}

// Children.
constexpr int32_t GM_TIP_ITEM_CHILD_DESCRIPTION = 0;
constexpr int32_t GM_TIP_ITEM_CHILD_TITLE = 1;
constexpr int32_t GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION = 2; // also the stack line
constexpr int32_t GM_TIP_ITEM_CHILD_STACK = 2;
constexpr int32_t GM_TIP_ITEM_CHILD_SECOND_TITLE = 3;

// Create records.
struct GmTipItemCreate {
    uint32_t itemId; // not 0
    uint32_t flags; // the item text flags
};
struct GmTipItemPairCreate {
    uint32_t itemId; // not 0
    uint32_t second; // the second item, the kind word or the stack size (not 0)
    uint32_t flags;
};

constexpr uint32_t GM_TIP_ITEM_TEXT_ELEMENT = 2457;
constexpr uint32_t GM_TIP_ITEM_TEXT_ELEMENT_ALT = 2458; // the element's flag 0x1

int32_t GmTipElementProc (const FrameMsgHdr & hdr, void * msg, void * result); // uint32_t element
int32_t GmTipItemProc (const FrameMsgHdr & hdr, void * msg, void * result); // GmTipItemCreate
int32_t GmTipUnlockProc (const FrameMsgHdr & hdr, void * msg, void * result); // GmTipItemCreate
int32_t GmTipPvpItemProc (const FrameMsgHdr & hdr, void * msg, void * result); // GmTipItemCreate
int32_t GmTipItemKindProc (const FrameMsgHdr & hdr, void * msg, void * result); // GmTipItemPairCreate
int32_t GmTipItemCompareProc (const FrameMsgHdr & hdr, void * msg, void * result); // GmTipItemPairCreate
int32_t GmTipItemStackProc (const FrameMsgHdr & hdr, void * msg, void * result); // GmTipItemPairCreate
// The tooltip of an item and its counterpart, for the windows that pair
// them (the comparison tooltip).
inline int32_t GmTipItemPairProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return GmTipItemCompareProc(hdr, msg, result);
}

// The stack line for an item of quantity q in stacks of s (s > 0).
const wchar_t * GmTipItemStackText (unsigned itemId, uint32_t quantity, uint32_t stackSize, uint32_t flags);
