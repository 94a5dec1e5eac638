// The name entry control.
#include "zq/ui/ui.h"

#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "net/gamelib/gamelib.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Room for a long typed text; the rules cut a name at 19 characters.
constexpr unsigned TYPED_CHARS = 40;
// The height of the interface's edit boxes, as the forms place them: the
// line with room above and below it inside the box's skin.
constexpr float EDIT_HEIGHT = 26;

// The buffer must really hold TYPED_CHARS characters: the array size in the parameter is not
// enforced by the language.
void Typed (FrameId frame, wchar_t text[TYPED_CHARS]) {
    CtlEditGetText(FrameGetChild(frame, UI_NAME_CHILD_EDIT), TYPED_CHARS, text);
}

} // namespace

int32_t UiNameCreatorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const FrameId edit = FrameCreate(hdr.frameId, CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_MULTIWORD, UI_NAME_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
            // One less than the buffers, so 39 characters and the terminator fill the 40. The
            // number itself travels in the pointer argument; it is not an address.
            FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)(TYPED_CHARS - 1)), nullptr);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * layout = static_cast<const FrameMsgLayout *>(msg);
            FrameSetRect(FrameGetChild(hdr.frameId, UI_NAME_CHILD_EDIT), { 0, 0 }, { layout->width, layout->height });
            break;
        }
        case FRAME_MSG_MEASURE: {
            // As high as an edit box, or its text if that is higher.
            const auto & m = *static_cast<const FrameMsgMeasure *>(msg);
            // The edit box measures itself first, then only the height is raised: 18 becomes 26,
            // 30 stays 30, and the width is left as measured.
            if (m.size) {
                FrameMeasure(m.size, FrameGetChild(hdr.frameId, UI_NAME_CHILD_EDIT), { m.width, m.height });
                m.size->y = MathMax(m.size->y, EDIT_HEIGHT);
            }
            break;
        }
        case FRAME_MSG_FOCUS:
            // A null message passes no focus to the edit box.
            if (msg)
                FrameSetFocus(FrameGetChild(hdr.frameId, UI_NAME_CHILD_EDIT));
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            // The edit box's change goes to the parent as this control's own notification and ends
            // here; other notifications fall through to FrameDefProc.
            if (n.childId == UI_NAME_CHILD_EDIT && n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                FrameNotifyParent(hdr.frameId, UI_NAME_NOTIFY_CHANGED, 0, nullptr);
                return 0;
            }
            break;
        }
        case UI_NAME_MSG_GET: {
            const auto * get = static_cast<const UiNameGet *>(msg);
            // With nowhere to write, the message still counts as handled.
            if (!get || !get->buffer || !get->maxChars)
                return 0;
            wchar_t text[TYPED_CHARS];
            Typed(hdr.frameId, text);
            // Works on the local copy, so the text in the edit box stays as typed.
            NameNormalize(text);
            StrCopy(get->buffer, text, get->maxChars);
            return 0;
        }
        case UI_NAME_MSG_IS_ACCEPTABLE:
        case UI_NAME_MSG_GET_RULE: {
            wchar_t text[TYPED_CHARS], formatted[TYPED_CHARS];
            Typed(hdr.frameId, text);
            // Only the returned rule is used; the formatted copy is dropped. One message reports
            // whether the rule is NAME_OK as 1 or 0, the other the rule itself.
            const int rule = NameCopyFormatted(formatted, text, TYPED_CHARS, 0);
            if (msg && hdr.msgId == UI_NAME_MSG_IS_ACCEPTABLE)
                *static_cast<uint32_t *>(msg) = rule == NAME_OK;
            else if (msg)
                *static_cast<int *>(msg) = rule;
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
