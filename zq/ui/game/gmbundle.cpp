// The bundle button: shows while the controlled character carries a
// bundle and drops it on a click.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charskill.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>

namespace {

// Keeps one item number per frame and shows the button while that number is not zero.
// FRAME_MSG_CREATE makes the instance and a hidden button, asks what the controlled character
// holds now, then subscribes to the two bundle messages that bring later changes. Each change goes
// through ShowBundle, which does the fading. A click only calls for the release; the button goes
// once a message says the item is gone.
struct GmBundleInstance {
    FrameId frame;
    uint32_t itemId;
};

void ShowBundle (GmBundleInstance & b, uint32_t item) {
    const FrameId button = FrameGetChild(b.frame, GM_BUNDLE_CHILD_BUTTON);
    // Only a step between zero and a non-zero item fades the button: 0 to 5 fades it in, 5 to 0
    // out, while 5 to 9 just stores the new item. A repeated message starts no second fade.
    if (!b.itemId && item && button) {
        FrameEnable(button, 1);
        FrameFade(button, 0, 1, 0.15f, 0);
    } else if (b.itemId && !item && button) {
        FrameEnable(button, 0);
        FrameFade(button, 1, 0, 0.15f, 0);
    }
    b.itemId = item;
}

} // namespace

int32_t GmBundleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            GmBundleInstance * b = new GmBundleInstance{ hdr.frameId, 0 };
            *hdr.param = b;
            const void * record[1] = { nullptr };
            const FrameId button = FrameCreate(hdr.frameId, 0x20380, GM_BUNDLE_CHILD_BUTTON, UiCtlTipButtonProc, record, nullptr);
            if (button) {
                if (const FrameId inner = FrameGetChild(button, 0))
                    CtlBtnSetCodedText(inner, TextEncode(GM_BUNDLE_TEXT));
                FrameEnable(button, 0);
                // Disabled and transparent matches the itemId of 0, so ShowBundle below fades the
                // button in when a bundle is already held.
                FrameSetOpacity(button, 0);
            }
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            ShowBundle(*b, CharCliAgentGetHeldItem(CharCliAgentGetControlled()));
            FrameSubscribe(hdr.frameId, UI_MSG_BUNDLE_HELD);
            FrameSubscribe(hdr.frameId, UI_MSG_BUNDLE_RELEASED);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            // The break goes on to the instance lookup below, so the slot must not keep the freed
            // pointer.
            delete static_cast<GmBundleInstance *>(*hdr.param);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    GmBundleInstance * b = GmInstanceOf<GmBundleInstance>(hdr);
    if (!b)
        return FrameDefProc(hdr, msg, result);
    const auto * w = static_cast<const uint32_t *>(msg);
    switch (hdr.msgId) {
        case UI_MSG_BUNDLE_HELD:
            // The words are {agent, item}. Agent 0 is refused first, as it would match a
            // controlled agent of 0.
            if (w && w[0] && w[0] == CharCliAgentGetControlled())
                ShowBundle(*b, w[1]);
            return 0;
        case UI_MSG_BUNDLE_RELEASED:
            if (w && w[0] && w[0] == CharCliAgentGetControlled())
                ShowBundle(*b, 0);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == GM_BUNDLE_CHILD_BUTTON && n->notifyId == FRAME_NOTIFY_EX)
                CharCliReleaseHeldItem();
            return 0;
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            MathVec2 button = {};
            if (const FrameId child = FrameGetChild(hdr.frameId, GM_BUNDLE_CHILD_BUTTON))
                FrameMeasure(&button, child, { m->width, m->height });
            // The frame takes at least the offered width and the button's height, which is 0
            // without a button.
            if (m->size)
                *m->size = { std::fmax(m->width, button.x), button.y };
            return 1;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            if (const FrameId child = FrameGetChild(hdr.frameId, GM_BUNDLE_CHILD_BUTTON))
                FrameSetRect(child, { 0, 0 }, { l->width, l->height });
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
