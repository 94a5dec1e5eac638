// Character creation's controls shared with other screens.
#pragma once

#include "engine/frame/frame.h"

// The state title: a screen title (UiCtlTitleTextProc, styles 0x24000)
// opening on coded text 348; its owner sets each state's title with
// CtlTextSetCodedText.
constexpr uint32_t CR_TEXT_STATE_TITLE = 348;
int32_t CrStateTitleProc (const FrameMsgHdr & hdr, void * msg, void * result);
