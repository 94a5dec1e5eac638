// The item colour page: the colours of the creation character's equipment.
// Until its choices are made here the page is an empty panel of its state.
#include "zq/ui/game/charcreate/crlocal.h"

int32_t CrItemColorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
