// The checkout page: the compact cart, the card and billing-address
// panels, the order totals; it asks the server for the cart's subtotal and
// the payment options, tells the store frame when its input is complete,
// fills the billing record and watches for inactivity. The card number and
// security code are secret fields, wiped once sent.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storelocal.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr float LIST_HEIGHT = 160;
// Ten minutes, passed to the timer that Watch restarts on activity in the card or address panel
// and after a fill.
constexpr float INACTIVITY_SECONDS = 600;
constexpr uint32_t TIMER_SUBTOTAL = 0;
constexpr uint32_t TIMER_INACTIVE = 1;
// Bits of CheckoutInstance::m_flags. The first two follow the panels' completeness reports, the
// third a good subtotal reply, the fourth the cart's counts.
constexpr uint32_t FLAG_ADDRESS = 1, FLAG_CARD = 2, FLAG_SUBTOTAL = 4, FLAG_PAYABLE = 8;
// The sum 1 + 2 + 4 + 8. SetFlag compares for equality with it, so a new flag must be added here
// too or the page stops reporting itself complete.
constexpr uint32_t FLAGS_COMPLETE = 15;
// A subtotal reply with this error leads to another request a moment later instead of an error
// frame.
constexpr uint32_t SUBTOTAL_ERROR_RETRY = 34;
constexpr int32_t CHILD_CART = 0, CHILD_CARD = 1, CHILD_ADDRESS = 2, CHILD_TOTALS = 3, CHILD_TEXT = 4, CHILD_ERROR = 6;
// The card panel's and the address panel's private messages.
constexpr uint32_t CARD_MSG_RESET = 70;
constexpr uint32_t CARD_MSG_FILL = 71;
constexpr uint32_t CARD_MSG_OPTIONS = 72;
// The card, address and totals panels reuse the value 70 for unrelated messages with different
// payloads. Which one is meant depends on the receiving frame, so a message sent to the wrong
// child would have its data cast to the wrong type.
constexpr uint32_t ADDRESS_MSG_FILL = 70;
constexpr uint32_t TOTALS_MSG_SHOW = 70;
// Two letters each, which with the terminator fills the three characters
// AddressPanelInstance::Fill allows for a code.
constexpr wchar_t CODE_NONE[] = L"__";
constexpr wchar_t CODE_US[] = L"US";
constexpr wchar_t CODE_OTHER[] = L"Ot";

// The shop is found by broadcast: a receiver writes its pointer into the local. If nobody answers
// the result stays null, so callers test it.
StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

int OsYear () {
    OsDate today = {};
    OsTimeFileTimeToDate(TimeGetFileTime(), &today);
    return today.year;
}

// The text id is turned into coded text and handed over as the creation parameter; the const_cast
// is there because that parameter is a plain void pointer.
FrameId Label (FrameId page, int32_t child, uint32_t style, uint32_t text) {
    return FrameCreate(page, style | 0x300, child, CtlTextProc, const_cast<wchar_t *>(TextEncode(text)), nullptr);
}

// Returns null if the frame could not be made; the callers and Select test for that.
FrameId DropList (FrameId page, int32_t child, uint32_t style) {
    const FrameId list = FrameCreate(page, style, child, UiCtlDropListProc, nullptr, nullptr);
    if (list)
        CtlDropListSetListSize(list, LIST_HEIGHT);
    return list;
}

void Select (FrameId list, uint32_t index) {
    // The index itself travels in the message pointer, not the address of one.
    if (list)
        FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)index), nullptr);
}

// The shown children one under another, half a text line apart.
void LayOutColumn (FrameId panel, const FrameMsgLayout & m, std::initializer_list<int32_t> order) {
    // With a text height of 16, h is 8 and a 200 by 300 panel gives the area 8, 8, 192, 292. A
    // panel no larger than two margins gets an empty area instead of a reversed one.
    const float h = FrameGetTextHeight(panel) / 2;
    MathRect area = { h, h, m.width > 2 * h ? m.width - h : h, m.height > 2 * h ? m.height - h : h };
    for (int32_t child : order) {
        // Position comes from the order list, not from child ids. A hidden or missing child takes
        // no room and leaves no gap, which lets one list serve different sets of visible fields.
        const FrameId f = FrameGetChild(panel, child);
        if (!f || !FrameIsShown(f))
            continue;
        // Placing works down from y1. Once the column has used up the panel, y1 could drop below
        // y0; the clamp leaves the remaining children a zero-height area rather than a negative
        // one.
        area.y1 = std::max(area.y0, area.y1);
        FrameMarginsPlace(f, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
        FrameMarginsConsume(h, FRAME_MARGINS_TOP, &area);
    }
}

// The order totals.
class TotalsInstance : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        // Children 0 to 4 are the prices and 5 to 9 the labels. s_rows pairs them by these
        // numbers, so neither loop can be reordered alone.
        for (int32_t i = 0; i < 5; ++i)
            FrameCreate(m_frameId, 0x300, i, StorePriceProc, nullptr, nullptr);
        static const uint32_t s_labels[] = { 34893, 34885, 34880, 34883, 34881 };
        for (int32_t i = 0; i < 5; ++i)
            Label(m_frameId, 5 + i, 0x8000, s_labels[i]);
    }
    // Rows {label, price display, amount word, always shown}.
    struct Row {
        int32_t label, price;
        unsigned amount;
        bool always;
    };
    // The array order is the order from top to bottom, and both layout and measuring walk it. The
    // first row pairs label 7 with price 2 and amount word 0; the last pairs label 9 with price 4
    // and amount word 4.
    static constexpr Row s_rows[5] = { { 7, 2, 0, true }, { 6, 1, 1, false }, { 5, 0, 2, false }, { 8, 3, 3, false }, { 9, 4, 4, true } };
    // Optional rows appear when their amount is above zero. Amounts of 20, 0, 0, 1.5 and 21.5 show
    // the first, fourth and fifth rows; a reply of zeros leaves the first and the last, both
    // reading 0.
    void Show (const ShopPurchaseReply & r) {
        // The currency indexes record.price below, so a value outside the table falls back to 0
        // before it is used.
        const uint32_t currency = r.currency < NET_SHOP_CURS ? r.currency : 0;
        for (const Row & row : s_rows) {
            // An infinite or not-a-number amount counts as 0, which also hides the row if it is
            // optional.
            const float amount = std::isfinite(r.amounts[row.amount]) ? r.amounts[row.amount] : 0;
            const bool shown = row.always || amount > 0;
            StorePriceRecord record = {};
            record.currency = currency;
            record.price[currency] = shown ? amount : 0;
            if (const FrameId price = FrameGetChild(m_frameId, row.price)) {
                FrameSendMessage(price, STORE_PRICE_MSG_SET, &record, nullptr);
                FrameShow(price, shown);
            }
            FrameShow(FrameGetChild(m_frameId, row.label), shown);
        }
        // The set of visible rows may have changed, and OnLayout skips the hidden ones.
        FrameInvalidateLayout(m_frameId);
    }
    // Hidden prices are measured too. The result is the price column's width, which OnLayout keeps
    // clear of the labels.
    float WidestPrice (float width, float height) const {
        float w = 0;
        for (int32_t i = 0; i < 5; ++i) {
            MathVec2 size = {};
            if (const FrameId price = FrameGetChild(m_frameId, i))
                FrameMeasure(&size, price, { width, height });
            w = std::max(w, size.x);
        }
        return w;
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        const float w = WidestPrice(m.width, m.height);
        MathRect area = { 0, 0, m.width, m.height };
        for (const Row & row : s_rows) {
            const FrameId label = FrameGetChild(m_frameId, row.label), price = FrameGetChild(m_frameId, row.price);
            // The label alone decides whether the row is laid out; Show gives label and price the
            // same visibility.
            if (!label || !FrameIsShown(label))
                continue;
            area.y1 = std::max(area.y0, area.y1);
            // A copy, so that taking the label's width off the left leaves the full width in area
            // for the next row.
            MathRect line = area;
            FrameMarginsParams limit = {};
            limit.inputMask = 2;
            // The label may use what the widest price and a gap leave: 300 wide with a 60 wide
            // price and h of 8 gives 232. The floor of 1 keeps the width positive in a narrow
            // panel.
            limit.width = std::max(1.0f, m.width - w - h);
            MathVec2 labelSize = {}, priceSize = {};
            StorePlaceSized(label, 0x14, &line, &labelSize, &limit);
            FrameMarginsConsume(labelSize.x + h, FRAME_MARGINS_LEFT, &line);
            line.x1 = std::max(line.x0, line.x1);
            if (price)
                StorePlaceSized(price, 0x30, &line, &priceSize);
            // The taller of label and price sets the row's height, so a label running over several
            // lines pushes the next row down.
            FrameMarginsConsume(std::max(labelSize.y, priceSize.y) + h, FRAME_MARGINS_TOP, &area);
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        // The height is one gap plus a gap and the taller part per visible row: two rows of 16
        // with h of 8 give 8 + 24 + 24 = 56. The width is the widest label and price pair plus
        // three gaps.
        const float h = FrameGetTextHeight(m_frameId) / 2;
        float width = 0, height = h;
        for (const Row & row : s_rows) {
            MathVec2 label = {}, price = {};
            if (const FrameId f = FrameGetChild(m_frameId, row.label); f && FrameIsShown(f))
                FrameMeasure(&label, f, { m.width, m.height });
            else
                continue;
            if (const FrameId f = FrameGetChild(m_frameId, row.price))
                FrameMeasure(&price, f, { m.width, m.height });
            width = std::max(width, label.x + price.x);
            height += h + std::max(label.y, price.y);
        }
        if (m.size)
            *m.size = { width + 3 * h, height };
    }
    // Returns true for its own message even when the data is null; such a message is dropped, not
    // passed on as unhandled.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != TOTALS_MSG_SHOW)
            return false;
        if (msg)
            static_cast<TotalsInstance *>(UiCtlInstance::Ptr(hdr))->Show(*static_cast<const ShopPurchaseReply *>(msg));
        return true;
    }
};

// The card panel.
struct CardOption {
    uint32_t kind;
    // -1 means the option is listed under its plain kind name. Another value gives it the
    // formatted name and makes it the preselected one; for kind 13 the number is also put into the
    // kind label's text.
    int32_t value;
};

// Kinds 1 to 13 lie on consecutive text ids: 1 gives 34854 and 13 gives 34866. Anything else gets
// the fallback text.
uint32_t KindText (uint32_t kind) {
    return kind >= 1 && kind <= 13 ? 34853 + kind : 100298;
}

class CardPanelInstance : public UiCtlInstance {
public:
    // Only the listed options, in list order: entry i of the option list
    // is option i.
    CardOption m_cardData[NET_SHOP_CARDS] = {};
    // Number of valid entries in m_cardData. Option checks against it, so setting it to 0 is
    // enough to leave no option chosen, whatever older entries remain in the array.
    unsigned m_options = 0;
    // Owned by the panel: loaded in Picture and closed in OnDestroy.
    HGrMaterial m_pictures[2] = {};

    FrameId Child (int32_t child) const { return FrameGetChild(m_frameId, child); }

    void OnCreate (void *) override {
        DropList(m_frameId, 18, 0x1302);
        StoreFieldCreate(m_frameId, 0, 0x300, 0x20000, 34879, 64);
        StoreFieldCreate(m_frameId, 1, 0x300, CTL_EDIT_STYLE_NUMERIC, 34882, 19);
        StoreFieldCreate(m_frameId, 2, 0x300, CTL_EDIT_STYLE_NUMERIC, 34884, 4);
        StoreFieldCreate(m_frameId, 3, 0x300, 0, 43664, 64);
        StoreFieldCreate(m_frameId, 4, 0x300, 0, 43663, 64);
        StoreFieldCreate(m_frameId, 5, 0x300, CTL_EDIT_STYLE_NUMERIC, 43662, 8);
        StoreFieldCreate(m_frameId, 6, 0x300, CTL_EDIT_STYLE_NUMERIC, 43665, 32);
        // The card number and security code never leave their boxes but
        // wiped, nor reach a recording.
        for (int32_t secret : { 1, 2 }) {
            if (const FrameId box = StoreFieldBox(Child(secret)))
                CtlEditSetSecret(box, true);
        }
        const int year = OsYear();
        // The year is stored as the item's data as well as its text, so IsComplete and Fill can
        // work with the number. The loop condition tests the list too, which makes a list that
        // could not be created a no-op.
        const auto years = [] (FrameId list, int first, int last) {
            for (int y = first; list && y <= last; ++y) {
                wchar_t text[16];
                StrPrintf(text, 16, L"%d", y);
                CtlDropListAddCodedItem(list, TextEncodeFormat(8, 7, text, 0), (uint32_t)y);
            }
        };
        // The data runs from 1 to 12 in list order, so a month equals its list index plus one;
        // Fill relies on that when it builds the dates.
        const auto months = [] (FrameId list) {
            for (unsigned m = 1; list && m <= 12; ++m)
                CtlDropListAddCodedItem(list, TextEncode(ConstTimeGetMonthName(m)), m);
        };
        months(DropList(m_frameId, 11, 0x1300));
        // Expiry offers the current year and the twenty after it, 21 entries; the start date below
        // runs from 2000 up to the current year.
        years(DropList(m_frameId, 12, 0x1300), year, year + 20);
        months(DropList(m_frameId, 13, 0x1301));
        years(DropList(m_frameId, 14, 0x1301), 2000, year);
        FrameCreate(m_frameId, 0x8301, 15, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(44249)), nullptr);
        if (const FrameId label = Label(m_frameId, 7, 0, 40462))
            FrameSetTextStyle(label, 7);
        Label(m_frameId, 8, 0x8000, 34886);
        Label(m_frameId, 9, 0, 1);
        Label(m_frameId, 10, 0x8000, 43666);
        Picture(16, 200550, { 128, 32 }, { 1, 1 }, 0);
        Picture(17, 296977, { 48, 29 }, { 0.75f, 0.453125f }, 1);
        // Comes last because it sets fields, lists and visibility of the children created above,
        // then reports the panel as incomplete to the page.
        Reset();
    }
    void Picture (int32_t child, uint32_t art, const MathVec2 & size, const MathVec2 & tex, unsigned slot) {
        const FrameId picture = FrameCreate(m_frameId, 0x300, child, CtlImgProc, nullptr, nullptr);
        // Without a frame to show it, no material is loaded, so nothing is left to close.
        if (!picture)
            return;
        m_pictures[slot] = StoreMaterialFromFile(UiArtPath(art).chars, false);
        if (m_pictures[slot])
            CtlImgSetImage(picture, m_pictures[slot], size, tex, { 0, 0 });
    }
    void OnDestroy () override {
        for (HGrMaterial & m : m_pictures) {
            HandleCloseSafe(m);
            // Cleared so that no closed handle stays in the field.
            m = nullptr;
        }
    }
    void ShowChildren (std::initializer_list<int32_t> children, bool show) {
        for (int32_t c : children)
            FrameShow(Child(c), show);
    }
    void WipeSecrets () {
        for (int32_t child : { 1, 2, 5 })
            StoreFieldWipe(m_frameId, child);
    }
    // Returns the panel to having no options. Besides creation, this runs after a completed
    // purchase and when the page times out. The empty option list is what allows Options to fill
    // it again from the next subtotal reply.
    void Reset () {
        FrameSendMessage(Child(18), CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
        // Must come before the Check at the end: with no entries Option returns null, so the page
        // is told that the card input is incomplete.
        m_options = 0;
        WipeSecrets();
        for (int32_t child : { 4, 3, 6 }) {
            if (const FrameId box = StoreFieldBox(Child(child)))
                CtlEditSetText(box, L"");
        }
        for (int32_t list : { 11, 12, 13, 14 })
            Select(Child(list), 0);
        ShowChildren({ 0, 1, 2, 11, 12, 8 }, true);
        ShowChildren({ 3, 4, 5, 6, 10, 13, 14, 15, 17 }, false);
        KindLabel(m_cardData[0]);
        Check();
    }
    void KindLabel (const CardOption & option) {
        const FrameId label = Child(9);
        if (option.kind == 13) {
            FrameShow(label, false);
            wchar_t value[16];
            StrPrintf(value, 16, L"%d", (int)option.value);
            CtlTextSetCodedText(label, TextEncodeFormat(36099, 7, value, 0));
        } else
            FrameShow(label, true);
    }
    // The option list from a subtotal reply, once: options past the
    // reply's table or of no valid kind are left out, logged; kinds 3
    // and 5 are not offered.
    void Options (const ShopSubtotalReply & reply) {
        const FrameId list = Child(18);
        // Subtotals arrive again after cart changes. A list that already has entries is left
        // alone, so the customer's choice and the visible fields survive; if no option was
        // accepted the list is still empty and the next reply is tried.
        if (!list || CtlDropListGetCount(list))
            return;
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
        m_options = 0;
        unsigned count = reply.optionCount;
        // Clamped before the loop, since the count comes from the server and indexes the reply's
        // fixed tables as well as m_cardData.
        if (count > NET_SHOP_CARDS) {
            LogMsg(1, "Store: subtotal with %u payment options, %u read", count, NET_SHOP_CARDS);
            count = NET_SHOP_CARDS;
        }
        int preselected = -1;
        for (unsigned i = 0; i < count; ++i) {
            const uint32_t kind = reply.cardKinds[i];
            if (kind == NET_SHOP_CARD_INVALID || kind > 13) {
                LogMsg(1, "Store: payment option %u of card kind %u left out", i, kind);
                continue;
            }
            if (kind == 3 || kind == 5)
                continue;
            const int32_t value = reply.optionValues[i];
            // m_options advances for accepted options alone, so it can lag behind i. Reply kinds
            // 3, 1, 2 become entry 0 for kind 1 and entry 1 for kind 2. The item data must be
            // m_options, not i, for Option to find the right entry.
            m_cardData[m_options] = { kind, value };
            if (value == -1)
                CtlDropListAddCodedItem(list, TextEncode(KindText(kind)), m_options);
            else {
                TArray<wchar_t> name;
                TextEncodeTo(&name, KindText(kind));
                CtlDropListAddCodedItem(list, TextEncodeFormat(34866, 10, name.Ptr(), 0), m_options);
                // If several options carry a value, the last one wins.
                preselected = (int)m_options;
            }
            ++m_options;
        }
        // Without a preselected option the first entry is taken. With no entries nothing is
        // chosen, and the panel stays incomplete.
        if (m_options)
            Chosen(preselected >= 0 ? (unsigned)preselected : 0);
        FrameEnable(list, true);
    }
    // The chosen option, null for none.
    const CardOption * Option () const {
        // Goes from the list's selection to the item's data and from there to m_cardData. The
        // result points into the panel's own array and is overwritten when Options fills it again.
        const FrameId list = Child(18);
        const uint32_t index = list ? CtlDropListGetSelection(list) : CTL_DROPLIST_INDEX_NULL;
        if (index == CTL_DROPLIST_INDEX_NULL)
            return nullptr;
        const uint32_t entry = CtlDropListGetItemData(list, index);
        return entry < m_options ? &m_cardData[entry] : nullptr;
    }
    void Chosen (unsigned index) {
        Select(Child(18), index);
        ApplyKind();
    }
    // Shows the fields the chosen kind needs. Kind 13 needs none of the card fields; kind 12 swaps
    // the expiry lists for fields 3 to 5; kinds 8 and 9 add the issue field and start date, and
    // kind 8 also the check box. Other kinds show name, number, code and expiry.
    void ApplyKind () {
        const CardOption * option = Option();
        if (!option)
            return;
        const uint32_t kind = option->kind;
        const bool card = kind != 13;
        const bool kind12 = kind == 12;
        const bool start = kind == 8 || kind == 9;
        ShowChildren({ 0, 1, 2 }, card);
        ShowChildren({ 3, 4, 5 }, kind12);
        ShowChildren({ 8, 11, 12 }, card && !kind12);
        ShowChildren({ 6, 10, 13, 14 }, start);
        ShowChildren({ 15, 17 }, kind == 8);
        KindLabel(*option);
        FrameSetFocus(StoreFieldBox(Child(card ? 1 : 0)));
        // Completeness depends on the kind, so the page has to hear about it again even though no
        // field was edited.
        Check();
        FrameInvalidateLayout(m_frameId);
    }
    // True when the box that waives the start date is checked. The local starts at 0, so a missing
    // box reads as unchecked.
    bool StartBox () const {
        uint32_t on = 0;
        if (const FrameId box = Child(15))
            FrameSendMessage(box, CTL_BTN_MSG_GET_CHECKED, nullptr, &on);
        return on != 0;
    }
    bool IsComplete () const {
        const CardOption * option = Option();
        if (!option)
            return false;
        const uint32_t kind = option->kind;
        // Kind 13 uses no card fields, so choosing it is enough.
        if (kind == 13)
            return true;
        if (StoreFieldIsEmpty(m_frameId, 0) || StoreFieldIsEmpty(m_frameId, 1))
            return false;
        const FrameId code = StoreFieldBox(Child(2));
        const unsigned codeChars = code ? CtlEditGetTextLength(code) : 0;
        // Kinds 4 and 5 need a code of at least four characters, the others three.
        if (codeChars < (kind == 4 || kind == 5 ? 4u : 3u))
            return false;
        // The expiry must lie strictly after the start. Start May 2010 with expiry May 2010 fails,
        // June 2010 passes, and January 2011 passes on the year alone. Kind 8 skips the comparison
        // while its box is checked; the issue field is not required for either kind.
        if ((kind == 8 || kind == 9) && !(kind == 8 && StartBox())) {
            const uint32_t expiryYear = StoreListSelected(Child(12)), startYear = StoreListSelected(Child(14));
            const uint32_t expiryMonth = StoreListSelected(Child(11)), startMonth = StoreListSelected(Child(13));
            if (!(expiryYear > startYear || (expiryYear == startYear && startMonth < expiryMonth)))
                return false;
        }
        if (kind == 12 && (StoreFieldIsEmpty(m_frameId, 3) || StoreFieldIsEmpty(m_frameId, 4) || StoreFieldIsEmpty(m_frameId, 5)))
            return false;
        return true;
    }
    // Notifies even when the answer is the same as before. The page also takes the notification as
    // a sign of activity and restarts its inactivity timer, so suppressing repeats would let the
    // page time out while someone is typing.
    void Check () { FrameNotifyParent(m_frameId, 6, IsComplete() ? 1 : 0, nullptr); }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == 18 && n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED) {
            ApplyKind();
            return;
        }
        if (n.childId == 15 && (n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)) {
            // Checking the box disables the start month and year lists, unchecking enables them.
            // Check follows because IsComplete stops or resumes comparing the dates.
            const bool on = n.notifyId == CTL_BTN_NOTIFY_UNCHECKED;
            FrameEnable(Child(13), on);
            FrameEnable(Child(14), on);
            Check();
            return;
        }
        // Fields 0 to 6 and the four date lists report edits this way; changes to the option list
        // and the check box are dealt with above.
        if (n.notifyId == 6 && ((n.childId >= 0 && n.childId <= 6) || (n.childId >= 11 && n.childId <= 14)))
            Check();
    }
    // Writes the fields that belong to the chosen kind and leaves the rest of the record as the
    // caller had it: kind 12 sets no expiry, other kinds no kind12 fields. With no option chosen
    // the record is not touched. Since the secrets are wiped at the end, a second call cannot
    // supply them again.
    void Fill (StoreBillingRecord * r) {
        const CardOption * option = Option();
        if (!option)
            return;
        const uint32_t kind = option->kind;
        r->cardKind = kind;
        StoreFieldGetText(m_frameId, 2, 6, r->securityCode);
        if (kind == 8 || kind == 9) {
            wchar_t issue[33];
            StoreFieldGetText(m_frameId, 6, 33, issue);
            // Reads the leading digits and stops at the first other character: "07" gives 7, an
            // empty field 0.
            uint32_t n = 0;
            for (const wchar_t * c = issue; *c >= L'0' && *c <= L'9'; ++c)
                n = n * 10 + (uint32_t)(*c - L'0');
            r->issue = n;
            if (kind == 8 && StartBox()) {
                r->startMonth = 0;
                r->startYear = 0;
            } else {
                const FrameId months = Child(13);
                const uint32_t index = months ? CtlDropListGetSelection(months) : CTL_DROPLIST_INDEX_NULL;
                // Index 0 is January, hence the plus one; 0 stands for no selection.
                r->startMonth = index == CTL_DROPLIST_INDEX_NULL ? 0 : index + 1;
                // The start year is reduced to two digits, 2009 to 9, whereas the expiry below
                // keeps four.
                r->startYear = StoreListSelected(Child(14)) % 100;
            }
        }
        StoreFieldGetText(m_frameId, 0, 64, r->name);
        StoreFieldGetText(m_frameId, 1, 64, r->cardNumber);
        if (kind != 12) {
            const FrameId months = Child(11);
            const uint32_t index = months ? CtlDropListGetSelection(months) : CTL_DROPLIST_INDEX_NULL;
            // Room for a four-digit year and the terminator. March 2012, index 2, comes out as
            // "03/2012"; without a selected month the first part is "00".
            wchar_t year[5];
            StrPrintf(year, 5, L"%u", StoreListSelected(Child(12)));
            StrPrintf(r->expiry, 64, L"%02u/%s", index == CTL_DROPLIST_INDEX_NULL ? 0u : index + 1, year);
        } else {
            StoreFieldGetText(m_frameId, 3, 64, r->kind12a);
            StoreFieldGetText(m_frameId, 4, 64, r->kind12b);
            StoreFieldGetText(m_frameId, 5, 10, r->kind12c);
        }
        // Sent: they are to be typed again for another order.
        WipeSecrets();
        // The wiped number field makes a card incomplete again, so this notification clears the
        // page's card flag until the details are retyped. Kind 13 stays complete.
        Check();
    }
    // Lists the ids 0 to 18 in visual order from the top. A new child has to be added here or it
    // is not placed.
    void OnLayout (const FrameMsgLayout & m) override { LayOutColumn(m_frameId, m, { 7, 18, 9, 0, 1, 2, 3, 4, 5, 8, 11, 12, 10, 15, 13, 14, 6, 16, 17 }); }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * c = static_cast<CardPanelInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case CARD_MSG_RESET:
                c->Reset();
                return true;
            case CARD_MSG_FILL:
                if (msg)
                    c->Fill(static_cast<StoreBillingRecord *>(msg));
                return true;
            case CARD_MSG_OPTIONS:
                if (msg)
                    c->Options(*static_cast<const ShopSubtotalReply *>(msg));
                return true;
            case STORE_CHECKOUT_MSG_GET_OPTIONS:
                // The reply is written into the structure passed as the message data, not into the
                // result pointer. chosenKind is 0 when nothing is chosen.
                if (auto * out = static_cast<StoreCheckoutOptions *>(msg)) {
                    out->count = c->m_options;
                    for (unsigned i = 0; i < c->m_options; ++i)
                        out->kinds[i] = c->m_cardData[i].kind;
                    const CardOption * option = c->Option();
                    out->chosenKind = option ? option->kind : 0;
                }
                return true;
            default:
                return false;
        }
    }
};

// The billing-address panel.
class AddressPanelInstance : public UiCtlInstance {
public:
    // This code and m_state mirror the two lists' selections. Apply, IsComplete and Fill read them
    // instead of the lists, so they must be refreshed after a selection change or a refill.
    const wchar_t * m_country = CODE_NONE;
    const wchar_t * m_state = nullptr;

    FrameId Child (int32_t child) const { return FrameGetChild(m_frameId, child); }

    void OnCreate (void *) override {
        StoreFieldCreate(m_frameId, 0, 0x300, 0x20000, 34872, 32);
        StoreFieldCreate(m_frameId, 1, 0x300, 0x20000, 1, 32);
        StoreFieldCreate(m_frameId, 2, 0x300, 0x20000, 36095, 28);
        StoreFieldCreate(m_frameId, 3, 0x300, 0x20000, 40399, 28);
        StoreFieldCreate(m_frameId, 4, 0x300, 0x20000, 40399, 28);
        StoreFieldCreate(m_frameId, 5, 0x300, 0, 34887, 12);
        if (const FrameId label = Label(m_frameId, 6, 0, 40461))
            FrameSetTextStyle(label, 7);
        Label(m_frameId, 7, 0x8000, 36097);
        Label(m_frameId, 8, 0x8000, 36096);
        if (const FrameId countries = DropList(m_frameId, 9, 0x1300))
            StoreFillCountryList(countries, nullptr, 0);
        if (const FrameId states = DropList(m_frameId, 10, 0x1301)) {
            StoreFillStateList(states, nullptr, 1);
            m_state = StoreStateCodeOf(StoreListSelected(states));
        }
        // Read after the lists are filled and before Apply, which decides from both codes which
        // fields are visible.
        m_country = StoreCountryCodeOf(StoreListSelected(Child(9)));
        Apply();
        FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE);
    }
    bool IsUs () const { return m_country && StrCmp(m_country, CODE_US) == 0; }
    bool IsOtherCountry () const { return m_country && StrCmp(m_country, CODE_OTHER) == 0; }
    bool IsOtherState () const { return m_state && StrCmp(m_state, CODE_OTHER) == 0; }
    // "US" shows the state list and its label, and field 3 as well if the state is "Ot". The
    // country "Ot" shows field 4. Another country hides these four; m_state is kept meanwhile, so
    // returning to "US" brings back the same state choice.
    void Apply () {
        FrameShow(Child(4), IsOtherCountry());
        FrameShow(Child(10), IsUs());
        FrameShow(Child(8), IsUs());
        FrameShow(Child(3), IsUs() && IsOtherState());
        FrameInvalidateLayout(m_frameId);
    }
    // Fields 0, 2 and 5 are required and field 1 is optional. Fields 3 and 4 count while they are
    // shown, so Apply must have run before this gives the right answer.
    bool IsComplete () const {
        if (StoreFieldIsEmpty(m_frameId, 0) || StoreFieldIsEmpty(m_frameId, 2))
            return false;
        const FrameId province = Child(3);
        if (province && FrameIsShown(province) && StoreFieldIsEmpty(m_frameId, 3))
            return false;
        const FrameId text = Child(4);
        if (text && FrameIsShown(text))
            return !StoreFieldIsEmpty(m_frameId, 4) && !StoreFieldIsEmpty(m_frameId, 5);
        // Reached when the country comes from the list alone; the entry "__" means none has been
        // chosen.
        return m_country && StrCmp(m_country, CODE_NONE) != 0 && !StoreFieldIsEmpty(m_frameId, 5);
    }
    void Check () { FrameNotifyParent(m_frameId, 6, IsComplete() ? 1 : 0, nullptr); }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != 6)
            return;
        if (n.childId == 9) {
            // The order matters: the code is updated first, Apply then changes the visible fields,
            // and the Check at the end tests those.
            m_country = StoreCountryCodeOf(StoreListSelected(Child(9)));
            Apply();
        } else if (n.childId == 10) {
            m_state = StoreStateCodeOf(StoreListSelected(Child(10)));
            Apply();
        } else if (n.childId < 0 || n.childId > 5)
            return;
        Check();
    }
    void OnEnable (bool on) override {
        if (on)
            Apply();
    }
    void OnLanguage (const FrameMsgLanguage &) override {
        // The current codes are handed to the refill and then read back from the lists, so that
        // the fields agree with what the lists select afterwards.
        StoreFillCountryList(Child(9), m_country, 1);
        StoreFillStateList(Child(10), m_state, 1);
        m_country = StoreCountryCodeOf(StoreListSelected(Child(9)));
        m_state = StoreStateCodeOf(StoreListSelected(Child(10)));
        Apply();
    }
    void Fill (StoreBillingRecord * r) const {
        wchar_t line1[33], line2[33];
        StoreFieldGetText(m_frameId, 0, 33, line1);
        StoreFieldGetText(m_frameId, 1, 33, line2);
        // The line break is added when there is a second line, so a single-line address carries no
        // trailing newline.
        if (line2[0])
            StrPrintf(r->address, 64, L"%s\n%s", line1, line2);
        else
            StrCopy(r->address, line1, 64);
        StoreFieldGetText(m_frameId, 2, 28, r->city);
        // Outside "US" the state is sent as "Ot", even if m_state still holds a choice made
        // earlier.
        StrCopy(r->state, IsUs() && m_state ? m_state : CODE_OTHER, 3);
        // Emptied first and then filled while the field is shown. Text left in a field that a
        // later country or state choice has hidden is therefore not sent; countryText below works
        // the same way.
        r->province[0] = 0;
        if (FrameIsShown(Child(3)))
            StoreFieldGetText(m_frameId, 3, 28, r->province);
        StrCopy(r->country, m_country ? m_country : CODE_NONE, 3);
        r->countryText[0] = 0;
        if (FrameIsShown(Child(4)))
            StoreFieldGetText(m_frameId, 4, 28, r->countryText);
        StoreFieldGetText(m_frameId, 5, 12, r->postal);
    }
    void OnLayout (const FrameMsgLayout & m) override { LayOutColumn(m_frameId, m, { 6, 0, 1, 2, 7, 9, 4, 8, 10, 3, 5 }); }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != ADDRESS_MSG_FILL)
            return false;
        if (msg)
            static_cast<AddressPanelInstance *>(UiCtlInstance::Ptr(hdr))->Fill(static_cast<StoreBillingRecord *>(msg));
        return true;
    }
};

int32_t CardPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CardPanelInstance>(hdr, msg, result);
}
int32_t AddressPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<AddressPanelInstance>(hdr, msg, result);
}

// The page.
class CheckoutInstance : public UiCtlInstance {
public:
    uint32_t m_flags = 0;

    FrameId Child (int32_t child) const { return FrameGetChild(m_frameId, child); }

    void OnCreate (void *) override {
        if (const FrameId card = FrameCreate(m_frameId, 0x300, CHILD_CARD, CardPanelProc, nullptr, nullptr))
            FrameAddClass(card, StorePanelClass, 0);
        FrameCreate(m_frameId, 0x1300, CHILD_CART, StoreCartPanelProc, nullptr, nullptr);
        if (const FrameId totals = FrameCreate(m_frameId, 0x300, CHILD_TOTALS, StoreTotalsProc, nullptr, nullptr))
            FrameAddClass(totals, StorePanelClass, 0);
        if (const FrameId address = FrameCreate(m_frameId, 0x300, CHILD_ADDRESS, AddressPanelProc, nullptr, nullptr))
            FrameAddClass(address, StorePanelClass, 0);
        Label(m_frameId, CHILD_TEXT, 0, 37711);
        FrameSubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
        FrameSubscribe(m_frameId, STORE_MSG_PURCHASE_DONE);
        SetFlag(FLAG_SUBTOTAL, false);
        FrameKillTimer(m_frameId, TIMER_SUBTOTAL);
        // The first subtotal request goes through the timer with no delay, so it is made from
        // OnTimer and not in the middle of creation.
        FrameSetTimer(m_frameId, TIMER_SUBTOTAL, 0);
    }
    void OnDestroy () override {
        FrameKillTimer(m_frameId, TIMER_SUBTOTAL);
        FrameKillTimer(m_frameId, TIMER_INACTIVE);
    }
    // Tells the parent 1 when the flags reach 15 and 0 after any other change; going from 7 to 15
    // sends 1, from 15 to 13 sends 0. A call that changes nothing sends nothing.
    void SetFlag (uint32_t flag, bool on) {
        const uint32_t flags = on ? m_flags | flag : m_flags & ~flag;
        if (flags == m_flags)
            return;
        m_flags = flags;
        FrameNotifyParent(m_frameId, 6, m_flags == FLAGS_COMPLETE ? 1 : 0, nullptr);
    }
    void Watch () {
        // Killing the timer before setting it starts the full period again.
        FrameKillTimer(m_frameId, TIMER_INACTIVE);
        FrameSetTimer(m_frameId, TIMER_INACTIVE, INACTIVITY_SECONDS);
    }
    // Entries with a count of zero are not sent but block payment. Counts of 2, 0 and 1 request a
    // subtotal for two products and clear FLAG_PAYABLE. If nothing remains to be sent, the totals
    // show zeros without asking the server.
    void RequestSubtotal () {
        const StoreShop * shop = GetShop();
        uint32_t ids[STORE_CART_MAX], counts[STORE_CART_MAX];
        unsigned n = 0;
        bool zero = false;
        for (unsigned i = 0; shop && i < shop->cartCount; ++i) {
            if (!shop->cart[i].count) {
                zero = true;
                continue;
            }
            ids[n] = StoreGetServerProductId(shop->cart[i].row->id);
            // n advances here, after both arrays have been written, so ids and counts stay paired
            // although skipped entries make n lag behind i.
            counts[n++] = shop->cart[i].count;
        }
        SetFlag(FLAG_PAYABLE, shop && shop->cartCount && !zero);
        if (n)
            GcStoreSubtotal(n, ids, counts);
        else if (const FrameId totals = Child(CHILD_TOTALS)) {
            ShopPurchaseReply zeros = {};
            zeros.currency = shop ? shop->currency : 0;
            FrameSendMessage(totals, TOTALS_MSG_SHOW, &zeros, nullptr);
        }
    }
    void OnTimer (const FrameMsgTimer & m) override {
        if (m.code == TIMER_SUBTOTAL)
            RequestSubtotal();
        else if (m.code == TIMER_INACTIVE) {
            // The page closes: what was typed for the card goes with it.
            if (const FrameId card = Child(CHILD_CARD))
                FrameSendMessage(card, CARD_MSG_RESET, nullptr, nullptr);
            FrameNotifyParent(m_frameId, 7, 0, nullptr);
        }
    }
    void OnSubtotal (const FrameMsgAppMessage & m) {
        // The size is tested before the data is cast, so a short or empty reply ends in the
        // general server error and its fields are not read.
        if (!m.data || m.bytes < sizeof(ShopSubtotalReply)) {
            LogMsg(1, "Store: subtotal reply of %u bytes", m.bytes);
            ShowError(nullptr);
            return;
        }
        const auto * reply = static_cast<const ShopSubtotalReply *>(m.data);
        if (reply->amounts.error == 0) {
            // Subtotal and options arrive in one reply: the totals panel gets the amounts part,
            // the card panel the whole reply, which it ignores if its list is already filled.
            SetFlag(FLAG_SUBTOTAL, true);
            if (const FrameId totals = Child(CHILD_TOTALS))
                FrameSendMessage(totals, TOTALS_MSG_SHOW, const_cast<ShopPurchaseReply *>(&reply->amounts), nullptr);
            if (const FrameId card = Child(CHILD_CARD))
                FrameSendMessage(card, CARD_MSG_OPTIONS, const_cast<ShopSubtotalReply *>(reply), nullptr);
        } else if (reply->amounts.error == SUBTOTAL_ERROR_RETRY) {
            SetFlag(FLAG_SUBTOTAL, false);
            FrameKillTimer(m_frameId, TIMER_SUBTOTAL);
            // Asks again after a short delay, with the cart as it is then, and keeps the page
            // incomplete in the meantime.
            FrameSetTimer(m_frameId, TIMER_SUBTOTAL, 1);
        } else
            ShowError(reply);
    }
    void ShowError (const ShopSubtotalReply * reply) {
        // Stands in for a reply when there is none to show. It is static, so its address remains
        // valid after this method returns.
        static const uint32_t s_serverError = GC_STORE_RESULT_SERVER;
        // The new error frame takes the same child id, so the earlier one is destroyed first.
        if (const FrameId old = Child(CHILD_ERROR))
            FrameDestroy(old);
        UiCreateErrorFrame(m_frameId, CHILD_ERROR, GC_STORE_REPLY_SUBTOTAL, reply ? static_cast<const void *>(reply) : &s_serverError);
    }
    void OnAppMessage (const FrameMsgAppMessage & m) override {
        if (m.code == GC_STORE_REPLY_SUBTOTAL)
            OnSubtotal(m);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if ((n.childId == CHILD_CARD || n.childId == CHILD_ADDRESS) && n.notifyId == 6) {
            SetFlag(n.childId == CHILD_CARD ? FLAG_CARD : FLAG_ADDRESS, n.value != 0);
            // Runs for repeated reports too, even when SetFlag finds nothing changed, because the
            // report itself shows that someone is using the page.
            Watch();
        } else if (n.childId == CHILD_ERROR && n.notifyId == UI_DIALOG_NOTIFY_SECOND)
            RequestSubtotal();
    }
    // Collects the order from the cart and the two panels into one record. The card panel wipes
    // its secrets while filling, which sends a report back and drops FLAG_CARD for a card payment,
    // so the page can already be incomplete when this returns.
    void Fill (StoreBillingRecord * r) {
        if (const StoreShop * shop = GetShop()) {
            r->count = shop->cartCount;
            for (unsigned i = 0; i < shop->cartCount && i < CONST_STORE_ITEMS; ++i) {
                r->serverIds[i] = StoreGetServerProductId(shop->cart[i].row->id);
                r->counts[i] = shop->cart[i].count;
            }
        }
        if (const FrameId card = Child(CHILD_CARD))
            FrameSendMessage(card, CARD_MSG_FILL, r, nullptr);
        if (const FrameId address = Child(CHILD_ADDRESS))
            FrameSendMessage(address, ADDRESS_MSG_FILL, r, nullptr);
        // The cart stays locked while the purchase is under way; PurchaseDone unlocks it whatever
        // the outcome.
        FrameEnable(Child(CHILD_CART), false);
        Watch();
    }
    // The old subtotal no longer counts, so the page turns incomplete at once. Restarting the
    // timer gathers a quick run of changes into one request after the last of them.
    void CartChanged () {
        SetFlag(FLAG_SUBTOTAL, false);
        FrameKillTimer(m_frameId, TIMER_SUBTOTAL);
        FrameSetTimer(m_frameId, TIMER_SUBTOTAL, 1);
    }
    void PurchaseDone (uintptr_t value) {
        FrameEnable(Child(CHILD_CART), true);
        // With any other value the typed input and flags are kept so the customer can try again;
        // the value 1 clears the card panel and the flags below.
        if (value != 1)
            return;
        if (const FrameId card = Child(CHILD_CARD))
            FrameSendMessage(card, CARD_MSG_RESET, nullptr, nullptr);
        SetFlag(FLAG_CARD, false);
        // Stays off until the next RequestSubtotal looks at the cart again.
        SetFlag(FLAG_PAYABLE, false);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        // At 400 by 500 with h of 8, the columns are 196 wide with a gap of 8. The upper panels
        // take 300, leaving 192 below the gap; a text 16 high at the bottom leaves 176 for cart
        // and totals.
        const float h = FrameGetTextHeight(m_frameId) / 2;
        const float half = std::max(1.0f, m.width / 2 - h / 2);
        const float panels = std::max(1.0f, m.height * 0.6f);
        const float below = std::max(1.0f, m.height - panels - h);
        // Content coordinates grow upward: the panels at the top.
        if (const FrameId card = Child(CHILD_CARD))
            FrameSetRect(card, { 0, m.height - panels }, { half, panels });
        if (const FrameId address = Child(CHILD_ADDRESS))
            FrameSetRect(address, { m.width - half, m.height - panels }, { half, panels });
        MathVec2 text = {};
        if (const FrameId t = Child(CHILD_TEXT)) {
            // Measured before the lower panels are placed, because the text's height is both their
            // bottom edge and what is taken off their height.
            FrameMeasure(&text, t, { m.width, m.height });
            FrameSetRect(t, { 0, 0 }, { m.width, text.y });
        }
        const float rest = std::max(1.0f, below - text.y);
        if (const FrameId cart = Child(CHILD_CART))
            FrameSetRect(cart, { 0, text.y }, { half, rest });
        if (const FrameId totals = Child(CHILD_TOTALS))
            FrameSetRect(totals, { m.width - half, text.y }, { half, rest });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CheckoutInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_PAGE_MSG_FILL:
                if (msg)
                    c->Fill(static_cast<StoreBillingRecord *>(msg));
                return true;
            // Handled as a cart change: the message data is not read, the subtotal is dropped and
            // requested again.
            case STORE_PAGE_MSG_FILL_LOGIN:
                c->CartChanged();
                return true;
            case STORE_MSG_PURCHASE_DONE:
                c->PurchaseDone(reinterpret_cast<uintptr_t>(msg));
                // Returns false although the page has acted on the message, the same answer as for
                // one it does not know.
                return false;
            case STORE_CHECKOUT_MSG_GET_FLAGS:
                if (result)
                    *static_cast<uint32_t *>(result) = c->m_flags;
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t StoreCheckoutProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CheckoutInstance>(hdr, msg, result);
}

// The checkout page creates its own totals child through this procedure as well.
int32_t StoreTotalsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<TotalsInstance>(hdr, msg, result);
}

// Makes the card panel available outside the unnamed namespace; the page itself uses CardPanelProc
// directly.
int32_t StoreCardPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return CardPanelProc(hdr, msg, result);
}

int32_t StoreAddressPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return AddressPanelProc(hdr, msg, result);
}
