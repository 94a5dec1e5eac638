// The customizer's page: the player's customizable items, the chosen one
// at the customizer's price, and the customization.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gmgold.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

namespace {

// Carries a 32-bit value in a message's pointer argument. The result is a number in disguise and
// must not be dereferenced; WordOf turns it back.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// Bit of the page's m_flags: set once a request has gone out, cleared by the failed or done
// broadcast that answers it. While it is set the button stays off and no second request is made.
constexpr uint32_t OUTSTANDING = 1;
constexpr uint32_t TEXT_HELP = 978;
constexpr uint32_t COLOR_CUSTOMIZED = 0xffa0a0a0;
constexpr uint32_t COLOR_NAME = 0xfff0f0f0;

// One row class serves both the inventory's cells and the page's detail, told apart by IsDetail.
// The detail has the gold child and reports affordability to the page; a cell has the customized
// mark instead and reports nothing.
class CCustomizeItem : public CVnItem {
public:
    // The last state worked out by Check. It starts false, in step with the button that the page
    // creates disabled, so the first report comes when an item becomes affordable.
    bool m_affordable = false;
    // Stays 0 until VN_CUSTOMIZE_ITEM_MSG_SET_PRICE arrives, which the page sends to its detail
    // only.
    uint32_t m_price = 0;

    const wchar_t * FormName () const override { return IsDetail() ? L"VnCustomize-Item-Detail" : L"VnCustomize-Item"; }
    // The children are created before the form is applied to the row. A row with
    // VN_ITEM_STYLE_FORM, such as the detail, does not get its form here.
    void CreateChildren () override {
        FrameSubscribe(m_frameId, UI_MSG_GOLD_CHARACTER_CHANGED);
        if (IsDetail())
            FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG, VN_CELL_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
        else
            FrameSetTextStyle(FrameCreate(m_frameId, 0, VN_CUSTOMIZE_CELL_CHILD_CUSTOMIZED, CtlTextProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_CUSTOMIZED)), L"TxtCustomized"), 2);
        if (!FrameTestStyles(m_frameId, VN_ITEM_STYLE_FORM))
            FrameApplyForm(m_frameId, FormName());
    }
    // Brings colour, mark and affordability in line with the current item. At the first selection
    // the price may still be 0 here, because the page sends the item before the price; the price
    // message then checks again.
    void VnItemUpdate (bool newItem) override {
        CVnItem::VnItemUpdate(newItem);
        const bool customized = m_itemId && ItemCliIsCustomized(m_itemId);
        CtlTextMlSetTextColor(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME), customized ? COLOR_CUSTOMIZED : COLOR_NAME);
        // The detail is skipped because it never creates this child.
        if (!IsDetail())
            FrameShow(FrameGetChild(m_frameId, VN_CUSTOMIZE_CELL_CHILD_CUSTOMIZED), customized);
        Check(false);
    }
    // Reports the affordability when it changed, or always when asked.
    void Check (bool report) {
        // No item is never affordable, and gold equal to the price is enough: at a price of 100,
        // 100 gold passes and 99 does not.
        const bool affordable = m_itemId && ItemCliGetGold() >= m_price && ItemCliCanCustomize(m_itemId);
        if (affordable == m_affordable && !report)
            return;
        m_affordable = affordable;
        if (IsDetail())
            FrameNotifyParent(m_frameId, VN_CELL_NOTIFY_AFFORDABLE, affordable ? 1 : 0, nullptr);
    }
    bool OnMessage (const FrameMsgHdr & hdr, void * msg, void *) override {
        switch (hdr.msgId) {
            case VN_CUSTOMIZE_ITEM_MSG_SET_PRICE:
                m_price = WordOf(msg);
                // A cell has no gold child, so only its stored price changes.
                if (const FrameId gold = FrameGetChild(m_frameId, VN_CELL_CHILD_GOLD))
                    FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, Word(m_price), nullptr);
                Check(false);
                return true;
            // Reports even without a change. After a refusal the page's button is off by the
            // page's own doing while m_affordable is still true, so an ordinary check would stay
            // silent and the button would never come back.
            case VN_CUSTOMIZE_ITEM_MSG_RECHECK:
                Check(true);
                return true;
            case UI_MSG_GOLD_CHARACTER_CHANGED:
                Check(false);
                return true;
            default:
                return false;
        }
    }
};

// Selecting in the inventory fills the detail, the detail reports whether the item can be paid
// for, and that report switches the customize button. A click sends the request and locks the
// button until the vendor broadcast answers.
class CCustomizePage : public UiCtlInstance {
public:
    uint32_t m_price = 0;
    uint32_t m_flags = 0;
    // 0 when nothing is selected; Customize then does nothing.
    uint32_t m_selectedItemId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        // A missing service, or one of another kind, is logged and leaves the price at 0; the
        // page's children are created all the same.
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        if (service && service->kind == CHAR_TRANSACTION_CUSTOMIZE)
            m_price = service->value;
        else
            LogMsg(2, "Vendor: the customize page was given another service, left empty");
        FrameCreate(m_frameId, 0, VN_CUSTOMIZE_CHILD_EXIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnExit");
        FrameCreate(m_frameId, 0, VN_CUSTOMIZE_CHILD_CUSTOMIZE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_CUSTOMIZE)), L"BtnCustomize");
        FrameEnable(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE), 0);
        // Hidden until an item is selected.
        FrameShow(FrameCreate(m_frameId, VN_ITEM_STYLE_DETAIL | VN_ITEM_STYLE_FORM, VN_CUSTOMIZE_CHILD_DETAIL, VnCustomizeItemProc, nullptr, L"ItemDetail"), 0);
        // This lives on the stack and is gone when OnCreate returns, so the inventory has to take
        // what it needs while it is being created. The filter picks the items and the last member
        // makes the cells.
        const VnInventoryCreate inventory = { VN_BAGS_STYLE_EQUIPPED_SHOWN, VnCustomizeFilter, 0, VnCustomizeItemProc };
        FrameCreate(m_frameId, 0, VN_CUSTOMIZE_CHILD_INVENTORY, VnPlayerInventoryProc, const_cast<VnInventoryCreate *>(&inventory), L"PlayerInventory");
        FrameCreate(m_frameId, 0, VN_CUSTOMIZE_CHILD_HELP, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_HELP)), L"TxtHelp");
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameApplyForm(m_frameId, L"VnCustomize");
    }

    // Shows an item in the detail, or empties it for 0. The id is passed by the address of the
    // parameter, which is valid only during the send. The price follows the item so that the final
    // check uses both.
    void Select (uint32_t itemId) {
        const FrameId detail = Child(VN_CUSTOMIZE_CHILD_DETAIL);
        m_selectedItemId = itemId;
        if (itemId) {
            FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
            FrameSendMessage(detail, VN_CUSTOMIZE_ITEM_MSG_SET_PRICE, Word(m_price), nullptr);
            FrameShow(detail, 1);
        } else {
            FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, nullptr, nullptr);
            FrameShow(detail, 0);
            // Switched off directly, because the detail stays silent when its state was already
            // false.
            FrameEnable(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE), 0);
        }
    }

    // Offers the price and the one selected item and asks for nothing in return. If the request is
    // not made, neither the button nor the flag is touched, and the player can click again.
    void Customize () {
        if (!m_selectedItemId || (m_flags & OUTSTANDING))
            return;
        if (!CharCliVendorTransact(CHAR_TRANSACTION_CUSTOMIZE, m_price, 1, &m_selectedItemId, nullptr, 0, 0, nullptr, nullptr))
            return;
        FrameEnable(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE), 0);
        m_flags |= OUTSTANDING;
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_CUSTOMIZE_CHILD_DETAIL:
                // A report of 1 can arrive while a request is under way, for instance when the
                // gold changes. The flag keeps it from enabling the button early.
                if (n.notifyId == VN_CELL_NOTIFY_AFFORDABLE)
                    FrameEnable(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE), n.value && !(m_flags & OUTSTANDING) ? 1 : 0);
                break;
            case VN_CUSTOMIZE_CHILD_INVENTORY:
                // The two notifications carry different things: a selection brings the address of
                // an item id, or null for none, while an activation brings the id itself.
                // Activating the selected item clicks the button rather than calling Customize, so
                // it does nothing while the button is disabled.
                if (n.notifyId == VN_INVENTORY_NOTIFY_SELECTED) {
                    const auto * item = reinterpret_cast<const uint32_t *>((uintptr_t)n.value);
                    Select(item ? *item : 0);
                } else if (n.notifyId == VN_INVENTORY_NOTIFY_ACTIVATED && n.value && n.value == m_selectedItemId && FrameIsEnabled(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE)))
                    FrameSendMessage(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                break;
            case VN_CUSTOMIZE_CHILD_CUSTOMIZE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Customize();
                break;
            case VN_CUSTOMIZE_CHILD_EXIT:
                // The page does not destroy itself; it asks its parent to close it.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Handles the two broadcasts that end a transaction and returns false for every other message.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CCustomizePage *>(Ptr(hdr));
        if (hdr.msgId != UI_MSG_VENDOR_TRANSACTION_FAILED && hdr.msgId != UI_MSG_VENDOR_TRANSACTION_DONE)
            return false;
        // The first word of both messages is read as the transaction kind. An answer to another
        // kind, or one that comes when this page is waiting for nothing, is swallowed without
        // effect.
        if (!msg || *static_cast<const uint32_t *>(msg) != CHAR_TRANSACTION_CUSTOMIZE || !(page->m_flags & OUTSTANDING))
            return true;
        // Cleared before the recheck below, whose report would otherwise find the flag set and
        // leave the button off.
        page->m_flags &= ~OUTSTANDING;
        if (hdr.msgId == UI_MSG_VENDOR_TRANSACTION_FAILED) {
            const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
            // The message of an earlier refusal goes first, so that one frame at most has this
            // child id.
            if (const FrameId old = page->Child(VN_CUSTOMIZE_CHILD_MESSAGE))
                FrameDestroy(old);
            UiCreateMessageFrame(page->m_frameId, VN_CUSTOMIZE_CHILD_MESSAGE, TextEncode(VnGetTransactionErrorText(failed->error, failed->kind)));
            // The page's controls come up to date: the item may still be
            // customized.
            FrameSendMessage(page->Child(VN_CUSTOMIZE_CHILD_DETAIL), VN_CUSTOMIZE_ITEM_MSG_RECHECK, nullptr, nullptr);
        } else
            UiPlaySound(UiArtPath(VN_SOUND_CUSTOMIZE).chars);
        return true;
    }
};

} // namespace

// Returns 0 for an item the inventory shows and 1 for one it leaves out.
uint32_t VnCustomizeFilter (uint32_t itemId, uint32_t) {
    if (!(ItemCliGetData(itemId).flags & ITEM_FLAG_CUSTOMIZABLE))
        return 1;
    // Asked before ItemCliCanCustomize, which turns down an item already customized. Such items
    // stay in the list, marked and in the dimmer name colour, but the button does not enable for
    // them.
    if (ItemCliIsCustomized(itemId))
        return 0;
    return ItemCliCanCustomize(itemId) ? 0 : 1;
}

int32_t VnCustomizePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CCustomizePage>(hdr, msg, result);
}

// Runs the detail and the inventory's cells alike; the frame's style decides which of the two a
// row is.
int32_t VnCustomizeItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemRowProc<CCustomizeItem>(hdr, msg, result);
}
