// The name page: a caption and the name entry, which keeps the context's
// name-valid flag in step with what is typed.
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/ui/ui.h"

#include <new>

namespace {

// Stacks a caption over a name entry and reports to the CrContext whether the typed name is
// acceptable. Each change in the entry comes up as a child notification; the page then asks the
// entry for its verdict and hands that to the context. The text stays in the entry, and
// CR_NAME_MSG_GET_NAME is passed on to it when the name is wanted. Layout and measure use the same
// gap, so the measured height fits what is placed.
constexpr int32_t CHILD_CAPTION = CR_NAME_CHILD_CAPTION;
constexpr int32_t CHILD_ENTRY = CR_NAME_CHILD_ENTRY;
constexpr uint32_t TEXT_CAPTION = 359;
constexpr uint32_t CAPTION_COLOR = 0xFFFFEAB8;
constexpr uint32_t SOUND_TYPED = 0x2ACE6;
// Used by both the layout and the measure case, so a change here moves the entry and the page's
// height together.
constexpr float ENTRY_GAP = 4;
constexpr uint32_t CAPTION_PLACE = 0x114;
constexpr uint32_t ENTRY_PLACE = 0x130;

// Made on the create message and freed on destroy. The context is borrowed and may be null, which
// is tested before use.
struct CrNamePage {
    CrContext * m_context;
    FrameId m_frame;
};

} // namespace

int32_t CrNameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrNamePage * page = hdr.param ? static_cast<CrNamePage *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiArtPanelProc;
            break;
        case FRAME_MSG_CREATE: {
            page = new (ALLOC(sizeof(CrNamePage))) CrNamePage{ static_cast<CrContext *>(*static_cast<void * const *>(msg)), hdr.frameId };
            *hdr.param = page;
            FrameAddClass(hdr.frameId, CtlDefProc, 0);
            const FrameId caption = FrameCreate(hdr.frameId, 0x300, CHILD_CAPTION, CtlTextProc, nullptr, nullptr);
            CtlTextSetCodedText(caption, TextEncode(TEXT_CAPTION));
            FrameSetTextStyle(caption, 7);
            CtlTextSetColor(caption, CAPTION_COLOR);
            const FrameId entry = FrameCreate(hdr.frameId, 0x300, CHILD_ENTRY, UiNameCreatorProc, nullptr, nullptr);
            // Gives the entry the focus, so the player can type without clicking it first.
            FrameSetFocus(entry);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (page) {
                // The stored pointer is cleared after this, and the notification case tests it
                // before using the state.
                FREE(page);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (page && n.childId == CHILD_ENTRY && n.notifyId == UI_NAME_NOTIFY_CHANGED) {
                // The sound plays on each change, whether or not the name is acceptable.
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(SOUND_TYPED, path);
                UiPlaySound(path);
                // The entry writes its answer through msg, not result. Starting at 0 means that an
                // unanswered question counts as not acceptable.
                uint32_t valid = 0;
                FrameSendMessage(n.frameId, UI_NAME_MSG_IS_ACCEPTABLE, &valid, nullptr);
                if (page->m_context)
                    page->m_context->SetNameValid(valid != 0);
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            // The caption along the top, 4 units under it, then the entry
            // across the page at its own height.
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            // This rectangle is the room still free. The caption is placed first, then the gap is
            // taken off the top and the entry placed in the rest, so the order of these calls sets
            // the order on the page.
            MathRect m = { 0, 0, l.width, l.height };
            FrameMarginsPlace(FrameGetChild(hdr.frameId, CHILD_CAPTION), CAPTION_PLACE, &m, nullptr);
            FrameMarginsConsume(ENTRY_GAP, FRAME_MARGINS_TOP, &m);
            FrameMarginsPlace(FrameGetChild(hdr.frameId, CHILD_ENTRY), ENTRY_PLACE, &m, nullptr);
            break;
        }
        case FRAME_MSG_MEASURE: {
            const auto & m = *static_cast<const FrameMsgMeasure *>(msg);
            // A caller that gives no place for the size gets no measuring.
            if (m.size) {
                MathVec2 caption = { 0, 0 }, entry = { 0, 0 };
                // Each child is measured at the given width with a height of 0. A caption of 120
                // by 14 and an entry of 200 by 24 make the page 200 by 42: the larger width, and
                // both heights plus the gap.
                FrameMeasure(&caption, FrameGetChild(hdr.frameId, CHILD_CAPTION), { m.width, 0 });
                FrameMeasure(&entry, FrameGetChild(hdr.frameId, CHILD_ENTRY), { m.width, 0 });
                *m.size = { MathMax(caption.x, entry.x), caption.y + ENTRY_GAP + entry.y };
            }
            break;
        }
        case CR_NAME_MSG_GET_NAME:
            // The caller's msg goes to the entry unchanged, so it must have the form
            // UI_NAME_MSG_GET expects.
            FrameSendMessage(FrameGetChild(hdr.frameId, CHILD_ENTRY), UI_NAME_MSG_GET, msg, nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
