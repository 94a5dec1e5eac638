// The trader's pages: the player never trades at a price the client
// assumes. The buy page lists the trader's goods, the sell page what the
// player carries that the trader takes (with price estimates asked for in
// the background); either page asks for a quote of the selected item and
// only then buys or sells at exactly that price.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmtipitem.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <cstring>
#include <vector>

namespace {

// Frame messages carry small values in the pointer-sized msg slot itself rather than pointing at
// them. The step through uintptr_t widens the 32-bit value to pointer width first, and WordOf
// undoes it, so Word(25) arrives as 25. A pointer made this way must not be dereferenced.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
// Inverse of Word: it keeps the low 32 bits, so a null msg reads as 0. Use it just for messages
// whose sender packed the value with Word.
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// The TEXT_ constants are text ids handed to TextEncode or returned by the cells' LabelText and
// UnknownText. The two pages use separate sets, so a change to one page's wording leaves the other
// alone.
constexpr uint32_t TEXT_BUY_GOLD_LABEL = 1053;
constexpr uint32_t TEXT_BUY_GOLD_UNKNOWN = 1054;
constexpr uint32_t TEXT_SELL_GOLD_LABEL = 1062;
constexpr uint32_t TEXT_SELL_GOLD_UNKNOWN = 1063;
constexpr uint32_t TEXT_BUY_QUOTE = 1050;
constexpr uint32_t TEXT_BUY_HELP = 1051;
constexpr uint32_t TEXT_BUY_HELP_ALT = 99907;
constexpr uint32_t TEXT_BUY_HELP_QUOTE = 1052;
constexpr uint32_t TEXT_SELL_QUOTE = 1057;
constexpr uint32_t TEXT_SELL_HELP = 1058;
constexpr uint32_t TEXT_SELL_HELP_QUOTE = 1059;
constexpr uint32_t COLOR_LABEL = 0xffa0a0a0;
// Used for the quantity text when the player holds less than one whole batch, which is also when
// the sell page refuses to ask for a quote.
constexpr uint32_t COLOR_SHORT = 0xfffc423b;
// Compared with the error of a failed transaction on the buy page; on a match the item is taken
// out of the trader's list.
constexpr uint32_t ERROR_ITEM_GONE = 10;
// Starting capacity of the estimate queue, not a limit: the vector still grows if the player
// carries more.
constexpr unsigned ESTIMATE_QUEUE_RESERVE = 32;

// Creates a button with its caption passed as the creation parameter. The const_cast is there
// because that parameter is not const. Position and size are not set here; the pages apply a named
// form after all their children exist.
FrameId Button (FrameId page, int32_t id, uint32_t text, const wchar_t name[]) {
    return FrameCreate(page, 0, id, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(text)), name);
}

FrameId Text (FrameId page, int32_t id, uint32_t style, uint32_t text, const wchar_t name[]) {
    return FrameCreate(page, style, id, CtlTextProc, const_cast<wchar_t *>(TextEncode(text)), name);
}

void Background (FrameId page) {
    const FrameId background = FrameCreate(page, 0, VN_TRADE_CHILD_BACKGROUND, UiCtlBackgroundProc, nullptr, L"QuoteBackground");
    FrameSetLayer(background, -1);
}

// Shows at most one failure message a page: an earlier one under the same child id is destroyed
// first, so repeated failures replace each other instead of piling up.
void ShowFailure (FrameId page, int32_t child, const UiMsgVendorFailed & failed) {
    if (const FrameId old = FrameGetChild(page, child))
        FrameDestroy(old);
    UiCreateMessageFrame(page, child, TextEncode(VnGetTransactionErrorText(failed.error, failed.kind)));
}

void PlaySound (uint32_t fileId) {
    UiPlaySound(UiArtPath(fileId).chars);
}

// Word 4 of a trader's service: its class, an integer in the factor's
// place.
uint32_t TraderClass (const UiMsgVendorService & service) {
    uint32_t traderClass;
    // Copies the bytes as they stand, so no numeric conversion is applied to the factor on the
    // way.
    std::memcpy(&traderClass, &service.factor, sizeof(traderClass));
    return traderClass;
}

// ---------------------------------------------------------------------------
// Cells: a price of 0 is not known.

class CTradeItem : public CVnItem {
public:
    uint32_t m_price = 0;

    virtual uint32_t LabelText () const = 0;
    virtual uint32_t UnknownText () const = 0;
    // Call this from CreateChildren before the form is applied, so the form finds the children it
    // lays out. A list cell ends with ShowPrice, which settles at once whether the gold or the
    // unknown text is visible; a detail frame gets its amount when the page sends a price.
    void CreatePriceChildren () {
        FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG, VN_CELL_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
        if (IsDetail())
            return;
        CtlTextSetColor(Text(m_frameId, VN_TRADE_CELL_CHILD_GOLD_LABEL, 0, LabelText(), L"TxtGoldLabel"), COLOR_LABEL);
        Text(m_frameId, VN_TRADE_CELL_CHILD_GOLD_UNKNOWN, 0, UnknownText(), L"TxtGoldUnknown");
        ShowPrice();
    }
    void ShowPrice () {
        // The amount is sent even when it is 0, but in a list cell the gold frame is then hidden.
        // Gold and unknown text are exact opposites: a price of 120 shows the gold, a price of 0
        // shows the unknown text.
        const FrameId gold = FrameGetChild(m_frameId, VN_CELL_CHILD_GOLD);
        FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, Word(m_price), nullptr);
        // A detail frame has no unknown text to toggle, and its visibility is governed by the
        // page, which shows the whole frame once a quote is in.
        if (IsDetail())
            return;
        FrameShow(gold, m_price != 0);
        FrameShow(FrameGetChild(m_frameId, VN_TRADE_CELL_CHILD_GOLD_UNKNOWN), m_price == 0);
    }
    virtual bool OnTradeMessage (const FrameMsgHdr &, void *) { return false; }
    // The price message is handled here for both kinds of cell; the rest goes to the derived
    // class. False means the message was not handled.
    bool OnMessage (const FrameMsgHdr & hdr, void * msg, void *) override {
        if (hdr.msgId == VN_TRADE_ITEM_MSG_SET_PRICE) {
            m_price = WordOf(msg);
            ShowPrice();
            return true;
        }
        return OnTradeMessage(hdr, msg);
    }
};

class CTradeBuyItem : public CTradeItem {
public:
    uint32_t LabelText () const override { return TEXT_BUY_GOLD_LABEL; }
    uint32_t UnknownText () const override { return TEXT_BUY_GOLD_UNKNOWN; }
    const wchar_t * FormName () const override { return IsDetail() ? L"VnTradeBuy-Item-Detail" : L"VnTradeBuy-Item"; }
    void CreateChildren () override {
        CreatePriceChildren();
        // Cells created with VN_ITEM_STYLE_FORM skip this step. The pages pass that style for
        // their detail frames, and the buy page for its list rows as well.
        if (!FrameTestStyles(m_frameId, VN_ITEM_STYLE_FORM))
            FrameApplyForm(m_frameId, FormName());
    }
};

class CTradeSellItem : public CTradeItem {
public:
    // Items that make up one sale. It is a divisor in VnItemUpdate, so it must stay at least 1;
    // the batch message below turns 0 into 1.
    uint32_t m_batchSize = 1;

    uint32_t LabelText () const override { return TEXT_SELL_GOLD_LABEL; }
    uint32_t UnknownText () const override { return TEXT_SELL_GOLD_UNKNOWN; }
    // List cells have two layouts, picked by the item's stackable flag, so the answer can change
    // when the cell is given another item. VnItemUpdate reapplies the form for that reason.
    const wchar_t * FormName () const override {
        if (IsDetail())
            return L"VnTradeSell-Item-Detail";
        return (ItemCliGetData(m_itemId).flags & ITEM_FLAG_STACKABLE) ? L"VnTradeSell-Item" : L"VnTradeSell-Item-NonStackable";
    }
    void CreateChildren () override {
        CreatePriceChildren();
        if (!IsDetail())
            FrameSetTextStyle(FrameCreate(m_frameId, 0, VN_TRADE_SELL_CELL_CHILD_QUANTITY, CtlTextProc, nullptr, L"TxtQuantity"), VN_STACK_COUNT_STYLE);
        if (!FrameTestStyles(m_frameId, VN_ITEM_STYLE_FORM))
            FrameApplyForm(m_frameId, FormName());
    }
    // Runs for a new item as well as for a changed quantity or batch size. The form is applied
    // before the base update, and the quantity text is dealt with last.
    void VnItemUpdate (bool newItem) override {
        // The list form depends on whether the item stacks.
        if (newItem && !IsDetail())
            FrameApplyForm(m_frameId, FormName());
        CVnItem::VnItemUpdate(newItem);
        if (IsDetail())
            return;
        const FrameId text = FrameGetChild(m_frameId, VN_TRADE_SELL_CELL_CHILD_QUANTITY);
        const uint32_t quantity = m_itemId ? ItemCliGetQuantity(m_itemId) : 0;
        // The count is hidden when it would say nothing: with a batch of 1, a single item shows no
        // number while a stack of 2 does. With a larger batch it is shown for any item, so the
        // player can see when the stack is too small.
        const bool shown = m_itemId && (m_batchSize > 1 || quantity > m_batchSize);
        FrameShow(text, shown);
        if (!shown)
            return;
        // Counts whole batches, not items, rounding down. With a batch of 10, 25 items show 2 in
        // the highlight colour, while 7 items show 0 in the short colour because no sale is
        // possible yet.
        CtlTextSetCodedText(text, TextEncodeFormat(VN_TEXT_QUANTITY, TEXT_PARAM_NUMBER_FIRST, quantity / m_batchSize, 0));
        CtlTextSetColor(text, quantity < m_batchSize ? COLOR_SHORT : VN_COLOR_HIGHLIGHT);
    }
    void VnItemSetTooltip () override {
        // Batches of two or more: the stack tooltip's line of whole
        // batches under the item's.
        if (m_batchSize < 2) {
            const GmTipItemCreate tip = { m_itemId, VN_ITEM_TIP_SECTIONS };
            FrameSetTooltip(m_frameId, 0, GmTipItemProc, &tip, sizeof(tip));
        } else {
            const GmTipItemPairCreate tip = { m_itemId, m_batchSize, VN_ITEM_TIP_SECTIONS };
            FrameSetTooltip(m_frameId, 0, GmTipItemStackProc, &tip, sizeof(tip));
        }
    }
    bool OnTradeMessage (const FrameMsgHdr & hdr, void * msg) override {
        if (hdr.msgId != VN_TRADE_ITEM_MSG_SET_BATCH)
            return false;
        // A batch size of 0 becomes 1, which keeps the division in VnItemUpdate defined.
        m_batchSize = WordOf(msg) ? WordOf(msg) : 1;
        // The kind of tooltip depends on the batch size, so it has to be rebuilt here;
        // VnItemUpdate below refreshes just the count and its colour. Empty cells and detail
        // frames are left without this tooltip.
        if (m_itemId && !IsDetail())
            VnItemSetTooltip();
        VnItemUpdate(false);
        return true;
    }
};

// ---------------------------------------------------------------------------
// The buy page.

struct ProfessionButton {
    const wchar_t * name;
    uint32_t profession;
};
// Indexed by child id minus VN_TRADE_BUY_CHILD_PROF_FIRST, so the order of rows is the order of
// child ids. The values do not follow the index: the ninth row holds 10, the tenth 9 and the last
// 0. Take the profession from the table or the button, never from the child id.
const ProfessionButton s_professionButtons[] = {
    { L"profBtn0", 1 },
    { L"profBtn1", 2 },
    { L"profBtn2", 3 },
    { L"profBtn3", 4 },
    { L"profBtn4", 5 },
    { L"profBtn5", 6 },
    { L"profBtn6", 7 },
    { L"profBtn7", 8 },
    { L"profBtn8", 10 },
    { L"profBtn9", 9 },
    { L"profBtn10", 0 },
};
// OnCreate indexes the table with every child id in the range, so a row added without widening the
// range, or the reverse, must stop the build.
static_assert(std::size(s_professionButtons) == VN_TRADE_BUY_CHILD_PROF_LAST - VN_TRADE_BUY_CHILD_PROF_FIRST + 1);

// Walks through idle, requesting a quote, having a quote and buying, then back to idle through
// Reset. Each step checks the state it expects, so late or repeated messages fall through without
// effect. The item and price being dealt with live in m_quoteItemId and m_price, apart from the
// list's selection, which the player can change meanwhile.
class CTradeBuyPage : public UiCtlInstance {
public:
    // NONE lasts only until OnCreate calls Reset, which moves the page to idle.
    uint32_t m_state = VN_TRADE_BUY_STATE_NONE;
    uint32_t m_quoteItemId = 0;
    uint32_t m_price = 0;
    bool m_professionFilter = false;
    // The count from the trader's service, passed on to each row and to the detail frame as the
    // quantity to display.
    uint32_t m_quantityOverride = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId List () const { return CtlViewGetPage(Child(VN_TRADE_BUY_CHILD_LIST)); }
    // True while a quote is asked for or held, the two states in which leaving must cancel it.
    // Buying is not among them.
    bool Quoting () const { return m_state == VN_TRADE_BUY_STATE_HAVE_QUOTE || m_state == VN_TRADE_BUY_STATE_REQUESTING_QUOTE; }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        uint32_t traderClass = 0;
        // The kind is checked before the other words are read, since their meaning depends on it.
        // With a missing or different service the page is still built, with class 0 and no
        // profession buttons.
        if (service && service->kind == CHAR_TRANSACTION_TRADE_BUY) {
            traderClass = TraderClass(*service);
            m_quantityOverride = service->count;
        } else
            LogMsg(2, "Vendor: the trader-buy page was given another service, left empty");
        m_professionFilter = traderClass == VN_TRADER_CLASS_PROFESSIONS;
        Background(m_frameId);
        Button(m_frameId, VN_TRADE_BUY_CHILD_BUY, VN_TEXT_BUY, L"BtnBuy");
        Button(m_frameId, VN_TRADE_BUY_CHILD_EXIT, VN_TEXT_EXIT, L"BtnExit");
        // Children are made from the last id down to the first; only the last one carries the
        // group style, so it is the first button of the row to be created.
        if (m_professionFilter)
            for (int32_t child = VN_TRADE_BUY_CHILD_PROF_LAST; child >= VN_TRADE_BUY_CHILD_PROF_FIRST; --child) {
                const ProfessionButton & b = s_professionButtons[child - VN_TRADE_BUY_CHILD_PROF_FIRST];
                const uint32_t style = child == VN_TRADE_BUY_CHILD_PROF_LAST ? CTL_BTN_STYLE_GROUP : 0;
                const FrameId button = FrameCreate(m_frameId, style, child, VnProfessionButtonProc, nullptr, b.name);
                FrameSendMessage(button, VN_SELECTOR_MSG_SET_VALUE, Word(b.profession), nullptr);
            }
        Button(m_frameId, VN_TRADE_BUY_CHILD_REQUEST_QUOTE, TEXT_BUY_QUOTE, L"BtnRequestQuote");
        FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG | GM_GOLD_STYLE_CHARACTER, VN_TRADE_BUY_CHILD_GOLD, GmGoldProc, nullptr, L"GoldInv");
        FrameCreate(m_frameId, VN_ITEM_STYLE_DETAIL | VN_ITEM_STYLE_FORM, VN_TRADE_BUY_CHILD_DETAIL, VnTradeBuyItemProc, nullptr, L"ItemDetail");
        CtlViewFrameDef listDef = { 0, CtlFrameListSelectProc, nullptr };
        const FrameId list = FrameCreate(m_frameId, 0x20000, VN_TRADE_BUY_CHILD_LIST, UiCtlViewProc, &listDef, L"ListItems");
        FrameAddClass(list, UiCtlBackgroundProc, 0);
        CtlTextSetColor(Text(m_frameId, VN_TRADE_BUY_CHILD_GOLD_LABEL, 0, VN_TEXT_GOLD, L"TxtGoldLabel"), VN_COLOR_HIGHLIGHT);
        Text(m_frameId, VN_TRADE_BUY_CHILD_HELP, 0, traderClass == VN_TRADER_CLASS_ALT_HELP ? TEXT_BUY_HELP_ALT : TEXT_BUY_HELP, L"TxtHelp");
        Text(m_frameId, VN_TRADE_BUY_CHILD_HELP_QUOTE, 0, TEXT_BUY_HELP_QUOTE, L"TxtHelpQuote");
        FrameApplyForm(m_frameId, L"VnTradeBuy");
        // Reset looks up the children, so it has to come after they are created.
        Reset();
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_PRICE_LIST);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_QUOTE);
        FrameSubscribe(m_frameId, UI_MSG_GOLD_CHARACTER_CHANGED);
    }

    // Cancels an open quote when the page goes away. A purchase already sent is not cancelled.
    void OnDestroy () override {
        if (Quoting())
            CharCliVendorCancelQuote(CHAR_TRANSACTION_TRADE_BUY);
    }

    // The one way back to idle: after success, failure, deselection, a tab change or a new price
    // list. It may be called in any state and restores the controls even when the page is already
    // idle.
    void Reset () {
        // Must come before the state is overwritten, because Quoting reads m_state; afterwards the
        // quote would be left uncancelled.
        if (Quoting())
            CharCliVendorCancelQuote(CHAR_TRANSACTION_TRADE_BUY);
        if (m_state != VN_TRADE_BUY_STATE_IDLE) {
            m_state = VN_TRADE_BUY_STATE_IDLE;
            m_quoteItemId = 0;
            m_price = 0;
        }
        FrameEnable(Child(VN_TRADE_BUY_CHILD_BUY), 0);
        int32_t code = 0;
        const FrameId quote = Child(VN_TRADE_BUY_CHILD_REQUEST_QUOTE);
        // The request button follows the current list selection, so the player can ask again for
        // the same item without selecting it anew.
        FrameEnable(quote, CtlFrameListGetSelection(List(), &code) ? 1 : 0);
        FrameShow(quote, 1);
        const FrameId detail = Child(VN_TRADE_BUY_CHILD_DETAIL);
        FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, nullptr, nullptr);
        FrameShow(detail, 0);
        FrameShow(Child(VN_TRADE_BUY_CHILD_HELP_QUOTE), 1);
    }

    // Hides or shows rows without removing them, so switching professions needs no new price list
    // and keeps the prices already received.
    void Filter (uint32_t profession) {
        const FrameId list = List();
        FrameId item = 0;
        int32_t code = 0;
        for (CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code); item; CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, code, &item, &code)) {
            const uint32_t d = ItemCliGetProfession((uint32_t)code);
            // Profession 0 stands for items bound to no profession, which are recorded either as 0
            // or as ITEM_PROFESSION_NONE. With profession 3, only items of exactly 3 stay visible.
            const bool shown = profession ? d == profession : (d == 0 || d == ITEM_PROFESSION_NONE);
            CtlFrameListShowItem(list, code, shown);
        }
    }

    // Replaces the whole list. Any quote in progress is dropped first, since the row it belongs to
    // is about to disappear.
    void OnPriceList (const UiMsgVendorPriceList & m) {
        Reset();
        const FrameId list = List();
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        // If either array is missing the count is taken as 0, which leaves the list empty rather
        // than reading through a null pointer.
        const unsigned count = m.itemIds && m.prices ? m.count : 0;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t itemId = m.itemIds[i];
            // The item id doubles as the row's code, so it must be unique in the list, and 0 is
            // what RequestQuote treats as no selection. Ids 5, 0, 5 therefore yield a single row
            // for 5, with the price of its first entry.
            if (!itemId || CtlFrameListGetItemFrameId(list, (int32_t)itemId)) {
                LogMsg(1, "Vendor: trader item %u listed twice or empty, left out", itemId);
                continue;
            }
            const FrameId cell = CtlFrameListAddItem(list, VN_ITEM_STYLE_FORM, (int32_t)itemId, VnTradeBuyItemProc, &itemId);
            FrameSendMessage(cell, VN_ITEM_MSG_SET_QUANTITY_OVERRIDE, Word(m_quantityOverride), nullptr);
            FrameSendMessage(cell, VN_TRADE_ITEM_MSG_SET_PRICE, Word(m.prices[i]), nullptr);
        }
        if (!m_professionFilter)
            return;
        // The list opens filtered to the controlled character's primary profession, with the
        // matching button checked. If no button carries that value, none is checked but the filter
        // still applies.
        const uint32_t profession = CharCliAgentGetPrimaryProf(CharCliAgentGetControlled());
        for (int32_t child = VN_TRADE_BUY_CHILD_PROF_LAST; child >= VN_TRADE_BUY_CHILD_PROF_FIRST; --child) {
            uint32_t value = VN_PROFESSION_NONE;
            FrameSendMessage(Child(child), VN_SELECTOR_MSG_GET_VALUE, nullptr, &value);
            if (value == profession) {
                FrameSendMessage(Child(child), CTL_BTN_MSG_SET_CHECKED, Word(1), nullptr);
                break;
            }
        }
        Filter(profession);
    }

    // Asks for a quote on the selected row. The page changes state only when the request was
    // accepted; otherwise it stays idle and the button remains usable.
    void RequestQuote () {
        int32_t code = 0;
        if (m_state != VN_TRADE_BUY_STATE_IDLE || !CtlFrameListGetSelection(List(), &code) || !code)
            return;
        const uint32_t itemId = (uint32_t)code;
        // The item goes in the last count and array pair because the player would receive it; the
        // sell page puts its item in the earlier pair.
        if (!CharCliVendorRequestQuote(CHAR_TRANSACTION_TRADE_BUY, false, 0, 0, nullptr, 0, 1, &itemId))
            return;
        FrameEnable(Child(VN_TRADE_BUY_CHILD_REQUEST_QUOTE), 0);
        m_state = VN_TRADE_BUY_STATE_REQUESTING_QUOTE;
        // Remembered separately so that OnQuote can match the answer and Buy can send the same
        // item, whatever the selection is by then.
        m_quoteItemId = itemId;
    }

    void OnQuote (const UiMsgVendorQuote & q) {
        // Quotes are not filtered by transaction kind before they get here, so state and item id
        // decide whether this one is ours. An answer for an item the player has since left no
        // longer matches and is ignored.
        if (m_state != VN_TRADE_BUY_STATE_REQUESTING_QUOTE || !m_quoteItemId || q.itemId != m_quoteItemId)
            return;
        m_state = VN_TRADE_BUY_STATE_HAVE_QUOTE;
        m_price = q.price;
        const FrameId detail = Child(VN_TRADE_BUY_CHILD_DETAIL);
        uint32_t itemId = m_quoteItemId;
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
        FrameSendMessage(detail, VN_ITEM_MSG_SET_QUANTITY_OVERRIDE, Word(m_quantityOverride), nullptr);
        FrameSendMessage(detail, VN_TRADE_ITEM_MSG_SET_PRICE, Word(m_price), nullptr);
        FrameShow(Child(VN_TRADE_BUY_CHILD_REQUEST_QUOTE), 0);
        FrameShow(Child(VN_TRADE_BUY_CHILD_HELP_QUOTE), 0);
        FrameShow(detail, 1);
        // Exactly enough gold suffices: with a price of 100, 100 gold enables the button and 99
        // does not. The gold-changed message repeats this test while the quote is held.
        FrameEnable(Child(VN_TRADE_BUY_CHILD_BUY), ItemCliGetGold() >= m_price ? 1 : 0);
    }

    // Sends the quoted price unchanged along with the quoted item. The state moves on only if the
    // transaction was accepted for sending, so a refusal leaves the quote in place for another
    // click.
    void Buy () {
        if (m_state != VN_TRADE_BUY_STATE_HAVE_QUOTE || !m_quoteItemId)
            return;
        if (!CharCliVendorTransact(CHAR_TRANSACTION_TRADE_BUY, m_price, 0, nullptr, nullptr, 0, 1, &m_quoteItemId, nullptr))
            return;
        m_state = VN_TRADE_BUY_STATE_BUYING;
        FrameEnable(Child(VN_TRADE_BUY_CHILD_BUY), 0);
    }

    void OnDone () {
        if (m_state != VN_TRADE_BUY_STATE_BUYING)
            return;
        // The price just paid becomes the row's displayed price. This has to precede Reset, which
        // clears both the item id and the price.
        FrameSendMessage(CtlFrameListGetItemFrameId(List(), (int32_t)m_quoteItemId), VN_TRADE_ITEM_MSG_SET_PRICE, Word(m_price), nullptr);
        Reset();
        PlaySound(VN_SOUND_BUY);
    }

    void OnFailed (const UiMsgVendorFailed & failed) {
        // Only a pending request or purchase can fail; in other states the failure is not this
        // page's concern and shows no message.
        if (m_state != VN_TRADE_BUY_STATE_BUYING && m_state != VN_TRADE_BUY_STATE_REQUESTING_QUOTE)
            return;
        if (const FrameId old = Child(VN_TRADE_BUY_CHILD_MESSAGE))
            FrameDestroy(old);
        // Needs m_quoteItemId, so it runs before Reset clears it. Other errors leave the row in
        // the list.
        if (failed.error == ERROR_ITEM_GONE && m_quoteItemId)
            FrameSendMessage(List(), CTL_FRAMELIST_MSG_REMOVE_ITEM, Word(m_quoteItemId), nullptr);
        ShowFailure(m_frameId, VN_TRADE_BUY_CHILD_MESSAGE, failed);
        Reset();
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId >= VN_TRADE_BUY_CHILD_PROF_FIRST && n.childId <= VN_TRADE_BUY_CHILD_PROF_LAST) {
            // Only the button that became checked triggers the filter; other notifications from
            // the group are swallowed by the return below.
            if (m_professionFilter && n.notifyId == CTL_BTN_NOTIFY_CHECKED) {
                uint32_t profession = VN_PROFESSION_NONE;
                FrameSendMessage(Child(n.childId), VN_SELECTOR_MSG_GET_VALUE, nullptr, &profession);
                Filter(profession);
            }
            return;
        }
        switch (n.childId) {
            case VN_TRADE_BUY_CHILD_LIST:
                // Deselecting abandons a quote, but not a purchase under way: its outcome still
                // needs m_quoteItemId and m_price in OnDone or OnFailed.
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
                    FrameEnable(Child(VN_TRADE_BUY_CHILD_REQUEST_QUOTE), 1);
                else if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED && m_state != VN_TRADE_BUY_STATE_BUYING)
                    Reset();
                break;
            case VN_TRADE_BUY_CHILD_REQUEST_QUOTE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    RequestQuote();
                break;
            case VN_TRADE_BUY_CHILD_BUY:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Buy();
                break;
            case VN_TRADE_BUY_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Handles the messages subscribed to in OnCreate, plus the tab change. True means the message
    // is dealt with, also when it was dropped for having no data or belonging to another
    // transaction kind.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CTradeBuyPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_PAGE_MSG_TAB_CHANGED:
                page->Reset();
                return true;
            case UI_MSG_VENDOR_PRICE_LIST:
                if (msg && static_cast<const UiMsgVendorPriceList *>(msg)->kind == CHAR_TRANSACTION_TRADE_BUY)
                    page->OnPriceList(*static_cast<const UiMsgVendorPriceList *>(msg));
                return true;
            case UI_MSG_VENDOR_QUOTE:
                if (msg)
                    page->OnQuote(*static_cast<const UiMsgVendorQuote *>(msg));
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE:
                if (msg && *static_cast<const uint32_t *>(msg) == CHAR_TRANSACTION_TRADE_BUY)
                    page->OnDone();
                return true;
            case UI_MSG_VENDOR_TRANSACTION_FAILED:
                if (msg && static_cast<const UiMsgVendorFailed *>(msg)->kind == CHAR_TRANSACTION_TRADE_BUY)
                    page->OnFailed(*static_cast<const UiMsgVendorFailed *>(msg));
                return true;
            case UI_MSG_GOLD_CHARACTER_CHANGED:
                // Gold can rise or fall while the player looks at a quote. Outside this state the
                // buy button must stay disabled, so the change is ignored.
                if (page->m_state == VN_TRADE_BUY_STATE_HAVE_QUOTE)
                    FrameEnable(page->Child(VN_TRADE_BUY_CHILD_BUY), ItemCliGetGold() >= page->m_price ? 1 : 0);
                return true;
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The sell page.

class CTradeSellPage : public UiCtlInstance {
public:
    uint32_t m_state = VN_TRADE_SELL_STATE_NONE;
    // The item the quote or sale is about. It is kept apart from m_selectedItemId, which follows
    // the player's clicks even while a sale is pending.
    uint32_t m_quoteItemId = 0;
    uint32_t m_price = 0;
    uint32_t m_selectedItemId = 0;
    uint32_t m_batchSize = 1;
    uint32_t m_traderClass = 0;
    // Items waiting for a price estimate. They gather here while the page is being created; from
    // then on OnCellAdded sends each new one straight away.
    std::vector<uint32_t> m_estimates;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    bool Quoting () const { return m_state == VN_TRADE_SELL_STATE_HAVE_QUOTE || m_state == VN_TRADE_SELL_STATE_REQUESTING_QUOTE; }
    // The condition for selling: with a batch of 10, 10 items pass and 9 do not. Item 0, meaning
    // nothing selected, never passes.
    bool FullBatch (uint32_t itemId) const { return itemId && ItemCliGetQuantity(itemId) >= m_batchSize; }

    void OnCreate (void * param) override {
        m_estimates.reserve(ESTIMATE_QUEUE_RESERVE);
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        if (service && service->kind == CHAR_TRANSACTION_TRADE_SELL) {
            m_traderClass = TraderClass(*service);
            m_batchSize = service->count;
        } else
            LogMsg(2, "Vendor: the trader-sell page was given another service, left empty");
        // A batch of 0 would make FullBatch true for any item and leave the cells nothing to
        // divide by.
        if (!m_batchSize) {
            LogMsg(1, "Vendor: the trader's batch size is 0, taken as 1");
            m_batchSize = 1;
        }
        Background(m_frameId);
        Button(m_frameId, VN_TRADE_SELL_CHILD_EXIT, VN_TEXT_EXIT, L"BtnExit");
        Button(m_frameId, VN_TRADE_SELL_CHILD_REQUEST_QUOTE, TEXT_SELL_QUOTE, L"BtnRequestQuote");
        Button(m_frameId, VN_TRADE_SELL_CHILD_SELL, VN_TEXT_SELL, L"BtnSell");
        FrameCreate(m_frameId, VN_ITEM_STYLE_DETAIL | VN_ITEM_STYLE_FORM, VN_TRADE_SELL_CHILD_DETAIL, VnTradeSellItemProc, nullptr, L"ItemDetail");
        // The inventory gets the filter together with the trader's class. If the service was not a
        // sell service the class is still 0, which the filter matches to no item.
        const VnInventoryCreate inventory = { 0, VnTradeSellFilter, m_traderClass, VnTradeSellItemProc };
        FrameCreate(m_frameId, 0, VN_TRADE_SELL_CHILD_INVENTORY, VnPlayerInventoryProc, const_cast<VnInventoryCreate *>(&inventory), L"PlayerInventory");
        Text(m_frameId, VN_TRADE_SELL_CHILD_HELP, 0, TEXT_SELL_HELP, L"TxtHelp");
        Text(m_frameId, VN_TRADE_SELL_CHILD_HELP_QUOTE, 0, TEXT_SELL_HELP_QUOTE, L"TxtHelpQuote");
        FrameApplyForm(m_frameId, L"VnTradeSell");
        // Cells reported while the state was still NONE were only queued, so they are sent now in
        // as few requests as possible. Reset then leaves NONE, after which OnCellAdded no longer
        // waits.
        RequestEstimates();
        Reset();
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_PRICE_LIST);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_QUOTE);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_UPDATED);
    }

    void OnDestroy () override {
        if (Quoting())
            CharCliVendorCancelQuote(CHAR_TRANSACTION_TRADE_SELL);
    }

    // Returns to idle from any state. Unlike the buy page it judges the request button by the
    // selected item's quantity, so an item short of a batch stays unquotable.
    void Reset () {
        // Must run while m_state still says a quote is open, since the lines below forget it.
        if (Quoting())
            CharCliVendorCancelQuote(CHAR_TRANSACTION_TRADE_SELL);
        if (m_state != VN_TRADE_SELL_STATE_IDLE) {
            m_state = VN_TRADE_SELL_STATE_IDLE;
            m_quoteItemId = 0;
            m_price = 0;
        }
        const FrameId quote = Child(VN_TRADE_SELL_CHILD_REQUEST_QUOTE);
        FrameEnable(quote, FullBatch(m_selectedItemId) ? 1 : 0);
        FrameEnable(Child(VN_TRADE_SELL_CHILD_SELL), 0);
        FrameShow(quote, 1);
        const FrameId detail = Child(VN_TRADE_SELL_CHILD_DETAIL);
        FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, nullptr, nullptr);
        FrameShow(detail, 0);
        FrameShow(Child(VN_TRADE_SELL_CHILD_HELP_QUOTE), 1);
    }

    // Finds the inventory cell of an item; 0 if the inventory fills in none.
    FrameId Cell (uint32_t itemId) const {
        FrameId cell = 0;
        FrameSendMessage(Child(VN_TRADE_SELL_CHILD_INVENTORY), VN_INVENTORY_MSG_GET_CELL, Word(itemId), &cell);
        return cell;
    }

    // Up to 16 items a request, from the queue's end.
    void RequestEstimates () {
        while (!m_estimates.empty()) {
            // Taking the ids from the end lets resize drop them without moving the rest. A queue
            // of 40 goes out as 16, 16 and 8.
            const unsigned n = m_estimates.size() < CHAR_MAX_TRANSACT_ITEM_COUNT ? (unsigned)m_estimates.size() : CHAR_MAX_TRANSACT_ITEM_COUNT;
            // The true argument marks this as an estimate, where RequestQuote passes false. The
            // result is not looked at: the ids leave the queue either way, and a cell that gets no
            // answer keeps showing an unknown price. Answers come back through OnPriceList.
            CharCliVendorRequestQuote(CHAR_TRANSACTION_TRADE_SELL, true, 0, n, m_estimates.data() + m_estimates.size() - n, 0, 0, nullptr);
            m_estimates.resize(m_estimates.size() - n);
        }
    }

    // Prepares a new cell with the batch size, then queues it for an estimate if it is on display.
    // The inventory frame comes from the notification, so the lookup does not depend on Child
    // finding it.
    void OnCellAdded (FrameId inventory, uint32_t itemId) {
        FrameId cell = 0;
        FrameSendMessage(inventory, VN_INVENTORY_MSG_GET_CELL, Word(itemId), &cell);
        if (cell) {
            FrameSendMessage(cell, VN_ITEM_MSG_SET_QUANTITY_OVERRIDE, Word(m_batchSize), nullptr);
            FrameSendMessage(cell, VN_TRADE_ITEM_MSG_SET_BATCH, Word(m_batchSize), nullptr);
        }
        uint32_t shown = 0;
        FrameSendMessage(inventory, VN_INVENTORY_MSG_IS_SHOWN, Word(itemId), &shown);
        // Items the trader does not take are not displayed, and no price is asked for them.
        if (!shown)
            return;
        m_estimates.push_back(itemId);
        if (m_state != VN_TRADE_SELL_STATE_NONE)
            RequestEstimates();
    }

    void RequestQuote () {
        // The quantity is checked again here, not just through the button's enabled state.
        if (m_state != VN_TRADE_SELL_STATE_IDLE || !m_selectedItemId || !FullBatch(m_selectedItemId))
            return;
        const uint32_t itemId = m_selectedItemId;
        if (!CharCliVendorRequestQuote(CHAR_TRANSACTION_TRADE_SELL, false, 0, 1, &itemId, 0, 0, nullptr))
            return;
        FrameEnable(Child(VN_TRADE_SELL_CHILD_REQUEST_QUOTE), 0);
        m_state = VN_TRADE_SELL_STATE_REQUESTING_QUOTE;
        m_quoteItemId = itemId;
    }

    void OnQuote (const UiMsgVendorQuote & q) {
        // As on the buy page, state and item id together reject quotes that belong to an earlier
        // request or to the other page.
        if (m_state != VN_TRADE_SELL_STATE_REQUESTING_QUOTE || !m_quoteItemId || q.itemId != m_quoteItemId)
            return;
        m_state = VN_TRADE_SELL_STATE_HAVE_QUOTE;
        m_price = q.price;
        const FrameId detail = Child(VN_TRADE_SELL_CHILD_DETAIL);
        uint32_t itemId = m_quoteItemId;
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
        FrameSendMessage(detail, VN_ITEM_MSG_SET_QUANTITY_OVERRIDE, Word(m_batchSize), nullptr);
        FrameSendMessage(detail, VN_TRADE_ITEM_MSG_SET_BATCH, Word(m_batchSize), nullptr);
        FrameSendMessage(detail, VN_TRADE_ITEM_MSG_SET_PRICE, Word(m_price), nullptr);
        FrameShow(Child(VN_TRADE_SELL_CHILD_REQUEST_QUOTE), 0);
        FrameShow(Child(VN_TRADE_SELL_CHILD_HELP_QUOTE), 0);
        FrameShow(detail, 1);
        // Enabled without a further test, because losing the full batch while the quote is held
        // sends the page back to idle through OnUpdated or OnRemoved.
        FrameEnable(Child(VN_TRADE_SELL_CHILD_SELL), 1);
    }

    void Sell () {
        if (m_state != VN_TRADE_SELL_STATE_HAVE_QUOTE || !m_quoteItemId)
            return;
        // The price stands in the later gold argument, for gold received, and the item in the
        // first array, for goods given; Buy fills the opposite places.
        if (!CharCliVendorTransact(CHAR_TRANSACTION_TRADE_SELL, 0, 1, &m_quoteItemId, nullptr, m_price, 0, nullptr, nullptr))
            return;
        m_state = VN_TRADE_SELL_STATE_SELLING;
        FrameEnable(Child(VN_TRADE_SELL_CHILD_SELL), 0);
    }

    void OnPriceList (const UiMsgVendorPriceList & m) {
        const unsigned count = m.itemIds && m.prices ? m.count : 0;
        // Unlike the buy page this adds no rows: it fills in prices on cells that exist and skips
        // ids the inventory no longer has. The quote state is untouched, so estimates can arrive
        // at any time.
        for (unsigned i = 0; i < count; ++i)
            if (const FrameId cell = Cell(m.itemIds[i]))
                FrameSendMessage(cell, VN_TRADE_ITEM_MSG_SET_PRICE, Word(m.prices[i]), nullptr);
    }

    // An item can leave the bag because it was sold or for some other reason, and the state tells
    // which: during a sale it counts as success, during a quote it merely voids the quote.
    void OnRemoved (uint32_t itemId) {
        if (itemId && itemId == m_quoteItemId) {
            if (Quoting())
                Reset();
            else if (m_state == VN_TRADE_SELL_STATE_SELLING) {
                // Back in idle, the page ignores a done message that follows, so the sound is not
                // played twice.
                Reset();
                PlaySound(VN_SOUND_BUY);
            }
        }
        for (size_t i = 0; i < m_estimates.size(); ++i)
            if (m_estimates[i] == itemId) {
                // Fills the gap with the last entry, which is quick and allowed because the order
                // of the queue has no meaning.
                m_estimates[i] = m_estimates.back();
                m_estimates.pop_back();
                break;
            }
    }

    void OnUpdated (uint32_t itemId) {
        if (!itemId)
            return;
        switch (m_state) {
            case VN_TRADE_SELL_STATE_IDLE:
                // Lets the request button follow the stack: growing from 9 to 10 with a batch of
                // 10 enables it, shrinking back disables it.
                if (itemId == m_selectedItemId)
                    FrameEnable(Child(VN_TRADE_SELL_CHILD_REQUEST_QUOTE), FullBatch(itemId) ? 1 : 0);
                break;
            case VN_TRADE_SELL_STATE_SELLING:
                // A stack that drops below a batch during a sale is taken as the sale going
                // through. With a batch of 10, 12 items falling to 2 end the sale here, while 25
                // falling to 15 still hold a full batch and wait for the done message.
                if (itemId == m_quoteItemId && !FullBatch(itemId)) {
                    Reset();
                    PlaySound(VN_SOUND_BUY);
                }
                break;
            case VN_TRADE_SELL_STATE_HAVE_QUOTE:
            case VN_TRADE_SELL_STATE_REQUESTING_QUOTE:
                // The quote covers a whole batch, so it is void once the stack no longer holds
                // one.
                if (itemId == m_quoteItemId && !FullBatch(itemId))
                    Reset();
                break;
            default:
                break;
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_TRADE_SELL_CHILD_INVENTORY:
                if (n.notifyId == VN_INVENTORY_NOTIFY_ADDED && n.frameId)
                    OnCellAdded(n.frameId, n.value);
                else if (n.notifyId == VN_INVENTORY_NOTIFY_SELECTED) {
                    // For this notification the value is the address of the item id, null when
                    // nothing is selected, whereas for an added cell it is the id itself.
                    const auto * item = reinterpret_cast<const uint32_t *>((uintptr_t)n.value);
                    m_selectedItemId = item ? *item : 0;
                    // A new selection drops the old quote, but a sale in flight keeps its item and
                    // price until it ends. In NONE the children may not all exist yet, so Reset
                    // has to wait.
                    if (m_state != VN_TRADE_SELL_STATE_SELLING && m_state != VN_TRADE_SELL_STATE_NONE)
                        Reset();
                }
                break;
            case VN_TRADE_SELL_CHILD_REQUEST_QUOTE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    RequestQuote();
                break;
            case VN_TRADE_SELL_CHILD_SELL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Sell();
                break;
            case VN_TRADE_SELL_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CTradeSellPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_PAGE_MSG_TAB_CHANGED:
                page->Reset();
                return true;
            case UI_MSG_VENDOR_PRICE_LIST:
                if (msg && static_cast<const UiMsgVendorPriceList *>(msg)->kind == CHAR_TRANSACTION_TRADE_SELL)
                    page->OnPriceList(*static_cast<const UiMsgVendorPriceList *>(msg));
                return true;
            case UI_MSG_VENDOR_QUOTE:
                if (msg)
                    page->OnQuote(*static_cast<const UiMsgVendorQuote *>(msg));
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE:
                // The state test matters because a removal or update may already have finished
                // this sale; the message then has nothing left to do.
                if (msg && *static_cast<const uint32_t *>(msg) == CHAR_TRANSACTION_TRADE_SELL && page->m_state == VN_TRADE_SELL_STATE_SELLING) {
                    // If items remain after the sale, their cell takes over the price just
                    // received. It must happen before Reset clears the item and the price.
                    if (const FrameId cell = page->Cell(page->m_quoteItemId))
                        FrameSendMessage(cell, VN_TRADE_ITEM_MSG_SET_PRICE, Word(page->m_price), nullptr);
                    page->Reset();
                    PlaySound(VN_SOUND_BUY);
                }
                return true;
            case UI_MSG_VENDOR_TRANSACTION_FAILED: {
                const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                // Failures of estimates are not told apart here; what counts is that the page
                // itself is waiting for a quote or a sale.
                if (failed && failed->kind == CHAR_TRANSACTION_TRADE_SELL && (page->m_state == VN_TRADE_SELL_STATE_REQUESTING_QUOTE || page->m_state == VN_TRADE_SELL_STATE_SELLING)) {
                    ShowFailure(page->m_frameId, VN_TRADE_SELL_CHILD_MESSAGE, *failed);
                    page->Reset();
                }
                return true;
            }
            case UI_MSG_ITEM_REMOVED_FROM_BAG:
                if (msg)
                    page->OnRemoved(static_cast<const UiMsgItemBagChange *>(msg)->itemId);
                return true;
            case UI_MSG_ITEM_UPDATED:
                if (msg)
                    page->OnUpdated(*static_cast<const uint32_t *>(msg));
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Decides which items a trader class takes, by type, flags and components. The result is inverted
// against what one might expect: 0 means the item passes, 1 means it is left out. A class without
// a case, 0 included, takes nothing.
uint32_t VnTradeSellFilter (uint32_t itemId, uint32_t traderClass) {
    const ItemData & data = ItemCliGetData(itemId);
    const uint32_t f = data.flags;
    bool shown = false;
    switch (traderClass) {
        case 10: {
            const int32_t components = ItemCliGetComponents(itemId);
            // Any negative component value passes, while 0, 1 and 14 do not: so -1 and 2 are
            // accepted, 1 is refused.
            shown = data.type == 10 && !(f & 0x100) && (components < 0 || (components > 1 && components != 14));
            break;
        }
        case 11:
            // Classes 11 and 258 share item type 11 but never an item: this one requires flag
            // 0x20, the other forbids it. Both refuse flag 0x100.
            shown = data.type == 11 && !(f & 0x100) && (f & 0x20);
            break;
        case 14:
            shown = data.type == 14;
            break;
        case 31:
            shown = data.type == 31;
            break;
        case VN_TRADER_CLASS_PROFESSIONS:
            shown = data.type == 8 && ItemCliGetUpgradeType(itemId) == 0 && !(f & 0x800000);
            break;
        case 258:
            // The mask 0x120 joins 0x100 and 0x20, so either flag alone rules the item out;
            // 0x20000 must be set as well.
            shown = data.type == 11 && !(f & 0x120) && (f & 0x20000);
            break;
        default:
            break;
    }
    return shown ? 0 : 1;
}

// Frame procedure that ties CTradeBuyPage to its frame. The creation parameter is read as a
// UiMsgVendorService, so pass one or null, nothing else.
int32_t VnTradeBuyPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CTradeBuyPage>(hdr, msg, result);
}

// Frame procedure of the sell page, with the same demand on the creation parameter as the buy
// page.
int32_t VnTradeSellPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CTradeSellPage>(hdr, msg, result);
}

// Used for the rows of the buy list and for the detail frame alike; the styles given at creation
// decide which of the two the cell becomes.
int32_t VnTradeBuyItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemRowProc<CTradeBuyItem>(hdr, msg, result);
}

// Passed to the player inventory as the procedure for its cells, and used directly for the sell
// page's detail frame.
int32_t VnTradeSellItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemRowProc<CTradeSellItem>(hdr, msg, result);
}
