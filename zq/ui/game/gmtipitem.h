// The item tooltips of the game view's controls: one item ({item id, 255})
// and two items side by side ({first item id, second item id, 255}). Given
// to FrameSetTooltip with their words.
#pragma once

#include "engine/frame/frame.h"

// The one-item tooltip's words.
struct GmTipItemCreate {
    uint32_t itemId;
    uint32_t sections; // 255 all
};
int32_t GmTipItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmTipItemPairProc (const FrameMsgHdr & hdr, void * msg, void * result);
