// The network wait dialog.
#include "zq/ui/dialog/uidlg.h"

#include "base/rtl/err.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"

// A message box with one cancel button that is created hidden and appears, taking the focus, when
// its timer fires after DLG_NET_CANCEL_DELAY, so an owner that destroys it sooner never lets it
// show.
int32_t DlgNetCancelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            auto * query = static_cast<FrameClassQuery *>(msg);
            *query->baseProc = UiCtlDlgMsgProc;
            *query->baseParam = nullptr;
            // One cancel button; the box stays until its owner destroys it.
            *query->style |= DLG_MSG_STYLE_BTN_CANCEL | DLG_MSG_STYLE_STAY_OPEN;
            break;
        }
        case FRAME_MSG_CREATE:
            // The default handling of creation runs first, so the texts below are sent to a box
            // that is already built; returning 0 keeps that handling from running a second time.
            FrameDefProc(hdr, msg, result);
            FrameSendMessage(hdr.frameId, DLG_MSG_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncode(DLG_TEXT_NET_WAIT)), nullptr);
            FrameSendMessage(hdr.frameId, DLG_MSG_MSG_SET_CANCEL_TEXT, const_cast<wchar_t *>(TextEncode(DLG_TEXT_CANCEL)), nullptr);
            FrameShow(hdr.frameId, 0);
            FrameSetTimer(hdr.frameId, 0, DLG_NET_CANCEL_DELAY);
            FrameAddClass(hdr.frameId, UiCtlDlgProc, 0);
            return 0;
        case FRAME_MSG_TIMER: {
            const auto * timer = static_cast<const FrameMsgTimer *>(msg);
            ASSERT(timer->code == 0);
            FrameShow(hdr.frameId, 1);
            FrameSetFocus(hdr.frameId);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
