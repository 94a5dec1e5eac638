// The creation state bar's controls.
#include "zq/ui/game/charcreate/cr.h"

#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"

int32_t CrStateTitleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        const FrameClassQuery & query = *static_cast<const FrameClassQuery *>(msg);
        *query.baseProc = UiCtlTitleTextProc;
        *query.baseParam = const_cast<wchar_t *>(TextEncode(CR_TEXT_STATE_TITLE));
        *query.style |= 0x24000;
    }
    return FrameDefProc(hdr, msg, result);
}
