// The delete dialog: the character's name is typed to confirm its
// deletion; the typed text is normalised before it is compared. The
// type-to-confirm handlers are the dialog's of that kind.
#include "zq/ui/char/uichselect.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "net/gamelib/gamelib.h"
#include "zq/net/cli/gclogin.h"
#include "zq/ui/controls/uictl.h"

namespace {

constexpr uint32_t TEXT_PROMPT = 469;
constexpr uint32_t TEXT_DELETE = 448;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr float BUTTON_WIDTH = 120;
constexpr float TEXT_WIDTH_MAX = 300;

wchar_t * Name (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<wchar_t *>(*hdr.param) : nullptr;
}

// Whether the typed text, normalised, is the character's name.
bool Typed (FrameId frame, const wchar_t name[]) {
    wchar_t typed[GC_CHARACTER_CHARS * 2];
    CtlEditGetText(FrameGetChild(frame, GM_CONFIRM_NAME_CHILD_EDIT), GC_CHARACTER_CHARS * 2, typed);
    NameNormalize(typed);
    return name && !StrCmp(typed, name);
}

void Create (const FrameMsgHdr & hdr, const wchar_t name[]) {
    const FrameId f = hdr.frameId;
    FrameCreate(f, 0x300, UICH_DELETE_CHILD_TEXT, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_PROMPT, TEXT_PARAM_LITERAL_FIRST, name, 0)), nullptr);
    const FrameId edit = FrameCreate(f, 0x2C300, UICH_DELETE_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)(GC_CHARACTER_CHARS * 2 - 1)), nullptr);
    const FrameId ok = FrameCreate(f, 0x24300, UICH_DELETE_CHILD_DELETE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_DELETE)), nullptr);
    FrameEnable(ok, 0);
    FrameCreate(f, 0x22300, UICH_DELETE_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), nullptr);
    FrameSetFocus(edit);
}

// The prompt and the name box a line apart from the top; the buttons side
// by side at the bottom right, Cancel last.
void Layout (FrameId f, float width, float height) {
    MathRect r = { 0, 0, width, height };
    FrameMarginsParams fit = {};
    FrameMarginsPlace(FrameGetChild(f, UICH_DELETE_CHILD_TEXT), FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_HEIGHT, &r, &fit);
    FrameMarginsConsume(FrameGetTextHeight(f), FRAME_MARGINS_TOP, &r);
    FrameMarginsPlace(FrameGetChild(f, UICH_DELETE_CHILD_EDIT), FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &r, &fit);
    for (int32_t id : { UICH_DELETE_CHILD_CANCEL, UICH_DELETE_CHILD_DELETE }) {
        FrameMarginsParams button = { 1, BUTTON_WIDTH, 0, 0, 0, 0, 0 };
        FrameMarginsPlace(FrameGetChild(f, id), FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_WIDTH, &r, &button);
    }
}

} // namespace

int32_t UiChDeleteProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE: {
            const wchar_t * param = msg ? *static_cast<const wchar_t * const *>(msg) : nullptr;
            const wchar_t * name = param ? param : L"";
            *hdr.param = StrDup(name);
            Create(hdr, name);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (wchar_t * name = Name(hdr)) {
                MemFree(name);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * layout = static_cast<const FrameMsgLayout *>(msg);
            Layout(hdr.frameId, layout->width, layout->height);
            break;
        }
        case FRAME_MSG_FOCUS:
            // The dialog hands the focus it gains to the name box, which
            // takes no tab stop of its own.
            if (msg) {
                FrameSetFocus(FrameGetChild(hdr.frameId, UICH_DELETE_CHILD_EDIT));
                return 0;
            }
            break;
        default:
            break;
    }
    return GmConfirmNameDlg(hdr, msg, result);
}

FrameId UiChOpenDeleteDialog (FrameId window, int32_t childId, const wchar_t name[]) {
    const FrameId dialog = FrameCreate(window, 0x30, childId, UiChDeleteProc, const_cast<wchar_t *>(name), nullptr);
    FrameAddClass(dialog, UiCtlDlgProc, 0);
    FrameSetRect(dialog, { 250, 220 }, { 320, 160 });
    // The name box cannot take the focus while the dialog is being made.
    FrameSetFocus(FrameGetChild(dialog, UICH_DELETE_CHILD_EDIT));
    return dialog;
}

int32_t GmConfirmNameDlg (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_MEASURE: {
            const auto * measure = static_cast<const FrameMsgMeasure *>(msg);
            MathVec2 text, edit;
            FrameMeasure(&text, FrameGetChild(hdr.frameId, GM_CONFIRM_NAME_CHILD_TEXT), { TEXT_WIDTH_MAX, measure->height });
            FrameMeasure(&edit, FrameGetChild(hdr.frameId, GM_CONFIRM_NAME_CHILD_EDIT), { TEXT_WIDTH_MAX, measure->height });
            MathVec2 button = {};
            FrameMeasure(&button, FrameGetChild(hdr.frameId, GM_CONFIRM_NAME_CHILD_CONFIRM), { BUTTON_WIDTH, measure->height });
            const float line = FrameGetTextHeight(hdr.frameId);
            const float width = text.x > edit.x ? text.x : edit.x;
            // The button row is as wide as its two buttons.
            *measure->size = { width > 2 * BUTTON_WIDTH ? width : 2 * BUTTON_WIDTH, text.y + line + edit.y + button.y };
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            wchar_t * name = Name(hdr);
            if (n.childId == GM_CONFIRM_NAME_CHILD_EDIT && n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                // The edit box reports a last change when it loses the focus
                // as the dialog goes, after the buttons have gone.
                const FrameId confirm = FrameGetChild(hdr.frameId, GM_CONFIRM_NAME_CHILD_CONFIRM);
                if (confirm && !FrameIsDestroying(hdr.frameId))
                    FrameEnable(confirm, Typed(hdr.frameId, name));
                return 0;
            }
            if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                break;
            const FrameId f = hdr.frameId;
            if (n.childId == GM_CONFIRM_NAME_CHILD_CONFIRM && Typed(f, name)) {
                FrameNotifyParent(f, GM_CONFIRM_NAME_NOTIFY_CONFIRMED, 0, name);
                if (FrameIsValid(f))
                    FrameDestroy(f);
            } else if (n.childId == GM_CONFIRM_NAME_CHILD_CANCEL) {
                FrameNotifyParent(f, GM_CONFIRM_NAME_NOTIFY_CANCELLED, 0, nullptr);
                if (FrameIsValid(f))
                    FrameDestroy(f);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
