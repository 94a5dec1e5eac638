// The item tooltips of the game view's controls: one item ({item id, 255})
// and two items side by side ({first item id, second item id, 255}). Given
// to FrameSetTooltip with their words.
#pragma once

#include "engine/frame/frame.h"

int32_t GmTipItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmTipItemPairProc (const FrameMsgHdr & hdr, void * msg, void * result);
