// The reconnect question dialog.
#include "zq/ui/uireconnect/uireconnect.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/uireconnect/uicountdown.h"

#include <new>

namespace {

constexpr uint32_t ART_ICONS = 0x23497;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr float ICON_SIZE = 64;
constexpr float BUTTON_WIDTH = 120;
constexpr float BUTTON_HEIGHT = 28;
constexpr float GAP = 12;
constexpr float TIMER_HEIGHT = 22;
constexpr float WIDTH = 420;
constexpr float HEIGHT = 200;

// Shared by all dialogs of the class: made at FRAME_MSG_CLASS_INIT, closed at
// FRAME_MSG_CLASS_TERM.
HFrameImageList s_imageList;

// One per dialog frame, held in *hdr.param from FRAME_MSG_CREATE to FRAME_MSG_DESTROY. m_countdown
// matters only in the timed form.
struct Reconnect {
    FrameId m_frame;
    UiCountdown m_countdown;
};

FrameId Child (const Reconnect & r, int32_t id) {
    return FrameGetChild(r.m_frame, id);
}

void Create (Reconnect & r, const UiReconnectParam & param) {
    const FrameId f = r.m_frame;
    FrameAddClass(f, UiCtlDlgProc, 0);
    FrameCreate(f, 0x224000, UI_RECONNECT_CHILD_YES, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_YES)), L"BtnYes");
    FrameCreate(f, 0x222000, UI_RECONNECT_CHILD_NO, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_NO)), L"BtnNo");
    const CtlViewFrameDef page = { 0, CtlTextMlProc, nullptr };
    const FrameId view = FrameCreate(f, 0x20000, UI_RECONNECT_CHILD_MESSAGE, UiCtlViewProc, const_cast<CtlViewFrameDef *>(&page), L"TxtMessage");
    // The text belongs to the view's page, not to the view; without coded text none is set.
    if (const FrameId text = view ? CtlViewGetPage(view) : 0; text && param.codedText)
        CtlTextMlSetCodedText(text, param.codedText);
    const CtlImageListImage icon = { s_imageList, 1 };
    FrameCreate(f, 0, UI_RECONNECT_CHILD_ICON, CtlImageListProc, const_cast<CtlImageListImage *>(&icon), L"ImgIcon");
    if (param.timed) {
        // Counts up from -3 to 0. It is set before the timer is created, whose first text is
        // Format's result.
        r.m_countdown.Set(-UI_RECONNECT_WAIT_SECONDS);
        FrameEnable(Child(r, UI_RECONNECT_CHILD_YES), 0);
        FrameCreate(f, 0x28000, UI_RECONNECT_CHILD_TIMER, CtlTextProc, const_cast<wchar_t *>(r.m_countdown.Format()), L"TxtTimer");
        FrameSubscribe(f, FRAME_MSG_TICK);
    }
    // This comes last, since the form places the children by the names given above, such as
    // BtnYes.
    FrameApplyForm(f, L"DlgReconnect");
}

void Tick (Reconnect & r, float seconds) {
    const bool changed = r.m_countdown.Advance(seconds);
    // Ticks of 0.5, 0.6 and 1.4 leave -0.5, which rounds down to -1, so Yes still waits; 0.5 more
    // ends the wait. A single tick of 3.5 ends it at once.
    if (r.m_countdown.GetSeconds() >= 0) {
        if (const FrameId timer = Child(r, UI_RECONNECT_CHILD_TIMER))
            FrameDestroy(timer);
        FrameEnable(Child(r, UI_RECONNECT_CHILD_YES), 1);
        // The countdown is over, so the dialog needs no more ticks.
        FrameUnsubscribe(r.m_frame, FRAME_MSG_TICK);
    } else if (changed)
        CtlTextSetCodedText(Child(r, UI_RECONNECT_CHILD_TIMER), r.m_countdown.Format());
}

// The children the form "DlgReconnect" does not place: the icon left of
// the message, the countdown under it and the buttons at the bottom.
void Layout (const Reconnect & r, float w, float h) {
    // Leaves alone a child that does not exist or that the form places, and keeps a dialog too
    // small for its parts from giving negative sizes.
    auto place = [&] (int32_t id, float x, float y, float cw, float ch) {
        if (const FrameId child = Child(r, id); child && !FrameHasFormControl(child))
            FrameSetRect(child, { x, y }, { cw > 0 ? cw : 0, ch > 0 ? ch : 0 });
    };
    // y grows upwards: the buttons stand at GAP and the icon hangs from h. At 420 by 200, bottom
    // is 52, x is 88 and the icon's y is 124.
    const float bottom = GAP + BUTTON_HEIGHT + GAP;
    place(UI_RECONNECT_CHILD_ICON, GAP, h - GAP - ICON_SIZE, ICON_SIZE, ICON_SIZE);
    const float x = GAP + ICON_SIZE + GAP;
    const bool timed = Child(r, UI_RECONNECT_CHILD_TIMER) != 0;
    // At height 200 the message starts at 86 and is 102 high with the timer; without it, it starts
    // at 52 and is 136 high.
    const float textBottom = bottom + (timed ? TIMER_HEIGHT + GAP : 0);
    place(UI_RECONNECT_CHILD_MESSAGE, x, textBottom, w - x - GAP, h - GAP - textBottom);
    place(UI_RECONNECT_CHILD_TIMER, x, bottom, w - x - GAP, TIMER_HEIGHT);
    // The pair is centred with GAP between: at width 420 Yes covers 84 to 204 and No 216 to 336.
    place(UI_RECONNECT_CHILD_YES, w / 2 - GAP / 2 - BUTTON_WIDTH, GAP, BUTTON_WIDTH, BUTTON_HEIGHT);
    place(UI_RECONNECT_CHILD_NO, w / 2 + GAP / 2, GAP, BUTTON_WIDTH, BUTTON_HEIGHT);
}

} // namespace

int32_t UiReconnectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Reconnect * r = hdr.param ? static_cast<Reconnect *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->style |= 0x10;
            break;
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_imageList);
            s_imageList = FrameImageListCreate(0, 7, 0, { 64, 64 }, { 256, 64 }, UiArtPath(ART_ICONS).chars, 3);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_imageList);
            s_imageList = nullptr;
            break;
        case FRAME_MSG_CREATE: {
            const auto * param = static_cast<const UiReconnectParam *>(*static_cast<void **>(msg));
            ASSERT(param);
            // The state goes into *hdr.param before Create runs, so that messages handled while
            // the children are made find it.
            r = new (MemAlloc(sizeof(Reconnect), MEM_FLAG_ZERO, __FILE__, __LINE__)) Reconnect{ hdr.frameId, {} };
            *hdr.param = r;
            Create(*r, *param);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (r) {
                // Built with placement new in memory from MemAlloc, so the destructor is called by
                // hand before MemFree.
                r->~Reconnect();
                MemFree(r);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            // The button's click becomes the dialog's own notification and does not reach
            // FrameDefProc. The dialog is not destroyed here.
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK && n.childId == UI_RECONNECT_CHILD_YES) {
                FrameNotifyParent(hdr.frameId, UI_RECONNECT_NOTIFY_YES, 0, nullptr);
                return 0;
            }
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK && n.childId == UI_RECONNECT_CHILD_NO) {
                FrameNotifyParent(hdr.frameId, UI_RECONNECT_NOTIFY_NO, 0, nullptr);
                return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (r)
                Layout(*r, static_cast<const FrameMsgLayout *>(msg)->width, static_cast<const FrameMsgLayout *>(msg)->height);
            break;
        case FRAME_MSG_MEASURE: {
            // The default runs first, so that the fixed size written afterwards stands.
            const int32_t answer = FrameDefProc(hdr, msg, result);
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            if (m && m->size) {
                m->size->x = WIDTH;
                m->size->y = HEIGHT;
            }
            return answer;
        }
        case FRAME_MSG_TICK:
            if (r && msg)
                Tick(*r, static_cast<const FrameMsgTick *>(msg)->smoothed);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
