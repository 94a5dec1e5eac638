// The product details page: the description with the product's files, the
// price, the add-to-cart button or the reason the product cannot be added,
// and for skill unlocks the preview picture and the skill list.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storelocal.h"

#include "zq/net/cli/gclogin.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"

#include <algorithm>

namespace {

constexpr uint32_t REASON_COLOR = 0xfffc423b;
// Stands for "no product shown yet". It must be tested before m_product is cast to unsigned, since
// -1 would become a huge table index.
constexpr int32_t NONE = -1;

// Asks by broadcast, and whoever owns the shop writes its pointer into the result. With no answer
// the pointer stays null, so callers test it before use.
StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

// The name in the reason "needs a product first".
uint32_t RequiredNameText (unsigned product) {
    // Keyed by the product that cannot be added, not by the one it needs. Product 52 gives text
    // 51655; a product without a case of its own gets the general text 82763.
    switch (product) {
        case 51:
            return 32950;
        case 52:
            return 51655;
        case 53:
            return 71951;
        default:
            return 82763;
    }
}

// The second and third links of a description by product (0: none).
struct Links {
    unsigned second, third;
};
// The fields are ids for UiOpenUrlId, and 0 makes OpenLink do nothing. Product 70 falls in the
// range 68 to 86 and gives { 50, 0 }: its second link opens 50, its third opens nothing.
Links LinksOf (unsigned p) {
    switch (p) {
        case 58:
            return { 41, 46 };
        case 59:
            return { 42, 46 };
        case 60:
            return { 43, 45 };
        case 62:
            return { 44, 47 };
        case 61:
            return { 40, 0 };
        default:
            break;
    }
    // Products 87 to 89 lie between these two ranges and have a link of their own below, so the
    // ranges must not be merged.
    if ((p >= 68 && p <= 86) || (p >= 90 && p <= 99))
        return { 50, 0 };
    if (p >= 87 && p <= 89)
        return { 51, 0 };
    return { 0, 0 };
}

// A row with region 0 fits every region; another row fits only its own.
bool FitsRegion (const ConstStoreItem & row, unsigned region) {
    return row.region == 0 || row.region == region;
}

// One page serves all products. Show fills the children for a product and stores its number,
// Refresh updates only what depends on the shop's state, and layout and measuring read the
// product's kind from the constant table. Store broadcasts arrive in Private, which calls Show
// again or moves to another product.
class DetailsInstance : public UiCtlInstance {
public:
    // Set by Show alone. While it is NONE, layout, measuring and the product buttons do nothing.
    int32_t m_product = NONE;
    // Owned by the page: closed before another picture is loaded and when the page is destroyed.
    // It stays open while a product of kind 0 or 1 is shown, since only the picture's frame is
    // hidden then.
    HGrMaterial m_preview = nullptr;

    FrameId Child (int32_t child) const { return FrameGetChild(m_frameId, child); }

    // Creates every child once, whatever the product. Show, Refresh and OnLayout later decide
    // which are visible and where, so nothing is created or destroyed when the product changes.
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x300, STORE_DETAILS_CHILD_PREVIEW, CtlImgProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, STORE_DETAILS_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, 5, StoreBadgeProc, nullptr, nullptr);
        // Both badges share one procedure; the creation parameter, null for child 5 and 1 here,
        // tells them apart.
        FrameCreate(m_frameId, 0x300, 6, StoreBadgeProc, reinterpret_cast<void *>(1), nullptr);
        if (const FrameId skills = FrameCreate(m_frameId, 0x300, STORE_DETAILS_CHILD_SKILLS, StoreSkillListProc, nullptr, nullptr)) {
            FrameAddClass(skills, UiCtlDlgProc, 1);
            FrameSetLayer(skills, 1);
        }
        FrameCreate(m_frameId, 0x8301, STORE_DETAILS_CHILD_SKILL_TOGGLE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(54218)), nullptr);
        FrameCreate(m_frameId, 0x20302, STORE_DETAILS_CHILD_ADD, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(32948)), nullptr);
        FrameCreate(m_frameId, 0x20302, STORE_DETAILS_CHILD_PHONE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(71948)), nullptr);
        // Starts with the text StoreDetailsReasonText gives for an unlisted reason; Refresh sets
        // the real one.
        if (const FrameId reason = FrameCreate(m_frameId, 0x301, STORE_DETAILS_CHILD_REASON, CtlTextProc, const_cast<wchar_t *>(TextEncode(54242)), nullptr)) {
            FrameSetTextStyle(reason, 7);
            CtlTextSetColor(reason, REASON_COLOR);
        }
        // No product is known yet, so the price starts at zero, but in the shop's currency when
        // there is a shop. Show sends the real record.
        StorePriceRecord zero = {};
        if (const StoreShop * shop = GetShop())
            zero.currency = shop->currency;
        if (const FrameId price = FrameCreate(m_frameId, 0x300, STORE_DETAILS_CHILD_PRICE, StorePriceProc, &zero, nullptr))
            FrameSetTextStyle(price, 7);
        // These are the broadcasts Private handles. A message added there needs an entry here too,
        // or the page will not be told of it.
        static const uint32_t s_subscriptions[] = { STORE_MSG_ITEM_ADDED, STORE_MSG_ITEM_REMOVED, STORE_MSG_ITEM_REPLACED, STORE_MSG_REGION_CHECKED, STORE_MSG_COUNT_CHANGED };
        for (uint32_t msg : s_subscriptions)
            FrameSubscribe(m_frameId, msg);
    }
    void OnDestroy () override {
        HandleCloseSafe(m_preview);
        m_preview = nullptr;
    }
    // Brings buttons, price and reason in line with the shop without touching description or
    // picture. A reason of 0 means the product can be added. Show calls it, and so does the add
    // button after its click.
    void Refresh () {
        const StoreShop * shop = GetShop();
        if (m_product == NONE || !shop)
            return;
        const unsigned p = (unsigned)m_product;
        const unsigned r = StoreShopGetAddReason(*shop, p);
        FrameEnable(Child(STORE_DETAILS_CHILD_ADD), r == 0);
        FrameEnable(Child(STORE_DETAILS_CHILD_PHONE), r == 0);
        // Whether the phone button is visible depends on the shop's offer, while whether it is
        // enabled depends on the add reason, so it can be visible but disabled.
        FrameShow(Child(STORE_DETAILS_CHILD_PHONE), StoreShopOffersPhonePayment(*shop, p));
        FrameShow(Child(STORE_DETAILS_CHILD_PRICE), r == 0);
        const FrameId reason = Child(STORE_DETAILS_CHILD_REASON);
        // A product already in the cart has its buttons disabled without a reason text, as the
        // cart itself explains it.
        const bool inCart = StoreShopFindItem(*shop, p) != -1;
        FrameShow(reason, r != 0 && !inCart);
        if (r != 0 && !inCart && reason)
            CtlTextSetCodedText(reason, StoreDetailsReasonText(p, r));
    }
    // Fills the whole page for a product. It also runs again for the same product when the cart
    // changes, so each step must stand repeating; one effect is that an open skill list closes.
    void Show (int32_t product) {
        // Stored before the shop is checked, so a later broadcast can fill the page if no shop
        // answers now.
        m_product = product;
        const StoreShop * shop = GetShop();
        if (product == NONE || !shop)
            return;
        const unsigned p = (unsigned)product;
        const ConstStoreItem & row = ConstStoreGetItem(p);
        Refresh();
        StorePriceRecord price = StoreShopDetailsPrice(*shop, p);
        FrameSendMessage(Child(STORE_DETAILS_CHILD_PRICE), STORE_PRICE_MSG_SET, &price, nullptr);
        FrameShow(Child(5), 0);
        FrameShow(Child(6), 0);
        // A 0 entry means no file. The cache asks the downloader only on the first request for an
        // id, so showing a product again does not download its files twice.
        for (uint32_t file : row.files) {
            if (file)
                (void)StoreFileRequestClose(file);
        }
        const FrameId description = Child(STORE_DETAILS_CHILD_DESCRIPTION);
        const FrameId toggle = Child(STORE_DETAILS_CHILD_SKILL_TOGGLE);
        const FrameId preview = Child(STORE_DETAILS_CHILD_PREVIEW);
        if (row.kind == 0 || row.kind == 1) {
            if (description)
                CtlTextMlSetCodedText(description, TextEncodeFormat(row.descriptionText, 1, row.files[0], 2, row.files[1], 3, row.files[2], TEXT_PARAM_CODED_FIRST, TextEncode(row.subtitleText), 0));
            FrameShow(toggle, 0);
            FrameShow(preview, 0);
        } else if (row.kind == 3) {
            StoreSkillCounts counts = {};
            // Must come before the description is set: the skill list writes the counts that go
            // into the text. Counts of 10 and 5 give parameter 3 as 15, 4 as 10 and 5 as 5. The
            // third file, parameter 3 for kinds 0 and 1, becomes parameter 6 here.
            FrameSendMessage(Child(STORE_DETAILS_CHILD_SKILLS), STORE_SKILLS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)p), &counts);
            if (description)
                CtlTextMlSetCodedText(description, TextEncodeFormat(row.descriptionText, 1, row.files[0], 2, row.files[1], 3, counts.a + counts.b, 4, counts.a, 5, counts.b, 6, row.files[2], TEXT_PARAM_CODED_FIRST, TextEncode(row.subtitleText), 0));
            FrameShow(toggle, 1);
            // Matches the skill list, which is hidden at the end of this method.
            CtlBtnSetChecked(toggle, false);
            // The old picture is released first, and the null keeps a closed handle from being
            // used when the new product has no picture file or it fails to load.
            HandleCloseSafe(m_preview);
            m_preview = nullptr;
            if (row.files[3]) {
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(row.files[3], path);
                // The store's picture material, as the frame system's own
                // (flags 0x3e0): with flags 402 the picture never draws.
                m_preview = StoreMaterialFromFile(path, false);
            }
            if (preview) {
                if (m_preview)
                    CtlImgSetImage(preview, m_preview, { 128, 128 }, { 1, 1 }, { 0, 0 });
                FrameShow(preview, 1);
            }
        }
        FrameShow(Child(STORE_DETAILS_CHILD_SKILLS), 0);
        FrameInvalidate(m_frameId);
        FrameInvalidateLayout(m_frameId);
    }
    void OnChildNotify (const FrameNotify & n) override {
        StoreShop * shop = GetShop();
        switch (n.childId) {
            case STORE_DETAILS_CHILD_ADD:
                if (n.notifyId == 6 && m_product != NONE && shop) {
                    const unsigned p = (unsigned)m_product;
                    // Entry 0 is the product's first file, 1 and 2 the description's position, 3
                    // and 4 its size. The floats are copied as raw bits, not converted to
                    // integers. The remaining entries stay 0, as do 1 to 4 without a description.
                    uint32_t record[9] = {};
                    record[0] = ConstStoreGetItem(p).files[0];
                    if (const FrameId description = Child(STORE_DETAILS_CHILD_DESCRIPTION)) {
                        MathVec2 pos, size, parent;
                        uint32_t align;
                        FrameGetRects(description, &pos, &size, &parent, &align);
                        MemCopy(record + 1, &pos, sizeof(pos));
                        MemCopy(record + 3, &size, sizeof(size));
                    }
                    FrameNotifyParent(m_frameId, 6, 0, record);
                    // The page may have gone with the notification.
                    if (StoreShopGetAddReason(*shop, p) == 0)
                        StoreShopAddItem(shop, p);
                    Refresh();
                    UiPlayClickSound();
                }
                break;
            case STORE_DETAILS_CHILD_PHONE:
                if (n.notifyId == 6 && m_product != NONE && shop) {
                    StoreShopPayByPhone(shop, (unsigned)m_product);
                    UiPlayClickSound();
                }
                break;
            case STORE_DETAILS_CHILD_SKILL_TOGGLE:
                if (n.notifyId == 6) {
                    const FrameId skills = Child(STORE_DETAILS_CHILD_SKILLS);
                    // OnLayout gives the list its rectangle only while it is shown, so a layout
                    // must follow the change.
                    FrameShow(skills, !FrameIsShown(skills));
                    FrameInvalidateLayout(m_frameId);
                    UiPlayClickSound();
                }
                break;
            case STORE_DETAILS_CHILD_DESCRIPTION:
                // The notification's value is the number of the link within the description, which
                // OpenLink turns into a page.
                if (n.notifyId == 7 && m_product != NONE)
                    OpenLink(n.value);
                break;
            default:
                break;
        }
    }
    void OnNotify (const FrameNotify & n, void * out) override {
        // The skill list closes.
        if (n.childId == STORE_DETAILS_CHILD_SKILLS && n.notifyId == 1) {
            FrameShow(Child(STORE_DETAILS_CHILD_SKILLS), 0);
            // The toggle must follow, or it would stay checked with the list already closed.
            CtlBtnSetChecked(Child(STORE_DETAILS_CHILD_SKILL_TOGGLE), false);
            if (out)
                *static_cast<uint32_t *>(out) = 1;
        }
    }
    // Link 1 is the same for every product and depends only on the territory. Links 2 and 3 depend
    // on the product: for product 62 they open 44 and 47. Other numbers, and links the product
    // lacks, are ignored.
    void OpenLink (uint32_t link) {
        if (link == 1) {
            UiOpenUrlId(GcGetTerritory() == 2 ? 49 : 48);
            return;
        }
        const Links links = LinksOf((unsigned)m_product);
        const unsigned id = link == 2 ? links.second : link == 3 ? links.third
                                                                 : 0;
        if (id)
            UiOpenUrlId(id);
    }
    // Moves the page to the row that suits the region now known. A row made for exactly this
    // region stays; a row for all regions is still searched, since a matching row may come earlier
    // in the category.
    void RegionChecked () {
        if (m_product == NONE)
            return;
        const unsigned region = StoreGetRegion();
        const ConstStoreItem & shown = ConstStoreGetItem((unsigned)m_product);
        if (shown.region == region)
            return;
        unsigned first = 0, last = 0;
        ConstStoreGetCategory(shown.category, &first, &last);
        const uint32_t server = StoreGetServerProductId((unsigned)m_product);
        // First choice: the same product on the server, in a row that fits the region. The lowest
        // such product number wins.
        for (unsigned p = first; p <= last; ++p) {
            if (StoreGetServerProductId(p) == server && FitsRegion(ConstStoreGetItem(p), region)) {
                Show((int32_t)p);
                return;
            }
        }
        // Otherwise the first row of the category with the old row's region or with none. If the
        // old row has region 2 and the new region is 3, this takes a row of region 2 or 0.
        for (unsigned p = first; p <= last; ++p) {
            const ConstStoreItem & row = ConstStoreGetItem(p);
            if (row.region == shown.region || row.region == 0) {
                Show((int32_t)p);
                return;
            }
        }
    }
    // Places the buttons and texts shown, each after h off the top.
    void PlaceColumn (std::initializer_list<int32_t> children, uint32_t flags, float h, MathRect * area, float * widest) {
        for (int32_t child : children) {
            const FrameId f = Child(child);
            if (!f || !FrameIsShown(f))
                continue;
            // The gap is taken only for a child that is shown, so hidden ones leave no hole in the
            // column.
            FrameMarginsConsume(h, FRAME_MARGINS_TOP, area);
            MathVec2 size = {};
            // The gap can eat more than is left; this keeps the height from going negative.
            area->y1 = std::max(area->y0, area->y1);
            StorePlaceSized(f, flags, area, &size);
            if (widest)
                *widest = std::max(*widest, size.x);
        }
    }
    static void Place (FrameId f, uint32_t flags, MathRect * area, FrameMarginsParams * params = nullptr) {
        if (!f)
            return;
        area->x1 = std::max(area->x0, area->x1);
        area->y1 = std::max(area->y0, area->y1);
        FrameMarginsPlace(f, flags, area, params);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        if (m_product == NONE)
            return;
        const uint32_t kind = ConstStoreGetItem((unsigned)m_product).kind;
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 0, 0, m.width, m.height };
        if (kind == 2)
            return;
        FrameMarginsConsume(h, FRAME_MARGINS_BOTTOM, &area);
        if (kind != 1)
            FrameMarginsConsume(h, FRAME_MARGINS_LEFT, &area);
        {
            // Only the description gives up 30 on the right. It works on a copy, and just the
            // lowered top edge is taken back, so what follows has the full width again. If the top
            // falls from 400 to 300, the rest is laid out below 300.
            MathRect text = area;
            FrameMarginsConsume(30, FRAME_MARGINS_RIGHT, &text);
            Place(Child(STORE_DETAILS_CHILD_DESCRIPTION), 304, &text);
            area.y1 = text.y1;
        }
        if (kind == 1) {
            Place(Child(STORE_DETAILS_CHILD_PREVIEW), 289, &area);
            FrameMarginsConsume(h, FRAME_MARGINS_LEFT, &area);
            FrameMarginsConsume(h, FRAME_MARGINS_TOP, &area);
            FrameMarginsConsume(h, FRAME_MARGINS_RIGHT, &area);
            Place(Child(STORE_DETAILS_CHILD_ADD), 261, &area);
            PlaceColumn({ 1, 3, 4, 5, 6 }, 261, h, &area, nullptr);
        } else if (kind == 0) {
            FrameMarginsConsume(h, FRAME_MARGINS_BOTTOM, &area);
            FrameMarginsConsume(h, FRAME_MARGINS_TOP, &area);
            FrameMarginsConsume(h, FRAME_MARGINS_RIGHT, &area);
            Place(Child(STORE_DETAILS_CHILD_ADD), 265, &area);
            PlaceColumn({ 1, 3, 4, 5, 6 }, 265, h, &area, nullptr);
        } else if (kind == 3) {
            FrameMarginsConsume(25, FRAME_MARGINS_BOTTOM, &area);
            FrameMarginsConsume(h, FRAME_MARGINS_TOP, &area);
            FrameMarginsConsume(h, FRAME_MARGINS_RIGHT, &area);
            // The left column, toggle above picture, is cut from a copy, because the right side
            // must start again at the full height.
            MathRect column = area;
            MathVec2 toggle = {};
            if (const FrameId t = Child(STORE_DETAILS_CHILD_SKILL_TOGGLE))
                StorePlaceSized(t, 261, &column, &toggle);
            FrameMarginsConsume(h, FRAME_MARGINS_TOP, &column);
            FrameMarginsParams fixed = {};
            fixed.inputMask = 9;
            fixed.width = fixed.height = 128;
            Place(Child(STORE_DETAILS_CHILD_PREVIEW), 5, &column, &fixed);
            // The left column is as wide as the wider of toggle and picture. With h at 8, a toggle
            // of 90 takes 136 and one of 150 takes 158.
            FrameMarginsConsume(std::max(toggle.x, 128.0f) + h, FRAME_MARGINS_LEFT, &area);
            MathRect buttons = area;
            float widest = 0;
            MathVec2 add = {};
            if (const FrameId a = Child(STORE_DETAILS_CHILD_ADD))
                StorePlaceSized(a, 265, &buttons, &add);
            widest = add.x;
            PlaceColumn({ 1, 4, 5, 6 }, 265, h, &buttons, &widest);
            // The reason gets what lies between the two columns, so the buttons must be placed
            // first to know their widest. Widths of 80 and 110 with h at 8 take 118 off the right.
            FrameMarginsConsume(widest + h, FRAME_MARGINS_RIGHT, &area);
            if (const FrameId reason = Child(STORE_DETAILS_CHILD_REASON); reason && FrameIsShown(reason))
                Place(reason, 3, &area);
            // Lies over the page instead of taking room in it: a page of 500 by 400 gives a list
            // of 400 by 320 at 50, 40.
            if (const FrameId skills = Child(STORE_DETAILS_CHILD_SKILLS); skills && FrameIsShown(skills))
                FrameSetRect(skills, { m.width * 0.1f, m.height * 0.1f }, { m.width * 0.8f, m.height * 0.8f });
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (!m.size || m_product == NONE)
            return;
        const uint32_t kind = ConstStoreGetItem((unsigned)m_product).kind;
        if (kind == 2)
            return;
        const float h = FrameGetTextHeight(m_frameId) / 2;
        // A missing or hidden child measures 0. The width is held at 0 or more because callers
        // subtract margins that a narrow page may not have.
        auto measure = [&] (int32_t child, float width) {
            MathVec2 size = {};
            const FrameId f = Child(child);
            if (f && FrameIsShown(f))
                FrameMeasure(&size, f, { std::max(width, 0.0f), m.height });
            return size;
        };
        float height = h + measure(STORE_DETAILS_CHILD_DESCRIPTION, m.width - 30).y;
        if (kind == 3) {
            const float side = std::max(measure(STORE_DETAILS_CHILD_SKILL_TOGGLE, m.width).x, 128.0f);
            // The reason wraps, so it is measured in the width left beside the left column: a page
            // 400 wide with a side of 128 and h at 8 leaves 226. The add button and the reason
            // stand side by side, so only the taller counts.
            height += 2 * h + 25 + std::max(measure(STORE_DETAILS_CHILD_ADD, m.width).y, measure(STORE_DETAILS_CHILD_REASON, m.width - side - 2 * h - 30).y);
        } else {
            for (int32_t child : { 0, 1, 3, 4, 5, 6 }) {
                const MathVec2 size = measure(child, m.width);
                // A gap counts only with a child that has height, as in PlaceColumn.
                if (size.y > 0)
                    height += size.y + h;
            }
            if (kind == 1)
                height += measure(STORE_DETAILS_CHILD_PREVIEW, m.width).y + h;
        }
        // As wide as the room it is given: a page of no width shows nothing
        // in the view that holds it.
        *m.size = { std::max(m.width, 0.0f), height };
    }
    // The page's own two requests return true as handled; the store's broadcasts return false even
    // after the page has acted on them.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * d = static_cast<DetailsInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_PAGE_MSG_FILL:
                // The pointer carries the product number itself, not an address, and must not be
                // dereferenced.
                d->Show((int32_t) reinterpret_cast<intptr_t>(msg));
                return true;
            case STORE_DETAILS_MSG_GET_PRODUCT:
                if (result)
                    *static_cast<int32_t *>(result) = d->m_product;
                return true;
            case STORE_MSG_ITEM_ADDED:
            case STORE_MSG_ITEM_REMOVED:
            case STORE_MSG_COUNT_CHANGED:
                if (d->m_product != NONE)
                    d->Show(d->m_product);
                return false;
            case STORE_MSG_ITEM_REPLACED:
                // Follows the replacement only if the product replaced is the one on the page.
                if (const auto * swap = static_cast<const StoreReplacement *>(msg); swap && (int32_t)swap->oldProduct == d->m_product)
                    d->Show((int32_t)swap->newProduct);
                return false;
            case STORE_MSG_REGION_CHECKED:
                d->RegionChecked();
                return false;
            default:
                return false;
        }
    }
};

} // namespace

// Reason 4 puts a second coded text into the sentence: for product 52, text 51655 goes into 78935.
// The product matters only for that reason.
const wchar_t * StoreDetailsReasonText (unsigned product, unsigned reason) {
    switch (reason) {
        case 2:
            return TextEncode(78980);
        case 3:
            return TextEncode(57695);
        case 4:
            return TextEncodeFormat(78935, TEXT_PARAM_CODED_FIRST, TextEncode(RequiredNameText(product)), 0);
        default:
            return TextEncode(54242);
    }
}

int32_t StoreDetailsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<DetailsInstance>(hdr, msg, result);
}
