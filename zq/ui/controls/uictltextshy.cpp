// The text that fades out of the way while the mouse is over a sibling.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctl.h"
#include "engine/controls/ctlinstance.h"

namespace {

// Fades a text control down when the mouse enters a watched sibling and back up when it leaves.
// Each mouse-frame broadcast is reduced to two answers, over it before and over it now, and a fade
// starts only when they differ. The sibling is kept as a child id and looked up under the parent
// at each use, so no frame id is stored that could go stale.
constexpr float SHY_OPACITY = 0.2f;
constexpr float FADE_OUT_SECONDS = 0.2f;
constexpr float FADE_IN_SECONDS = 0.6f;

class CTextShy : public CCtlInstance {
public:
    int32_t m_watched = -1;

    static void ClassQuery (FrameClassQuery * query) { *query->baseProc = CtlTextProc; }
    void OnCreate (void *) { FrameSubscribe(m_frameId, FRAME_MSG_MOUSE_FRAME); }
    void OnDestroy () { FrameUnsubscribe(m_frameId, FRAME_MSG_MOUSE_FRAME); }
    void OnMessage (uint32_t msgId, void * msg, void *) {
        if (msgId != FRAME_MSG_MOUSE_FRAME)
            return;
        const FrameMsgMouseFrame & m = *static_cast<const FrameMsgMouseFrame *>(msg);
        const FrameId watched = Watched(m_watched);
        Fade(IsOver(m.previous, watched), IsOver(m.current, watched));
    }
    void OnGeneral (uint32_t msgId, void * msg, void *) {
        if (msgId != UI_CTL_TEXT_SHY_MSG_SET_WATCHED)
            return;
        const int32_t childId = (int32_t)(intptr_t)msg;
        if (childId == m_watched)
            return;
        // Both siblings are tested against the same mouse frame before m_watched changes, so a
        // switch made while the mouse rests on one of them fades at once.
        const FrameId mouse = FrameGetMouseFrame();
        Fade(IsOver(mouse, Watched(m_watched)), IsOver(mouse, Watched(childId)));
        m_watched = childId;
    }

    FrameId Watched (int32_t childId) const {
        if (childId < 0)
            return 0;
        const FrameId parent = FrameGetParent(m_frameId);
        return parent ? FrameGetChild(parent, childId) : 0;
    }
    static bool IsOver (FrameId frame, FrameId watched) {
        // Frames nested in the watched one count as over it, so moving among them starts no fade.
        // A missing sibling gives id 0, which is never over.
        return watched && frame && (frame == watched || FrameIsAncestor(watched, frame));
    }
    void Fade (bool before, bool now) {
        if (before == now)
            return;
        if (now)
            FrameFade(m_frameId, 1.0f, SHY_OPACITY, FADE_OUT_SECONDS, 0);
        else
            FrameFade(m_frameId, SHY_OPACITY, 1.0f, FADE_IN_SECONDS, 0);
    }
};

} // namespace

int32_t UiCtlTextShyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return CtlInstance<CTextShy>::Proc(hdr, msg, result);
}
