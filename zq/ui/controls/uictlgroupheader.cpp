// The collapsible group header: an expand button and a name that opens
// and closes the group.
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"

namespace {

// Builds a header from two children, an expand button and a text button, and keeps the open state
// in the expand button alone. A press on the name is turned into a click on that button, and the
// button's checked and unchecked notifications become the toggle notification to the parent.
// Messages from outside read or set the same two children. The fixed style hides the button and
// disables the name when the header is created, and the press handler tests that style again.
constexpr uint32_t NAME_STYLE = 0xa0000;
constexpr uint32_t NAME_COLOR = 0xffffeab8;
constexpr uint32_t NAME_HOVER_COLOR = 0xfffff5df;
constexpr uint32_t NAME_TEXT_STYLE_FLAGS = 16;
constexpr uint32_t NAME_FRAME_TEXT_STYLE = 8;
constexpr uint32_t LEFT_BUTTON = 0;

class CGroupHeader : public UiCtlInstance {
public:
    // Takes the coded name as `createParam`; null is allowed and leaves the name without text
    // until a set-name message arrives. Children that could not be created are skipped, so a
    // header may live with one or neither of them.
    void OnCreate (void * createParam) override {
        // Reads the whole style word once; the single styles are tested against it below.
        const uint32_t style = FrameTestStyles(m_frameId, 0xffffffff);
        const FrameId open = FrameCreate(m_frameId, 0, UI_CTL_GROUP_HEADER_CHILD_OPEN, UiCtlBtnExpandProc, nullptr, L"CheckOpen");
        const FrameId name = FrameCreate(m_frameId, NAME_STYLE, UI_CTL_GROUP_HEADER_CHILD_NAME, CtlTextBtnProc, nullptr, L"TxtName");
        if (FrameIsValid(name)) {
            if (createParam)
                CtlTextBtnSetCodedText(name, static_cast<const wchar_t *>(createParam));
            // The colour travels in the pointer argument itself, not as an address to read from.
            FrameSendMessage(name, CTL_TEXTBTN_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t)NAME_COLOR), nullptr);
            FrameSendMessage(name, CTL_TEXTBTN_MSG_SET_HOVER_COLOR, reinterpret_cast<void *>((uintptr_t)NAME_HOVER_COLOR), nullptr);
            CtlTextBtnSetTextStyle(name, NAME_TEXT_STYLE_FLAGS);
            FrameSetTextStyle(name, NAME_FRAME_TEXT_STYLE);
            if (style & UI_CTL_GROUP_HEADER_STYLE_NAME_NO_MOUSE)
                FrameSetMouseFlags(name, 0, 0xffffffff);
            if (style & UI_CTL_GROUP_HEADER_STYLE_FIXED)
                FrameEnable(name, 0);
        }
        if (FrameIsValid(open) && (style & UI_CTL_GROUP_HEADER_STYLE_FIXED))
            FrameShow(open, 0);
        // The form comes last, when both children exist under the names given to them above.
        FrameApplyForm(m_frameId, L"UiCtlGroupHeader");
    }
    // Both ways of toggling end in the button's own notification, so the parent is told from one
    // place. For a closed header, a press on the name clicks the button; once the button reports
    // checked, the parent gets the toggle notification with value 1, and with 0 when it reports
    // unchecked.
    void OnChildNotify (const FrameNotify & note) override {
        const FrameId open = FrameGetChild(m_frameId, UI_CTL_GROUP_HEADER_CHILD_OPEN);
        if (note.childId == UI_CTL_GROUP_HEADER_CHILD_OPEN) {
            if (note.notifyId == CTL_BTN_NOTIFY_CHECKED || note.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
                FrameNotifyParent(m_frameId, UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, note.notifyId == CTL_BTN_NOTIFY_CHECKED ? 1 : 0, nullptr);
        } else if (note.childId == UI_CTL_GROUP_HEADER_CHILD_NAME) {
            // `param` is tested before it is read as mouse data, and presses of other buttons do
            // nothing.
            if (note.notifyId == FRAME_NOTIFY_MOUSE_DOWN && note.param && static_cast<const FrameMsgMouse *>(note.param)->button == LEFT_BUTTON) {
                // A fixed header's button is hidden and its name disabled:
                // neither opens it.
                if (open && !FrameTestStyles(m_frameId, UI_CTL_GROUP_HEADER_STYLE_FIXED))
                    FrameSendMessage(open, CTL_BTN_MSG_CLICK, nullptr, nullptr);
            } else if (note.notifyId == CTL_TEXTBTN_NOTIFY_TEXT_READY) {
                // The text button's value is passed on unchanged.
                FrameNotifyParent(m_frameId, UI_CTL_GROUP_HEADER_NOTIFY_TEXT_READY, note.value, nullptr);
            }
        }
    }

    // Returns true for a message it has handled, with `answer` at 0, and false for ids it does not
    // know. It is static and has just the frame id, so it looks up the children on each call.
    // Either may be 0, and each case copes with that.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        const FrameId open = FrameGetChild(hdr.frameId, UI_CTL_GROUP_HEADER_CHILD_OPEN);
        const FrameId name = FrameGetChild(hdr.frameId, UI_CTL_GROUP_HEADER_CHILD_NAME);
        *answer = 0;
        switch (hdr.msgId) {
            case UI_CTL_GROUP_HEADER_MSG_IS_OPEN:
                // The caller must supply the result, which receives 1 for open and 0 for closed or
                // for a missing button.
                ASSERT(result && "isOpen");
                *static_cast<uint32_t *>(result) = open && CtlBtnIsChecked(open) ? 1 : 0;
                return true;
            case UI_CTL_GROUP_HEADER_MSG_GET_NAME: {
                ASSERT(result && "decodedName");
                TArray<wchar_t> & text = *static_cast<TArray<wchar_t> *>(result);
                uint32_t length = 0;
                if (name)
                    FrameSendMessage(name, CTL_TEXTBTN_MSG_GET_TEXT_LENGTH, &length, nullptr);
                // One element more than the text length leaves room for the terminator: a name of
                // 5 characters gives 6 elements.
                text.ArraySetCount(length + 1);
                // Ends the text at once, so the caller gets an empty string when there is no name
                // child.
                text[0] = 0;
                if (name)
                    CtlTextBtnGetText(name, text.Ptr(), length + 1);
                return true;
            }
            // `msg` is the flag itself: null closes, anything else opens. The state is set, not
            // flipped, so repeating the message keeps it.
            case UI_CTL_GROUP_HEADER_MSG_SET_OPEN:
                if (open)
                    CtlBtnSetChecked(open, msg != nullptr);
                return true;
            case UI_CTL_GROUP_HEADER_MSG_SET_NAME:
                // Unlike the create parameter, the name may not be null here.
                ASSERT(msg && "codedName");
                if (name)
                    CtlTextBtnSetCodedText(name, static_cast<const wchar_t *>(msg));
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t UiCtlGroupHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGroupHeader>(hdr, msg, result);
}
