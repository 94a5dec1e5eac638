// The store's small pages: the navigation buttons, the logo, the top bar,
// the warning, the receipt, the promotion page and the product display of
// the catalogue.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t ART_OP = 7;
constexpr uint32_t WHITE = 0xffffffff;
constexpr uint32_t TEXT_NAV_CANCEL = 24;
constexpr uint32_t TEXT_NAV_NEXT = 28;
constexpr uint32_t TEXT_NAV_PLACE_ORDER = 37736;
constexpr uint32_t TEXT_NAV_BACK = 27;

// A button of the store's navigation: base UiCtlBtnProc with its label and
// extra style bits.
int32_t NavButton (const FrameMsgHdr & hdr, void * msg, void * result, uint32_t text, uint32_t style) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        // A class query is answered through the pointers it carries: procedure and parameter are
        // replaced, while the style is or-ed in, so bits already set by the frame's creator stay.
        // Every other message must still reach FrameDefProc.
        auto * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = UiCtlBtnProc;
        *query->baseParam = const_cast<wchar_t *>(TextEncode(text));
        *query->style |= style | 0x20000;
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The answer comes back through the broadcast's result pointer, before the call returns. With
// nobody subscribed to the request the result stays null, so callers that read the shop must test
// it first.
StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

// Creates a text child, then sets its text style and colour, which need a live frame. Returns 0
// when creation fails, so callers can create and test in one condition. The child id comes second
// here but third in FrameCreate.
FrameId Text (FrameId parent, int32_t child, uint32_t style, const wchar_t coded[], uint32_t textStyle, uint32_t color) {
    const FrameId text = FrameCreate(parent, style, child, CtlTextProc, const_cast<wchar_t *>(coded), nullptr);
    if (!FrameIsValid(text))
        return 0;
    FrameSetTextStyle(text, textStyle);
    CtlTextSetColor(text, color);
    return text;
}

// The logo.
class LogoInstance : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        // The 64 is a flag value carried in the message's pointer argument, not an address.
        if (const FrameId text = Text(m_frameId, 0, 0x4300, TextEncode(33141), 7, WHITE))
            FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>(64), nullptr);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        (void)GetShop();
        const uint32_t whole[4] = { 0, 0, 512, 128 };
        FrameAddArtContent(m_frameId, m.client, UiArtPath(134737).chars, { 512, 128 }, whole, 1, 0x12, STORE_ART_LAYER, nullptr);
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button != 0)
            return;
        // Code 6 is also what this file's pages listen for from their buttons, so to the parent a
        // click on the logo looks like a button press.
        FrameNotifyParent(m_frameId, 6, 0, nullptr);
        UiPlayClickSound();
    }
    void OnLayout (const FrameMsgLayout & m) override {
        MathRect area = { 0, 0, m.width, m.height };
        if (const FrameId text = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(text, 3, &area, nullptr);
    }
};

class TopBarInstance : public UiCtlInstance {
public:
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        const uint32_t whole[4] = { 0, 0, 256, 8 };
        FrameAddArtContent(m_frameId, m.client, UiArtPath(200563).chars, { 256, 8 }, whole, 0, 0x12, STORE_ART_LAYER, nullptr);
    }
};

// The receipt.
class ConfirmInstance : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        // The child ids are a contract with the rest of the class: 2 is the receipt line and 3 the
        // totals, both empty until the fill message reaches Private, and 0 and 1 are the buttons
        // told apart in OnChildNotify.
        FrameCreate(m_frameId, 0x300, 2, CtlTextProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, 3, StoreTotalsProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x20300, 0, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(38394)), nullptr);
        FrameCreate(m_frameId, 0x20300, 1, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(38393)), nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != 6 || (n.childId != 0 && n.childId != 1))
            return;
        // The buttons are translated for the parent: child 0 is reported as 7 and child 1 as 6.
        // The child ids themselves don't leave this page.
        FrameNotifyParent(m_frameId, n.childId == 0 ? 7 : 6, 0, nullptr);
        UiPlayClickSound();
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float line = FrameGetTextHeight(m_frameId);
        MathRect area = { 0, 0, m.width, m.height };
        // What is left never turns inside out on a small page.
        const auto keep = [&] { area.y1 = std::max(area.y0, area.y1); };
        if (const FrameId text = FrameGetChild(m_frameId, 2))
            FrameMarginsPlace(text, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
        // y grows upward, so everything placed at the top lowers y1. If the text leaves 10 units
        // and the line after it takes 16, y1 falls to -6, and the next call brings it back to y0
        // before anything is placed in the rest.
        keep();
        FrameMarginsConsume(line, FRAME_MARGINS_TOP, &area);
        keep();
        if (const FrameId totals = FrameGetChild(m_frameId, 3))
            FrameMarginsPlace(totals, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
        keep();
        FrameMarginsConsume(line * 2, FRAME_MARGINS_TOP, &area);
        keep();
        // The two buttons sit on either side of the middle, one text line apart. With a width of
        // 400 and a line of 20, half is 190, so the left area is 0 to 190 and the right one 210 to
        // 400. On a page narrower than one line both areas become empty instead of crossing.
        const float half = std::max(0.0f, (area.x1 - area.x0) / 2 - line / 2);
        MathRect left = { area.x0, area.y0, area.x0 + half, area.y1 };
        MathRect right = { area.x1 - half, area.y0, area.x1, area.y1 };
        if (const FrameId b = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(b, FRAME_MARGINS_TOP | FRAME_MARGINS_RIGHT, &left, nullptr);
        if (const FrameId b = FrameGetChild(m_frameId, 1))
            FrameMarginsPlace(b, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT, &right, nullptr);
    }
    // Being static, this finds the children through the header's frame id, not m_frameId. False
    // means the message was not taken, which includes a fill without a reply.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != STORE_PAGE_MSG_FILL || !msg)
            return false;
        const auto * reply = static_cast<const ShopPurchaseReply *>(msg);
        // The longest 32-bit value, -2147483648, needs 11 characters and the terminator, so 16 are
        // enough.
        wchar_t receipt[16];
        StrPrintf(receipt, 16, L"%d", (int)reply->receipt);
        if (const FrameId text = FrameGetChild(hdr.frameId, 2))
            CtlTextSetCodedText(text, TextEncodeFormat(34894, 7, receipt, 0));
        // The whole reply is passed on under the same message, because the totals child works out
        // its own rows from the amounts and the currency in it.
        if (const FrameId totals = FrameGetChild(hdr.frameId, 3))
            FrameSendMessage(totals, STORE_PAGE_MSG_FILL, msg, nullptr);
        return true;
    }
};

// The promotion page's texts by currency.
constexpr uint32_t s_promoTexts[12][NET_SHOP_CURS] = {
    { 63737, 63737, 63737, 63737 },
    { 75236, 75236, 75236, 75236 },
    { 75240, 75240, 75241, 75242 },
    { 63494, 63494, 63494, 63494 },
    { 63611, 63611, 63611, 63611 },
    { 63728, 63728, 63728, 63728 },
    { 63729, 63729, 63729, 63729 },
    { 63438, 63438, 63438, 63438 },
    { 63731, 63731, 63732, 63733 },
    { 63730, 63730, 63730, 63730 },
    { 63736, 63736, 63736, 63736 },
    { 63735, 63735, 63735, 63735 },
};
// Runs parallel to the rows of s_promoTexts: row t of both makes child 5 + t. A new row has to be
// added to both tables, to the creation loop and to the child range in OnLayout.
constexpr uint32_t s_promoTextStyles[12] = { 8, 9, 7, 0, 0, 0, 0, 7, 0, 7, 0, 7 };

int32_t UnderlineClass (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT && msg) {
        const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
        const float q = FrameGetTextHeight(hdr.frameId) / 4;
        // The picture reaches a quarter of a text line past the frame at the top and at the
        // bottom. With a text height of 16, a client area from 0 to 16 is painted from -4 to 20.
        const MathRect rect = { m->client.x0, m->client.y0 - q, m->client.x1, m->client.y1 + q };
        const uint32_t cell[4] = { 0, 3, 256, 29 };
        FrameAddArtContent(hdr.frameId, rect, UiArtPath(200548).chars, { 256, 64 }, cell, 5, 0xc12, STORE_ART_LAYER, nullptr);
    }
    // The message goes on even after painting, since this class is added on top of a text frame
    // that still has to draw its own words.
    return FrameDefProc(hdr, msg, result);
}

// Children 0 to 4 are pictures and 5 to 16 are texts. m_pictures[i] is the material shown by child
// i and is owned by this object; a null slot means that child has no picture, and OnLayout then
// reserves no room for it.
class PromoInstance : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        const StoreShop * shop = GetShop();
        // The currency picks a column of s_promoTexts, so a missing shop or a value past the table
        // falls back to column 0. It is read only here: a currency that changes later leaves the
        // texts of an open page as they are.
        const uint32_t currency = shop && shop->currency < NET_SHOP_CURS ? shop->currency : 0;
        // The page's picture and the four bullets of its list.
        for (int32_t i = 0; i <= 4; ++i) {
            const FrameId picture = FrameCreate(m_frameId, 0x300, i, CtlImgProc, nullptr, nullptr);
            const float side = i == 0 ? 256.0f : 32.0f;
            // No material is loaded when the frame could not be made, so each one held here has a
            // frame to show it.
            m_pictures[i] = picture ? StoreMaterialFromFile(UiArtPath(i == 0 ? PROMO_PICTURE_ART : PROMO_BULLET_ART).chars, false) : nullptr;
            if (m_pictures[i])
                CtlImgSetImage(picture, m_pictures[i], { side, side }, { 1, 1 }, { 0, 0 });
        }
        for (unsigned t = 0; t < 12; ++t) {
            // The first text gets 0x24300, the next two 0x4300 and the remaining ones 0x300.
            const uint32_t style = (t == 0 ? 0x24000 : t <= 2 ? 0x4000
                                                              : 0) |
                0x300;
            const FrameId text = Text(m_frameId, (int32_t)(5 + t), style, TextEncode(s_promoTexts[t][currency]), s_promoTextStyles[t], WHITE);
            if (text)
                FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>(16), nullptr);
        }
        if (const FrameId headline = FrameGetChild(m_frameId, STORE_PROMO_CHILD_HEADLINE)) {
            FrameAddClass(headline, StoreHoverClass, 0);
            FrameSetMouseFlags(headline, 16, ~16u);
        }
        // Children 16 and 14 are rows 11 and 9 of the text tables.
        for (int32_t child : { 16, 14 }) {
            if (const FrameId text = FrameGetChild(m_frameId, child))
                FrameAddClass(text, UnderlineClass, 0);
        }
        FrameAddClass(m_frameId, StorePanelClass, 0);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        // The three pictures are stacked from the top edge down, the first two with heights that
        // keep their proportions. For a rectangle 1029 wide and 610 high at the origin, the banner
        // is 1024 wide and spans y 344 to 600, the strip 320 to 344, and the last picture is
        // stretched over what remains, 5 to 320.
        const float a = m.rect.x0 + 5, b = m.rect.y0 + 5, c = m.rect.x1, d = m.rect.y1 - 10;
        const MathRect first = { a, d - (c - a) / 4, c, d };
        const uint32_t banner[4] = { 0, 0, 1024, 256 };
        FrameAddArtContent(m_frameId, first, UiArtPath(341300).chars, { 1024, 256 }, banner, 5, 0x12, 0, nullptr);
        const MathRect second = { a, first.y0 - (c - a) * 24 / 1024, c, first.y0 };
        const uint32_t strip[4] = { 0, 0, 32, 24 };
        FrameAddArtContent(m_frameId, second, UiArtPath(296979).chars, { 32, 24 }, strip, 5, 0x12, 0, nullptr);
        const MathRect third = { a, b, c, second.y0 };
        const uint32_t art[4] = { 0, 0, 256, 256 };
        FrameAddArtContent(m_frameId, third, UiArtPath(327189).chars, { 256, 256 }, art, 5, 0x12, 0, nullptr);
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button != 0)
            return;
        if (const FrameId headline = FrameGetChild(m_frameId, STORE_PROMO_CHILD_HEADLINE)) {
            MathVec2 pos, size, parent;
            uint32_t align;
            FrameGetRects(headline, &pos, &size, &parent, &align);
            // The hit test is half open: a headline at x 20 with a width of 100 takes 20 up to,
            // but not including, 120.
            if (m.x >= pos.x && m.x < pos.x + size.x && m.y >= pos.y && m.y < pos.y + size.y)
                FrameNotifyParent(m_frameId, 6, 0, nullptr);
        }
        UiPlayClickSound();
    }
    void OnDestroy () override {
        // Closes the materials loaded in OnCreate. Clearing each slot keeps a closed handle from
        // being used or closed again.
        for (HGrMaterial & m : m_pictures) {
            HandleCloseSafe(m);
            m = nullptr;
        }
    }
    // The picture at the top right, the texts in a column beside it, the
    // bullets in front of the four list lines (children 8 to 11).
    void OnLayout (const FrameMsgLayout & m) override {
        const float half = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 15, 15, m.width - 15, m.height - 15 };
        if (const FrameId picture = FrameGetChild(m_frameId, 0); picture && m_pictures[0]) {
            // The picture is placed in a copy, so only its measured width is taken from the text
            // column, not its height. With a column from 15 to 585, a picture 256 wide and a gap
            // of 8, the column ends at 321.
            MathRect corner = area;
            MathVec2 size = {};
            FrameMarginsPlaceMeasure(picture, FRAME_MARGINS_TOP | FRAME_MARGINS_RIGHT, &corner, &size, nullptr);
            area.x1 = std::max(area.x0, area.x1 - size.x - half);
        }
        for (int32_t child = 5; child <= 16; ++child) {
            const FrameId text = FrameGetChild(m_frameId, child);
            if (!text)
                continue;
            MathRect line = area;
            float bulletHeight = 0;
            // Children 8 to 11 map to bullets 1 to 4. Zero means no bullet, and it must not be
            // looked up, because child 0 is the large picture.
            const int32_t bullet = child >= 8 && child <= 11 ? child - 7 : 0;
            if (const FrameId mark = bullet ? FrameGetChild(m_frameId, bullet) : 0; mark && m_pictures[bullet]) {
                MathRect at = area;
                MathVec2 size = {};
                FrameMarginsPlaceMeasure(mark, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT, &at, &size, nullptr);
                line.x0 = std::min(line.x1, line.x0 + size.x + half);
                bulletHeight = size.y;
            }
            // The text is placed in a copy of the area, so a bullet's indent holds for this line
            // only and the next one starts at the left edge again.
            FrameMarginsPlace(text, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &line, nullptr);
            // The next line starts below whichever is taller, text or bullet. From a top of 400, a
            // text of 16 ends at 384 but a bullet of 32 at 368, so 368 is used.
            area.y1 = std::min(line.y1, area.y1 - bulletHeight);
            area.y1 = std::max(area.y0, area.y1);
            FrameMarginsConsume(half, FRAME_MARGINS_TOP, &area);
        }
    }
    static constexpr uint32_t PROMO_PICTURE_ART = 327193;
    static constexpr uint32_t PROMO_BULLET_ART = 327191;
    HGrMaterial m_pictures[5] = {};
};

// The product display of the catalogue.
class DisplayInstance : public UiCtlInstance {
public:
    // The view that is showing, 1 or 2. Starting at 2 makes the first product appear in view 1,
    // because ShowProduct always switches to the other one.
    int m_activeView = 2;
    // No real category equals -1, so the first ShowCategory call is not taken for a repeat.
    int m_category = -1;
    MathSpring1 m_view1 = { 0.25f, { 0 }, { 0 }, { 0 } };
    MathSpring1 m_view2 = { 0.25f, { 0 }, { 0 }, { 0 } };
    int m_product = -1;
    // Target 1 brings the product list in and 0 sends it out to the left; OnPreDraw turns the
    // position into a rectangle.
    MathSpring1 m_list = { 0.125f, { 0 }, { 0 }, { 0 } };

    MathSpring1 & ViewSpring (int view) { return view == 1 ? m_view1 : m_view2; }

    void OnCreate (void *) override {
        for (int32_t child = 0; child <= 2; ++child) {
            // Child 0 is the product list; children 1 and 2 are twin views with a details page
            // each, which take turns showing a product. The views start transparent, so the first
            // one can fade in.
            const FrameId frame = child == 0 ? FrameCreate(m_frameId, 0x300, 0, StoreListProc, nullptr, nullptr) : FrameCreate(m_frameId, 0x20300, child, UiCtlViewProc, nullptr, nullptr);
            if (!FrameIsValid(frame))
                continue;
            FrameAddClass(frame, StorePanelClass, 0);
            if (child) {
                CtlViewSetPage(frame, 0x300, StoreDetailsProc, nullptr);
                FrameSetOpacity(frame, 0);
            }
        }
        FrameSubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
        FrameSubscribe(m_frameId, STORE_MSG_SELECT_ITEM);
        FrameSubscribe(m_frameId, STORE_MSG_CATEGORY_SHOWN);
        // Category 0 is opened when nobody answers the request.
        uint32_t category = 0;
        FrameBroadcast(STORE_MSG_GET_CATEGORY, nullptr, &category);
        ShowCategory((int)category);
    }
    void ShowCategory (int c) {
        if (c == m_category)
            return;
        m_category = c;
        // Only categories 0 and 1 have products to list. Any other value is just remembered, so
        // that coming back to 0 or 1 counts as a change.
        if (c != 0 && c != 1)
            return;
        unsigned first = 0, last = 0;
        ConstStoreGetCategory((unsigned)c, &first, &last);
        // The category opens on the first listed product the account may
        // put in the cart (the first ones are often what it already holds),
        // else on its first listed product.
        const StoreShop * shop = GetShop();
        int shown = -1;
        // The range includes last. Without a shop the loop does not run, and the category is
        // treated as having nothing to show.
        for (unsigned p = first; p <= last && shop; ++p) {
            if (!StoreShopIsListed(*shop, p))
                continue;
            if (shown < 0)
                shown = (int)p;
            // Reason 0 means the product may be added. With products 0, 6 and 7 listed and 0
            // already in the cart at its most, 0 is kept as the fallback, then 6 replaces it and
            // ends the search.
            if (StoreShopGetAddReason(*shop, p) == 0) {
                shown = (int)p;
                break;
            }
        }
        if (shown < 0) {
            m_list.target[0] = 0;
            return;
        }
        m_list.target[0] = 1;
        ShowProduct(shown);
    }
    void ShowProduct (int p) {
        // This also stops the echo: the display subscribes to the selection message that it
        // broadcasts below, and the repeat ends here.
        if (p == m_product)
            return;
        const int old = m_activeView;
        // Old and new product are on screen together during the change, so the new one goes into
        // the hidden view. With view 1 showing, view 2 becomes active, slides and fades in and is
        // filled, while view 1 slides and fades out with its old contents.
        m_activeView = old == 1 ? 2 : 1;
        ViewSpring(m_activeView).target[0] = 1;
        ViewSpring(old).target[0] = 0;
        if (const FrameId v = FrameGetChild(m_frameId, old))
            FrameFade(v, 1, 0, 0.25f, FRAME_FADE_FROM_SOURCE);
        const FrameId view = FrameGetChild(m_frameId, m_activeView);
        if (view)
            FrameFade(view, 0, 1, 0.25f, FRAME_FADE_FROM_SOURCE);
        // Has to be set before the broadcast below. Otherwise the display's own copy of the
        // message would look like a new product and start another switch.
        m_product = p;
        if (p != -1) {
            if (view) {
                if (const FrameId page = CtlViewGetPage(view))
                    FrameSendMessage(page, STORE_PAGE_MSG_FILL, reinterpret_cast<void *>((uintptr_t)p), nullptr);
            }
            FrameBroadcast(STORE_MSG_SELECT_ITEM, reinterpret_cast<void *>((uintptr_t)p), nullptr);
        }
    }
    void OnPreDraw (const FrameMsgPreDraw & m) override {
        // Written as a negated comparison so that a step that is not a number is refused along
        // with zero and negative ones, before it can reach the springs.
        if (!(m.renderSeconds > 0))
            return;
        MathSpringUpdate1(&m_view1, m.renderSeconds);
        MathSpringUpdate1(&m_view2, m.renderSeconds);
        MathSpringUpdate1(&m_list, m.renderSeconds);
        MathVec2 pos, size, parent;
        uint32_t align;
        FrameGetRects(m_frameId, &pos, &size, &parent, &align);
        const float w = size.x, h = size.y;
        // At position 0 the list is at x -340 and, being 290 wide, ends at -50, out of sight. At
        // position 1 it stands at x -10.
        if (const FrameId list = FrameGetChild(m_frameId, 0))
            FrameSetRect(list, { MathRoundF(330 * m_list.position[0] - 340), 66 }, { 290, MathMax(h - 66, 0.0f) });
        for (int view = 1; view <= 2; ++view) {
            const FrameId v = FrameGetChild(m_frameId, view);
            if (!v)
                continue;
            MathVec2 measured = {};
            const float room = MathMax(w - 290 - 50, 0.0f);
            FrameMeasure(&measured, v, { room, MathMax(h - 75 - 110, 0.0f) });
            // A product's page measures no width of its own: it takes the
            // room beside the list.
            measured.x = MathMax(measured.x, room);
            const float s = ViewSpring(view).position[0];
            // The slides stop at whole pixels, however near their ends
            // the springs settle.
            FrameSetRect(v, { MathRoundF((1 - s) * w) + 290 + 25, h - measured.y - 25 }, measured);
        }
    }
    void OnChildNotify (const FrameNotify & n) override {
        if ((n.childId != 1 && n.childId != 2) || n.notifyId != 6 || !n.param)
            return;
        const uint32_t * record = static_cast<const uint32_t *>(n.param);
        MathVec2 point = { 0, 0 };
        // The record is an array of 32-bit words whose words 1 and 2 hold floats, so they are
        // copied as bytes and not converted as numbers.
        MemCopy(&point, record + 1, sizeof(point));
        MathVec2 mapped;
        // The point is relative to the view that sent it, while the flying picture is a child of
        // the display, so it has to be mapped first.
        FrameMapPoint(&mapped, n.frameId, point, m_frameId);
        MathRect cart = {};
        // The parent writes the cart's rectangle into this variable during the call, and it is
        // read right afterwards. If the parent leaves it alone, the flight ends at 0, 0 with a
        // side of 0.
        FrameNotifyParent(m_frameId, 6, 0, &cart);
        StoreFlyParam fly = {};
        fly.fileId = record[0];
        fly.startPos = mapped;
        // The picture starts at the size of the description it leaves (the
        // record's fourth and fifth words); a record without one at 64.
        MathVec2 start = { 0, 0 };
        MemCopy(&start, record + 3, sizeof(start));
        fly.startSize = std::isfinite(start.x) && std::isfinite(start.y) && start.x > 0 && start.y > 0 ? start : MathVec2{ 64, 64 };
        fly.endPos = { cart.x0, cart.y0 };
        // The target is square and takes only the cart's width: a rectangle from x 500 to 540
        // gives a side of 40.
        fly.endSide = cart.x1 - cart.x0;
        // Child id 3 belongs to a single picture at a time, so a product added during a flight
        // replaces the earlier picture.
        DestroyFly();
        // The parameter block is a local variable and is gone when this method returns.
        const FrameId f = FrameCreate(m_frameId, 0x20, 3, StoreFlyProc, &fly, nullptr);
        if (FrameIsValid(f))
            FrameSetLayer(f, 3);
    }
    void DestroyFly () {
        if (const FrameId f = FrameGetChild(m_frameId, 3))
            FrameDestroy(f);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * d = static_cast<DisplayInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_PAGE_MSG_FILL:
                // Filling the page means category 2, which has no product list, so the list is
                // sent away on the first fill. The request to close the cart below goes out on
                // every fill.
                if (d->m_category != 2) {
                    d->m_list.target[0] = 0;
                    d->m_category = 2;
                }
                FrameBroadcast(STORE_MSG_CLOSE_CART, nullptr, nullptr);
                return true;
            case STORE_DISPLAY_MSG_GET_INFO:
                if (result)
                    *static_cast<StoreDisplayInfo *>(result) = { d->m_activeView, d->m_category, d->m_product, d->m_list.target[0], { d->m_view1.target[0], d->m_view2.target[0] } };
                return true;
            case STORE_MSG_CATEGORY_SHOWN:
                // The category travels as the pointer's value, not as an address. Going through a
                // signed type lets -1 survive, which matters for the product number below.
                d->ShowCategory((int)reinterpret_cast<intptr_t>(msg));
                return true;
            case STORE_MSG_SELECT_ITEM:
                d->ShowProduct((int)reinterpret_cast<intptr_t>(msg));
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// The four navigation procedures differ only in label and one style bit: 0x2000 for cancel and
// back, 0x4000 for next and checkout. With the bit NavButton adds, these become 0x22000 and
// 0x24000.
int32_t StoreBtnCancelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return NavButton(hdr, msg, result, TEXT_NAV_CANCEL, 0x2000);
}

int32_t StoreBtnNextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return NavButton(hdr, msg, result, TEXT_NAV_NEXT, 0x4000);
}

int32_t StoreBtnCheckoutProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return NavButton(hdr, msg, result, TEXT_NAV_PLACE_ORDER, 0x4000);
}

int32_t StoreBtnPrevProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return NavButton(hdr, msg, result, TEXT_NAV_BACK, 0x2000);
}

int32_t StoreWarningProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Like NavButton, but it builds on the plain text control and leaves the style to whoever
    // creates the frame.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        auto * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = CtlTextProc;
        *query->baseParam = const_cast<wchar_t *>(TextEncode(40542));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Other source files reach the pages only through these procedures, because the instance classes
// are in the unnamed namespace and can be changed without touching their users.
int32_t StoreLogoProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<LogoInstance>(hdr, msg, result);
}

int32_t StoreTopBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<TopBarInstance>(hdr, msg, result);
}

int32_t StoreConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<ConfirmInstance>(hdr, msg, result);
}

int32_t StorePromoProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<PromoInstance>(hdr, msg, result);
}

int32_t StoreDisplayProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<DisplayInstance>(hdr, msg, result);
}
