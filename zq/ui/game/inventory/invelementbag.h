// The material storage pane: the bag in bag slot 5 has one slot per item
// element, and each shown element is a small cell with the element's icon
// and the quantity stored. Items come in only by a drop on the pane (or on
// its tab in the storage window); each goes to the slot of its element.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The pane: create param the bag slot (as a word). Private message
// INV_BAG_MSG_DROP_ON_TAB {item, split} moves an item dropped on its tab.
int32_t InvElementBagProc (const FrameMsgHdr & hdr, void * msg, void * result);
// An element slot: create param the element (as a word); child 1 its
// quantity text. Private messages: highlight {0 or 1}, item {id or 0};
// INV_ELEMENT_SLOT_MSG_GET answers its state.
int32_t InvElementSlotProc (const FrameMsgHdr & hdr, void * msg, void * result);

constexpr uint32_t INV_ELEMENT_SLOT_MSG_HIGHLIGHT = 71;
constexpr uint32_t INV_ELEMENT_SLOT_MSG_ITEM = 72;
constexpr uint32_t INV_ELEMENT_SLOT_MSG_GET = 73; // result: InvElementSlotState
constexpr int32_t INV_ELEMENT_SLOT_CHILD_COUNT = 1;
struct InvElementSlotState {
    uint32_t element;
    uint32_t item;
    uint32_t highlight;
    uint32_t textColor; // of the quantity
    uint32_t iconList; // INV_ELEMENT_ICONS_*
};
// The three icon lists an element slot draws from.
constexpr uint32_t INV_ELEMENT_ICONS_BRIGHT = 0, INV_ELEMENT_ICONS_NORMAL = 1, INV_ELEMENT_ICONS_DIM = 2;
constexpr unsigned INV_ELEMENT_ICON_LISTS = 3;
constexpr uint32_t INV_ELEMENT_COLOR_HIGHLIGHT = 0xffffffff;
constexpr uint32_t INV_ELEMENT_COLOR_HELD = 0xffffeab8;
constexpr uint32_t INV_ELEMENT_COLOR_EMPTY = 0xffa0a0a0;
constexpr uint32_t INV_ELEMENT_BAG_SLOT = 5;
constexpr uint32_t INV_ELEMENT_DROP_ACCEPTED = 3;
constexpr float INV_ELEMENT_SLOT_WIDTH = 60, INV_ELEMENT_SLOT_HEIGHT = 16;

// Whether the pane shows an element: an element below ITEM_ELEMENT_COUNT
// whose row neither hides it (flag 0x2) nor has display code 41.
bool InvElementIsShown (uint32_t element);
// The pane's child id of a shown element (its display code + 1); 0 for
// one not shown.
int32_t InvElementChildId (uint32_t element);
// Whether an item may be dropped on the pane: it has a shown element.
bool InvElementBagAccepts (uint32_t itemId);
