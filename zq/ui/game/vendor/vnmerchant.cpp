// The merchant's pages: the buy page lists the merchant's goods at prices
// made from the item's value and the merchant's factor; the sell page
// buys what the player carries at the item's value. Both send the
// transaction at once and show its outcome.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gmgold.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <cmath>
#include <limits>

namespace {

// The number itself travels in the pointer argument of a frame message, so whoever receives it
// must read it back as a number and not follow it as an address. Widening to uintptr_t first makes
// the cast match the width of a pointer.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// A bit of a page's m_flags: set when a request has been sent, cleared by Outcome when the answer
// of the page's own kind arrives. While it is set, the page sends nothing more.
constexpr uint32_t PAGE_OUTSTANDING = 1;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t CONFIRM_STYLE = 0x254000;
constexpr uint32_t CONFIRM_NAME_FLAGS = 255;

// The encoded text goes in as the creation parameter, which is not const, hence the cast.
FrameId Button (FrameId page, int32_t id, uint32_t text, const wchar_t name[]) {
    return FrameCreate(page, 0, id, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(text)), name);
}

// The style given here is a frame style. A text style has to be set on the finished frame with
// FrameSetTextStyle, as CSellItem does for its count.
FrameId Text (FrameId page, int32_t id, uint32_t style, uint32_t text, const wchar_t name[]) {
    return FrameCreate(page, style, id, CtlTextProc, const_cast<wchar_t *>(TextEncode(text)), name);
}

// The message frame has a fixed child id on the page, so one left from an earlier failure is
// destroyed first and the new text takes its place.
void ShowFailure (FrameId page, int32_t child, const UiMsgVendorFailed & failed) {
    if (const FrameId old = FrameGetChild(page, child))
        FrameDestroy(old);
    UiCreateMessageFrame(page, child, TextEncode(VnGetTransactionErrorText(failed.error, failed.kind)));
}

void PlaySound (uint32_t fileId) {
    UiPlaySound(UiArtPath(fileId).chars);
}

// A page's outcome broadcasts: one of its own kind while its request is
// outstanding clears the request and shows the failure's text in the
// page's message frame, or plays the completion sound; any other changes
// nothing. True for an outcome broadcast.
bool Outcome (uint32_t msgId, const void * msg, uint32_t kind, FrameId page, uint32_t * flags, int32_t messageChild, uint32_t sound) {
    // False leaves every other message to the caller.
    if (msgId != UI_MSG_VENDOR_TRANSACTION_FAILED && msgId != UI_MSG_VENDOR_TRANSACTION_DONE)
        return false;
    // Both outcome messages are read through their first word, so the kind has to stay the first
    // field of each. A sale's failure that reaches the buy page during a purchase is taken as
    // handled here, but the purchase stays outstanding.
    if (!msg || *static_cast<const uint32_t *>(msg) != kind || !(*flags & PAGE_OUTSTANDING))
        return true;
    *flags &= ~PAGE_OUTSTANDING;
    if (msgId == UI_MSG_VENDOR_TRANSACTION_FAILED)
        ShowFailure(page, messageChild, *static_cast<const UiMsgVendorFailed *>(msg));
    else
        PlaySound(sound);
    return true;
}

// The price factor the cell's page gives, 1.0 without one.
float AskFactor (FrameId cell) {
    // The page writes its factor through the pointer before the notification returns. If nobody
    // answers, the 1.0 set here is what comes back.
    float factor = 1.0f;
    FrameNotifyParent(cell, VN_CELL_NOTIFY_FACTOR, 0, &factor);
    return factor;
}

// A notification from a list, unwrapped down to the item's own.
const FrameNotify * Unwrap (const FrameNotify & n) {
    // A list passes on an item's notification inside one of its own, with the address of the inner
    // one in value. The walk ends at the first notification that isn't such a wrapper, at an empty
    // value, or after four levels, so the result can still be a wrapper and callers must check its
    // notifyId.
    const FrameNotify * level = &n;
    for (unsigned depth = 0; depth < 4 && level->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && level->value; ++depth)
        level = reinterpret_cast<const FrameNotify *>((uintptr_t)level->value);
    return level;
}

// A cell that doesn't answer counts as one piece, because the 1 set beforehand stays.
uint32_t CellQuantity (FrameId cell) {
    uint32_t quantity = 1;
    FrameSendMessage(cell, VN_ITEM_MSG_GET_QUANTITY, nullptr, &quantity);
    return quantity;
}

// ---------------------------------------------------------------------------
// Cells.

class CBuyItem : public CVnItem {
public:
    // What the detail last told its page through VN_CELL_NOTIFY_AFFORDABLE. Rows of the list leave
    // it at false.
    bool m_affordable = false;
    // Says whether m_unit can be used. With no item the price function isn't called at all and
    // m_unit keeps its former number, so m_unit counts only while this is true.
    bool m_tradable = false;
    uint32_t m_unit = 0;

    const wchar_t * FormName () const override { return IsDetail() ? L"VnBuy-Item-Detail" : L"VnBuy-Item"; }
    void CreateChildren () override {
        // Rows subscribe as well as the detail, but OnMessage recomputes for the detail alone,
        // since a row's price doesn't depend on the gold carried.
        FrameSubscribe(m_frameId, UI_MSG_GOLD_CHARACTER_CHANGED);
        FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG, VN_CELL_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
        if (IsDetail()) {
            // This lives only until the end of the block, so the quantity control has to take what
            // it needs while it is being created.
            const VnQuantityCreate create = { 1, 1, 1 };
            FrameCreate(m_frameId, 0, VN_BUY_CELL_CHILD_QUANTITY, VnQuantityProc, const_cast<VnQuantityCreate *>(&create), L"QuantityEdit");
        }
        // The row's own form, whoever made it.
        if (!FrameTestStyles(m_frameId, VN_ITEM_STYLE_FORM))
            FrameApplyForm(m_frameId, FormName());
    }
    FrameId QuantityEdit () const { return FrameGetChild(m_frameId, VN_BUY_CELL_CHILD_QUANTITY); }
    // A row has no quantity control and counts as one piece, so it shows the unit price where the
    // detail shows the total.
    uint32_t Quantity () const { return IsDetail() ? VnQuantityGetValue(QuantityEdit()) : 1; }

    // The quantity comes before the price: UpdatePrice reads the control, and in the other order a
    // new item would be priced with the quantity left from the one before.
    void VnItemUpdate (bool newItem) override {
        CVnItem::VnItemUpdate(newItem);
        UpdateQuantity(newItem);
        UpdatePrice(newItem);
    }
    // Fits the detail's quantity control to the item and the gold. A new item starts at one piece,
    // while a change of gold passes newItem as false so that the player's own quantity isn't reset
    // to 1.
    void UpdateQuantity (bool newItem) {
        if (!IsDetail())
            return;
        m_tradable = m_itemId && VnBuyUnitPrice(AskFactor(m_frameId), ItemCliGetValue(m_itemId), &m_unit);
        const bool stackable = (ItemCliGetData(m_itemId).flags & ITEM_FLAG_STACKABLE) != 0;
        // With 95 gold and a unit price of 10 the limit is 9. An item without a price gets 1,
        // which hides the control below because there is nothing to choose.
        const uint32_t maximum = m_tradable ? VnBuyMaxQuantity(m_unit, ItemCliGetGold(), stackable) : 1;
        const FrameId edit = QuantityEdit();
        FrameSendMessage(edit, VN_QUANTITY_MSG_SET_MAX, Word(maximum), nullptr);
        FrameShow(edit, maximum > 1);
        if (newItem)
            FrameSendMessage(edit, VN_QUANTITY_MSG_SET_VALUE, Word(1), nullptr);
    }
    // Works out the unit price again instead of relying on UpdateQuantity, which returns early for
    // a row of the list.
    void UpdatePrice (bool newItem) {
        m_tradable = m_itemId && VnBuyUnitPrice(AskFactor(m_frameId), ItemCliGetValue(m_itemId), &m_unit);
        uint32_t total = 0;
        // False without an item, without a unit price, or when the total doesn't fit 32 bits.
        const bool fits = m_tradable && VnTotalPrice(m_unit, Quantity(), &total);
        if (IsDetail()) {
            // Gold equal to the total is enough: 11 pieces at 10 can be bought with exactly 110.
            const bool affordable = fits && ItemCliGetGold() >= total;
            // A new item is reported even if the answer is the same as before. The page disables
            // its button by itself when the selection is cleared, so m_affordable may no longer
            // match the button, and an affordable item chosen next would otherwise leave it
            // disabled.
            if (affordable != m_affordable || newItem) {
                m_affordable = affordable;
                FrameNotifyParent(m_frameId, VN_CELL_NOTIFY_AFFORDABLE, affordable ? 1 : 0, nullptr);
            }
        }
        // Where no total can be made, the gold frame shows 0.
        FrameSendMessage(FrameGetChild(m_frameId, VN_CELL_CHILD_GOLD), GM_GOLD_MSG_SET_AMOUNT, Word(fits ? total : 0), nullptr);
    }
    bool OnMessage (const FrameMsgHdr & hdr, void * msg, void * result) override {
        switch (hdr.msgId) {
            case VN_ITEM_MSG_GET_QUANTITY:
                // The sender must give a place for the number, as CellQuantity does.
                ASSERT(result);
                *static_cast<uint32_t *>(result) = Quantity();
                return true;
            case UI_MSG_GOLD_CHARACTER_CHANGED:
                // Gold changes both the largest quantity and whether the total can be paid, so
                // both are worked out again, in the same order as in VnItemUpdate.
                if (IsDetail() && m_itemId) {
                    UpdateQuantity(false);
                    UpdatePrice(false);
                }
                return true;
            case FRAME_MSG_CHILD_NOTIFY: {
                const auto * n = static_cast<const FrameNotify *>(msg);
                // A changed quantity alters the total but not the limit, so the price alone is
                // updated.
                if (n && n->childId == VN_BUY_CELL_CHILD_QUANTITY && n->notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
                    UpdatePrice(false);
                    return true;
                }
                return false;
            }
            default:
                return false;
        }
    }
};

class CSellItem : public CVnItem {
public:
    const wchar_t * FormName () const override { return IsDetail() ? L"VnSell-Item-Detail" : L"VnSell-Item"; }
    void CreateChildren () override {
        FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG, VN_CELL_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
        // The detail gets a control to choose how many to sell, a row gets a text with the stack's
        // count. That text is created with frame style 0 and its text style is set afterwards,
        // because the same number used as a frame style would mean something else.
        if (IsDetail()) {
            const VnQuantityCreate create = { 1, 1, 1 };
            FrameCreate(m_frameId, 0, VN_SELL_CELL_CHILD_QUANTITY, VnQuantityProc, const_cast<VnQuantityCreate *>(&create), L"QuantityEdit");
        } else
            FrameSetTextStyle(FrameCreate(m_frameId, 0, VN_SELL_CELL_CHILD_QUANTITY_TEXT, CtlTextProc, nullptr, L"TxtQuantity"), VN_STACK_COUNT_STYLE);
        // A frame created with VN_ITEM_STYLE_FORM is passed over here. The sell page gives that
        // style to its detail.
        if (!FrameTestStyles(m_frameId, VN_ITEM_STYLE_FORM))
            FrameApplyForm(m_frameId, FormName());
    }
    // A row counts as one piece even when its text shows a larger stack, so its gold frame shows
    // the price of a single piece.
    uint32_t Quantity () const { return IsDetail() ? VnQuantityGetValue(FrameGetChild(m_frameId, VN_SELL_CELL_CHILD_QUANTITY)) : 1; }

    void VnItemUpdate (bool newItem) override {
        CVnItem::VnItemUpdate(newItem);
        const uint32_t stack = ItemCliGetQuantity(m_itemId);
        if (IsDetail()) {
            const FrameId edit = FrameGetChild(m_frameId, VN_SELL_CELL_CHILD_QUANTITY);
            // The limit has to be raised before the value is set, since the control cuts a value
            // down to its limit: a stack of 12 set while the limit was still 1 would come out as
            // 1. An empty quantity still gives a limit of 1.
            FrameSendMessage(edit, VN_QUANTITY_MSG_SET_MAX, Word(stack ? stack : 1), nullptr);
            FrameShow(edit, stack > 1);
            // A new item offers its whole stack. An update of the same item leaves the quantity
            // the player entered.
            if (newItem)
                FrameSendMessage(edit, VN_QUANTITY_MSG_SET_VALUE, Word(stack), nullptr);
        } else {
            const FrameId text = FrameGetChild(m_frameId, VN_SELL_CELL_CHILD_QUANTITY_TEXT);
            // The count is hidden for a single piece. Its text isn't rewritten then, so the old
            // one stays in the hidden frame.
            FrameShow(text, stack > 1);
            if (stack > 1)
                CtlTextSetCodedText(text, TextEncodeFormat(VN_TEXT_QUANTITY, TEXT_PARAM_NUMBER_FIRST, stack, 0));
        }
        // Last, because the detail's price depends on the quantity set above.
        UpdatePrice();
    }
    void UpdatePrice () {
        uint32_t unit = 0;
        uint32_t total = 0;
        // Twelve pieces of value 4 show 48. Unlike the buy cell, this one reports nothing to its
        // page, which decides through Sellable whether its button is enabled.
        const bool fits = m_itemId && VnSellUnitPrice(ItemCliGetValue(m_itemId), &unit) && VnTotalPrice(unit, Quantity(), &total);
        FrameSendMessage(FrameGetChild(m_frameId, VN_CELL_CHILD_GOLD), GM_GOLD_MSG_SET_AMOUNT, Word(fits ? total : 0), nullptr);
    }
    bool OnMessage (const FrameMsgHdr & hdr, void * msg, void * result) override {
        switch (hdr.msgId) {
            case VN_ITEM_MSG_GET_QUANTITY:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = Quantity();
                return true;
            // Only a change from the detail's quantity control is handled. Other notifications
            // from children return false.
            case FRAME_MSG_CHILD_NOTIFY: {
                const auto * n = static_cast<const FrameNotify *>(msg);
                if (n && n->childId == VN_SELL_CELL_CHILD_QUANTITY && n->notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
                    UpdatePrice();
                    return true;
                }
                return false;
            }
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------
// Pages.

class CBuyPage : public UiCtlInstance {
public:
    uint32_t m_flags = 0;
    // The one source of the price: the cells ask for it through VN_CELL_NOTIFY_FACTOR and Buy uses
    // it directly, so the amount sent is worked out as the amount shown was.
    float m_factor = 1.0f;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The child is a view, and the frame list that holds the rows is the view's page. Selections
    // and rows go to that inner frame.
    FrameId List () const { return CtlViewGetPage(Child(VN_BUY_CHILD_LIST)); }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        Button(m_frameId, VN_BUY_CHILD_BUY, VN_TEXT_BUY, L"BtnBuy");
        Button(m_frameId, VN_BUY_CHILD_EXIT, VN_TEXT_EXIT, L"BtnExit");
        CtlViewFrameDef listDef = { 0, CtlFrameListSelectProc, nullptr };
        const FrameId list = FrameCreate(m_frameId, 0x20000, VN_BUY_CHILD_LIST, UiCtlViewProc, &listDef, L"ListItems");
        FrameAddClass(list, UiCtlBackgroundProc, 0);
        FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG | GM_GOLD_STYLE_CHARACTER, VN_BUY_CHILD_GOLD, GmGoldProc, nullptr, L"GoldInv");
        const FrameId detail = FrameCreate(m_frameId, VN_ITEM_STYLE_DETAIL | VN_ITEM_STYLE_FORM, VN_BUY_CHILD_DETAIL, VnBuyItemProc, nullptr, L"Detail");
        // Hidden until a row is selected.
        FrameShow(detail, 0);
        Text(m_frameId, VN_BUY_CHILD_HELP, 0, VN_TEXT_BUY_HELP, L"TxtHelp");
        CtlTextSetColor(Text(m_frameId, VN_BUY_CHILD_GOLD_TEXT, 0, VN_TEXT_GOLD, L"TxtGold"), VN_COLOR_HIGHLIGHT);
        // The button starts disabled and is enabled by the detail's notification that the chosen
        // item can be paid for.
        FrameEnable(Child(VN_BUY_CHILD_BUY), 0);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        if (!service || service->kind != CHAR_TRANSACTION_BUY) {
            LogMsg(2, "Vendor: the buy page was given another service, left empty");
            return;
        }
        m_factor = service->factor;
        // An unusable factor is logged but kept. The goods are still listed, and VnBuyUnitPrice
        // refuses the factor for each of them, so their gold shows 0 and the button stays
        // disabled.
        if (!std::isfinite(m_factor) || m_factor < 0)
            LogMsg(2, "Vendor: the merchant's price factor is out of range: nothing can be bought");
        // Without an array of ids the count isn't used, whatever it says.
        const unsigned count = service->itemIds ? service->count : 0;
        for (unsigned i = 0; i < count; ++i) {
            // A copy of its own, because its address is handed to the new row as the creation
            // parameter.
            uint32_t itemId = service->itemIds[i];
            // The item id is also the row's id in the list, so it must be neither 0 nor in use
            // already. Of the ids 600, 600, 601 the second is left out and the loop goes on with
            // 601.
            if (!itemId || CtlFrameListGetItemFrameId(List(), (int32_t)itemId)) {
                LogMsg(1, "Vendor: merchant item %u listed twice or empty, left out", itemId);
                continue;
            }
            CtlFrameListAddItem(List(), VN_ITEM_STYLE_FORM, (int32_t)itemId, VnBuyItemProc, &itemId);
        }
        FrameApplyForm(m_frameId, L"VnBuy");
    }

    // Sends the purchase of the detail's item in the detail's quantity. The price is worked out
    // again from the item's value and the page's factor, not read back from the gold frame.
    void Buy () {
        if (m_flags & PAGE_OUTSTANDING) {
            LogMsg(1, "Vendor: a purchase is under way, the next waits for its outcome");
            return;
        }
        const FrameId detail = Child(VN_BUY_CHILD_DETAIL);
        const uint32_t itemId = VnItemGetItemId(detail);
        if (!itemId)
            return;
        const uint32_t quantity = CellQuantity(detail);
        uint32_t unit = 0;
        uint32_t total = 0;
        // An item without a price, or a total past 32 bits, sends nothing. A price of 0 does go
        // through: a factor of 0 gives free goods.
        if (!VnBuyUnitPrice(m_factor, ItemCliGetValue(itemId), &unit) || !VnTotalPrice(unit, quantity, &total)) {
            LogMsg(1, "Vendor: item %u has no price, not bought", itemId);
            return;
        }
        const uint32_t quantities[1] = { quantity };
        // Gold goes out and one item comes in, so the total stands on the giving side and the
        // received gold is 0. The flag is set only if the request was accepted, for otherwise no
        // outcome would come to clear it and the page would refuse every later purchase.
        if (CharCliVendorTransact(CHAR_TRANSACTION_BUY, total, 0, nullptr, nullptr, 0, 1, &itemId, quantities))
            m_flags |= PAGE_OUTSTANDING;
    }

    void OnChildNotify (const FrameNotify & n) override {
        // This serves the detail, which asks the page directly and so comes before the switch on
        // the child. The same question from a row arrives wrapped by the list and is answered
        // further down.
        if (n.notifyId == VN_CELL_NOTIFY_FACTOR && n.param) {
            *static_cast<float *>(n.param) = m_factor;
            return;
        }
        switch (n.childId) {
            case VN_BUY_CHILD_DETAIL:
                if (n.notifyId == VN_CELL_NOTIFY_AFFORDABLE)
                    FrameEnable(Child(VN_BUY_CHILD_BUY), n.value ? 1 : 0);
                break;
            case VN_BUY_CHILD_LIST:
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
                    const FrameId detail = Child(VN_BUY_CHILD_DETAIL);
                    uint32_t itemId = n.value;
                    // Setting the item makes the detail work out its price and notify this page
                    // again before the call returns, which sets the button's state. Nothing more
                    // is needed here for the button.
                    FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
                    FrameShow(detail, 1);
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
                    const FrameId detail = Child(VN_BUY_CHILD_DETAIL);
                    FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, nullptr, nullptr);
                    FrameShow(detail, 0);
                    // Done after the detail was cleared, so that nothing the detail reports
                    // meanwhile can leave the button enabled without an item.
                    FrameEnable(Child(VN_BUY_CHILD_BUY), 0);
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
                    // A double click on a row is passed on as a click on the button, and only if
                    // that is enabled, so it takes the same way through Buy as the button does. It
                    // buys what the detail holds.
                    const FrameNotify * item = Unwrap(n);
                    if (item->notifyId == VN_CELL_NOTIFY_FACTOR && item->param)
                        *static_cast<float *>(item->param) = m_factor;
                    else if (item->notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICK && FrameIsEnabled(Child(VN_BUY_CHILD_BUY)))
                        FrameSendMessage(Child(VN_BUY_CHILD_BUY), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                }
                break;
            case VN_BUY_CHILD_BUY:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Buy();
                break;
            case VN_BUY_CHILD_EXIT:
                // The page doesn't destroy itself, it asks its parent to close.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Handles the outcome broadcasts. It is static and gets its page from the message header. True
    // means the message was an outcome, even one that changed nothing.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CBuyPage *>(Ptr(hdr));
        return Outcome(hdr.msgId, msg, CHAR_TRANSACTION_BUY, page->m_frameId, &page->m_flags, VN_BUY_CHILD_MESSAGE, VN_SOUND_BUY);
    }
};

class CSellPage : public UiCtlInstance {
public:
    uint32_t m_flags = 0;
    // The item that Sell sends, 0 for none. Select changes it together with the detail, so that
    // the quantity read from the detail belongs to this item.
    uint32_t m_selectedItemId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        // Another service is logged and no more, because the goods shown here come from the
        // player's inventory and nothing is read from the service after this.
        if (!service || service->kind != CHAR_TRANSACTION_SELL)
            LogMsg(2, "Vendor: the sell page was given another service");
        Button(m_frameId, VN_SELL_CHILD_EXIT, VN_TEXT_EXIT, L"BtnExit");
        Button(m_frameId, VN_SELL_CHILD_SELL, VN_TEXT_SELL, L"BtnSell");
        const FrameId detail = FrameCreate(m_frameId, VN_ITEM_STYLE_DETAIL | VN_ITEM_STYLE_FORM, VN_SELL_CHILD_DETAIL, VnSellItemProc, nullptr, L"ItemDetail");
        FrameShow(detail, 0);
        FrameEnable(Child(VN_SELL_CHILD_SELL), 0);
        // The inventory builds its rows with VnSellItemProc, so they are the same cells as the
        // detail without the detail style. It is created after the detail and the button because
        // it can select an item as soon as the page opens, and Select needs both.
        const VnInventoryCreate inventory = { 0, nullptr, 0, VnSellItemProc };
        FrameCreate(m_frameId, 0, VN_SELL_CHILD_INVENTORY, VnPlayerInventoryProc, const_cast<VnInventoryCreate *>(&inventory), L"PlayerInventory");
        Text(m_frameId, VN_SELL_CHILD_HELP, 0, VN_TEXT_SELL_HELP, L"TxtHelp");
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameApplyForm(m_frameId, L"VnSell");
    }

    // VnSellUnitPrice accepts a value of 0 and gives the price 0, so the price is tested too: an
    // item worth nothing can be selected but not sold.
    static bool Sellable (uint32_t itemId) {
        uint32_t unit = 0;
        return VnSellUnitPrice(ItemCliGetValue(itemId), &unit) && unit;
    }

    void Select (uint32_t itemId) {
        // An open question has to go first. Its Yes sells m_selectedItemId, so a box that asked
        // about the former item would sell the newly selected one.
        if (const FrameId box = Child(VN_SELL_CHILD_CONFIRM))
            FrameDestroy(box);
        const FrameId detail = Child(VN_SELL_CHILD_DETAIL);
        m_selectedItemId = itemId;
        if (itemId) {
            FrameEnable(Child(VN_SELL_CHILD_SELL), Sellable(itemId) ? 1 : 0);
            FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
            FrameShow(detail, 1);
        } else {
            FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, nullptr, nullptr);
            FrameShow(detail, 0);
            FrameEnable(Child(VN_SELL_CHILD_SELL), 0);
        }
    }

    // Reached straight from the button for an ordinary item, or from the Yes of the question. The
    // quantity is read from the detail at this moment, so a change made while the box was open
    // counts.
    void Sell () {
        if (m_flags & PAGE_OUTSTANDING) {
            LogMsg(1, "Vendor: a sale is under way, the next waits for its outcome");
            return;
        }
        const uint32_t itemId = m_selectedItemId;
        const uint32_t quantity = CellQuantity(Child(VN_SELL_CHILD_DETAIL));
        uint32_t unit = 0;
        uint32_t total = 0;
        // Twelve pieces at 4 give 48. No selection, no price or a total past 32 bits sends
        // nothing.
        if (!itemId || !VnSellUnitPrice(ItemCliGetValue(itemId), &unit) || !VnTotalPrice(unit, quantity, &total)) {
            LogMsg(1, "Vendor: item %u has no price, not sold", itemId);
            return;
        }
        const uint32_t quantities[1] = { quantity };
        // The mirror of a purchase: no gold given, one item given, the total received as gold and
        // no item received. As there, the flag follows the accepted request.
        if (CharCliVendorTransact(CHAR_TRANSACTION_SELL, 0, 1, &itemId, quantities, total, 0, nullptr, nullptr))
            m_flags |= PAGE_OUTSTANDING;
    }

    void AskOrSell () {
        const uint32_t itemId = m_selectedItemId;
        // The button is checked again so that a click notification for an item with no price ends
        // here.
        if (!itemId || !FrameIsEnabled(Child(VN_SELL_CHILD_SELL)))
            return;
        // ITEM_EQUIP_SLOTS is the answer for an item that isn't worn, so any other slot asks. A
        // customized item, one with a slot in a bag, or one with either confirmation flag asks as
        // well.
        const bool ask = ItemCliIsCustomized(itemId) || ItemCliGetEquippedSlot(itemId) != ITEM_EQUIP_SLOTS || ItemCliGetSlotInBag(itemId) || (ItemCliGetData(itemId).flags & (ITEM_FLAG_CONFIRM_SALE | ITEM_FLAG_CONFIRM_SALE_B));
        if (!ask) {
            Sell();
            return;
        }
        // The box has a fixed child id, so a second click replaces the open question instead of
        // adding another.
        if (const FrameId old = Child(VN_SELL_CHILD_CONFIRM))
            FrameDestroy(old);
        // The name is itself coded text and goes into the sentence as a coded parameter.
        const wchar_t * text = TextEncodeFormat(VN_TEXT_SELL_CONFIRM, TEXT_PARAM_CODED_FIRST, ItemCliGetNameSimple(itemId, CONFIRM_NAME_FLAGS, 0), 0);
        const FrameId box = FrameCreate(m_frameId, CONFIRM_STYLE, VN_SELL_CHILD_CONFIRM, UiCtlDlgMsgProc, const_cast<wchar_t *>(text), nullptr);
        FrameAddClass(box, UiCtlDlgProc, 0);
        FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
        FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_SELL_CHILD_INVENTORY:
                if (n.notifyId == VN_INVENTORY_NOTIFY_SELECTED) {
                    // The two inventory notifications use value differently. For a selection it is
                    // the address of an item id, or 0 when nothing is selected; for an activation
                    // it is the id itself. An activation clicks the button only for the item
                    // already selected.
                    const auto * item = reinterpret_cast<const uint32_t *>((uintptr_t)n.value);
                    Select(item ? *item : 0);
                } else if (n.notifyId == VN_INVENTORY_NOTIFY_ACTIVATED && n.value && n.value == m_selectedItemId)
                    FrameSendMessage(Child(VN_SELL_CHILD_SELL), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                break;
            case VN_SELL_CHILD_SELL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    AskOrSell();
                break;
            case VN_SELL_CHILD_CONFIRM:
                // Yes goes directly to Sell, since going through AskOrSell would ask again. Other
                // notifications from the box do nothing here.
                if (n.notifyId == DLG_MSG_NOTIFY_YES)
                    Sell();
                break;
            case VN_SELL_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // The same handling as on the buy page, with the sale's kind, so each page passes over the
    // other's outcomes.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CSellPage *>(Ptr(hdr));
        return Outcome(hdr.msgId, msg, CHAR_TRANSACTION_SELL, page->m_frameId, &page->m_flags, VN_SELL_CHILD_MESSAGE, VN_SOUND_SELL);
    }
};

} // namespace

bool VnBuyUnitPrice (float factor, uint32_t value, uint32_t * price) {
    *price = 0;
    if (value > VN_ITEM_VALUE_MAX || !std::isfinite(factor) || factor < 0)
        return false;
    // In double, so that a large value keeps its digits, which a float product could lose.
    const double raw = 2.0 * (double)factor * (double)value;
    // Rounding adds 0.5 and drops the fraction, so anything below 4294967295.5 ends at 4294967295
    // or less and fits. A larger number must not reach the conversion, whose result would be
    // undefined.
    if (!(raw < 4294967295.5)) {
        LogMsg(1, "Vendor: a price of %g gold past the purse, not offered", raw);
        return false;
    }
    *price = (uint32_t)std::floor(raw + 0.5);
    return true;
}

// The merchant's factor plays no part here. At a factor of 1 an item of value 5 costs 10 and sells
// for 5. A value of 0 is a valid price of 0, and callers that need more must test it.
bool VnSellUnitPrice (uint32_t value, uint32_t * price) {
    *price = 0;
    if (value > VN_ITEM_VALUE_MAX)
        return false;
    *price = value;
    return true;
}

bool VnTotalPrice (uint32_t unit, uint32_t quantity, uint32_t * total) {
    // The product of two 32-bit numbers always fits 64 bits, so the overflow can be seen: 0x10000
    // times 0x10000 is one past the largest total and is refused with a total of 0.
    const uint64_t t = (uint64_t)unit * quantity;
    *total = t > std::numeric_limits<uint32_t>::max() ? 0 : (uint32_t)t;
    return t <= std::numeric_limits<uint32_t>::max();
}

// The pieces the gold pays for, held between 1 and the cap for the kind of item. With 500 gold at
// 10 a piece, a stackable item gives 50 and a single one is cut to its cap of 10. The lower bound
// means that 1 doesn't prove the item can be paid for.
uint32_t VnBuyMaxQuantity (uint32_t unit, uint32_t gold, bool stackable) {
    // A free item would divide by 0, so it starts from the largest number and ends at the cap.
    uint32_t maximum = unit ? gold / unit : std::numeric_limits<uint32_t>::max();
    if (maximum < 1)
        maximum = 1;
    const uint32_t cap = stackable ? VN_BUY_MAX_STACKABLE : VN_BUY_MAX_SINGLE;
    return maximum < cap ? maximum : cap;
}

int32_t VnBuyPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CBuyPage>(hdr, msg, result);
}

int32_t VnSellPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CSellPage>(hdr, msg, result);
}

// Used for the rows of the buy list and for the detail alike. The frame's style tells the cell
// which of the two it is.
int32_t VnBuyItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemRowProc<CBuyItem>(hdr, msg, result);
}

int32_t VnSellItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemRowProc<CSellItem>(hdr, msg, result);
}
