// The navigation bar with its sliding cart panel, the cart panel (also in
// the checkout page's compact form), its rows and the price display.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storelocal.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

#include <algorithm>

namespace {

// Keeps the cart's views in step with the shop, which stays the one holder of entries and counts.
// Broadcast messages reach the cart panel, which adds, finds and fades its rows, hands them new
// counts and tells its parent whether the cart holds products. The navigation bar turns that
// notice into the glow of its cart tab, the state of its checkout tab and the slide of the panel.
// In the other direction a row writes an edited count or a removal straight to the shop. The price
// display is a text control that is fed price records.
constexpr uint32_t NAME_COLOR = 0xfff0f0f0;
// The name of a product at count 0 takes this colour, the same state that makes CartIsValid fail
// and so keeps checkout off.
constexpr uint32_t NAME_COLOR_ZERO = 0xffff0000;
// The cart panel tests its own frame for this style and passes it on to each row it adds, so panel
// and rows agree on the form.
constexpr uint32_t PANEL_STYLE_COMPACT = STORE_CART_STYLE_COMPACT;
constexpr float PANEL_WIDTH = 375;
// The height of the fully open panel. OnPreDraw scales it by the spring's position, so at 0.5 the
// panel is 185 high.
constexpr float PANEL_HEIGHT = 370;
// The part of the slide at which the panel fades in or out: 0.15 of 370 is a height of 55.5.
constexpr float PANEL_SHOWN = 0.15f;
// The count arrives decoded under this code.
constexpr uint32_t CODE_COUNT = 1;
// The count field's private messages.
constexpr uint32_t CART_ROW_MSG_GET_PRODUCT = 70;
// The count travels in the message pointer itself, not behind it, so 0 is a valid count here and
// not a missing argument.
constexpr uint32_t CART_ROW_MSG_SET_COUNT = 71;

// Asks by broadcast for the shop. The pointer stays null when nobody answers, so callers must test
// it. They ask again each time and keep no pointer between messages.
StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

// At least one entry and none of count 0.
bool CartIsValid () {
    const StoreShop * shop = GetShop();
    // No shop is treated like an empty cart: there is nothing to check out.
    if (!shop || !shop->cartCount)
        return false;
    // The entries are one contiguous run of cartCount records, walked by pointer.
    const StoreCartEntry * entry = ObjGetFirstWord(*shop);
    for (const StoreCartEntry * end = entry + shop->cartCount; entry != end; ++entry) {
        // One entry at 0 is enough: counts of 2, 0 and 1 make the cart invalid, although two
        // products could be bought.
        if (!entry->count)
            return false;
    }
    return true;
}

// Places a frame in what is left of an area, which may have run out.
void Place (FrameId frame, uint32_t flags, MathRect * area, FrameMarginsParams * params = nullptr) {
    if (!frame)
        return;
    // Earlier frames may have used up the area, leaving its far edge before its near one. With x0
    // at 8 and x1 at 5, x1 becomes 8, so the frame gets width 0 and not -3.
    area->x1 = std::max(area->x0, area->x1);
    area->y1 = std::max(area->y0, area->y1);
    FrameMarginsPlace(frame, flags, area, params);
}
// As Place, but the caller also gets the size. A missing frame leaves size untouched, so callers
// set it to zero beforehand.
void PlaceSized (FrameId frame, uint32_t flags, MathRect * area, MathVec2 * size) {
    if (!frame)
        return;
    area->x1 = std::max(area->x0, area->x1);
    area->y1 = std::max(area->y0, area->y1);
    StorePlaceSized(frame, flags, area, size);
}

// The list of rows is the page inside the view, and the view is child 0 of the panel. Gives 0 when
// there is no view, which AddRow and FindRow take as nothing to do.
FrameId Page (FrameId panel) {
    const FrameId view = FrameGetChild(panel, 0);
    return view ? CtlViewGetPage(view) : 0;
}

// Children 0, 1 and 2 are the cart, checkout and close tabs, child 3 the sliding cart panel.
// Events only set the spring's target; OnPreDraw alone moves and fades the panel.
class NavBarInstance : public UiCtlInstance {
public:
    // Position and target run from 0, closed, to 1, fully open. Both start at 0, so the panel
    // begins closed.
    MathSpring1 m_panel = { 0.25f, { 0 }, { 0 }, { 0 } };
    // Which way the last fade went. It keeps OnPreDraw from starting the same fade again on each
    // frame.
    bool m_panelShown = false;
    // The last STORE_CART_NOTIFY_FILLED value from the panel. It starts false, so checkout stays
    // off until the panel has reported products.
    bool m_cartFilled = false;

    FrameId Tab (int32_t child) const { return FrameGetChild(m_frameId, child); }
    FrameId Panel () const { return FrameGetChild(m_frameId, 3); }

    void OnCreate (void * param) override {
        FrameCreate(m_frameId, 0x4300, 0, StoreTabProc, const_cast<wchar_t *>(TextEncode(32947)), nullptr);
        // Checkout starts disabled and is switched on by EnableCheckout once the cart allows it.
        if (const FrameId checkout = FrameCreate(m_frameId, 0x8300, 1, StoreTabProc, const_cast<wchar_t *>(TextEncode(38536)), nullptr))
            FrameEnable(checkout, 0);
        // Escape leaves the store as the close tab does, wherever no page
        // of the store takes the key for itself (a back button).
        if (const FrameId close = FrameCreate(m_frameId, 0x2300, 2, StoreTabProc, const_cast<wchar_t *>(TextEncode(38551)), nullptr))
            FrameAddHotkey(close, CTL_KEY_ESCAPE, 0);
        if (const FrameId panel = FrameCreate(m_frameId, 0x300, 3, StoreCartPanelProc, param, nullptr)) {
            // Invisible from the start, to match m_panelShown being false; the first fade in
            // OnPreDraw brings it up.
            FrameSetOpacity(panel, 0);
            FrameSetLayer(panel, 2);
        }
        FrameSetMouseFlags(m_frameId, 0, ~0u);
        FrameSubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
        FrameSubscribe(m_frameId, STORE_MSG_CLOSE_CART);
        FrameSubscribe(m_frameId, STORE_MSG_COUNT_CHANGED);
    }
    void Glow (bool on) {
        if (const FrameId tab = Tab(0))
            FrameSendMessage(tab, STORE_TAB_MSG_GLOW, reinterpret_cast<void *>((uintptr_t)on), nullptr);
    }
    // Checkout follows the cart: on while it holds products, none of them
    // at count 0.
    void EnableCheckout () {
        if (const FrameId tab = Tab(1)) {
            FrameEnable(tab, m_cartFilled && CartIsValid());
            FrameInvalidate(tab);
        }
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case 0:
                // The toggle goes by the target and not the position, so a press in the middle of
                // a slide turns the panel round. Without a panel there is nothing to toggle.
                if (n.notifyId == 6 && Panel())
                    m_panel.target[0] = m_panel.target[0] == 0 ? 1.0f : 0.0f;
                break;
            case 1:
                if (n.notifyId == 6)
                    FrameNotifyParent(m_frameId, STORE_NAV_NOTIFY_CHECKOUT, 0, nullptr);
                break;
            case 2:
                if (n.notifyId == 6)
                    FrameNotifyParent(m_frameId, STORE_NAV_NOTIFY_CLOSE, 0, nullptr);
                break;
            case 3:
                if (n.notifyId == STORE_CART_NOTIFY_FILLED) {
                    // Store the flag before EnableCheckout, which reads it.
                    m_cartFilled = n.value != 0;
                    Glow(m_cartFilled);
                    EnableCheckout();
                    // A notice with products left in the cart opens the panel, even when it
                    // follows a removal; one with an empty cart closes it.
                    m_panel.target[0] = m_cartFilled ? 1.0f : 0.0f;
                } else if (n.notifyId == STORE_CART_NOTIFY_CHECKOUT)
                    FrameNotifyParent(m_frameId, STORE_NAV_NOTIFY_CHECKOUT, 0, nullptr);
                else if (n.notifyId == STORE_CART_NOTIFY_HIDE) {
                    // Hiding closes the panel but leaves the glow and m_cartFilled alone, since
                    // the cart still holds what it held.
                    m_panel.target[0] = 0;
                    if (const FrameId tab = Tab(0))
                        FrameInvalidate(tab);
                }
                break;
            default:
                break;
        }
    }
    void OnPreDraw (const FrameMsgPreDraw & m) override {
        // The spring advances before the panel is looked up, so its position stays current even
        // without a panel.
        MathSpringUpdate1(&m_panel, m.renderSeconds);
        const FrameId panel = Panel();
        if (!panel)
            return;
        MathVec2 pos, size, parent;
        uint32_t align;
        FrameGetRects(m_frameId, &pos, &size, &parent, &align);
        const float p = m_panel.position[0];
        // At whole pixels, however near its end the spring has settled.
        const float height = MathRoundF(PANEL_HEIGHT * p);
        // The lower edge is set so that the upper edge, y plus height, stays at -61 and the panel
        // grows downward. Half open, the height is 185 and y is -246, and -246 + 185 gives -61.
        FrameSetPos(panel, { size.x - PANEL_WIDTH - 10, -61 - height });
        FrameSetSize(panel, { PANEL_WIDTH, height });
        // The panel fades once as it passes the threshold either way.
        if (m_panelShown && m_panel.target[0] == 0 && p < PANEL_SHOWN) {
            m_panelShown = false;
            FrameFade(panel, 1, 0, 0.125f, FRAME_FADE_FROM_SOURCE);
        } else if (!m_panelShown && m_panel.target[0] == 1 && p > PANEL_SHOWN) {
            m_panelShown = true;
            FrameFade(panel, 0, 1, 0.125f, FRAME_FADE_FROM_SOURCE);
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float half = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 0, 0, m.width, m.height };
        // The close tab is placed first, then the cart tab, then checkout. They share one area,
        // which loses half a text line at its right after each, so a missing tab leaves no gap.
        for (int32_t child : { 2, 0, 1 }) {
            const FrameId tab = Tab(child);
            if (!tab)
                continue;
            FrameMarginsParams params = {};
            // The mask says which of the given sizes count: 8 stands for the height here, and the
            // cart rows add 1 for the width.
            params.inputMask = 8;
            params.height = 32;
            Place(tab, 152, &area, &params);
            FrameMarginsConsume(half, FRAME_MARGINS_RIGHT, &area);
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        // One text height pays for the two gaps of half a line between three tabs. With a text
        // height of 16 and tabs 60, 80 and 50 wide the bar asks for 206.
        float width = FrameGetTextHeight(m_frameId);
        for (int32_t child = 0; child < 3; ++child) {
            if (const FrameId tab = Tab(child)) {
                MathVec2 size = {};
                FrameMeasure(&size, tab, { m.width, m.height });
                width += size.x;
            }
        }
        if (m.size)
            *m.size = { width, 32 };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * n = static_cast<NavBarInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_NAV_MSG_CART_RECT:
                if (result) {
                    // A caller gets an empty rectangle at 0, 0 when there is no cart tab, never
                    // leftover values.
                    MathRect rect = {};
                    if (const FrameId tab = n->Tab(0)) {
                        MathVec2 pos, size, parent;
                        uint32_t align;
                        FrameGetRects(tab, &pos, &size, &parent, &align);
                        rect = { pos.x, pos.y, pos.x + size.x, pos.y + size.y };
                    }
                    *static_cast<MathRect *>(result) = rect;
                }
                return true;
            case STORE_NAV_MSG_CLOSE_AGAIN:
                // Goes through the close tab's click message and does not notify the parent from
                // here, so the tab keeps its part in closing.
                if (const FrameId tab = n->Tab(2))
                    FrameSendMessage(tab, STORE_TAB_MSG_CLICK, nullptr, nullptr);
                return true;
            case STORE_NAV_MSG_GLOW:
                n->Glow(msg != nullptr);
                return true;
            case STORE_MSG_CLOSE_CART:
                // Unlike the panel's hide button this also ends the glow. m_cartFilled keeps its
                // value, so checkout is not affected.
                n->m_panel.target[0] = 0;
                n->Glow(false);
                return true;
            case STORE_MSG_COUNT_CHANGED:
                n->EnableCheckout();
                return false;
            case STORE_NAV_MSG_GET_INFO:
                // Position and target together let the caller tell a settled panel from one still
                // sliding.
                if (result)
                    *static_cast<StoreNavInfo *>(result) = { n->m_panel.position[0], n->m_panel.target[0] };
                return true;
            default:
                return false;
        }
    }
};

// Shows the cart as a scrolling list of rows, in full form with a checkout and a hide button, in
// compact form with the list alone. Rows are keyed by a running code, not by product, because a
// product removed and added again can have two rows while the old one fades.
class CartPanelInstance : public UiCtlInstance {
public:
    // The code of the next row. It only grows and codes are not reused, so FindRow can search
    // everything below it.
    int32_t m_counter = 0;
    bool m_compact = false;

    void OnCreate (void *) override {
        // Read once, before any child is made: the view's style, the buttons and each row's style
        // depend on it.
        m_compact = FrameTestStyles(m_frameId, PANEL_STYLE_COMPACT) != 0;
        const FrameId view = FrameCreate(m_frameId, m_compact ? 0x20300 : 0xa0300, 0, UiCtlViewProc, nullptr, nullptr);
        if (FrameIsValid(view))
            CtlViewSetPage(view, 0x300, CtlFrameListProc, nullptr);
        if (!m_compact) {
            const StoreShop * shop = GetShop();
            const bool empty = !shop || !shop->cartCount;
            FrameCreate(m_frameId, 0x20300 | (empty ? 2u : 0u), 1, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(38536)), nullptr);
            FrameCreate(m_frameId, 0x20300, 2, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(40)), nullptr);
        }
        // Products already in the cart get their rows here, since the subscriptions below report
        // only later changes.
        if (const StoreShop * shop = GetShop()) {
            const StoreCartEntry * entry = ObjGetFirstWord(*shop);
            for (const StoreCartEntry * end = entry + shop->cartCount; entry != end; ++entry)
                AddRow(entry->row->id);
        }
        FrameSubscribe(m_frameId, STORE_MSG_ITEM_ADDED);
        FrameSubscribe(m_frameId, STORE_MSG_ITEM_REMOVED);
        FrameSubscribe(m_frameId, STORE_MSG_COUNT_CHANGED);
        FrameAddClass(m_frameId, StorePanelClass, m_compact ? 0 : 1);
    }
    void EnableCheckout () {
        // In the compact form child 1 does not exist, so this does nothing there.
        if (const FrameId button = FrameGetChild(m_frameId, 1))
            FrameEnable(button, CartIsValid());
    }
    void Filled () {
        const StoreShop * shop = GetShop();
        // Reads the shop at the time of the call, so the value reflects the cart as it is then and
        // not the change that led here.
        FrameNotifyParent(m_frameId, STORE_CART_NOTIFY_FILLED, shop && shop->cartCount ? 1 : 0, nullptr);
        EnableCheckout();
    }
    void AddRow (uint32_t product) {
        const FrameId page = Page(m_frameId);
        if (!page)
            return;
        // The product id is packed into the creation parameter, where the row's OnCreate unpacks
        // it. The code is used up even if no row results; FindRow skips such gaps.
        const FrameId row = CtlFrameListAddItem(page, m_compact ? PANEL_STYLE_COMPACT : 0, m_counter++, StoreCartRowProc, reinterpret_cast<void *>((uintptr_t)product));
        if (row)
            FrameFade(row, 0, 1, 0.25f, FRAME_FADE_FROM_SOURCE);
        // Only the full panel reports an added product, and the report makes the navigation bar
        // slide it open.
        if (!m_compact)
            Filled();
    }
    // The first row of a product that is not on its way out.
    FrameId FindRow (uint32_t product) const {
        const FrameId page = Page(m_frameId);
        // Runs over the codes in the order they were given out. With no page the loop ends at once
        // and the result is 0.
        for (int32_t code = 0; page && code < m_counter; ++code) {
            FrameId row = 0;
            FrameSendMessage(page, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((intptr_t)code), &row);
            if (!row || !FrameIsValid(row))
                continue;
            // Preset so that a frame that gives no answer cannot match a real product. Rows on
            // their way out answer with the same value.
            uint32_t p = CONST_STORE_NO_ITEM;
            FrameSendMessage(row, CART_ROW_MSG_GET_PRODUCT, nullptr, &p);
            if (p == product)
                return row;
        }
        return 0;
    }
    void OnChildNotify (const FrameNotify & n) override {
        // Only notification 6 from the two buttons counts; whatever the view at child 0 sends is
        // dropped.
        if (n.notifyId != 6 || (n.childId != 1 && n.childId != 2))
            return;
        UiPlayClickSound();
        FrameNotifyParent(m_frameId, n.childId == 1 ? STORE_CART_NOTIFY_CHECKOUT : STORE_CART_NOTIFY_HIDE, 0, nullptr);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        // The far edges are held at 11 or more, so the area stays at least 1 wide and high from
        // its corner at 10, even while the panel is closed to height 0.
        MathRect area = { 10, 10, m.width > 11 ? m.width : 11, m.height > 11 ? m.height : 11 };
        const FrameId view = FrameGetChild(m_frameId, 0);
        if (m_compact) {
            if (view)
                Place(view, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &area, nullptr);
            return;
        }
        float top = 10;
        float right = area.x1;
        // The buttons are set from the right edge leftward. In a panel 375 wide a checkout button
        // measured at 80 becomes 90 and sits at 285; right is then 275, so a hide button measured
        // at 60 becomes 70 and sits at 205.
        for (int32_t child : { 1, 2 }) {
            const FrameId button = FrameGetChild(m_frameId, child);
            if (!button)
                continue;
            MathVec2 size = {};
            FrameMeasure(&size, button, { m.width, m.height });
            size.x += 10;
            FrameSetPos(button, { right - size.x, 10 });
            FrameSetSize(button, size);
            right -= size.x + 10;
            // The upper edge of the taller button, from which the list starts.
            top = std::max(top, 10 + size.y);
        }
        if (view) {
            // The list fills the space above the buttons. With top at 30 in a panel 370 high it
            // starts at 40 and is 320 high, ending 10 below the upper edge. The floor of 1 keeps
            // the size positive while the panel is nearly closed.
            const float width = std::max(1.0f, m.width - 20);
            const float height = std::max(1.0f, m.height - top - 20);
            FrameSetPos(view, { 10, top + 10 });
            FrameSetSize(view, { width, height });
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * c = static_cast<CartPanelInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_MSG_ITEM_ADDED:
                c->AddRow((uint32_t) reinterpret_cast<uintptr_t>(msg));
                return true;
            case STORE_MSG_ITEM_REMOVED:
                // The message carries a product id, and the row may be missing. The parent is told
                // about the cart in either case.
                if (const FrameId row = c->FindRow((uint32_t) reinterpret_cast<uintptr_t>(msg))) {
                    // On its way out: no longer found for the product.
                    FrameSendMessage(row, CART_ROW_MSG_GET_PRODUCT, reinterpret_cast<void *>(1), nullptr);
                    FrameFade(row, 1, 0, 0.25f, FRAME_FADE_FROM_SOURCE | FRAME_FADE_DESTROY);
                }
                c->Filled();
                return true;
            case STORE_MSG_COUNT_CHANGED:
                // Without a change record no row is touched, but the button is still brought up to
                // date.
                if (const auto * change = static_cast<const StoreCountChange *>(msg)) {
                    if (const FrameId row = c->FindRow(change->product))
                        FrameSendMessage(row, CART_ROW_MSG_SET_COUNT, reinterpret_cast<void *>((uintptr_t)change->count), nullptr);
                }
                c->EnableCheckout();
                return true;
            default:
                return false;
        }
    }
};

// One product of the cart: remove button 0, count field 1, name 2, price 3 and picture 4. Edits go
// from the field to the shop; counts come back through the panel as CART_ROW_MSG_SET_COUNT, so the
// row itself does not subscribe to count changes.
class CartRowInstance : public UiCtlInstance {
public:
    uint32_t m_product = CONST_STORE_NO_ITEM;
    // Set once the panel has begun to fade the row out and not cleared again. From then on the row
    // denies its product.
    bool m_gone = false;
    // Owned by the row from OnCreate until OnDestroy closes it.
    HGrMaterial m_material = nullptr;

    FrameId Field () const { return FrameGetChild(m_frameId, 1); }

    void OnCreate (void * param) override {
        m_product = (uint32_t) reinterpret_cast<uintptr_t>(param);
        FrameCreate(m_frameId, 0x20300, 0, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(40824)), nullptr);
        UiCtlLabeledEditCreate edit = { 0x800000, TextEncode(34888) };
        if (const FrameId field = FrameCreate(m_frameId, 0x300, 1, UiCtlLabeledEditProc, &edit, nullptr)) {
            // The filter goes on the edit box inside the labelled field, since that is the frame
            // that takes the typing.
            if (const FrameId box = FrameGetChild(field, 0))
                FrameAddClass(box, StoreEditFilterProc, 0);
            // Two digits and the terminator; three for a product sold by
            // the hundred, so that no count it can reach is cut.
            const uint32_t chars = ConstStoreGetItem(m_product).maxCount > 99 ? 4 : 3;
            FrameSendMessage(field, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)chars), nullptr);
        }
        if (const FrameId name = FrameCreate(m_frameId, 0x300, 2, CtlTextProc, const_cast<wchar_t *>(TextEncode(ConstStoreGetItem(m_product).nameText)), nullptr))
            CtlTextSetColor(name, NAME_COLOR);
        FrameCreate(m_frameId, 0x8300, 3, StorePriceProc, nullptr, nullptr);
        if (const FrameId picture = FrameCreate(m_frameId, 0x300, 4, CtlImgProc, nullptr, nullptr)) {
            m_material = StoreMaterialFromFile(UiArtPath(200559).chars, false);
            if (m_material)
                CtlImgSetImage(picture, m_material, { 16, 16 }, { 1, 1 }, { 0, 0 });
        }
        const StoreShop * shop = GetShop();
        // The count is asked for by product. With no shop the row shows 0 and its name takes the
        // colour for that.
        ShowCount(shop ? StoreShopGetCount(*shop, m_product) : 0);
        Price();
        FrameSubscribe(m_frameId, STORE_MSG_ITEM_ADDED);
        FrameSubscribe(m_frameId, STORE_MSG_ITEM_REMOVED);
        FrameSubscribe(m_frameId, STORE_MSG_ITEM_REPLACED);
    }
    void OnDestroy () override {
        HandleCloseSafe(m_material);
        m_material = nullptr;
    }
    void Price () {
        const StoreShop * shop = GetShop();
        const FrameId price = FrameGetChild(m_frameId, 3);
        if (!shop || !price)
            return;
        // The price is worked out from the shop as well as the product, so a change elsewhere in
        // the cart is a reason to ask again. The record may live on the stack because PriceProc
        // turns it into text during the send.
        StorePriceRecord record = StoreShopCartPrice(*shop, m_product);
        FrameSendMessage(price, STORE_PRICE_MSG_SET, &record, nullptr);
    }
    void Colour (uint32_t count) {
        if (const FrameId name = FrameGetChild(m_frameId, 2))
            CtlTextSetColor(name, count ? NAME_COLOR : NAME_COLOR_ZERO);
    }
    // Reads leading digits and stops at the first other character, so "12a" gives 12 and an empty
    // text gives 0. There is no check for overflow; callers pass short texts.
    static uint32_t Parse (const wchar_t text[]) {
        uint32_t n = 0;
        for (const wchar_t * c = text; *c >= L'0' && *c <= L'9'; ++c)
            n = n * 10 + (uint32_t)(*c - L'0');
        return n;
    }
    uint32_t FieldValue () const {
        // Zeroed, so a row without a field reads as count 0. The size sent with the message must
        // match this array.
        wchar_t text[5] = {};
        if (const FrameId field = Field())
            FrameSendMessage(field, CTL_EDIT_MSG_GET_TEXT, reinterpret_cast<void *>((uintptr_t)5), text);
        return Parse(text);
    }
    void ShowCount (uint32_t count) {
        // The number is decoded to text first and reaches the field later, in OnDecodedText;
        // CODE_COUNT marks the answer. The colour needs no text and changes at once.
        FrameDecodeText(m_frameId, TextEncodeFormat(4, TEXT_PARAM_NUMBER_FIRST, count, 0), CODE_COUNT);
        Colour(count);
    }
    void OnDecodedText (const FrameMsgDecodedText & m) override {
        if (m.code != CODE_COUNT || !m.text)
            return;
        // If the player empties the box, it reads as 0; when count 0 comes back the box is left
        // empty, with no "0" put under the cursor. If 5 comes back while 7 is typed, the values
        // differ and the box is overwritten.
        const FrameId field = Field();
        // What the player is typing stays while it reads as the count.
        if (field && !(FrameHasFocus(FrameGetChild(field, 0)) && FieldValue() == Parse(m.text)))
            FrameSendMessage(field, CTL_EDIT_MSG_SET_TEXT, const_cast<wchar_t *>(m.text), nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == 0 && n.notifyId == 6) {
            // Both controls go off first, so the row takes no second click or edit while it fades.
            // The fade itself is started by the panel's STORE_MSG_ITEM_REMOVED handler.
            FrameEnable(FrameGetChild(m_frameId, 0), 0);
            if (const FrameId field = Field())
                FrameEnable(field, 0);
            if (StoreShop * shop = GetShop(); shop && StoreShopFindItem(*shop, m_product) != -1)
                StoreShopRemoveItem(shop, m_product);
            UiPlayClickSound();
        } else if (n.childId == 1 && n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
            const uint32_t count = FieldValue();
            // The product may have left the cart already; -1 means it was not found, and then the
            // shop is left alone.
            if (StoreShop * shop = GetShop(); shop && StoreShopFindItem(*shop, m_product) != -1)
                StoreShopSetCount(shop, m_product, count);
            // Follows the typed value at once, without waiting for the count to come back from the
            // shop.
            Colour(count);
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { h, h, m.width - h, m.height };
        // The picture's strip across the row, the picture 16 by 16 at its
        // left: stretched over the width it would lose its shape.
        if (const FrameId picture = FrameGetChild(m_frameId, 4)) {
            FrameMarginsParams square = {};
            square.inputMask = 1 | 8;
            square.width = square.height = 16;
            Place(picture, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_HEIGHT, &area, &square);
        }
        const FrameId field = Field();
        FrameMarginsParams fieldSize = {};
        if (field) {
            fieldSize.inputMask = 1;
            // Room for the label, half a text line and 40 for the digits. Only the width is given;
            // the height is left to the placement.
            fieldSize.width = UiCtlLabeledEditGetLabelSize(field).x + h + 40;
        }
        if (FrameTestStyles(m_frameId, PANEL_STYLE_COMPACT)) {
            // In the compact form everything shares one line: price, remove button and field take
            // their places first, and the name gets what remains.
            for (int32_t child : { 3, 0, 1 }) {
                if (const FrameId f = FrameGetChild(m_frameId, child)) {
                    Place(f, 138, &area, child == 1 ? &fieldSize : nullptr);
                    FrameMarginsConsume(h, FRAME_MARGINS_RIGHT, &area);
                }
            }
            if (const FrameId name = FrameGetChild(m_frameId, 2))
                Place(name, 34, &area, nullptr);
            return;
        }
        // A copy, so placing the price and the name does not eat into the area that the field and
        // the button use afterwards.
        MathRect bottom = area;
        // Zero to begin with: if one of the two is missing, the other alone sets the height of the
        // line.
        MathVec2 priceSize = {}, nameSize = {};
        if (const FrameId price = FrameGetChild(m_frameId, 3))
            PlaceSized(price, 152, &bottom, &priceSize);
        if (const FrameId name = FrameGetChild(m_frameId, 2))
            PlaceSized(name, 48, &bottom, &nameSize);
        // The line of the name and the price is the row's top line (flags 0x10
        // place them at the upper edge): the count field and the remove button
        // go under it, never over the price.
        FrameMarginsConsume(std::max(priceSize.y, nameSize.y), FRAME_MARGINS_TOP, &area);
        if (field)
            Place(field, 138, &area, &fieldSize);
        FrameMarginsConsume(h, FRAME_MARGINS_RIGHT, &area);
        if (const FrameId remove = FrameGetChild(m_frameId, 0))
            Place(remove, 18, &area, nullptr);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        // A missing child counts as 0 high and so drops out of the maxima below.
        auto height = [&] (int32_t child) {
            MathVec2 size = {};
            if (const FrameId f = FrameGetChild(m_frameId, child))
                FrameMeasure(&size, f, { m.width, m.height });
            return size.y;
        };
        // The compact form is as high as its tallest part, the full form two lines added. With
        // button 20, field 24, name 16, price 18 and a text height of 16, that is 24 + 16 = 40
        // compact and 24 + 18 + 16 = 58 full.
        float rows;
        if (FrameTestStyles(m_frameId, PANEL_STYLE_COMPACT))
            rows = std::max({ height(0), height(1), height(2), height(3), 16.0f });
        else
            rows = std::max({ height(0), height(1), 16.0f }) + std::max(height(2), height(3));
        if (m.size)
            *m.size = { m.width, h * 2 + rows };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * r = static_cast<CartRowInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case CART_ROW_MSG_GET_PRODUCT:
                // The message has two uses: a null argument only asks, any other marks the row as
                // gone before the answer is given.
                if (msg)
                    r->m_gone = true;
                if (result)
                    *static_cast<uint32_t *>(result) = r->m_gone ? CONST_STORE_NO_ITEM : r->m_product;
                return true;
            case CART_ROW_MSG_SET_COUNT:
                r->ShowCount((uint32_t) reinterpret_cast<uintptr_t>(msg));
                return true;
            case STORE_MSG_ITEM_ADDED:
            case STORE_MSG_ITEM_REMOVED:
                // Any product coming or going can change this row's price, so the message's
                // product is not compared.
                r->Price();
                return false;
            case STORE_MSG_ITEM_REPLACED:
                if (const auto * swap = static_cast<const StoreReplacement *>(msg); swap && swap->oldProduct == r->m_product) {
                    // The id is changed first, because the price and the name below are looked up
                    // by it. FindRow then finds the row under the new product.
                    r->m_product = swap->newProduct;
                    r->Price();
                    if (const FrameId name = FrameGetChild(hdr.frameId, 2))
                        CtlTextSetCodedText(name, TextEncode(ConstStoreGetItem(r->m_product).nameText));
                }
                return false;
            default:
                return false;
        }
    }
};

// The price display: a marked-up text of a price record.
int32_t PriceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            // While the class is being resolved, the base becomes the marked-up text control. Its
            // creation parameter must be a text, so the price record handed in is swapped for its
            // text here, or for null when the display starts empty.
            auto * query = static_cast<FrameClassQuery *>(msg);
            *query->baseProc = CtlTextMlProc;
            const auto * record = static_cast<const StorePriceRecord *>(*query->baseParam);
            *query->baseParam = record ? const_cast<wchar_t *>(StorePriceText(*record)) : nullptr;
            return 0;
        }
        case STORE_PRICE_MSG_SET:
            if (msg)
                CtlTextMlSetCodedText(hdr.frameId, StorePriceText(*static_cast<const StorePriceRecord *>(msg)));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// The frame procedure of the bar. Its creation parameter is passed on to the cart panel.
int32_t StoreNavBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<NavBarInstance>(hdr, msg, result);
}

int32_t StoreCartPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CartPanelInstance>(hdr, msg, result);
}

// The creation parameter is the product id itself, not a pointer to one.
int32_t StoreCartRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CartRowInstance>(hdr, msg, result);
}

// Gives other files access to PriceProc, which is local to this one; the product list's rows use
// it for their prices.
int32_t StorePriceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return PriceProc(hdr, msg, result);
}
