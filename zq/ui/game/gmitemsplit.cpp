// The item split dialog.
#include "zq/ui/game/gmitemsplit.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"

#include <cwchar>

namespace {

// Runs the dialog that asks how many items of a stack to split off. GmItemSplitProc keeps one
// ItemSplit per frame, from the create message to the destroy message. Typing, the spinner and the
// maximum button all change the number through SetCount, which keeps the count, the edit box and
// the OK button in step. Item updates reread the stack size through ReadMaximum, and removal of
// the item closes the dialog. OK reports the item and count to the parent before the frame is
// destroyed.
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t BUTTON_CLASS_FLAG = 1;
constexpr uint32_t CLASS_FLAGS = 0x30;
// Seven characters and the terminator fit the 16-character buffers the text is read into.
constexpr unsigned EDIT_CHARS = 7;

// State of one dialog, owned through the frame's hdr.param: allocated on create, deleted on
// destroy.
struct ItemSplit {
    FrameId frame;
    uint32_t itemId;
    uint32_t count;
    // Signed and wider than the quantity, so that -1 differs from every uint32_t value and the
    // first read is always taken as a change, even for a stack of 0.
    int64_t maximum; // -1 until read
    // Two values kept for whoever sends the slot messages; the dialog itself does not use them.
    uint32_t slot[2];
};

FrameId Child (const ItemSplit & s, int32_t id) {
    return FrameGetChild(s.frame, id);
}

// Sets the count and makes the controls follow. Zero shows as an empty box, so the user can clear
// it and type anew, and disables OK.
void SetCount (ItemSplit * s, uint32_t n) {
    // Stored before the box is written, because the change notification comes back through
    // OnChild, which falls back on this count.
    s->count = n;
    wchar_t text[16] = {};
    if (n)
        StrPrintf(text, 16, L"%d", (int)n);
    const FrameId edit = Child(*s, GM_ITEM_SPLIT_CHILD_EDIT);
    wchar_t shown[16] = {};
    CtlEditGetText(edit, 16, shown);
    // Writing the box notifies again: only a different text is written.
    if (wcscmp(shown, text))
        CtlEditSetText(edit, text);
    FrameEnable(Child(*s, GM_ITEM_SPLIT_CHILD_OK), n != 0);
}

// Rereads the stack size, relabels the maximum button and lowers a count that no longer fits. With
// 8 chosen of 10, a fall to 5 makes the count 5; a growing stack leaves the count alone.
void ReadMaximum (ItemSplit * s) {
    const uint32_t maximum = ItemCliGetQuantity(s->itemId);
    if (maximum == s->maximum)
        return;
    s->maximum = maximum;
    CtlBtnSetCodedText(Child(*s, GM_ITEM_SPLIT_CHILD_MAX), TextEncodeFormat(GM_ITEM_SPLIT_TEXT_MAX, 1, maximum, 0));
    if (s->count > maximum)
        SetCount(s, maximum);
}

void Create (ItemSplit * s, const GmItemSplitCreate & create) {
    FrameCreate(s->frame, 0, GM_ITEM_SPLIT_CHILD_PROMPT, CtlTextProc, const_cast<wchar_t *>(create.prompt), L"TxtPrompt");
    const FrameId edit = FrameCreate(s->frame, 0x800000, GM_ITEM_SPLIT_CHILD_EDIT, UiCtlEditProc, nullptr, L"EditValue");
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, (void *)(uintptr_t)EDIT_CHARS, nullptr);
    const FrameId spinner = FrameCreate(s->frame, 0x8000, GM_ITEM_SPLIT_CHILD_SPINNER, UiCtlScrollProc, nullptr, L"Spinner");
    const CtlScrollRange range = { 0, 1 };
    FrameSendMessage(spinner, CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&range), nullptr);
    const FrameId buttons[] = {
        FrameCreate(s->frame, 0x224000, GM_ITEM_SPLIT_CHILD_OK, UiCtlBtnProc, const_cast<wchar_t *>(create.okLabel), L"BtnOk"),
        FrameCreate(s->frame, 0x220000, GM_ITEM_SPLIT_CHILD_MAX, UiCtlBtnProc, nullptr, L"BtnMax"),
        FrameCreate(s->frame, 0x222000, GM_ITEM_SPLIT_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel"),
    };
    // A button that was not created has a null id and is skipped.
    for (const FrameId b : buttons)
        if (b)
            FrameSetClassFlags(b, UiCtlBtnProc, BUTTON_CLASS_FLAG, 0);
    FrameApplyForm(s->frame, L"GmItemSplit");
    FrameSubscribe(s->frame, UI_MSG_ITEM_UPDATED);
    FrameSubscribe(s->frame, UI_MSG_ITEM_REMOVED_FROM_BAG);
    // Needs the children in place, since it writes the maximum button's label. It also comes
    // before the first SetCount, whose change notification is checked against the maximum.
    ReadMaximum(s);
    // The count is already 1, but the box is still empty and OK has not been set to match.
    SetCount(s, 1);
    FrameSetFocus(edit);
}

void OnChild (ItemSplit * s, const FrameNotify & n) {
    switch (n.childId) {
        case GM_ITEM_SPLIT_CHILD_EDIT:
            if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                wchar_t text[16] = {};
                CtlEditGetText(Child(*s, GM_ITEM_SPLIT_CHILD_EDIT), 16, text);
                // Automatic base: "0x" hexadecimal, a leading "0" octal.
                const unsigned long n = wcstoul(text, nullptr, 0);
                // A number above the maximum puts the old count back in the box: with 3 of 10
                // chosen, typing 35 shows 3 again. Text without a number parses as 0 and empties
                // the box.
                SetCount(s, n > (unsigned long)s->maximum ? s->count : (uint32_t)n);
            }
            break;
        case GM_ITEM_SPLIT_CHILD_SPINNER: {
            const int64_t next = (int64_t)s->count + (n.notifyId == CTL_SCROLL_NOTIFY_PREV ? 1 : n.notifyId == CTL_SCROLL_NOTIFY_NEXT ? -1
                                                                                                                                      : 0);
            if (next != s->count && next != 0 && next <= s->maximum)
                SetCount(s, (uint32_t)next);
            break;
        }
        case GM_ITEM_SPLIT_CHILD_OK:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                // The answer lives on this stack frame, so the parent has to copy what it wants to
                // keep during the notification.
                GmItemSplitAnswer answer = { s->itemId, s->count };
                FrameNotifyParent(s->frame, GM_ITEM_SPLIT_NOTIFY_DONE, s->count, &answer);
                // Comes last, as the destroy message deletes s.
                FrameDestroy(s->frame);
            }
            break;
        case GM_ITEM_SPLIT_CHILD_MAX:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                // Keeps an unread maximum of -1 from turning into a huge unsigned count.
                SetCount(s, (uint32_t)(s->maximum > 0 ? s->maximum : 0));
                FrameSetFocus(Child(*s, GM_ITEM_SPLIT_CHILD_EDIT));
            }
            break;
        case GM_ITEM_SPLIT_CHILD_CANCEL:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameDestroy(s->frame);
            break;
    }
}

} // namespace

int32_t GmItemSplitProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answered before the test of hdr.param, because the class query needs no dialog state.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        auto * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = CtlDefProc;
        *query->baseFlags |= CLASS_FLAGS;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * s = static_cast<ItemSplit *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!s);
            // For the create message, msg points to a pointer to the GmItemSplitCreate, hence the
            // extra dereference.
            const auto * create = msg ? static_cast<const GmItemSplitCreate *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(create && create->itemId);
            s = new ItemSplit{ hdr.frameId, create->itemId, 1, -1, { 0, 0 } };
            *hdr.param = s;
            // The state is already stored in hdr.param, so a child notification sent during the
            // build finds it.
            Create(s, *create);
            break;
        }
        case FRAME_MSG_CREATED:
            // A stack that fell to one item (or went) while the drag ran
            // has nothing to split.
            if (s && s->maximum <= 1) {
                LogMsg(1, "Gm: no split of item %u: its stack holds %d", s->itemId, (int)s->maximum);
                FrameDestroy(hdr.frameId);
                return 0;
            }
            break;
        case FRAME_MSG_DESTROY:
            // Clearing the pointer afterwards makes later messages fail their test of s instead of
            // reaching freed memory.
            delete s;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            // Notifications from children are dropped once the frame is being destroyed.
            if (s && msg && !FrameIsDestroying(hdr.frameId))
                OnChild(s, *static_cast<const FrameNotify *>(msg));
            break;
        case GM_ITEM_SPLIT_MSG_GET_SLOT:
            if (s && result) {
                auto * out = static_cast<uint32_t *>(result);
                out[0] = s->slot[0];
                out[1] = s->slot[1];
            }
            return 0;
        case GM_ITEM_SPLIT_MSG_SET_SLOT:
            if (s && msg) {
                const auto * in = static_cast<const uint32_t *>(msg);
                s->slot[0] = in[0];
                s->slot[1] = in[1];
            }
            return 0;
        case UI_MSG_ITEM_REMOVED_FROM_BAG: {
            const auto * m = static_cast<const UiMsgItemBagChange *>(msg);
            if (s && m && m->itemId == s->itemId) {
                // With its item out of the bag there is nothing left to split, so the dialog
                // closes without notifying the parent of an answer.
                FrameDestroy(hdr.frameId);
                return 0;
            }
            break;
        }
        case UI_MSG_ITEM_UPDATED:
            // This message carries a bare item id, unlike the removal message with its struct;
            // updates of other items are ignored.
            if (s && msg && *static_cast<const uint32_t *>(msg) == s->itemId)
                ReadMaximum(s);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
