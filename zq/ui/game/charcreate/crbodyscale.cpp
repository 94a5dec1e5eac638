// The body scale page: the height of the character being created.
// Until its choices are made here the page is an empty panel of its state.
#include "zq/ui/game/charcreate/crlocal.h"

int32_t CrBodyScaleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
