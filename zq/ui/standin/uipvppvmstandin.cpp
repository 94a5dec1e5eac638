// The PvP/PvE page until its card carousel lands: Back and Next, and Next
// goes on with a PvE character.
#include "zq/ui/uipvppvm.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Builds a page of two buttons and turns their clicks into notifications for the parent frame,
// which decides what follows. The buttons are made on create, placed anew at each layout message
// and told apart by child id when they notify. The page keeps no state of its own; messages other
// than child notifications also go on to FrameDefProc.
constexpr uint32_t TEXT_BACK = 27;
constexpr uint32_t TEXT_NEXT = 28;

} // namespace

int32_t UiPvpPvmPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameCreate(hdr.frameId, 0x22000, UI_PVPPVM_CHILD_BACK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_BACK)), L"Back");
            FrameCreate(hdr.frameId, 0x24000, UI_PVPPVM_CHILD_NEXT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_NEXT)), L"Next");
            FrameApplyForm(hdr.frameId, L"CharCreate-PvpPvm");
            break;
        case FRAME_MSG_LAYOUT: {
            const auto & layout = *static_cast<const FrameMsgLayout *>(msg);
            if (const FrameId back = FrameGetChild(hdr.frameId, UI_PVPPVM_CHILD_BACK))
                FrameSetRect(back, { 20, 20 }, { 140, 30 });
            // Next keeps to the right edge: at a layout width of 800 it starts at 640 and ends at
            // 780, 20 from the edge like Back on the left.
            if (const FrameId next = FrameGetChild(hdr.frameId, UI_PVPPVM_CHILD_NEXT))
                FrameSetRect(next, { layout.width - 160, 20 }, { 140, 30 });
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto & n = *static_cast<const FrameNotify *>(msg);
            // Child notifications end here with 0, whether or not they were clicks.
            if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                return 0;
            if (n.childId == UI_PVPPVM_CHILD_BACK) {
                // Set before the parent hears of Back; Next leaves the page's enabled state as it
                // is.
                FrameEnable(hdr.frameId, 0);
                FrameNotifyParent(hdr.frameId, UI_PVPPVM_NOTIFY_BACK, 0, nullptr);
            } else if (n.childId == UI_PVPPVM_CHILD_NEXT)
                FrameNotifyParent(hdr.frameId, UI_PVPPVM_NOTIFY_PROCEED, UI_PVPPVM_CHOICE_PVE, nullptr);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
