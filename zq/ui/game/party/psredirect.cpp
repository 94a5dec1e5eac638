// The redirect dialog: one button that asks the server to move the party,
// shown while the party may act; its text follows that state.
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <algorithm>

namespace {

// Shows a text and, while PartyCliIsFlag80 holds, a button whose click sends the redirect request.
// Update sets both from that flag, once at creation and again on each UI_MSG_PARTY_FLAG_CHANGED,
// so both children must exist before it first runs. Place serves measuring as well as layout, so
// the size asked for and the positions given rest on the same sums.
class CRedirect : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x220000, PS_REDIRECT_CHILD_BUTTON, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(1226)), L"BtnRedirect");
        CtlTextSetCodedText(FrameCreate(m_frameId, 0x24000, PS_REDIRECT_CHILD_TEXT, CtlTextProc, nullptr, L"TxtRedirect"), TextEncode(1224));
        Update();
        FrameSubscribe(m_frameId, UI_MSG_PARTY_FLAG_CHANGED);
        FrameApplyForm(m_frameId, L"PtRedirect");
    }
    void Update () {
        const bool act = PartyCliIsFlag80();
        CtlTextSetCodedText(FrameGetChild(m_frameId, PS_REDIRECT_CHILD_TEXT), TextEncode(act ? 1224 : 1225));
        const FrameId button = FrameGetChild(m_frameId, PS_REDIRECT_CHILD_BUTTON);
        ASSERT(button);
        // Just the button follows the flag; the dialog itself stays shown with the other text.
        FrameShow(button, act);
        FrameShow(m_frameId, 1);
        FrameInvalidateLayout(m_frameId);
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == UI_MSG_PARTY_FLAG_CHANGED)
            static_cast<CRedirect *>(Ptr(hdr))->Update();
        return false;
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == PS_REDIRECT_CHILD_BUTTON && n.notifyId == CTL_BTN_NOTIFY_CLICK)
            PartyCliRequestRedirect();
    }
    // The text over the button, both centred.
    MathVec2 Place (float width, float height, bool place) {
        const FrameId text = FrameGetChild(m_frameId, PS_REDIRECT_CHILD_TEXT);
        const FrameId button = FrameGetChild(m_frameId, PS_REDIRECT_CHILD_BUTTON);
        MathVec2 t{}, b{};
        FrameMeasure(&t, text, { width, height });
        // A hidden button keeps a size of zero, so the dialog measures as its text alone.
        if (FrameIsShown(button))
            FrameMeasure(&b, button, { width, height });
        if (place) {
            // With 200 by 100 of room, a text of 80 by 20 goes to (60, 80) and a button of 60 by
            // 30 to (70, 50); the size returned is 80 by 50. When the height is too small for
            // both, the button stops at 0.
            FrameSetRect(text, { (width - t.x) / 2, height - t.y }, t);
            if (FrameIsShown(button))
                FrameSetRect(button, { (width - b.x) / 2, std::max(0.0f, height - t.y - b.y) }, b);
        }
        return { std::max(t.x, b.x), t.y + b.y };
    }
    void OnLayout (const FrameMsgLayout & layout) override { Place(layout.width, layout.height, true); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = Place(measure.width, measure.height, false);
    }
};

} // namespace

int32_t PtRedirectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CRedirect>(hdr, msg, result);
}
