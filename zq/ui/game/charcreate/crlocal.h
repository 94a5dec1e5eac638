// The creation pages' procedures and what they share.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Every page gets the context as its create parameter.
int32_t CrAppearanceProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrBodyScaleProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrCameraHelpProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrChapterProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrAppearanceDollProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrItemColorProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrNameProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrProfessionProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrSexProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrStateProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrStateButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A state button's message: the current state (msg, as a word).
constexpr uint32_t CR_STATE_BUTTON_MSG_SET_CURRENT = 70;
int32_t CrStateCreateProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The pages' notification that moves creation to the next state.
constexpr uint32_t CR_NOTIFY_NEXT = 6;

// The interface sound of the creation buttons.
constexpr uint32_t CR_SOUND_BUTTON = 0x2ACE0;
void CrPlayButtonSound ();
