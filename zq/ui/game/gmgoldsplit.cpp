// The gold split dialog.
#include "zq/ui/game/gmgoldsplit.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmgoldedit.h"

namespace {

// Asks for an amount of money with a gold entry and hands it to the parent when OK is clicked. The
// dialog stores nothing of its own: the entry holds the amount, and the dialog reads it by message
// when needed. Notifications from the entry keep the OK button and the label of the maximum button
// up to date, and they may arrive while the dialog is still creating its children.
constexpr uint32_t TEXT_MAX = 963; // parameter 10: the maximum
constexpr uint32_t TEXT_CANCEL = 24;

// Gives 0 when the entry leaves the result unwritten, as it does while it has no state.
uint32_t EditValue (FrameId dialog, uint32_t msgId) {
    uint32_t value = 0;
    FrameSendMessage(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_EDIT), msgId, nullptr, &value);
    return value;
}

void LabelMax (FrameId dialog, uint32_t maximum) {
    // The entry can report its first maximum before this button is created, so a missing button is
    // an expected case.
    if (const FrameId button = FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_MAX))
        CtlBtnSetCodedText(button, TextEncodeFormat(TEXT_MAX, TEXT_PARAM_CODED_FIRST, ItemCliFormatGold(maximum, ITEM_GOLD_FORMAT_PLAIN), 0));
}

void Create (FrameId dialog, uint32_t style, const GmGoldSplitCreate & create) {
    FrameCreate(dialog, 0, GM_GOLD_SPLIT_CHILD_PROMPT, CtlTextProc, const_cast<wchar_t *>(create.prompt), L"TxtPrompt");
    // Deposit wins if both bits are set, the same order in which the entry picks its limit.
    const uint32_t editStyle = (style & GM_GOLD_SPLIT_STYLE_DEPOSIT) ? GM_GOLD_EDIT_STYLE_DEPOSIT : (style & GM_GOLD_SPLIT_STYLE_WITHDRAW) ? GM_GOLD_EDIT_STYLE_WITHDRAW
                                                                                                                                           : GM_GOLD_EDIT_STYLE_CARRIED;
    const FrameId edit = FrameCreate(dialog, editStyle, GM_GOLD_SPLIT_CHILD_EDIT, GmGoldEditProc, nullptr, L"GoldEdit");
    FrameCreate(dialog, 0x20000, GM_GOLD_SPLIT_CHILD_MAX, UiCtlBtnProc, nullptr, L"BtnMax");
    const FrameId ok = FrameCreate(dialog, 0x24000, GM_GOLD_SPLIT_CHILD_OK, UiCtlBtnProc, const_cast<wchar_t *>(create.okLabel), L"BtnOk");
    // The entry starts at 0, an amount that cannot be confirmed. Its value notifications switch
    // the button from here on.
    FrameEnable(ok, 0);
    FrameCreate(dialog, 0x22000, GM_GOLD_SPLIT_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
    FrameApplyForm(dialog, L"GmGoldSplit");
    // The entry told its maximum while the buttons did not exist yet.
    LabelMax(dialog, EditValue(dialog, GM_GOLD_EDIT_MSG_GET_MAX));
    FrameSetFocus(edit);
}

// A maximum below the minimum closes the dialog; it waits for the creation
// to end when it comes from there.
void OnChild (FrameId dialog, const FrameNotify & n) {
    switch (n.childId) {
        case GM_GOLD_SPLIT_CHILD_EDIT:
            if (n.notifyId == GM_GOLD_EDIT_NOTIFY_VALUE)
                FrameEnable(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_OK), n.value != 0);
            else if (n.notifyId == GM_GOLD_EDIT_NOTIFY_MAX)
                LabelMax(dialog, n.value);
            else if (n.notifyId == GM_GOLD_EDIT_NOTIFY_MAX_BELOW_MIN)
                FrameDestroy(dialog);
            break;
        case GM_GOLD_SPLIT_CHILD_MAX:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                // The entry takes this message without notifying its parent, so the OK button has
                // to be enabled by hand on the next line.
                FrameSendMessage(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_EDIT), GM_GOLD_EDIT_MSG_SET_TO_MAX, nullptr, nullptr);
                FrameEnable(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_OK), 1);
            }
            break;
        case GM_GOLD_SPLIT_CHILD_OK:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                // Read and reported while the entry and the dialog still exist; the destruction
                // comes last.
                const uint32_t value = EditValue(dialog, GM_GOLD_EDIT_MSG_GET_VALUE);
                FrameNotifyParent(dialog, GM_GOLD_SPLIT_NOTIFY_DONE, value, nullptr);
                FrameDestroy(dialog);
            }
            break;
        case GM_GOLD_SPLIT_CHILD_CANCEL:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameDestroy(dialog);
            break;
    }
}

} // namespace

int32_t GmGoldSplitProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            const auto * create = msg ? static_cast<const GmGoldSplitCreate *>(*static_cast<void **>(msg)) : nullptr;
            // The prompt and the OK label come from this parameter, so the dialog cannot be
            // created without it. The slot then gets a plain non-null mark, not a pointer, and
            // there is nothing to free.
            ASSERT(create);
            *hdr.param = reinterpret_cast<void *>(1);
            Create(hdr.frameId, hdr.style, *create);
            break;
        }
        case FRAME_MSG_DESTROY:
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            // Once the dialog is being destroyed, late notifications from its children are
            // dropped, so none of them updates a button or destroys it again.
            if (msg && !FrameIsDestroying(hdr.frameId))
                OnChild(hdr.frameId, *static_cast<const FrameNotify *>(msg));
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
