// The category tabs and the product list panel of the catalogue.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storelocal.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

namespace {

// Interface message of the mission client: its four values changed.
constexpr uint32_t UI_MSG_MISSION_VALUES = 0x10000006;
// Bounds the tab loops and the check on child ids, since each tab's child id is its number.
constexpr unsigned TABS = 2;
// Tab 0 shows category 1, tab 1 category 0.
constexpr unsigned CategoryOfTab (unsigned tab) {
    // Every tab other than 0 gives category 0, so a child id has to be checked against TABS before
    // it comes here.
    return tab == 0 ? 1 : 0;
}
// Lies outside the categories the tabs can show, 0 and 1. The list holds it until a first category
// arrives, and sends it to the header to fade the title out.
constexpr unsigned NO_CATEGORY = 2;
// A row's name: white, gold for the product the details page shows.
constexpr uint32_t ROW_NAME_COLOR = 0xfff0f0f0;
constexpr uint32_t ROW_CHOSEN_COLOR = 0xffe6b932;
// The list's view stands this far in from the panel's sides, and leaves
// the category tabs' strip at the panel's top (the store's form puts the
// tabs there, 40 high).
constexpr float LIST_MARGIN = 10;
constexpr float LIST_TABS_ROOM = 36;

// The pointer stays null when nobody answers the broadcast, so each caller tests it before use.
StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

// A product's row in the list: its name and its price; a click shows the
// product on the details page (STORE_MSG_SELECT_ITEM), and the row of the
// product shown reads in gold.
class ListRowInstance : public UiCtlInstance {
public:
    uint32_t m_product = CONST_STORE_NO_ITEM;

    void OnCreate (void * param) override {
        // The product id itself is packed into the creation parameter; nothing is pointed to.
        m_product = (uint32_t) reinterpret_cast<uintptr_t>(param);
        const ConstStoreItem & row = ConstStoreGetItem(m_product);
        if (const FrameId name = FrameCreate(m_frameId, 0x300, STORE_LIST_ROW_CHILD_NAME, CtlTextProc, const_cast<wchar_t *>(TextEncode(row.nameText)), nullptr))
            FrameSetMouseFlags(name, 0, 0xffffffffu);
        if (const FrameId price = FrameCreate(m_frameId, 0x8300, STORE_LIST_ROW_CHILD_PRICE, StorePriceProc, nullptr, nullptr)) {
            FrameSetMouseFlags(price, 0, 0xffffffffu);
            // Without a shop the row still appears, only with an empty price.
            if (const StoreShop * shop = GetShop()) {
                StorePriceRecord record = StoreShopDetailsPrice(*shop, m_product);
                FrameSendMessage(price, STORE_PRICE_MSG_SET, &record, nullptr);
            }
        }
        // No product has the id -1, so the row starts in the plain colour. Rebuild tells a new row
        // separately if its product is the chosen one.
        Colour(-1);
        FrameSubscribe(m_frameId, STORE_MSG_SELECT_ITEM);
    }
    void Colour (int32_t shown) {
        if (const FrameId name = FrameGetChild(m_frameId, STORE_LIST_ROW_CHILD_NAME))
            CtlTextSetColor(name, shown == (int32_t)m_product ? ROW_CHOSEN_COLOR : ROW_NAME_COLOR);
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        // Only button 0 selects, and a row without a valid product sends nothing.
        if (m.button != 0 || m_product >= CONST_STORE_ITEMS)
            return;
        UiPlayClickSound();
        // The row does not colour itself here. The broadcast comes back to it through its
        // subscription, and the same message turns the previously chosen row plain again.
        FrameBroadcast(STORE_MSG_SELECT_ITEM, reinterpret_cast<void *>((uintptr_t)m_product), nullptr);
    }
    // The name at the left, the price at the right, half a text line round
    // them.
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        // In a row narrower than half a text line the right edge is held at h, so the area does
        // not turn inside out.
        MathRect area = { h, 0, MathMax(h, m.width - h), m.height };
        MathVec2 size = {};
        // The price is placed first and takes its width off the area, so a long name is fitted
        // into the rest and does not run under the price.
        if (const FrameId price = FrameGetChild(m_frameId, STORE_LIST_ROW_CHILD_PRICE))
            StorePlaceSized(price, FRAME_MARGINS_RIGHT | FRAME_MARGINS_CENTER | FRAME_MARGINS_CONSUME_WIDTH, &area, &size);
        FrameMarginsConsume(h, FRAME_MARGINS_RIGHT, &area);
        if (const FrameId name = FrameGetChild(m_frameId, STORE_LIST_ROW_CHILD_NAME))
            FrameMarginsPlace(name, FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTER | FRAME_MARGINS_FILL_WIDTH, &area, nullptr);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        float height = 0;
        // The row is as high as the taller of its texts plus half a line: with a text height of 16
        // and both texts 16 high it is 24.
        for (int32_t child : { STORE_LIST_ROW_CHILD_NAME, STORE_LIST_ROW_CHILD_PRICE }) {
            MathVec2 size = {};
            if (const FrameId f = FrameGetChild(m_frameId, child))
                FrameMeasure(&size, f, { m.width, m.height });
            height = MathMax(height, size.y);
        }
        if (m.size)
            *m.size = { m.width, height + h };
    }
    // Also serves the featured items, which inherit it; the cast to the base class holds for both
    // kinds of row.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * r = static_cast<ListRowInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_MSG_SELECT_ITEM:
                r->Colour((int32_t) reinterpret_cast<intptr_t>(msg));
                return true;
            case STORE_LIST_ROW_MSG_GET_PRODUCT:
                if (result)
                    *static_cast<uint32_t *>(result) = r->m_product;
                return true;
            default:
                return false;
        }
    }
};

// A featured product on the front page: its name over its price, as wide
// as the wider of them and half a text line either side; a click opens its
// category's page with the product shown.
class FeaturedItemInstance : public ListRowInstance {
public:
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button != 0 || m_product >= CONST_STORE_ITEMS)
            return;
        UiPlayClickSound();
        // The category goes out before the product, so that the selection is the later of the two
        // messages.
        FrameBroadcast(STORE_MSG_SHOW_CATEGORY, reinterpret_cast<void *>((uintptr_t)ConstStoreGetItem(m_product).category), nullptr);
        FrameBroadcast(STORE_MSG_SELECT_ITEM, reinterpret_cast<void *>((uintptr_t)m_product), nullptr);
    }
    // Used by OnMeasure and OnLayout alike, so the space asked for and the places given rest on
    // the same sizes. A missing child counts as zero.
    void Sizes (MathVec2 * name, MathVec2 * price, const MathVec2 & room) const {
        *name = *price = {};
        if (const FrameId f = FrameGetChild(m_frameId, STORE_LIST_ROW_CHILD_NAME))
            FrameMeasure(name, f, room);
        if (const FrameId f = FrameGetChild(m_frameId, STORE_LIST_ROW_CHILD_PRICE))
            FrameMeasure(price, f, room);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathVec2 name, price;
        Sizes(&name, &price, { m.width, m.height });
        // With a name of 80 by 16, a price of 50 by 18 and h at 8, the size is 96 by 42.
        if (m.size)
            *m.size = { MathMax(name.x, price.x) + 2 * h, name.y + price.y + h };
    }
    // y grows upward: the name on top, the price under it, both centred.
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathVec2 name, price;
        // In that 96 by 42 frame the price sits at 23, 4 and the name at 8, 22. The name ends at
        // 38, which leaves 4 above it as there is 4 below the price.
        Sizes(&name, &price, { m.width, m.height });
        if (const FrameId f = FrameGetChild(m_frameId, STORE_LIST_ROW_CHILD_PRICE))
            FrameSetRect(f, { MathRoundF((m.width - price.x) / 2), MathRoundF(h / 2) }, price);
        if (const FrameId f = FrameGetChild(m_frameId, STORE_LIST_ROW_CHILD_NAME))
            FrameSetRect(f, { MathRoundF((m.width - name.x) / 2), MathRoundF(h / 2 + price.y) }, name);
    }
};

// The tabs work as a choice of one: a click checks its tab, unchecks the other and broadcasts the
// category. The list is not called directly; it reacts to STORE_MSG_CATEGORY_SHOWN.
class CategoriesInstance : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        for (unsigned i = 0; i < TABS; ++i)
            FrameCreate(m_frameId, i == 0 ? 0x10300 : 0x1300, (int32_t)i, StoreTabProc, const_cast<wchar_t *>(TextEncode(STORE_TEXT_CATEGORY[CategoryOfTab(i)])), nullptr);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        const uint32_t area[4] = { 0, 0, 256, 66 };
        FrameAddArtContent(m_frameId, m.client, UiArtPath(200548).chars, { 256, 64 }, area, 7, 0, 4, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        // The child id is checked here because it is used below as a tab number.
        if (n.notifyId != 6 || n.childId < 0 || n.childId >= (int32_t)TABS)
            return;
        UiPlayClickSound();
        // Every tab gets the message, with 1 for the clicked one and 0 otherwise, so no record of
        // the earlier choice is needed.
        for (unsigned i = 0; i < TABS; ++i) {
            if (const FrameId tab = FrameGetChild(m_frameId, (int32_t)i))
                FrameSendMessage(tab, STORE_TAB_MSG_CHECK, reinterpret_cast<void *>((uintptr_t)(i == (unsigned)n.childId)), nullptr);
        }
        FrameBroadcast(STORE_MSG_SHOW_CATEGORY, reinterpret_cast<void *>((uintptr_t)CategoryOfTab((unsigned)n.childId)), nullptr);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        MathRect area = { 0, 0, m.width, m.height };
        for (unsigned i = 0; i < TABS; ++i) {
            // The 50 comes off before each tab, so the first tab too stands in from the right
            // edge.
            FrameMarginsConsume(50, FRAME_MARGINS_RIGHT, &area);
            if (const FrameId tab = FrameGetChild(m_frameId, (int32_t)i))
                FrameMarginsPlace(tab, 200, &area, nullptr);
        }
    }
};

// A change of category runs in steps: the view slides out, the rows are replaced while it is out
// of sight, and it slides back. Messages set the category and the spring's target, and OnPreDraw
// carries out the rest. Changes in the shop rebuild the rows in place, without a slide.
class ListInstance : public UiCtlInstance {
public:
    // At 1 the view is in place, at 0 a full root height below it. Both values start at 0, so the
    // first timed frame goes straight to the refill and the slide in.
    MathSpring1 m_slide = { 0.125f, { 0 }, { 0 }, { 0 } };
    // The category wanted. During a slide out the rows on view can still be those of the one
    // before.
    unsigned m_category = NO_CATEGORY;
    // The product last selected, -1 for none. It is kept here because rows are thrown away at each
    // rebuild.
    int m_chosen = -1;
    unsigned m_rebuilds = 0;

    FrameId View () const { return FrameGetChild(m_frameId, 0); }
    void OnCreate (void *) override {
        const FrameId view = FrameCreate(m_frameId, 0x20300, 0, UiCtlViewProc, nullptr, nullptr);
        if (FrameIsValid(view)) {
            CtlViewSetHeader(view, 0x300, StoreListHeaderProc, nullptr);
            CtlViewSetPage(view, 0x300, CtlFrameListProc, nullptr);
        }
        static const uint32_t s_subscriptions[] = { FRAME_MSG_PRE_DRAW, UI_MSG_MISSION_VALUES, STORE_MSG_CATEGORY_SHOWN, STORE_MSG_SELECT_ITEM,
            STORE_MSG_ITEM_ADDED, STORE_MSG_ITEM_REMOVED, STORE_MSG_COUNT_CHANGED, STORE_MSG_REGION_CHECKED };
        for (uint32_t msg : s_subscriptions)
            FrameSubscribe(m_frameId, msg);
    }
    // The category travels in the message itself. NO_CATEGORY fades the title out; a real one sets
    // its text and fades it in.
    void Header (unsigned category) {
        if (const FrameId view = View()) {
            if (const FrameId header = CtlViewGetHeader(view))
                FrameSendMessage(header, FRAME_MSG_EX, reinterpret_cast<void *>((uintptr_t)category), nullptr);
        }
    }
    void Rebuild (bool keepScroll) {
        // Before a first category there is nothing to list, and the count of rebuilds does not
        // move either.
        if (m_category == NO_CATEGORY)
            return;
        ++m_rebuilds;
        const FrameId view = View();
        if (!view)
            return;
        // The position has to be read before the rows are cleared, and is put back only after the
        // new rows and the header are in.
        CtlViewScrollData scroll = {};
        if (keepScroll)
            CtlViewGetScrollDataV(view, &scroll);
        const FrameId page = CtlViewGetPage(view);
        if (page)
            FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        CtlViewSetScrollPosV(view, 0);
        unsigned first = 0, last = 0;
        ConstStoreGetCategory(m_category, &first, &last);
        const StoreShop * shop = GetShop();
        // The range includes its last product: 3 to 5 gives 3, 4 and 5. The product id doubles as
        // the row's code in the list.
        for (unsigned p = first; p <= last && shop && page; ++p) {
            if (StoreShopIsListed(*shop, p))
                if (const FrameId row = CtlFrameListAddItem(page, 0x300, (int32_t)p, StoreListRowProc, reinterpret_cast<void *>((uintptr_t)p)); row && (int)p == m_chosen)
                    FrameSendMessage(row, STORE_MSG_SELECT_ITEM, reinterpret_cast<void *>((uintptr_t)p), nullptr);
        }
        Header(m_category);
        if (keepScroll)
            CtlViewSetScrollPosV(view, scroll.pos);
    }
    // The view takes the panel's size less its margins and the tabs' strip;
    // the slide places it.
    void OnLayout (const FrameMsgLayout & m) override {
        // A panel of 300 by 400 gives a view of 280 by 364. The floor of 1 keeps the size positive
        // in a very small panel.
        if (const FrameId view = View())
            FrameSetSize(view, { MathMax(m.width - 2 * LIST_MARGIN, 1.0f), MathMax(m.height - LIST_TABS_ROOM, 1.0f) });
    }
    void OnPreDraw (const FrameMsgPreDraw & m) override {
        // Frames in which no time passes leave both the spring and the view as they are.
        if (!(m.renderSeconds > 0))
            return;
        MathSpringUpdate1(&m_slide, m.renderSeconds);
        // A spring only nears its target, so below 0.01 counts as arrived. The target turns back
        // to 1 before the refill, which therefore runs once for each slide out.
        if (m_slide.target[0] == 0 && m_slide.position[0] < 0.01f) {
            m_slide.target[0] = 1;
            Rebuild(false);
        }
        // The offset is a share of the root's height: with a root 768 high, position 0 gives -768,
        // 0.5 gives -384 and 1 gives 0.
        MathVec2 root;
        FrameGetRootSize(&root);
        if (const FrameId view = View()) {
            MathVec2 pos, size, parent;
            uint32_t align;
            FrameGetRects(view, &pos, &size, &parent, &align);
            // At a whole pixel: a spring settles a hair off its target
            // (0.9999999), which the rows' text would round a pixel apart
            // from one run to the next.
            FrameSetPos(view, { LIST_MARGIN, MathRoundF(root.y * m_slide.position[0] - root.y) });
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * l = static_cast<ListInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_MSG_CATEGORY_SHOWN: {
                const unsigned c = (unsigned)reinterpret_cast<uintptr_t>(msg);
                // The category already shown, or already on its way, does not start another slide.
                if (c == l->m_category)
                    return true;
                l->m_category = c;
                // If the view is already on its way out, only m_category changes. The refill reads
                // it at the end of the slide, so after several quick choices only the last one is
                // listed.
                if (l->m_slide.target[0] != 0) {
                    l->m_slide.target[0] = 0;
                    l->Header(NO_CATEGORY);
                }
                return true;
            }
            case STORE_MSG_SELECT_ITEM:
                l->m_chosen = (int)reinterpret_cast<intptr_t>(msg);
                return true;
            case STORE_MSG_ITEM_ADDED:
            case STORE_MSG_ITEM_REMOVED:
            case STORE_MSG_COUNT_CHANGED:
            case UI_MSG_MISSION_VALUES:
                // These can change which products are listed or what they cost, so the rows are
                // made anew while the reader keeps the scroll position.
                l->Rebuild(true);
                return true;
            case STORE_MSG_REGION_CHECKED:
                // Starts again from the top of the list.
                l->Rebuild(false);
                return true;
            case STORE_LIST_MSG_GET_INFO:
                if (result)
                    *static_cast<StoreListInfo *>(result) = { (int)l->m_category, l->m_chosen, l->m_slide.position[0], l->m_slide.target[0], l->m_rebuilds };
                return true;
            default:
                return false;
        }
    }
};

// The heading above the rows: a category title that fades with the slide, and a picture.
// ListInstance drives it through FRAME_MSG_EX alone.
class ListHeaderInstance : public UiCtlInstance {
public:
    // Owned by the header: loaded in OnCreate, closed in OnDestroy.
    HGrMaterial m_material = nullptr;
    void OnCreate (void *) override {
        const FrameId title = FrameCreate(m_frameId, 0x300, 0, CtlTextProc, nullptr, nullptr);
        if (FrameIsValid(title)) {
            FrameSetTextStyle(title, 8);
            // The title has no text yet, so it stays invisible until a first category is sent.
            FrameSetOpacity(title, 0);
        }
        const FrameId picture = FrameCreate(m_frameId, 0x300, 1, CtlImgProc, nullptr, nullptr);
        m_material = StoreMaterialFromFile(UiArtPath(200559).chars, false);
        if (FrameIsValid(picture) && m_material)
            CtlImgSetImage(picture, m_material, { 16, 16 }, { 1, 1 }, { 0, 0 });
    }
    void OnDestroy () override {
        HandleCloseSafe(m_material);
        m_material = nullptr;
    }
    // A text line high, or as high as its title or picture when taller, so
    // that the view leaves the title its room over the rows even while it
    // is faded out.
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float height = MathMax(FrameGetTextHeight(m_frameId), StoreTallerFirstChildren(m_frameId, m.width, m.height));
        if (m.size)
            *m.size = { m.width, height };
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float half = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 0, 0, m.width, m.height };
        FrameMarginsConsume(half, FRAME_MARGINS_LEFT, &area);
        if (const FrameId title = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(title, 276, &area, nullptr);
        FrameMarginsConsume(half, FRAME_MARGINS_RIGHT, &area);
        if (const FrameId picture = FrameGetChild(m_frameId, 1))
            FrameMarginsPlace(picture, 304, &area, nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != FRAME_MSG_EX)
            return false;
        // The category is the message pointer itself, so 0 is a real category here and not a
        // missing argument.
        const unsigned c = (unsigned)reinterpret_cast<uintptr_t>(msg);
        const FrameId title = FrameGetChild(hdr.frameId, 0);
        if (!title)
            return true;
        // Any value past the real categories, such as NO_CATEGORY, means fade out. The text is
        // left in place so that it stays readable while it fades.
        if (c >= CONST_STORE_CATEGORIES)
            FrameFade(title, 1, 0, 0.125f, FRAME_FADE_FROM_SOURCE);
        else {
            FrameFade(title, 0, 1, 0.125f, FRAME_FADE_FROM_SOURCE);
            CtlTextSetCodedText(title, TextEncode(STORE_TEXT_CATEGORY[c]));
        }
        return true;
    }
};

} // namespace

int32_t StoreCategoriesProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CategoriesInstance>(hdr, msg, result);
}

int32_t StoreListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<ListInstance>(hdr, msg, result);
}

// Rebuild creates these rows and passes the product id as the creation parameter.
int32_t StoreListRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<ListRowInstance>(hdr, msg, result);
}

int32_t StoreFeaturedItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<FeaturedItemInstance>(hdr, msg, result);
}

// Created by ListInstance as the header of its view, not as a child of the list panel, which is
// why it is reached through CtlViewGetHeader.
int32_t StoreListHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<ListHeaderInstance>(hdr, msg, result);
}
