// The upgrade confirmation window.
#include "zq/ui/game/inventory/invupgrade.h"

#include "zq/ui/game/controls/itemctl.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <string>

namespace {

// Builds the window's children from the create record, lays them out by taking strips off one
// rectangle, and gives the item client a single answer, confirm or cancel. The flag m_done keeps
// it single: the confirm button, the close query and the destruction each test and set it, so the
// first to come decides. The prompt names the component and the target, while icon, name and
// description come from the preview item. Child ids tie the buttons to OnChildNotify and the
// children to OnLayout.
constexpr uint32_t TEXT_CANCEL = 24;

class CUpgrade : public UiCtlInstance {
public:
    bool m_confirmed = false;
    bool m_done = false; // confirmed or cancelled

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        // Without a parameter the ids stay 0 and the window is still built.
        InvUpgradeCreate c = {};
        if (param)
            c = *static_cast<const InvUpgradeCreate *>(param);
        const wchar_t * componentName = ItemCliGetNameSimple(c.componentId, 1);
        // Copied before the next name is asked for, so the prompt does not depend on how long the
        // returned pointer stays good. A null name becomes an empty string.
        const std::wstring component = componentName ? componentName : L"";
        const wchar_t * targetName = ItemCliGetNameSimple(c.targetId, 0x41);
        const std::wstring target = targetName ? targetName : L"";
        TArray<wchar_t> text;
        TextEncodeFormatTo(&text, INV_UPGRADE_TEXT_PROMPT, TEXT_PARAM_CODED_FIRST, component.c_str(), TEXT_PARAM_CODED_FIRST + 1, target.c_str(), 0);
        if (const FrameId prompt = FrameCreate(m_frameId, 0x300, INV_UPGRADE_CHILD_TEXT, CtlTextMlProc, nullptr, L"Text"))
            CtlTextMlSetCodedText(prompt, text.Ptr());
        GmCtlItemImageCreate icon = { 0, 0, c.previewId, 0 };
        FrameCreate(m_frameId, 0x300, INV_UPGRADE_CHILD_ICON, GmCtlItemImageProc, &icon, L"Icon");
        if (const FrameId name = FrameCreate(m_frameId, 0x300, INV_UPGRADE_CHILD_NAME, CtlTextMlProc, nullptr, L"Name")) {
            FrameSetTextStyle(name, 7);
            if (const wchar_t * coded = ItemCliGetNameSimple(c.previewId, 0x41))
                CtlTextMlSetCodedText(name, coded);
        }
        // An item without a description leaves the text empty.
        if (const FrameId description = FrameCreate(m_frameId, 0x300, INV_UPGRADE_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, L"Description"))
            if (const wchar_t * coded = ItemCliGetNameText(c.previewId, 0x45))
                CtlTextMlSetCodedText(description, coded);
        // One buffer serves both buttons, so each label must be encoded right before its button is
        // created. Encoding both first would give both buttons the confirm text.
        TextEncodeTo(&text, TEXT_CANCEL);
        FrameCreate(m_frameId, 0x20300, INV_UPGRADE_CHILD_CANCEL, UiCtlBtnProc, text.Ptr(), L"BtnCancel");
        TextEncodeTo(&text, INV_UPGRADE_TEXT_CONFIRM);
        FrameCreate(m_frameId, 0x20300, INV_UPGRADE_CHILD_CONFIRM, UiCtlBtnProc, text.Ptr(), L"BtnConfirm");
    }

    // Any close but the confirmation cancels the upgrade.
    void OnCloseQuery (uint32_t *) override {
        // The flag set here keeps OnDestroy, which follows a close, from cancelling a second time.
        // The close itself is not refused.
        if (!m_done) {
            m_done = true;
            ItemCliUpgradeCancel();
        }
    }
    void OnDestroy () override {
        // Covers a window destroyed directly, without a close query.
        if (!m_done) {
            m_done = true;
            ItemCliUpgradeCancel();
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
            return;
        // Nothing is sent from here: closing leads to OnCloseQuery, which cancels the upgrade.
        if (n.childId == INV_UPGRADE_CHILD_CANCEL)
            FrameClose(m_frameId);
        else if (n.childId == INV_UPGRADE_CHILD_CONFIRM && !m_done) {
            m_confirmed = true;
            // Must be set before FrameDestroy, or OnDestroy would send a cancel right after the
            // confirmation. The destruction stays last, as nothing of the instance may be used
            // after it.
            m_done = true;
            ItemCliUpgradeConfirm();
            FrameDestroy(m_frameId);
        }
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        if (layout.width <= 0 || layout.height <= 0)
            return;
        // The gaps are half a text line and so follow the font: a height of 16 gives gaps of 8.
        const float h = FrameGetTextHeight(m_frameId);
        // What is left of the window. Each placement and margin works on this same rectangle, so
        // the order of the calls is the layout.
        MathRect m = { 0, 0, layout.width, layout.height };
        FrameMarginsParams p = {};
        if (const FrameId text = Child(INV_UPGRADE_CHILD_TEXT))
            FrameMarginsPlace(text, 0x114, &m, &p);
        FrameMarginsConsume(h / 2, FRAME_MARGINS_TOP, &m);
        // Kept because the two buttons and the gap between them use up width. It is restored
        // below, so the icon and texts get the full width again, while height already taken stays
        // taken.
        const float left = m.x0, right = m.x1;
        if (const FrameId cancel = Child(INV_UPGRADE_CHILD_CANCEL)) {
            // Cleared before each placement, since the call gets the parameters by address and the
            // next child must not inherit them.
            p = {};
            FrameMarginsPlace(cancel, 0x89, &m, &p);
        }
        FrameMarginsConsume(h / 2, FRAME_MARGINS_RIGHT, &m);
        if (const FrameId confirm = Child(INV_UPGRADE_CHILD_CONFIRM)) {
            p = {};
            FrameMarginsPlace(confirm, 0x109, &m, &p);
        }
        m.x0 = left;
        m.x1 = right;
        FrameMarginsConsume(h / 2, FRAME_MARGINS_TOP | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_LEFT, &m);
        if (const FrameId icon = Child(INV_UPGRADE_CHILD_ICON)) {
            // The icon is the one child with its own figures, 52 and 64; the others are placed
            // with empty parameters.
            p = { 1 | 8, 52, 64, 0, 0, 0, 0 };
            FrameMarginsPlace(icon, 0x94, &m, &p);
        }
        FrameMarginsConsume(h / 2, FRAME_MARGINS_LEFT, &m);
        if (const FrameId name = Child(INV_UPGRADE_CHILD_NAME)) {
            p = {};
            FrameMarginsPlace(name, 0x114, &m, &p);
        }
        FrameMarginsConsume(h / 2, FRAME_MARGINS_TOP, &m);
        if (const FrameId description = Child(INV_UPGRADE_CHILD_DESCRIPTION)) {
            p = {};
            FrameMarginsPlace(description, 0x14, &m, &p);
        }
    }
};

} // namespace

int32_t InvUpgrade (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CUpgrade>(hdr, msg, result);
}
