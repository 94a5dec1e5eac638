// The creation doll: keeps the character model on the pre-game stage in
// step with the creation context; and the camera help of the name state.
// Until the stage's creation model is here both are empty panels.
#include "zq/ui/game/charcreate/crlocal.h"

int32_t CrAppearanceDollProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}

int32_t CrCameraHelpProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
