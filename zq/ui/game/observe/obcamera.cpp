// The observer's camera panel: the box that asks for the overview camera
// (and tells the game server), and the control that hides the interface.
#include "zq/ui/game/observe/observe.h"

#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charcompass.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/gmcam.h"

#include <algorithm>

namespace {


// Puts a box for the overview camera and a control for hiding the interface into one panel and
// ties both to saved preferences. OnCreate restores their state, OnChildNotify turns a later check
// or uncheck into the matching action and stored flag, and Stack serves both measuring and
// placing.
class CObAutoCamera : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void *) override {
        FrameAddClass(m_frameId, UiCtlBackgroundProc, UI_CTL_BG_VARIANT_B);
        FrameAddClass(m_frameId, UiCtlOverlayProc, 0);
        const FrameId check = FrameCreate(m_frameId, 0x8300, OB_CAMERA_CHILD_CHECK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(OB_TEXT_CAMERA)), nullptr);
        // Both conditions are needed: with the preference set but no overview mode in force, the
        // box stays unchecked, and the camera is not switched here.
        if (GmCamGetMode(CAM_REQUEST_OVERVIEW) && PrefGetFlag(OB_PREF_CAMERA))
            CtlBtnSetChecked(check, true);
        const FrameId hide = FrameCreate(m_frameId, 0x300, OB_CAMERA_CHILD_HIDE_UI, UiCtlHideUiProc, nullptr, nullptr);
        if (PrefGetFlag(OB_PREF_HIDE_UI))
            FrameSendMessage(hide, CTL_BTN_MSG_SET_CHECKED, reinterpret_cast<void *>((uintptr_t)1), nullptr);
    }
    // One value, 0 or 1 from OnChildNotify, goes to the server, the camera and the preference,
    // which keeps the three in step.
    static void SetCamera (uint32_t flag) {
        CharCliSendGameViewMsg(flag);
        GmCamSetMode(CAM_REQUEST_OVERVIEW, flag != 0);
        PrefSetFlag(OB_PREF_CAMERA, flag);
    }
    void OnChildNotify (const FrameNotify & n) override {
        const bool on = n.notifyId == CTL_BTN_NOTIFY_CHECKED;
        // Other notifications must leave here, or they would be taken for an uncheck, since on is
        // false for them too.
        if (!on && n.notifyId != CTL_BTN_NOTIFY_UNCHECKED)
            return;
        if (n.childId == OB_CAMERA_CHILD_CHECK)
            SetCamera(on);
        else if (n.childId == OB_CAMERA_CHILD_HIDE_UI)
            PrefSetFlag(OB_PREF_HIDE_UI, on);
    }
    // Stacks downwards from the top edge, with y growing upwards. In a height of 100, children 20
    // and 24 tall get y 80 and 56, and the result is 44.
    float Stack (float width, float height, bool place) const {
        float top = height;
        for (const int32_t id : { OB_CAMERA_CHILD_CHECK, OB_CAMERA_CHILD_HIDE_UI }) {
            const FrameId child = Child(id);
            MathVec2 size{};
            // The space offered stops at 0 when the children overflow, but top may go below it, so
            // the returned height is still their full sum.
            FrameMeasure(&size, child, { width, std::max(0.0f, top) });
            if (place)
                FrameSetRect(child, { 0, top - size.y }, { std::min(width, size.x), size.y });
            top -= size.y;
        }
        return height - top;
    }
    void OnLayout (const FrameMsgLayout & layout) override { Stack(layout.width, layout.height, true); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { OB_CAMERA_WIDTH, Stack(measure.width, measure.height, false) };
    }
};

} // namespace

int32_t ObAutoCameraProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CObAutoCamera>(hdr, msg, result);
}
