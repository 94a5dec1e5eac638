// The labelled edit box: a marked-up label on the left of a game edit box.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctl.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/frtext.h"

namespace {

// Builds a frame with two children, an edit box and a label, and makes it behave as if it were the
// edit box. Edit messages sent to the frame are handed to the edit child, and that child's
// notifications are raised again from the frame. Measuring and layout ask both children for their
// size at that moment, so no sizes are stored. The children are found by id at each use, and most
// steps allow for one being absent.
constexpr int32_t CHILD_EDIT = 0;
constexpr int32_t CHILD_LABEL = 1;
constexpr uint32_t CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
constexpr uint32_t LABEL_FLAGS = 16;

class CLabeledEdit : public CCtlInstance {
public:
    FrameId Edit () const { return FrameGetChild(m_frameId, CHILD_EDIT); }
    FrameId Label () const { return FrameGetChild(m_frameId, CHILD_LABEL); }
    // Asks a child how large it would be within w by h. A missing child counts as 0 by 0, so
    // callers can compare heights without testing first.
    static MathVec2 Size (FrameId id, float w, float h) {
        MathVec2 size = {};
        if (id)
            FrameMeasure(&size, id, { w, h });
        return size;
    }

    // The parameter may be null: the edit box then gets only the common child style and the label
    // no text.
    void OnCreate (void * param) {
        const UiCtlLabeledEditCreate * create = static_cast<const UiCtlLabeledEditCreate *>(param);
        FrameCreate(m_frameId, (create ? create->editStyle : 0) | CHILD_STYLE, CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
        const FrameId label = FrameCreate(m_frameId, CHILD_STYLE, CHILD_LABEL, CtlTextMlProc, create ? const_cast<wchar_t *>(create->label) : nullptr, nullptr);
        if (FrameIsValid(label)) {
            CtlTextMlSetFlags(label, LABEL_FLAGS);
            FrameSetMouseFlags(label, 0, 0xffffffff);
        }
    }
    void OnMessage (uint32_t msgId, void * msg, void *) {
        switch (msgId) {
            case FRAME_MSG_ENABLE:
                if (const FrameId edit = Edit())
                    FrameEnable(edit, msg != nullptr);
                break;
            case FRAME_MSG_CHILD_NOTIFY: {
                const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
                // Only the edit child's notifications from CHANGED to TAB are repeated, with id,
                // value and param unchanged. The test is a range, so it relies on the order of
                // these ids.
                if (note.childId == CHILD_EDIT && note.notifyId >= CTL_EDIT_NOTIFY_CHANGED && note.notifyId <= CTL_EDIT_NOTIFY_TAB)
                    FrameNotifyParent(m_frameId, note.notifyId, note.value, note.param);
                break;
            }
            case FRAME_MSG_LAYOUT:
                Layout(*static_cast<const FrameMsgLayout *>(msg));
                break;
            default:
                break;
        }
    }
    void OnGeneral (uint32_t msgId, void * msg, void * result) {
        // Also a range over consecutive ids: an edit message numbered outside it would not reach
        // the edit box.
        if (msgId >= CTL_EDIT_MSG_GET_READ_ONLY && msgId <= CTL_EDIT_MSG_GET_CHILD_PROCS) {
            if (const FrameId edit = Edit())
                FrameSendMessage(edit, msgId, msg, result);
        } else if (msgId == UI_CTL_LABELED_EDIT_MSG_GET_LABEL_SIZE) {
            // The label is measured with a million units each way, so the space offered hardly
            // limits it.
            ASSERT(result);
            *static_cast<MathVec2 *>(result) = Size(Label(), 1e6f, 1e6f);
        } else if (msgId == UI_CTL_LABELED_EDIT_MSG_SET_LABEL_STYLE) {
            if (const FrameId label = Label())
                FrameSendMessage(label, CTL_TEXTML_MSG_SET_STYLE, msg, nullptr);
        }
    }
    void OnMeasure (FrameMsgMeasure * measure) {
        // Takes the full width offered and the height of the taller child.
        const float h = MathMax(Size(Edit(), measure->width, measure->height).y, Size(Label(), measure->width, measure->height).y);
        *measure->size = { measure->width, h };
    }
    // The label on the left, its middle on the edit box's; half a line of
    // gap; the edit box in the rest, at the top.
    void Layout (const FrameMsgLayout & layout) {
        const FrameId edit = Edit(), label = Label();
        MathRect r = { 0, 0, layout.width, layout.height };
        const float editHeight = Size(edit, layout.width, layout.height).y;
        if (label) {
            const float labelHeight = Size(label, layout.width, layout.height).y;
            MathRect labelRect = r;
            // With an edit box 24 high and a label 16 high the label starts 4 down. A label taller
            // than the edit box would give a negative inset, so it is held at 0 and starts at the
            // top.
            FrameMarginsConsume(MathMax((editHeight - labelHeight) / 2, 0.0f), FRAME_MARGINS_TOP, &labelRect);
            FrameMarginsParams params = {};
            FrameMarginsPlace(label, FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP | FRAME_MARGINS_CONSUME_WIDTH, &labelRect, &params);
            // Placing the label took its width off labelRect. Only the left edge is copied back,
            // so the label's top inset does not push the edit box down.
            r.x0 = labelRect.x0;
        }
        // A label 40 wide and a line height of 16 put the edit box at 48. The gap is taken even
        // when there is no label.
        FrameMarginsConsume(FrameGetTextHeight(m_frameId) / 2, FRAME_MARGINS_LEFT, &r);
        if (edit) {
            FrameMarginsParams params = {};
            FrameMarginsPlace(edit, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_TOP, &r, &params);
        }
    }
};

} // namespace

int32_t UiCtlLabeledEditProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return CtlInstance<CLabeledEdit>::Proc(hdr, msg, result);
}

// The size stays 0 by 0 if the message is not answered.
MathVec2 UiCtlLabeledEditGetLabelSize (FrameId frameId) {
    MathVec2 size = {};
    FrameSendMessage(frameId, UI_CTL_LABELED_EDIT_MSG_GET_LABEL_SIZE, nullptr, &size);
    return size;
}
