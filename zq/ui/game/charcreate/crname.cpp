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
#include "net/gamelib/gamelib.h"
#include "zq/ui/ui.h"

#include <new>

namespace {

constexpr int32_t CHILD_CAPTION = 0;
constexpr int32_t CHILD_ENTRY = CR_NAME_CHILD_ENTRY;
constexpr int32_t CHILD_HINT = CR_NAME_CHILD_HINT;
constexpr uint32_t TEXT_CAPTION = 359;
constexpr uint32_t CAPTION_COLOR = 0xFFFFEAB8;
constexpr uint32_t SOUND_TYPED = 0x2ACE6;
constexpr float ENTRY_GAP = 4;
constexpr uint32_t HINT_COLOR = 0xFFFF8080;

// The rule a typed name breaks, said under the caption while it does.
struct RuleText {
    int rule;
    uint32_t textId;
};
const RuleText s_ruleTexts[] = {
    { NAME_ERROR_SHORT, CR_TEXT_NAME_SHORT },
    { NAME_ERROR_CHARACTER, CR_TEXT_NAME_CHARACTER },
    { NAME_ERROR_LONG, CR_TEXT_NAME_LONG },
};

void UpdateHint (FrameId page, FrameId entry) {
    int rule = NAME_OK;
    FrameSendMessage(entry, UI_NAME_MSG_GET_RULE, &rule, nullptr);
    wchar_t typed[2] = {};
    CtlEditGetText(FrameGetChild(entry, UI_NAME_CHILD_EDIT), 2, typed);
    const FrameId hint = FrameGetChild(page, CHILD_HINT);
    uint32_t textId = 0;
    for (const RuleText & r : s_ruleTexts)
        if (r.rule == rule)
            textId = r.textId;
    // Nothing typed yet breaks no rule worth saying.
    if (typed[0] && rule != NAME_OK && !textId)
        textId = CR_TEXT_NAME_CHARACTER;
    if (!typed[0] || rule == NAME_OK) {
        FrameShow(hint, 0);
    } else {
        CtlTextSetCodedText(hint, TextEncodeFormat(textId, TEXT_PARAM_NUMBER_FIRST, NAME_CHARACTER_CHARS_MAX, 0));
        FrameShow(hint, 1);
    }
    FrameInvalidateLayout(page);
}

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
            const FrameId hint = FrameCreate(hdr.frameId, 0x300 | FRAME_STYLE_HIDDEN, CHILD_HINT, CtlTextProc, nullptr, nullptr);
            CtlTextSetColor(hint, HINT_COLOR);
            FrameSetFocus(entry);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (page) {
                FREE(page);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (page && n.childId == CHILD_ENTRY && n.notifyId == UI_NAME_NOTIFY_CHANGED) {
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(SOUND_TYPED, path);
                UiPlaySound(path);
                uint32_t valid = 0;
                FrameSendMessage(n.frameId, UI_NAME_MSG_IS_ACCEPTABLE, &valid, nullptr);
                if (page->m_context)
                    page->m_context->SetNameValid(valid != 0);
                UpdateHint(hdr.frameId, n.frameId);
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            const FrameId caption = FrameGetChild(hdr.frameId, CHILD_CAPTION);
            const FrameId entry = FrameGetChild(hdr.frameId, CHILD_ENTRY);
            MathVec2 captionSize = { 0, 0 };
            FrameMeasure(&captionSize, caption, { l.width, l.height });
            FrameSetRect(caption, { 0, l.height - captionSize.y }, captionSize);
            float top = l.height - captionSize.y - ENTRY_GAP;
            // The broken rule, when there is one, between the caption and
            // the box.
            const FrameId hint = FrameGetChild(hdr.frameId, CHILD_HINT);
            if (hint && FrameIsShown(hint)) {
                MathVec2 hintSize = { 0, 0 };
                FrameMeasure(&hintSize, hint, { l.width, top });
                FrameSetRect(hint, { 0, top - hintSize.y }, { l.width, hintSize.y });
                top -= hintSize.y + ENTRY_GAP;
            }
            const float entryHeight = top;
            FrameSetRect(entry, { 0, 0 }, { l.width, entryHeight > 0 ? entryHeight : 0 });
            break;
        }
        case CR_NAME_MSG_GET_NAME:
            FrameSendMessage(FrameGetChild(hdr.frameId, CHILD_ENTRY), UI_NAME_MSG_GET, msg, nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
