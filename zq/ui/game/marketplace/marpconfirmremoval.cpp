// The marketplace removal confirmation dialog.
#include "zq/ui/game/marketplace/marketplace.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

// Indexed by reason code. Entry 1 is 0 because MARKETPLACE_REASON_NONE has no text, and reasons 6
// to 9 share one text. The order is part of the contract with the openers, so a new reason goes at
// the end, together with a larger MARKETPLACE_CONFIRM_REMOVAL_REASONS.
const uint32_t s_reasonTexts[MARKETPLACE_CONFIRM_REMOVAL_REASONS] = { 78775, 0, 79421, 78776, 78777, 78778, 78779, 78779, 78779, 78779 };

// One instance per dialog. OnCreate copies the create record and builds the children, then a
// button click goes through Answer, while the close control goes through OnCloseQuery. Both paths
// share m_answered, so the parent hears one answer at most. The agent and slot are only stored for
// the opener to read back through Private.
class CConfirm : public UiCtlInstance {
public:
    uint32_t m_itemId = 0;
    uint32_t m_shownItemId = 0;
    // Starts one past the last valid reason, so a dialog created without a record finds no reason
    // text.
    uint32_t m_reason = MARKETPLACE_CONFIRM_REMOVAL_REASONS;
    bool m_hasAgent = false;
    uint32_t m_agent = 0;
    bool m_hasSlot = false;
    MarpInventorySlot m_slot = {};
    bool m_answered = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        const auto * create = static_cast<const MarpConfirmRemovalCreate *>(param);
        if (create) {
            m_itemId = create->itemId;
            m_shownItemId = create->shownItemId;
            m_reason = create->reason;
        }
        const FrameId confirm = FrameCreate(m_frameId, 0, MARP_CHILD_CONFIRM, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(MARP_TEXT_CONFIRM)), nullptr);
        const FrameId cancel = FrameCreate(m_frameId, 0, MARP_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(MARP_TEXT_CANCEL)), nullptr);
        FrameSetClassFlags(confirm, UiCtlBtnProc, 2, 0);
        FrameSetClassFlags(cancel, UiCtlBtnProc, 2, 0);
        const FrameId text = FrameCreate(m_frameId, 0, MARP_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
        FrameAddClass(m_frameId, UiCtlDlgProc, 1);
        const uint32_t reasonText = MarpGetReasonText(m_reason);
        // Needs both an item and a text: item 500 with reason 1 ends here, as does item 0 with
        // reason 3.
        if (!m_itemId || !reasonText) {
            LogMsg(2, "Marketplace: a removal of item %u for reason %u cannot be asked, cancelled", m_itemId, m_reason);
            CtlTextMlSetCodedText(text, TextEncode(0));
            return;
        }
        const wchar_t * name = nullptr;
        // The shown item affects the wording only. With itemId 500 and shownItemId 620 the text
        // names 620, while notifications and MARP_MSG_GET_ITEM still give 500.
        ItemCliGetName(m_shownItemId ? m_shownItemId : m_itemId, MARP_NAME_FLAGS, &name);
        CtlTextMlSetCodedText(text, TextEncodeFormat(reasonText, TEXT_PARAM_CODED_FIRST, name, 0));
    }

    void Answer (uint32_t notification) {
        if (m_answered)
            return;
        // Set before the parent is notified, so a handler that leads back here or to OnCloseQuery
        // cannot send a second answer.
        m_answered = true;
        // Kept in a local so that the destroy call does not read the member after the parent's
        // handler has run. Nothing may touch the instance after FrameDestroy.
        const FrameId frame = m_frameId;
        FrameNotifyParent(frame, notification, m_itemId, nullptr);
        FrameDestroy(frame);
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
            return;
        // Confirming counts only for a request OnCreate could show; without an item or reason text
        // this button reports a cancel too.
        if (n.childId == MARP_CHILD_CONFIRM)
            Answer(MarpGetReasonText(m_reason) && m_itemId ? MARP_NOTIFY_CONFIRMED : MARP_NOTIFY_CANCELLED);
        else if (n.childId == MARP_CHILD_CANCEL)
            Answer(MARP_NOTIFY_CANCELLED);
    }

    void OnCloseQuery (uint32_t *) override {
        // The close control cancels; the frame system then destroys the
        // dialog.
        if (m_answered)
            return;
        m_answered = true;
        FrameNotifyParent(m_frameId, MARP_NOTIFY_CANCELLED, m_itemId, nullptr);
    }

    // Must agree with OnMeasure: text on top, a gap of half a text line, then the button row.
    void OnLayout (const FrameMsgLayout & l) override {
        MathRect margins = { 0, 0, l.width, l.height };
        const float line = FrameGetTextHeight(m_frameId);
        FrameMarginsParams textParams = { 1, l.width, 0, 0, 0, 0, 0 };
        FrameMarginsPlace(Child(MARP_CHILD_TEXT), FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &margins, &textParams);
        FrameMarginsConsume(line / 2, FRAME_MARGINS_TOP, &margins);
        // Cancel is placed first and takes its width off the right edge, so confirm lands to its
        // left. Swapping the two calls swaps the buttons.
        FrameMarginsPlace(Child(MARP_CHILD_CANCEL), FRAME_MARGINS_RIGHT | FRAME_MARGINS_TOP | FRAME_MARGINS_CONSUME_WIDTH, &margins, nullptr);
        FrameMarginsPlace(Child(MARP_CHILD_CONFIRM), FRAME_MARGINS_RIGHT | FRAME_MARGINS_TOP | FRAME_MARGINS_CONSUME_WIDTH, &margins, nullptr);
    }

    void OnMeasure (const FrameMsgMeasure & m) override {
        MathVec2 confirm = {};
        MathVec2 cancel = {};
        FrameMeasure(&confirm, Child(MARP_CHILD_CONFIRM), { m.width, m.height });
        FrameMeasure(&cancel, Child(MARP_CHILD_CANCEL), { m.width, m.height });
        const float width = confirm.x + cancel.x;
        MathVec2 text = {};
        // The text is measured at the width of the two buttons together, since that is the width
        // the dialog asks for and its height can depend on it.
        FrameMeasure(&text, Child(MARP_CHILD_TEXT), { width, m.height });
        m.size->x = width;
        m.size->y = text.y + FrameGetTextHeight(m_frameId) / 2 + (confirm.y > cancel.y ? confirm.y : cancel.y);
    }

    // Returns true for a message handled here and false for any other. The agent and slot must be
    // set before they are asked for, which the asserts check.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CConfirm *>(Ptr(hdr));
        switch (hdr.msgId) {
            case MARP_MSG_GET_ITEM:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = c->m_itemId;
                return true;
            case MARP_MSG_GET_AGENT:
                ASSERT(result);
                ASSERT(c->m_hasAgent);
                *static_cast<uint32_t *>(result) = c->m_agent;
                return true;
            case MARP_MSG_GET_SLOT:
                ASSERT(result);
                ASSERT(c->m_hasSlot);
                *static_cast<MarpInventorySlot *>(result) = c->m_slot;
                return true;
            case MARP_MSG_SET_AGENT:
                // The agent travels in the pointer value itself and is never dereferenced, so a
                // null msg sets agent 0 and still counts as set.
                c->m_agent = (uint32_t) reinterpret_cast<uintptr_t>(msg);
                c->m_hasAgent = true;
                return true;
            case MARP_MSG_SET_SLOT:
                // A null msg leaves the earlier slot and its flag as they were, but is still
                // reported as handled.
                if (msg) {
                    c->m_slot = *static_cast<const MarpInventorySlot *>(msg);
                    c->m_hasSlot = true;
                }
                return true;
            default:
                return false;
        }
    }
};

} // namespace

uint32_t MarpGetReasonText (uint32_t reason) {
    // The range check comes before the lookup, so reason 10 and above give 0, just like reason 1.
    return reason < MARKETPLACE_CONFIRM_REMOVAL_REASONS ? s_reasonTexts[reason] : 0;
}

int32_t MarpConfirmRemovalProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // A modal pop-up.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        if (auto * query = static_cast<FrameClassQuery *>(msg); query && query->style)
            *query->style |= FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;
    // The class query also goes on to the instance procedure, as the styles above are only added
    // to those already set.
    return UiCtlInstanceProc<CConfirm>(hdr, msg, result);
}
