// The item image: the square picture of an item wherever the interface
// shows one, with its frame, overlay, stack digits, key label, badge and
// tooltip, and the loading picture that stands in while the item's icon
// file is not in the archive yet.
//
// Everything here runs on the game's event context; nothing is locked.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Item kinds: what the item id names.
constexpr uint32_t GM_CTL_ITEM_TYPE_ITEM = 0; // an item of the item client
constexpr uint32_t GM_CTL_ITEM_TYPE_PVP_ITEM = 1; // a row of the PvP item table
constexpr uint32_t GM_CTL_ITEM_TYPE_PVP_UNLOCK = 2; // a row of the PvP unlock table
constexpr uint32_t GM_CTL_ITEM_TYPES = 3; // also: no kind

constexpr uint32_t ITEM_STACK_SIZE_MAX = 250;
// Digits beyond four are not drawn.
constexpr uint32_t GM_CTL_ITEM_COUNT_SHOWN_MAX = 9999;
constexpr unsigned GM_CTL_ITEM_MODELS = 10;

// Display flags.
constexpr uint32_t GM_CTL_ITEM_FLAG_NO_BACKGROUND = 0x1;
constexpr uint32_t GM_CTL_ITEM_FLAG_NO_BACKGROUND2 = 0x2;
constexpr uint32_t GM_CTL_ITEM_FLAG_FRAME_3 = 0x4;
constexpr uint32_t GM_CTL_ITEM_FLAG_DIMMED = 0x8;
constexpr uint32_t GM_CTL_ITEM_FLAG_COUNT = 0x20;
constexpr uint32_t GM_CTL_ITEM_FLAG_BADGE_4 = 0x40;
constexpr uint32_t GM_CTL_ITEM_FLAG_BADGE_5 = 0x80;
constexpr uint32_t GM_CTL_ITEM_FLAG_TIP_SIDE = 0x100;
constexpr uint32_t GM_CTL_ITEM_FLAG_PLACEHOLDER = 0x200;
constexpr uint32_t GM_CTL_ITEM_FLAG_NO_TOOLTIP = 0x400;
constexpr uint32_t GM_CTL_ITEM_FLAG_OVERLAY_1 = 0x800;
constexpr uint32_t GM_CTL_ITEM_FLAG_BACKGROUND_2 = 0x1000;

// Private messages.
constexpr uint32_t GM_CTL_ITEM_MSG_GET_ITEM = 70; // out uint32_t
constexpr uint32_t GM_CTL_ITEM_MSG_GET_COUNT = 71; // out uint32_t
constexpr uint32_t GM_CTL_ITEM_MSG_SET_COUNT = 72; // count as the pointer, or (uintptr_t)-1
constexpr uint32_t GM_CTL_ITEM_MSG_SET_FLAGS = 73; // flags as the pointer
constexpr uint32_t GM_CTL_ITEM_MSG_SET_HOTKEY = 74; // key code as the pointer
constexpr uint32_t GM_CTL_ITEM_MSG_SET_ITEM = 75; // const GmCtlItemImageSet *
constexpr uint32_t GM_CTL_ITEM_MSG_SET_SIZE = 76; // const MathVec2 *
// What the last draw chose (out GmCtlItemImageLook), for owners' tests.
constexpr uint32_t GM_CTL_ITEM_MSG_GET_LOOK = 77;

// The create parameter (optional).
struct GmCtlItemImageCreate {
    uint32_t flags;
    uint32_t param;
    uint32_t itemId;
    uint32_t type;
};
struct GmCtlItemImageSet {
    uint32_t param; // the dye colour of a PvP item's icon
    uint32_t itemId;
    uint32_t type; // GM_CTL_ITEM_TYPE_*
};

// The loading picture, child 0 of an item image.
constexpr int32_t GM_CTL_ITEM_CHILD_LOADING = 0;
constexpr uint32_t GM_CTL_ITEM_NOTIFY_LOADED = 6;

constexpr unsigned GM_CTL_ITEM_NO_IMAGE = ~0u;
struct GmCtlItemImageLook {
    unsigned background; // image 0-3, or none
    uint32_t backgroundColor;
    unsigned overlay; // image 0-3
    bool icon; // the item's icon (or the placeholder) was drawn
    bool placeholder;
    uint8_t iconAlpha;
    unsigned badge; // model 4 or 5, or none
    unsigned keyLabel; // label image, or none
    unsigned digitCount;
    unsigned digits[4]; // left to right
    FrameProc tooltip; // null: none
    uint32_t tooltipWords[3];
};

int32_t GmCtlItemImageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlItemLoadingProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The key label of a key code, or GM_CTL_ITEM_NO_IMAGE.
unsigned GmCtlItemKeyLabel (uint32_t keyCode);
// The digits drawn for a stack count, left to right: none for 0 and 1.
unsigned GmCtlItemCountDigits (uint32_t count, unsigned digits[4]);
// The background frame's tint for an item's flags word.
uint32_t GmCtlItemKindColor (uint32_t itemFlags);
// Whether the icon file of the item is in the local archive.
bool GmCtlItemIconAvailable (uint32_t itemId, uint32_t type);
