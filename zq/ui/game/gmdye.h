// The dye window ("Dye"): up to four dyes in four slots, an item of the
// player's own in a preview doll that shows it in the mixed colour, a
// warning that says why the mix cannot be applied, and Apply, which sends
// the item client's dye request and closes the window.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The create parameter; either may be 0.
struct GmDyeCreate {
    uint32_t dyeId; // goes to the first slot
    uint32_t itemId; // the item to dye
};

constexpr int32_t GM_DYE_CHILD_APPLY = 0;
constexpr int32_t GM_DYE_CHILD_CANCEL = 1;
constexpr int32_t GM_DYE_CHILD_SLOT_FIRST = 2; // to 5
constexpr unsigned GM_DYE_SLOTS = 4;
constexpr int32_t GM_DYE_CHILD_PREVIEW = 6;
constexpr int32_t GM_DYE_CHILD_WARNING = 8;

// Slot: private message GM_DYE_SLOT_MSG_EMPTY empties it without telling;
// GM_DYE_SLOT_MSG_GET_DYE answers its dye. Notification 6 {dye or 0}.
constexpr uint32_t GM_DYE_SLOT_MSG_EMPTY = 78;
constexpr uint32_t GM_DYE_SLOT_MSG_GET_DYE = 79; // result: uint32_t
constexpr uint32_t GM_DYE_SLOT_NOTIFY_CHANGED = 6;
// Preview: {mix} as a word sets the mix; GM_DYE_PREVIEW_MSG_FORGET forgets
// the item without telling; GM_DYE_PREVIEW_MSG_GET_COLOR answers the
// doll's colour. Notification 8 {item or 0} when a drop or the bag changes
// the item.
constexpr uint32_t GM_DYE_PREVIEW_MSG_SET_MIX = 84;
constexpr uint32_t GM_DYE_PREVIEW_MSG_FORGET = 85;
constexpr uint32_t GM_DYE_PREVIEW_MSG_GET_COLOR = 86; // result: uint32_t
constexpr uint32_t GM_DYE_PREVIEW_NOTIFY_ITEM = 8;
// Window: for owners' tests, the mix and the warning text (0 none).
constexpr uint32_t GM_DYE_MSG_GET_MIX = 70; // result: uint32_t
constexpr uint32_t GM_DYE_MSG_GET_WARNING = 71; // result: uint32_t

// Warning texts, the first that applies.
constexpr uint32_t GM_DYE_WARN_NO_ITEM = 56451;
constexpr uint32_t GM_DYE_WARN_NO_DYE = 56450;
constexpr uint32_t GM_DYE_WARN_MIXED_KINDS = 56400;
constexpr uint32_t GM_DYE_WARN_ONE_COLOR = 56453;
constexpr uint32_t GM_DYE_WARN_SAME_COLORS = 56452;
constexpr uint32_t GM_DYE_TEXT_APPLY = 56283;
constexpr uint32_t GM_DYE_WARNING_COLOR = 0xfffc423b;
constexpr uint32_t GM_DYE_EMPTY_MIX_COLOR = 0xff808080;

int32_t GmDyeProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmDyeSlotProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmDyePreviewProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Whether the player may dye the item: it exists, may be dyed, is no dye
// and lies in a bag of the character this client controls.
bool GmDyeCanDyeItem (uint32_t itemId);
// The colour ids of a packed list counted two bits each at bit 2n for id n
// (a fourth carries on): equal for the same colours in any order.
uint32_t GmDyeColorSignature (uint32_t packed);
// The mix of the slots' dyes (0 for an empty slot): their colour ids shifted
// in, the last four kept. Ids of ITEM_COLORS and above are left out (logged).
uint32_t GmDyeBuildMix (const uint32_t dyes[GM_DYE_SLOTS]);
// The warning for the slots' dyes, their mix and the item to dye; 0 when
// the mix may be applied.
uint32_t GmDyeCheck (const uint32_t dyes[GM_DYE_SLOTS], uint32_t mix, uint32_t itemId);
// The average colour of a mix's colour ids, alpha 255;
// GM_DYE_EMPTY_MIX_COLOR for an empty mix.
uint32_t GmDyeMixColor (uint32_t mix);
