// The announcement dialog: one marked-up coded text in a scroll view.
#include "zq/ui/game/gmfriendslist.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "zq/ui/controls/uictl.h"

// Creation puts one marked-up text page in a scroll view, and the class query names CtlDefDlgProc
// as the base that handles the dialog itself. The text is required: msg points to the create
// parameter, and the assert catches both a missing msg and a null string.
int32_t GmAnnouncementProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (const FrameClassQuery * query = static_cast<const FrameClassQuery *>(msg))
                *query->baseProc = CtlDefDlgProc;
            return 0;
        case FRAME_MSG_CREATE: {
            const wchar_t * text = msg ? *static_cast<const wchar_t * const *>(msg) : nullptr;
            ASSERT(text && "msg.createParam");
            const CtlViewFrameDef page = { 0, CtlTextMlProc, const_cast<wchar_t *>(text) };
            FrameCreate(hdr.frameId, 0x20080, ANNOUNCEMENT_CHILD_VIEW, UiCtlViewProc, const_cast<CtlViewFrameDef *>(&page), nullptr);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
