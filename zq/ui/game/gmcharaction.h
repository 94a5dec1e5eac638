// The character action button: a menu button that lists the actions a
// window allows on a named character and tells the window which one the
// player chose.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr unsigned CHAR_ACTIONS = 6;
constexpr unsigned CHAR_ACTION_NONE = 6;
// Names longer than this are cut.
constexpr unsigned CHAR_ACTION_NAME_CHARS = 20;
// Raised to the owner with the chosen action as its value.
constexpr uint32_t CHAR_ACTION_NOTIFY_CHOSEN = 9;
// The button's class flag while no action is allowed.
constexpr uint32_t CHAR_ACTION_CLASS_NONE_ALLOWED = 0x2;
// An item's highlight: {0 or 1}.
constexpr uint32_t CHAR_ACTION_ITEM_MSG_HIGHLIGHT = 70;

struct GmCharActionCreate {
    uint32_t allowedMask; // bits 0 .. 5
    const wchar_t * codedName;
};
struct GmCharActionItemCreate {
    unsigned action;
    const wchar_t * codedName;
};

// The actions of a mask in order; returns their count.
unsigned GmCharActionList (uint32_t allowedMask, unsigned actions[CHAR_ACTIONS]);
// The label's string id of an action.
uint32_t GmCharActionLabel (unsigned action);

int32_t GmCharActionProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCharActionItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
