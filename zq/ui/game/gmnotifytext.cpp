// The notify text: a one-line message over the world, an item of the
// view's notify queue, shown for its display time and faded out.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "zq/ui/ui.h"

namespace {

// Shows one line of coded text as an item of a notify queue. The frame starts transparent and
// stays so until two things have happened, in either order: the text control has reported its text
// decoded, and the queue has asked for the item to be shown. Whichever comes second starts the
// fade in and a timer; the timer then fades the item out and tells the queue. The stored display
// time is 0 until decoding, which is how the handlers know what is still outstanding.
struct NotifyText {
    FrameId frame;
    float displayTime; // 0 until the text is decoded
};

constexpr uint32_t TIMER_SHOWN = 0;
constexpr uint32_t MSG_GET_DISPLAY_TIME = 73; // result: float

// The stored time gains one second and is at least 4, so 2.5 becomes 4 and 6 becomes 7. It is
// written back, so a display time read afterwards is the lengthened one.
void Show (NotifyText & n) {
    FrameFade(n.frame, 0, 1, 1, 0);
    n.displayTime = n.displayTime + 1 > 4 ? n.displayTime + 1 : 4;
    FrameKillTimer(n.frame, TIMER_SHOWN);
    FrameSetTimer(n.frame, TIMER_SHOWN, n.displayTime);
}

} // namespace

// The parent queue supplies the answer; shown starts at 0, so a parent that writes nothing counts
// as not showing the item.
bool GmQueueItemIsShown (FrameId item) {
    uint32_t shown = 0;
    FrameNotifyParent(item, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN, 0, &shown);
    return shown != 0;
}

float GmNotifyTextGetDisplayTime (FrameId frame) {
    float seconds = 0;
    FrameSendMessage(frame, MSG_GET_DISPLAY_TIME, nullptr, &seconds);
    return seconds;
}

int32_t GmNotifyTextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    NotifyText * n = static_cast<NotifyText *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const wchar_t * coded = msg ? static_cast<const wchar_t *>(*static_cast<void **>(msg)) : nullptr;
            // The zeroed block gives displayTime the 0 that marks an undecoded text. The frame
            // owns the block through its param until FRAME_MSG_DESTROY.
            n = static_cast<NotifyText *>(ALLOCZERO(sizeof(NotifyText)));
            n->frame = hdr.frameId;
            *hdr.param = n;
            if (const FrameId text = FrameCreate(hdr.frameId, 0x24300, 0, CtlTextProc, const_cast<wchar_t *>(coded), nullptr)) {
                FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)8), nullptr);
                CtlTextSetColor(text, 0xfff0f0f0);
            }
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            FrameSetOpacity(hdr.frameId, 0);
            break;
        }
        case FRAME_MSG_DESTROY:
            FREE(n);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            // Requiring a displayTime of 0 lets the first decode alone set the time; a repeated
            // report would otherwise restart the fade and the timer.
            if (n && note && note->childId == 0 && note->notifyId == CTL_TEXT_NOTIFY_DECODED && n->displayTime == 0) {
                TArray<wchar_t> decoded;
                CtlTextGetDecodedText(note->frameId, &decoded);
                n->displayTime = GmTextGetDisplayTime(decoded.Count() ? &decoded[0] : L"");
                // If the queue showed the item before this point, its show message found a time of
                // 0 and did nothing, so the showing starts here.
                if (GmQueueItemIsShown(hdr.frameId))
                    Show(*n);
                return 0;
            }
            break;
        }
        case UI_FRAME_QUEUE_ITEM_SHOW:
            if (n && n->displayTime != 0)
                Show(*n);
            return 0;
        case MSG_GET_DISPLAY_TIME:
            if (n && result)
                *static_cast<float *>(result) = n->displayTime;
            return 0;
        case UI_FRAME_QUEUE_ITEM_HIDE:
            if (msg)
                *static_cast<uint32_t *>(msg) = 0;
            // With the timer gone, an item hidden early does not fade a second time or report
            // UI_FRAME_QUEUE_NOTIFY_FADING.
            FrameKillTimer(hdr.frameId, TIMER_SHOWN);
            FrameFade(hdr.frameId, 1, 0, 1, 1);
            return 0;
        case FRAME_MSG_TIMER:
            if (msg && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_SHOWN) {
                FrameKillTimer(hdr.frameId, TIMER_SHOWN);
                FrameFade(hdr.frameId, 1, 0, 1, 1);
                FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
                return 0;
            }
            break;
        case FRAME_MSG_LAYOUT:
            // The text fills the client area.
            if (const FrameId text = FrameGetChild(hdr.frameId, 0))
                if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg)) {
                    MathRect area = { 0, 0, layout->width, layout->height };
                    FrameMarginsPlace(text, 96, &area, nullptr);
                }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Returns true only when the queue hands back a frame for the new item. A null or empty text is
// logged and refused, while a view without the queue control fails silently.
bool GmViewQueueNotifyText (FrameId view, const wchar_t codedText[]) {
    if (!codedText || !codedText[0]) {
        LogMsg(1, L"Game view: an empty notify text is not shown");
        return false;
    }
    const FrameId queue = FrameGetChild(view, CONTROL_NOTIFY_TEXT);
    if (!queue)
        return false;
    static uint32_t s_code;
    UiFrameQueueAdd add{ 0, ++s_code, GmNotifyTextProc, const_cast<wchar_t *>(codedText) };
    FrameId item = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &add, &item);
    return item != 0;
}
