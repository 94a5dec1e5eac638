// The store's front page: the introduction, the promotion banner chosen by
// the shop's flag word, and one featured panel per category.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storelocal.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

namespace {

// Builds the front page as a tree of frames and routes clicks on it to the rest of the store. The
// shop is asked for by broadcast, and its flag word runs through two ordered chains, one choosing
// the banner's look and the other the product that a click on the banner opens. Below the banner a
// view holds a list with one featured frame per category, each made of a header and a row of that
// category's listed items. Clicks on the banner or a header end as broadcasts that show a category
// or select an item. Vertical positions grow upward, so a frame is put at the top by subtracting
// its height from the room.
constexpr uint32_t WHITE = 0xffffffff;
constexpr uint32_t GOLD = 0xffffba00;

// The pointer is filled in by whoever answers the broadcast and stays null when nobody does.
// Callers must allow for that: the banner code then takes the flags as 0, and a featured list gets
// no items. The shop is only borrowed, so nothing here frees it.
StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

uint32_t AccessExtra () {
    return (uint32_t)(GcGetAccountAccessExtra(0) & 0xffff);
}

struct BannerRow {
    unsigned kind;
    StoreBannerLook look;
};
// Searched by kind, so the order of the rows does not matter. The row of kind 12 has to stay,
// because StoreGetBannerLook falls back on it for a kind that has no row.
constexpr BannerRow s_banners[] = {
    { 1, { 347722, 78769, 78771, 9, WHITE } },
    { 4, { 352364, 0, 88095, 10, WHITE } },
    { 7, { 357498, 0, 90035, 9, WHITE } },
    { 8, { 361133, 0, 92286, 9, WHITE } },
    { 9, { 368340, 0, 92295, 9, WHITE } },
    { 10, { 353690, 93367, 92304, 10, WHITE } },
    { 11, { 365004, 0, 93056, 9, WHITE } },
    { 12, { 369093, 0, 94066, 9, WHITE } },
    { 16, { 369565, 94703, 94699, 9, GOLD } },
    { 17, { 369563, 94704, 94699, 9, GOLD } },
    { 18, { 369561, 94705, 94699, 9, GOLD } },
    { 19, { 371688, 0, 96305, 9, WHITE } },
    { 20, { 373561, 0, 97690, 9, WHITE } },
    { 21, { 375812, 0, 97841, 9, WHITE } },
};

// The banner's text column: width f and right end distance d as fractions
// of the picture width (d less f where marked), e of the picture height.
struct Column {
    float f, d;
    bool lessF;
    float e;
};
// With lessF set, the width cancels out and d places the column's left edge, measured from the
// picture's right edge. For the default on a picture 1024 wide, f is 358.4 and the right end
// distance is 384 - 358.4 = 25.6, so the column runs from 640 to 998.4. For kind 4, without lessF,
// f is 614.4 and the distance 409.6, so it runs from 0 to 614.4.
Column ColumnOf (unsigned kind) {
    switch (kind) {
        case 1:
            return { 0.375f, 0.95f, true, 0.85f };
        case 4:
            return { 0.6f, 0.4f, false, 0.6f };
        case 10:
            return { 0.75f, 0.59f, true, 0.45f };
        case 16:
        case 17:
        case 18:
            return { 0.4f, 0.425f, true, 0.47f };
        default:
            return { 0.35f, 0.375f, true, 0.5f };
    }
}

HGrMaterial MaterialOf (uint32_t art) {
    return StoreMaterialFromFile(UiArtPath(art).chars, false);
}

// Makes a single text frame for the banner. A text id of 0 still creates the frame, only without a
// text, so the layout can find the child either way. Returns 0 if the frame could not be made.
FrameId Title (FrameId parent, int32_t child, uint32_t text, uint32_t style, uint32_t color) {
    const FrameId title = FrameCreate(parent, 0x4300, child, CtlTextProc, text ? const_cast<wchar_t *>(TextEncode(text)) : nullptr, nullptr);
    if (!FrameIsValid(title))
        return 0;
    // The banner answers clicks in its own OnMouseDown, so its texts and pictures have their mouse
    // flags cleared.
    FrameSetMouseFlags(title, 0, 0xffffffffu);
    FrameSetTextStyle(title, style);
    FrameSetLayer(title, 1);
    CtlTextSetColor(title, color);
    FrameSendMessage(title, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>(16), nullptr);
    return title;
}

// The banner has child 0 as its picture, 2 and 3 as the strips filling the left and right of it, 4
// as the title and 5 as the subtitle. OnLayout finds them by these numbers, so the two places must
// agree.
class BannerInstance : public UiCtlInstance {
public:
    // Fixed at creation from the shop's flags, then used for the look, the text column and the
    // notification. The start value 12 is also what StoreBannerKind gives when no flag matches.
    unsigned m_kind = 12;
    HGrMaterial m_picture = nullptr;
    HGrMaterial m_side = nullptr;

    void OnCreate (void *) override {
        const StoreShop * shop = GetShop();
        m_kind = StoreBannerKind(shop ? shop->flags : 0, AccessExtra());
        const StoreBannerLook look = StoreGetBannerLook(m_kind);
        m_picture = MaterialOf(look.art);
        m_side = MaterialOf(296965);
        // A picture that cannot be created is skipped and the others are still made, which is why
        // the measure and layout code looks up each child before using it.
        for (int32_t child : { 0, 2, 3 }) {
            const FrameId picture = FrameCreate(m_frameId, 0x300, child, CtlImgProc, nullptr, nullptr);
            if (!FrameIsValid(picture))
                continue;
            FrameSetMouseFlags(picture, 0, 0xffffffffu);
            if (child == 0) {
                if (m_picture)
                    CtlImgSetImage(picture, m_picture, { 1024, 256 }, { 1, 1 }, { 0, 0 });
            } else {
                FrameSetLayer(picture, -1);
                if (m_side)
                    CtlImgSetImage(picture, m_side, { 64, 64 }, { 1, 1 }, { 0, 0 });
            }
        }
        Title(m_frameId, 4, look.title, 9, WHITE);
        Title(m_frameId, 5, look.subtitle, look.subtitleStyle, look.subtitleColor);
    }
    void OnDestroy () override {
        // The instance holds both handles from OnCreate until here. The two side pictures share
        // m_side, so it is closed once, not once per child.
        HandleCloseSafe(m_picture);
        HandleCloseSafe(m_side);
        m_picture = m_side = nullptr;
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button != 0)
            return;
        // Notification 6 is the one StartPageInstance::OnChildNotify waits for. The kind travels
        // along, but the page does not read it and works out the product from the shop's flags at
        // the time of the click.
        FrameNotifyParent(m_frameId, 6, m_kind, nullptr);
        UiPlayClickSound();
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        MathVec2 root;
        FrameGetRootSize(&root);
        MathVec2 picture = {};
        // The banner asks for the full root width but only the picture's height. Without a picture
        // child the height stays 0.
        if (const FrameId p = FrameGetChild(m_frameId, 0))
            FrameMeasure(&picture, p, { m.width, m.height });
        *m.size = { root.x, picture.y };
    }
    void OnLayout (const FrameMsgLayout & m) override {
        MathVec2 picture = {};
        const FrameId p = FrameGetChild(m_frameId, 0);
        if (!p)
            return;
        FrameMeasure(&picture, p, { m.width, m.height });
        // The picture is centred and sits on the lower edge. In a frame 1600 wide, a picture of
        // 1024 gets x = 288 and each side strip is 288 wide. In a frame of 800, x is -112: the
        // picture overhangs on both sides, and the clamping to 0 keeps the strips from getting a
        // negative width.
        const float x = (m.width - picture.x) / 2;
        const float top = m.height - picture.y;
        FrameSetRect(p, { x, top }, picture);
        if (const FrameId side = FrameGetChild(m_frameId, 2))
            FrameSetRect(side, { 0, top }, { MathMax(x, 0.0f), picture.y });
        if (const FrameId side = FrameGetChild(m_frameId, 3))
            FrameSetRect(side, { x + picture.x, top }, { MathMax(m.width - x - picture.x, 0.0f), picture.y });
        const Column c = ColumnOf(m_kind);
        const float w = picture.x, h = picture.y;
        const float f = c.f * w;
        // The distance from the picture's right edge to the column's right edge; see ColumnOf for
        // worked numbers.
        const float d = c.lessF ? c.d * w - f : c.d * w;
        const float right = x + w - d;
        const float line = FrameGetTextHeight(m_frameId);
        MathVec2 sub = {}, title = {};
        const FrameId subtitle = FrameGetChild(m_frameId, 5);
        if (subtitle) {
            FrameMeasure(&sub, subtitle, { f, h });
            // The subtitle's lower edge lies e of the picture height below the picture's top. With
            // a height of 256 and e = 0.5 that is 128 above the picture's lower edge. The title's
            // place below builds on sub.y, so the subtitle has to be measured first; without a
            // subtitle sub.y counts as 0.
            FrameSetRect(subtitle, { right - f, top + h * (1 - c.e) }, { f, sub.y });
        }
        // The title over the subtitle: one text line above it, lowered by
        // 10 (y grows upward: its lower edge is the subtitle's upper edge
        // plus a line less 10).
        if (const FrameId t = FrameGetChild(m_frameId, 4)) {
            FrameMeasure(&title, t, { f, h });
            FrameSetRect(t, { right - f, top + h * (1 - c.e) + sub.y + line - 10 }, { f, title.y });
        }
    }
    // Answers the query for the banner's kind and returns true for it even when the caller gave no
    // room for the result. For other messages it returns false and leaves the result untouched.
    static bool Private (const FrameMsgHdr & hdr, void *, void * result, int32_t *) {
        if (hdr.msgId != STORE_BANNER_MSG_GET_KIND)
            return false;
        if (result)
            *static_cast<uint32_t *>(result) = static_cast<BannerInstance *>(UiCtlInstance::Ptr(hdr))->m_kind;
        return true;
    }
};

void StartPanelContent (const FrameMsgHdr & hdr, const FrameMsgUpdateContent & m) {
    const uint32_t area[4] = { 0, 0, 32, 24 };
    FrameAddArtContent(hdr.frameId, m.client, UiArtPath(296979).chars, { 32, 32 }, area, 7, 0, STORE_ART_LAYER, nullptr);
}

int32_t StoreStartPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The default handling runs before the child is made, and its answer is the one
            // returned, whether or not the text frame could be created.
            const int32_t answer = FrameDefProc(hdr, msg, result);
            const FrameId text = FrameCreate(hdr.frameId, 0x300 | FRAME_STYLE_HIDDEN, 0, CtlTextMlProc, nullptr, nullptr);
            if (FrameIsValid(text)) {
                CtlTextMlSetFlags(text, 64);
                FrameSetTextStyle(text, 9);
                CtlTextMlSetCodedText(text, TextEncode(73493));
            }
            return answer;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            if (msg)
                StartPanelContent(hdr, *static_cast<const FrameMsgUpdateContent *>(msg));
            // Leaves the switch rather than returning, so the default handling still runs after
            // the art has been added.
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// A marked-up text of flags 64; with white set, its text colour (the
// style record's) is white.
FrameId MarkedText (FrameId parent, int32_t child, uint32_t style, uint32_t text, uint32_t textStyle, bool white) {
    const FrameId t = FrameCreate(parent, style, child, CtlTextMlProc, nullptr, nullptr);
    if (!FrameIsValid(t))
        return 0;
    CtlTextMlSetFlags(t, 64);
    FrameSetTextStyle(t, textStyle);
    if (white)
        CtlTextMlSetTextColor(t, WHITE);
    CtlTextMlSetCodedText(t, TextEncode(text));
    return t;
}

// The featured list's row: its items left to right, each at its measured
// width; it measures as their widths' sum and the tallest item's height.
// The items that would run past the room given are hidden and left out
// of the measure, so that the row shows whole items only.
int32_t FeaturedRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            MathVec2 total = {};
            for (FrameId item = FrameGetRelative(hdr.frameId, FRAME_REL_FIRST_CHILD, 0); item; item = FrameGetRelative(hdr.frameId, FRAME_REL_NEXT_CHILD, item)) {
                MathVec2 size = {};
                FrameMeasure(&size, item, { m->width, m->height });
                // Stops at the first item that does not fit, even if a later, narrower one would.
                // With items of 100, 100 and 100 in a width of 250, the third would reach 300, so
                // the row measures 200. The half unit keeps a rounding difference from dropping an
                // item that just fits.
                if (total.x + size.x > m->width + 0.5f)
                    break;
                total.x += size.x;
                total.y = MathMax(total.y, size.y);
            }
            if (m->size)
                *m->size = total;
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * m = static_cast<const FrameMsgLayout *>(msg);
            // The row is as wide as the items it shows; the panel holding
            // it ends the room.
            MathVec2 pos = {}, parent = {};
            FrameGetRects(hdr.frameId, &pos, nullptr, &parent, nullptr);
            const float room = MathMin(m->width, parent.x - pos.x);
            float x = 0;
            for (FrameId item = FrameGetRelative(hdr.frameId, FRAME_REL_FIRST_CHILD, 0); item; item = FrameGetRelative(hdr.frameId, FRAME_REL_NEXT_CHILD, item)) {
                MathVec2 size = {};
                FrameMeasure(&size, item, { m->width, m->height });
                // Each item is placed, including those about to be hidden, with its upper edge on
                // the row's upper edge.
                FrameSetRect(item, { x, m->height - size.y }, size);
                x += size.x;
                // Here x is already the item's right end. It keeps growing past hidden items, so
                // once one is too far right those after it are hidden too. Since the state is set
                // anew on each layout, items come back when the room grows.
                FrameShow(item, x <= room + 0.5f);
            }
            return 0;
        }
        default:
            return FrameDefProc(hdr, msg, result);
    }
}

// The page's children are the introduction (4), the panel (1), the banner and the view. The view's
// page is a frame list whose item codes are the category numbers, and each item also gets its
// category as the creation parameter.
class StartPageInstance : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        MarkedText(m_frameId, 4, 0x300, 73491, 9, true);
        FrameCreate(m_frameId, 0x300, 1, StoreStartPanelProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, STORE_START_CHILD_BANNER, StoreBannerProc, nullptr, nullptr);
        const FrameId view = FrameCreate(m_frameId, 0x20300, STORE_START_CHILD_VIEW, UiCtlViewProc, nullptr, nullptr);
        if (!FrameIsValid(view))
            return;
        CtlViewSetPage(view, 0x300, CtlFrameListProc, nullptr);
        if (const FrameId list = CtlViewGetPage(view)) {
            for (uintptr_t c = 0; c < CONST_STORE_CATEGORIES; ++c)
                CtlFrameListAddItem(list, 0x300, (int32_t)c, StoreFeaturedProc, reinterpret_cast<void *>(c));
        }
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != STORE_START_CHILD_BANNER || n.notifyId != 6)
            return;
        const StoreShop * shop = GetShop();
        const unsigned product = StoreBannerProduct(shop ? shop->flags : 0, AccessExtra());
        // Some flags have a banner but no product, and StoreBannerProduct then answers
        // CONST_STORE_NO_ITEM. That value must not reach ConstStoreGetItem, so such a click ends
        // here without a broadcast.
        if (product >= CONST_STORE_ITEMS)
            return;
        // The product's category is announced first, then the product within it.
        FrameBroadcast(STORE_MSG_SHOW_CATEGORY, reinterpret_cast<void *>((uintptr_t)ConstStoreGetItem(product).category), nullptr);
        FrameBroadcast(STORE_MSG_SELECT_ITEM, reinterpret_cast<void *>((uintptr_t)product), nullptr);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        // The page fills from its top edge (0x10) down.
        MathRect area = { 0, 0, m.width, m.height };
        FrameMarginsConsume(h, FRAME_MARGINS_TOP, &area);
        // Only the introduction is indented by half a text line. The saved left edge is put back
        // afterwards, so the panel, the banner and the view start at the page's full width again.
        const float left = area.x0;
        FrameMarginsConsume(h, FRAME_MARGINS_LEFT, &area);
        if (const FrameId intro = FrameGetChild(m_frameId, 4))
            FrameMarginsPlace(intro, 276, &area, nullptr);
        area.x0 = left;
        if (const FrameId panel = FrameGetChild(m_frameId, 1))
            FrameMarginsPlace(panel, 304, &area, nullptr);
        if (const FrameId banner = FrameGetChild(m_frameId, STORE_START_CHILD_BANNER))
            FrameMarginsPlace(banner, 274, &area, nullptr);
        FrameMarginsConsume(3, FRAME_MARGINS_TOP, &area);
        // The placements work on one shared area, so their order matters; the view comes last,
        // after the gap of 3 under the banner.
        if (const FrameId view = FrameGetChild(m_frameId, STORE_START_CHILD_VIEW))
            FrameMarginsPlace(view, 96, &area, nullptr);
    }
};

// One category's block on the page: child 0 is the header and child 1 the row of items. The items
// are chosen once, in OnCreate, and not looked up again by this class.
class FeaturedInstance : public UiCtlInstance {
public:
    unsigned m_category = 0;
    void OnCreate (void * param) override {
        // The remainder keeps the category within the table whatever the parameter holds; the
        // numbers passed by the start page are already in range and come through unchanged.
        m_category = (unsigned)reinterpret_cast<uintptr_t>(param) % CONST_STORE_CATEGORIES;
        FrameCreate(m_frameId, 0x300, 0, StoreFeaturedHeadProc, reinterpret_cast<void *>((uintptr_t)m_category), nullptr);
        const FrameId list = FrameCreate(m_frameId, 0x300, 1, CtlFrameListProc, nullptr, nullptr);
        if (!FrameIsValid(list))
            return;
        // Puts FeaturedRowProc on the list, so that its items stand side by side and those that do
        // not fit are hidden.
        FrameAddClass(list, FeaturedRowProc, 0);
        const StoreShop * shop = GetShop();
        const unsigned region = StoreGetRegion();
        unsigned first = 0, last = 0;
        ConstStoreGetCategory(m_category, &first, &last);
        // The range includes last. Without a shop the loop does not run, and the block keeps its
        // header over an empty row.
        for (unsigned p = first; p <= last && shop; ++p) {
            const ConstStoreItem & row = ConstStoreGetItem(p);
            // A region of 0 in the table means the item is offered in all regions; otherwise it
            // has to equal the current one. A row with region 2 is thus left out when
            // StoreGetRegion gives 1. The shop must list the product as well.
            if ((!row.region || row.region == region) && StoreShopIsListed(*shop, p))
                CtlFrameListAddItem(list, 0x300, (int32_t)p, StoreFeaturedItemProc, reinterpret_cast<void *>((uintptr_t)p));
        }
    }
    // The header over the list: their heights at the width given.
    void OnMeasure (const FrameMsgMeasure & m) override {
        float height = 0;
        for (int32_t child : { 0, 1 }) {
            // Reset for each child, so a missing one adds nothing to the height.
            MathVec2 size = {};
            if (const FrameId f = FrameGetChild(m_frameId, child))
                FrameMeasure(&size, f, { m.width, m.height });
            height += size.y;
        }
        if (m.size)
            *m.size = { m.width, height };
    }
    void OnLayout (const FrameMsgLayout & m) override {
        MathRect area = { 0, 0, m.width, m.height };
        if (const FrameId head = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(head, 304, &area, nullptr);
        if (const FrameId list = FrameGetChild(m_frameId, 1))
            FrameMarginsPlace(list, 274, &area, nullptr);
    }
};

// The header of a category block, with its link as child 0 and its title as child 1. A press of
// button 0 on the header and the link's notification both end in Show, so either way opens the
// category with the same click sound.
class FeaturedHeadInstance : public UiCtlInstance {
public:
    unsigned m_category = 0;
    void OnCreate (void * param) override {
        m_category = (unsigned)reinterpret_cast<uintptr_t>(param) % CONST_STORE_CATEGORIES;
        // Category 0 has a title text of its own, and the other categories share one. The title's
        // mouse flags are cleared, while the link keeps its own because it has to report clicks.
        if (const FrameId title = MarkedText(m_frameId, 1, 0x300, m_category == 0 ? 73494 : 73495, 8, true))
            FrameSetMouseFlags(title, 0, 0xffffffffu);
        if (const FrameId link = MarkedText(m_frameId, 0, 0x20300, 73492, 1, false))
            CtlTextMlSetAnchorColor(link, WHITE);
    }
    void Show () {
        FrameBroadcast(STORE_MSG_SHOW_CATEGORY, reinterpret_cast<void *>((uintptr_t)m_category), nullptr);
        UiPlayClickSound();
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button == 0)
            Show();
    }
    void OnChildNotify (const FrameNotify & n) override {
        // Notification 7 from child 0, the link, is the only one acted on here.
        if (n.childId == 0 && n.notifyId == 7)
            Show();
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        const uint32_t area[4] = { 0, 0, 32, 24 };
        FrameAddArtContent(m_frameId, m.client, UiArtPath(296979).chars, { 32, 32 }, area, 7, 0, STORE_ART_LAYER, nullptr);
    }
    // As high as the taller of its title and link and the half line under
    // them.
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float height = StoreTallerFirstChildren(m_frameId, m.width, m.height);
        // The half line added here is the one OnLayout takes off the bottom, so both must change
        // together. With a text height of 16 and a taller child of 20, the header asks for 28 and
        // leaves 20 for the texts.
        if (m.size)
            *m.size = { m.width, height + FrameGetTextHeight(m_frameId) / 2 };
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 0, 0, m.width, m.height };
        FrameMarginsConsume(h, FRAME_MARGINS_BOTTOM, &area);
        if (const FrameId title = FrameGetChild(m_frameId, 1)) {
            FrameMarginsPlace(title, 18, &area, nullptr);
            MathVec2 size = {};
            FrameMeasure(&size, title, { m.width, m.height });
            // Moves the left edge past the title before the link is placed, so the two do not
            // overlap. A title 120 wide with a text height of 16 takes 120 + 8 + 50 = 178. Without
            // a title the link has the full width.
            FrameMarginsConsume(size.x + h + 50, FRAME_MARGINS_LEFT, &area);
        }
        if (const FrameId link = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(link, 6, &area, nullptr);
    }
};

} // namespace

// The first matching entry wins, so the order of the chain is the priority and does not follow the
// bit values. Flags of 12 hold both 4 and 8 and give kind 1. No match gives 12, the same as bit
// 1024.
unsigned StoreBannerKind (uint32_t flags, uint32_t accessExtra) {
    const bool lacks = !(accessExtra & 0x20000);
    const struct {
        uint32_t bit;
        bool needsLack;
        unsigned kind;
    } chain[] = { { 4, false, 1 }, { 8, false, 4 }, { 32, false, 7 }, { 64, false, 8 },
        { 0x40000, false, 20 }, { 256, true, 10 }, { 128, false, 9 }, { 0x80000, false, 21 },
        { 256, false, 10 }, { 512, false, 11 }, { 1024, false, 12 }, { 0x4000, false, 16 },
        { 0x8000, false, 17 }, { 0x10000, false, 18 }, { 0x20000, false, 19 } };
    for (const auto & c : chain) {
        if ((flags & c.bit) && (!c.needsLack || lacks))
            return c.kind;
    }
    return 12;
}

// Works like StoreBannerKind, but with a chain of its own, so a new promotion needs an entry in
// both. Bits 4, 0x4000, 0x8000 and 0x10000 have no entry here, nor has 256 once the access bit is
// set; alone they give CONST_STORE_NO_ITEM.
unsigned StoreBannerProduct (uint32_t flags, uint32_t accessExtra) {
    const bool lacks = !(accessExtra & 0x20000);
    const struct {
        uint32_t bit;
        bool needsLack;
        unsigned product;
    } chain[] = { { 32, false, 73 }, { 8, false, 61 }, { 64, false, 76 }, { 0x40000, false, 95 }, { 256, true, 17 },
        { 128, false, 79 }, { 0x80000, false, 98 }, { 512, false, 83 }, { 1024, false, 87 }, { 0x20000, false, 92 } };
    for (const auto & c : chain) {
        if ((flags & c.bit) && (!c.needsLack || lacks))
            return c.product;
    }
    return CONST_STORE_NO_ITEM;
}

StoreBannerLook StoreGetBannerLook (unsigned kind) {
    for (const BannerRow & row : s_banners) {
        if (row.kind == kind)
            return row.look;
    }
    // An unknown kind takes the look of kind 12. The call ends only because the table has a row
    // for 12; without that row it would call itself forever.
    return StoreGetBannerLook(12);
}

int32_t StoreStartPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<StartPageInstance>(hdr, msg, result);
}

int32_t StoreBannerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<BannerInstance>(hdr, msg, result);
}

int32_t StoreFeaturedProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<FeaturedInstance>(hdr, msg, result);
}

int32_t StoreFeaturedHeadProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<FeaturedHeadInstance>(hdr, msg, result);
}
