// The navigation bar, its cart panel and the product details page over a
// shop of their own: rows follow the cart, counts are typed into the rows'
// fields as window messages, checkout follows the cart's validity, and the
// details page follows the purchase rules, the cart and the region.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/uitest.h"

#include "base/os/win32/osinput.h"
#include "base/os/win32/ostestfiles.h"
#include "base/os/win32/ostime.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/text/texttest.h"
#include "zq/ui/controls/uictl.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

StoreShop s_shop;

void Broadcast (void *, uint32_t msg, uintptr_t value) {
    FrameBroadcast(msg, reinterpret_cast<void *>(value), nullptr);
}

// Stands where the store frame does: it answers for the shop and hears the
// navigation bar's notifications.
std::vector<uint32_t> s_heard;
// The category and product broadcasts it heard, as {message, value}.
std::vector<std::pair<uint32_t, uintptr_t>> s_shown;
int32_t HostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == STORE_MSG_GET_SHOP && result)
        *static_cast<StoreShop **>(result) = &s_shop;
    if (hdr.msgId == STORE_MSG_SHOW_CATEGORY || hdr.msgId == STORE_MSG_SELECT_ITEM)
        s_shown.emplace_back(hdr.msgId, reinterpret_cast<uintptr_t>(msg));
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        if (const auto * n = static_cast<const FrameNotify *>(msg); n->childId == 4 && n->notifyId >= STORE_NAV_NOTIFY_CHECKOUT)
            s_heard.push_back(n->notifyId);
    }
    return FrameDefProc(hdr, msg, result);
}

class StoreCart : public uitest::Interface {
protected:
    FrameId m_host = 0;
    FrameId m_nav = 0;
    CFileTestDir m_dir{ L"zq-storecart" };

    void SetUp () override {
        uitest::Interface::SetUp();
        s_heard.clear();
        s_shown.clear();
        StoreShopInit(&s_shop, Broadcast, nullptr);
        // The string of a count, as the rows' fields show it.
        std::string strings;
        for (unsigned id = 0; id <= 4; ++id)
            strings += TextWriterPlain(id == 4 ? L"%num1%" : L"");
        const std::wstring path = m_dir.Path(L"strings.dat");
        ASSERT_TRUE(TestWriteFile(path, strings));
        const EventSize size = { 800, 600 };
        In([&] {
            EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
            TextSetDownloadFunc(nullptr, 65536);
            const wchar_t * paths[] = { path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
            m_host = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, HostProc, nullptr, nullptr);
            FrameSubscribe(m_host, STORE_MSG_GET_SHOP);
        });
    }
    void TearDown () override {
        In([&] { FrameDestroy(m_host); });
        uitest::Interface::TearDown();
    }
    void OpenNav () {
        In([&] {
            // Along the bottom, as the store's form places it.
            m_nav = FrameCreate(m_host, 0x700, 4, StoreNavBarProc, nullptr, nullptr);
            FrameSetRect(m_nav, { 0, 560 }, { 800, 64 });
        });
    }
    FrameId Panel () const { return FrameGetChild(m_nav, STORE_NAV_CHILD_PANEL); }
    static FrameId Page (FrameId panel) { return CtlViewGetPage(FrameGetChild(panel, 0)); }
    // The row of a product in a panel, 0 for none.
    static FrameId Row (FrameId panel, uint32_t product) {
        const FrameId page = Page(panel);
        for (int32_t code = 0; code < 100; ++code) {
            FrameId row = 0;
            FrameSendMessage(page, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((intptr_t)code), &row);
            uint32_t p = CONST_STORE_NO_ITEM;
            if (row)
                FrameSendMessage(row, 70, nullptr, &p);
            if (p == product)
                return row;
        }
        return 0;
    }
    static unsigned Rows (FrameId panel) {
        unsigned n = 0;
        const FrameId page = Page(panel);
        for (int32_t code = 0; code < 100; ++code) {
            FrameId row = 0;
            FrameSendMessage(page, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((intptr_t)code), &row);
            n += row && FrameIsValid(row);
        }
        return n;
    }
    static FrameId Field (FrameId row) { return FrameGetChild(row, 1); }
    static std::wstring FieldText (FrameId row) {
        wchar_t text[8] = {};
        CtlEditGetText(FrameGetChild(Field(row), 0), 8, text);
        return text;
    }
    static uint32_t NameColor (FrameId row) {
        uint32_t color = 0;
        FrameSendMessage(FrameGetChild(row, 2), CTLTEXT_MSG_GET_COLOR, nullptr, &color);
        return color;
    }
    bool Glows () const {
        StoreTabState tab = {};
        FrameSendMessage(FrameGetChild(m_nav, STORE_NAV_CHILD_CART), STORE_TAB_MSG_GET_STATE, nullptr, &tab);
        return tab.glow;
    }
    StoreNavInfo Slide () const {
        StoreNavInfo info = {};
        FrameSendMessage(m_nav, STORE_NAV_MSG_GET_INFO, nullptr, &info);
        return info;
    }
    bool CheckoutOn () const { return FrameIsEnabled(FrameGetChild(m_nav, STORE_NAV_CHILD_CHECKOUT)) && FrameIsEnabled(FrameGetChild(Panel(), 1)); }
    // The player puts the caret in a row's count field and presses keys.
    void Type (FrameId row, const wchar_t keys[]) { TypeInto(FrameGetChild(Field(row), 0), keys); }
    // The player puts the caret at the end of a box and presses keys: each
    // character is posted with its key held, "\b" is Backspace.
    void TypeInto (FrameId box, const wchar_t keys[]) {
        In([&] {
            FrameSetFocus(box);
            CtlEditSetSelection(box, CtlEditGetTextLength(box), CtlEditGetTextLength(box));
        });
        for (const wchar_t * k = keys; *k; ++k) {
            const bool back = *k == L'\b';
            const WPARAM key = back ? VK_BACK : (WPARAM)(VkKeyScanW(*k) & 0xff);
            const LPARAM scan = (LPARAM)(MapVirtualKeyW((UINT)key, MAPVK_VK_TO_VSC) << 16);
            OsInputPostMessage(nullptr, WM_KEYDOWN, key, scan | 1);
            if (!back)
                OsInputPostMessage(nullptr, WM_CHAR, *k, scan | 1);
            Pass(20);
            OsInputPostMessage(nullptr, WM_KEYUP, key, (LPARAM)(0xc0000001u | (uint32_t)scan));
            Pass(20);
        }
        Settle();
        Pass(20);
    }
};

TEST_F(StoreCart, FirstProductOpensAndGlowsLastCloses) {
    OpenNav();
    In([&] {
        EXPECT_FALSE(Glows());
        EXPECT_FALSE(CheckoutOn());
        EXPECT_EQ(Rows(Panel()), 0u);
        StoreShopAddItem(&s_shop, 0);
        EXPECT_TRUE(Glows());
        EXPECT_TRUE(CheckoutOn());
        EXPECT_EQ(Slide().panelTarget, 1.0f);
        EXPECT_TRUE(Row(Panel(), 0));
    });
    Advance(1500);
    In([&] {
        EXPECT_NEAR(Slide().panelPosition, 1.0f, 0.01f);
        MathVec2 pos, size, parent;
        uint32_t align;
        FrameGetRects(Panel(), &pos, &size, &parent, &align);
        EXPECT_NEAR(size.y, 370, 4);
        EXPECT_NEAR(pos.y, -61 - 370, 4); // grown upward out of the bar
        // The cart tab closes and opens the panel.
        FrameNotifyParent(FrameGetChild(m_nav, STORE_NAV_CHILD_CART), 6, 0, nullptr);
        EXPECT_EQ(Slide().panelTarget, 0.0f);
        FrameNotifyParent(FrameGetChild(m_nav, STORE_NAV_CHILD_CART), 6, 0, nullptr);
        EXPECT_EQ(Slide().panelTarget, 1.0f);
        // The panel's checkout button is the bar's checkout.
        FrameNotifyParent(FrameGetChild(Panel(), 1), 6, 0, nullptr);
        EXPECT_EQ(s_heard, (std::vector<uint32_t>{ STORE_NAV_NOTIFY_CHECKOUT }));
        StoreShopRemoveItem(&s_shop, 0);
        EXPECT_FALSE(Glows());
        EXPECT_FALSE(CheckoutOn());
        EXPECT_EQ(Slide().panelTarget, 0.0f);
        EXPECT_FALSE(Row(Panel(), 0)); // fading out, no longer the product's
    });
    Advance(1500);
    In([&] {
        EXPECT_LT(Slide().panelPosition, 0.01f);
        EXPECT_EQ(Rows(Panel()), 0u); // destroyed once faded
        // The store's close of the cart and its second close press.
        StoreShopAddItem(&s_shop, 0);
        FrameBroadcast(STORE_MSG_CLOSE_CART, nullptr, nullptr);
        EXPECT_EQ(Slide().panelTarget, 0.0f);
        EXPECT_FALSE(Glows());
        s_heard.clear();
        FrameSendMessage(m_nav, STORE_NAV_MSG_CLOSE_AGAIN, nullptr, nullptr);
        EXPECT_EQ(s_heard, (std::vector<uint32_t>{ STORE_NAV_NOTIFY_CLOSE }));
    });
}

// Escape is the close tab's key: the bar asks the store to close, and a
// disabled bar (a page the store has hidden) asks nothing.
TEST_F(StoreCart, EscapeClosesAsTheCloseTabDoes) {
    OpenNav();
    const auto escape = [&] {
        const LPARAM scan = (LPARAM)(MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC) << 16);
        OsInputPostMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, scan | 1);
        Pass(20);
        OsInputPostMessage(nullptr, WM_KEYUP, VK_ESCAPE, (LPARAM)(0xc0000001u | (uint32_t)scan));
        Pass(20);
        Settle();
    };
    In([&] { s_heard.clear(); });
    escape();
    In([&] {
        EXPECT_EQ(s_heard, (std::vector<uint32_t>{ STORE_NAV_NOTIFY_CLOSE }));
        s_heard.clear();
        FrameEnable(m_nav, 0);
    });
    escape();
    In([&] { EXPECT_TRUE(s_heard.empty()); });
}

TEST_F(StoreCart, TypedCountsSetTheCart) {
    OpenNav();
    FrameId row = 0;
    In([&] {
        // 7 (a campaign) opens 87, of which eight may be bought.
        StoreShopAddItem(&s_shop, 7);
        StoreShopAddItem(&s_shop, 87);
        row = Row(Panel(), 87);
        ASSERT_TRUE(row);
    });
    Advance(1500); // the panel out
    Settle();
    In([&] { EXPECT_EQ(FieldText(row), L"1"); });
    const struct {
        const char * name;
        const wchar_t * keys;
        uint32_t count;
        bool checkout;
    } cases[] = {
        { "typed 0: kept, red, no checkout", L"\b0", 0, false },
        { "a digit again", L"\b5", 5, true },
        { "digits deleted: 0 at once", L"\b", 0, false },
        { "another digit", L"\b3", 3, true },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Type(row, c.keys);
        In([&] {
            EXPECT_EQ(StoreShopGetCount(s_shop, 87), c.count);
            EXPECT_TRUE(Row(Panel(), 87));
            EXPECT_EQ(NameColor(row), c.count ? 0xfff0f0f0u : 0xffff0000u);
            EXPECT_EQ(CheckoutOn(), c.checkout);
        });
    }
    // Two digits at most, and never more than the rules allow: the field
    // shows what the cart holds.
    Type(row, L"\b\b123");
    In([&] {
        EXPECT_LE(FieldText(row).size(), 2u);
        EXPECT_EQ(FieldText(row), std::to_wstring(StoreShopGetCount(s_shop, 87)));
    });
}

TEST_F(StoreCart, RemoveButtonRegionalSwapAndLargeCounts) {
    OpenNav();
    In([&] {
        StoreShopAddItem(&s_shop, 0);
        StoreShopAddItem(&s_shop, 6);
        const FrameId row = Row(Panel(), 0);
        ASSERT_TRUE(row);
        // A regional variant keeps the row and its count, with the new name.
        StoreShopSelectRegion(&s_shop, 3);
        EXPECT_EQ(Row(Panel(), 0), 0u);
        EXPECT_EQ(Row(Panel(), 2), row);
        EXPECT_EQ(Rows(Panel()), 2u);
        // Remove: the button and the field go off, the product leaves.
        const FrameId remove = FrameGetChild(row, 0);
        FrameNotifyParent(remove, 6, 0, nullptr);
        EXPECT_FALSE(FrameIsEnabled(remove));
        EXPECT_FALSE(FrameIsEnabled(Field(row)));
        EXPECT_EQ(StoreShopFindItem(s_shop, 2), -1);
        EXPECT_TRUE(Glows()); // 6 is still there
    });
    // A count reached a unit at a time past 99 shows whole and stays
    // editable.
    FrameId compact = 0, row = 0;
    In([&] {
        StoreShopAddItem(&s_shop, 56);
        s_shop.cart[StoreShopFindItem(s_shop, 56)].count = 250;
        compact = FrameCreate(m_host, STORE_CART_STYLE_COMPACT, 9, StoreCartPanelProc, nullptr, nullptr);
        FrameSetRect(compact, { 0, 0 }, { 375, 300 });
        row = Row(compact, 56);
        ASSERT_TRUE(row);
        EXPECT_FALSE(FrameGetChild(compact, 1)); // no buttons in the compact form
        EXPECT_EQ(Rows(compact), 2u);
    });
    Settle();
    In([&] { EXPECT_EQ(FieldText(row), L"250"); });
    // Edited, it holds what the rules allow (none of 56 without access).
    Type(row, L"\b");
    In([&] {
        EXPECT_EQ(FieldText(row), std::to_wstring(StoreShopGetCount(s_shop, 56)));
        FrameDestroy(compact);
    });
}

} // namespace

namespace {

// The details page shown by itself over the shop; its parent hears the
// add notification.
std::vector<uint32_t> s_addRecords;
int32_t DetailsHostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        if (const auto * n = static_cast<const FrameNotify *>(msg); n->notifyId == 6 && n->param)
            s_addRecords.push_back(*static_cast<const uint32_t *>(n->param));
    }
    return FrameDefProc(hdr, msg, result);
}

// Answers the product display's request for the cart rectangle.
int32_t FlyHostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        if (const auto * n = static_cast<const FrameNotify *>(msg); n->notifyId == 6 && n->param)
            *static_cast<MathRect *>(n->param) = { 500, 20, 540, 60 };
    }
    return FrameDefProc(hdr, msg, result);
}

// The fly-to-cart picture starts where the description was, at its size.
TEST_F(StoreCart, TheFlyToCartPictureStartsAtTheDescriptionsSize) {
    FrameId fly = 0;
    In([&] {
        const FrameId holder = FrameCreate(m_host, FRAME_STYLE_FILL_PARENT, 7, FlyHostProc, nullptr, nullptr);
        const FrameId display = FrameCreate(holder, 0x300, 0, StoreDisplayProc, nullptr, nullptr);
        ASSERT_TRUE(FrameIsValid(display));
        const FrameId view = FrameGetChild(display, 1);
        ASSERT_TRUE(FrameIsValid(view));
        uint32_t record[9] = { ConstStoreGetItem(6).files[0] };
        const MathVec2 pos = { 30, 40 }, size = { 200, 80 };
        MemCopy(record + 1, &pos, sizeof(pos));
        MemCopy(record + 3, &size, sizeof(size));
        FrameNotifyParent(view, 6, 0, record);
        fly = FrameGetChild(display, 3);
        ASSERT_TRUE(FrameIsValid(fly));
    });
    // A step in, it is still about that size (shrinking to the cart's 40).
    Advance(16);
    In([&] {
        MathVec2 at, extent, parent;
        uint32_t align;
        FrameGetRects(fly, &at, &extent, &parent, &align);
        EXPECT_GT(extent.x, 150);
        EXPECT_GT(extent.y, 70);
    });
}

// The top bar paints its art with a texture operation the graphics core
// takes (the art's texture flags are the other number): given a size, it
// draws.
TEST_F(StoreCart, TheTopBarPaintsItsArt) {
    std::vector<FrameId> frames;
    In([&] {
        frames.push_back(FrameCreate(m_host, 0x300, 6, StoreTopBarProc, nullptr, nullptr));
        for (FrameId f : frames) {
            ASSERT_TRUE(FrameIsValid(f));
            FrameSetRect(f, { 20, 20 }, { 600, 400 });
        }
    });
    for (int i = 0; i < 3; ++i)
        Pass(16);
    In([&] {
        for (FrameId f : frames) {
            EXPECT_TRUE(FrameIsShown(f));
            FrameDestroy(f);
        }
    });
}

// The order totals: the first and last rows always, the others only with
// an amount above 0; each price in the record's currency.
TEST_F(StoreCart, TheTotalsShowTheirRowsByAmount) {
    In([&] {
        const FrameId totals = FrameCreate(m_host, 0x300, 6, StoreTotalsProc, nullptr, nullptr);
        FrameSetRect(totals, { 100, 100 }, { 300, 200 });
        ShopPurchaseReply reply = { 0, 0, 1, 7, { 5.0f, 0.0f, -1.0f, 2.5f, 7.5f } };
        FrameSendMessage(totals, 70, &reply, nullptr);
        const struct {
            int32_t price, label;
            float amount;
            bool shown;
        } rows[] = { { 2, 7, 5.0f, true }, { 1, 6, 0, false }, { 0, 5, 0, false }, { 3, 8, 2.5f, true }, { 4, 9, 7.5f, true } };
        for (const auto & r : rows) {
            SCOPED_TRACE(r.price);
            EXPECT_EQ(FrameIsShown(FrameGetChild(totals, r.price)), r.shown);
            EXPECT_EQ(FrameIsShown(FrameGetChild(totals, r.label)), r.shown);
            TArray<wchar_t> coded;
            CtlTextMlGetCodedText(FrameGetChild(totals, r.price), &coded);
            StorePriceRecord expected = {};
            expected.currency = 1;
            expected.price[1] = r.amount;
            EXPECT_EQ(std::wstring(coded.Ptr()), std::wstring(StorePriceText(expected)));
        }
        // A currency past the table shows as currency 0's.
        reply.currency = 9;
        FrameSendMessage(totals, 70, &reply, nullptr);
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(totals, 2), &coded);
        StorePriceRecord expected = {};
        expected.price[0] = 5.0f;
        EXPECT_EQ(std::wstring(coded.Ptr()), std::wstring(StorePriceText(expected)));
        FrameDestroy(totals);
    });
}

class StoreDetails : public StoreCart {
protected:
    FrameId m_page = 0;
    void SetUp () override {
        StoreCart::SetUp();
        s_addRecords.clear();
        In([&] {
            const FrameId holder = FrameCreate(m_host, FRAME_STYLE_FILL_PARENT, 5, DetailsHostProc, nullptr, nullptr);
            m_page = FrameCreate(holder, 0x300, 0, StoreDetailsProc, nullptr, nullptr);
            FrameSetRect(m_page, { 100, 100 }, { 500, 300 });
        });
    }
    void Show (uint32_t product) const { FrameSendMessage(m_page, STORE_PAGE_MSG_FILL, reinterpret_cast<void *>((uintptr_t)product), nullptr); }
    FrameId Child (int32_t child) const { return FrameGetChild(m_page, child); }
    int32_t Shown () const {
        int32_t p = -2;
        FrameSendMessage(m_page, STORE_DETAILS_MSG_GET_PRODUCT, nullptr, &p);
        return p;
    }
    std::wstring Reason () const {
        TArray<wchar_t> coded;
        FrameSendMessage(Child(STORE_DETAILS_CHILD_REASON), CTLTEXT_MSG_GET_CODED_TEXT, nullptr, &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
};

TEST_F(StoreDetails, ButtonsPriceAndReasonByProduct) {
    In([&] {
        StoreShopAddItem(&s_shop, 0); // at its most (one)
        const struct {
            const char * name;
            uint32_t product;
            bool add, price, reason;
            std::wstring text;
        } cases[] = {
            { "may be added", 6, true, true, false, L"" },
            { "at its most in the cart: no price, no reason", 0, false, false, false, L"" },
            { "needs a campaign first", 51, false, false, true, TextEncodeFormat(78935, TEXT_PARAM_CODED_FIRST, TextEncode(32950), 0) },
            { "needs another product first", 53, false, false, true, TextEncodeFormat(78935, TEXT_PARAM_CODED_FIRST, TextEncode(71951), 0) },
            { "needs access bit 1", 37, false, false, true, TextEncode(57695) },
            { "needs a campaign", 87, false, false, true, TextEncode(78980) },
            { "not offered", 20, false, false, true, TextEncode(54242) },
        };
        for (const auto & c : cases) {
            SCOPED_TRACE(c.name);
            Show(c.product);
            EXPECT_EQ(Shown(), (int32_t)c.product);
            EXPECT_EQ(FrameIsEnabled(Child(STORE_DETAILS_CHILD_ADD)), c.add);
            EXPECT_EQ(FrameIsShown(Child(STORE_DETAILS_CHILD_PRICE)), c.price);
            EXPECT_EQ(FrameIsShown(Child(STORE_DETAILS_CHILD_REASON)), c.reason);
            if (c.reason) {
                EXPECT_EQ(Reason(), c.text);
            }
            // Never a phone button; the badges hide.
            EXPECT_FALSE(FrameIsShown(Child(STORE_DETAILS_CHILD_PHONE)));
            EXPECT_FALSE(FrameIsShown(Child(5)));
            EXPECT_FALSE(FrameIsShown(Child(6)));
            // Only skill unlocks have the skill toggle and the preview.
            const bool skills = ConstStoreGetItem(c.product).kind == 3;
            EXPECT_EQ(FrameIsShown(Child(STORE_DETAILS_CHILD_SKILL_TOGGLE)), skills);
            EXPECT_FALSE(FrameIsShown(Child(STORE_DETAILS_CHILD_SKILLS)));
        }
    });
}

TEST_F(StoreDetails, AddingTellsTheParentAndRefreshes) {
    In([&] {
        Show(6);
        FrameNotifyParent(Child(STORE_DETAILS_CHILD_ADD), 6, 0, nullptr);
        EXPECT_EQ(s_addRecords, std::vector<uint32_t>{ ConstStoreGetItem(6).files[0] });
        EXPECT_EQ(StoreShopGetCount(s_shop, 6), 1u);
        // Its one unit is in the cart: no more, and no reason shown.
        EXPECT_FALSE(FrameIsEnabled(Child(STORE_DETAILS_CHILD_ADD)));
        EXPECT_FALSE(FrameIsShown(Child(STORE_DETAILS_CHILD_REASON)));
        // Out of the cart again: it may be added.
        StoreShopRemoveItem(&s_shop, 6);
        EXPECT_TRUE(FrameIsEnabled(Child(STORE_DETAILS_CHILD_ADD)));
        // The skill toggle shows and hides the list.
        Show(87);
        FrameNotifyParent(Child(STORE_DETAILS_CHILD_SKILL_TOGGLE), 6, 0, nullptr);
        EXPECT_TRUE(FrameIsShown(Child(STORE_DETAILS_CHILD_SKILLS)));
        FrameNotifyParent(Child(STORE_DETAILS_CHILD_SKILL_TOGGLE), 6, 0, nullptr);
        EXPECT_FALSE(FrameIsShown(Child(STORE_DETAILS_CHILD_SKILLS)));
    });
}

// Without a login the store's region is 1.
TEST_F(StoreDetails, ARegionCheckShowsTheRegionsVariant) {
    In([&] {
        ASSERT_EQ(StoreGetRegion(), 1u);
        const struct {
            const char * name;
            uint32_t shown;
            uint32_t after;
        } cases[] = {
            { "the variant of the same server product", 2, 0 },
            { "another region's variant", 5, 0 },
            { "for every region: stays", 6, 6 },
            { "of the region: stays", 0, 0 },
        };
        for (const auto & c : cases) {
            SCOPED_TRACE(c.name);
            Show(c.shown);
            FrameBroadcast(STORE_MSG_REGION_CHECKED, nullptr, nullptr);
            EXPECT_EQ(Shown(), (int32_t)c.after);
        }
        // The product shown is replaced in the cart by its variant: the
        // page follows.
        StoreShopAddItem(&s_shop, 2);
        Show(2);
        StoreShopSelectRegion(&s_shop, 1);
        EXPECT_EQ(Shown(), 0);
    });
}

} // namespace

namespace {

class StoreAccount : public StoreCart {
protected:
    FrameId m_page = 0;
    void Open (FrameProc proc) {
        In([&] {
            m_page = FrameCreate(m_host, 0x300, 8, proc, nullptr, nullptr);
            FrameSetRect(m_page, { 0, 0 }, { 600, 660 });
        });
    }
    FrameId Child (int32_t child) const { return FrameGetChild(m_page, child); }
    FrameId Box (int32_t child) const { return FrameGetChild(Child(child), 0); }
    uint32_t Flags () const {
        uint32_t flags = 0;
        FrameSendMessage(m_page, STORE_ACCOUNT_MSG_GET_FLAGS, nullptr, &flags);
        return flags;
    }
    std::wstring Text (int32_t child) const {
        wchar_t text[64] = {};
        CtlEditGetText(Box(child), 64, text);
        return text;
    }
    // The player picks an entry of a drop list.
    void Pick (int32_t child, uint32_t index) const {
        FrameSendMessage(Child(child), CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)index), nullptr);
        FrameNotifyParent(Child(child), CTL_DROPLIST_NOTIFY_CHANGED, index, nullptr);
    }
    // The index of the entry whose code is given, in the country (1) or
    // state (5) list.
    uint32_t IndexOf (int32_t child, const wchar_t code[]) const {
        const FrameId list = Child(child);
        for (unsigned i = 0; i < CtlDropListGetCount(list); ++i) {
            const uint32_t data = CtlDropListGetItemData(list, i);
            const wchar_t * c = child == 1 ? (data ? ConstCountryGetCode(data - 1) : L"__") : ConstStateGetCode(data - 1);
            if (std::wstring(c) == code)
                return i;
        }
        return CTL_DROPLIST_INDEX_NULL;
    }
};

OsDate Today () {
    OsDate today = {};
    OsTimeFileTimeToDate(TimeGetFileTime(), &today);
    return today;
}

TEST_F(StoreAccount, ThirteenthBirthdayTodayPassesTomorrowDoesNot) {
    Open(StoreCreateNewProc);
    // The interface's clock, the one the page reads.
    OsDate today = {};
    In([&] { today = Today(); });
    // Tomorrow's date of thirteen years ago (today's year ends on the 31st
    // of December).
    const bool lastDay = today.day == 31 || (today.month == 2 && today.day >= 28) || (today.day == 30 && (today.month == 4 || today.month == 6 || today.month == 9 || today.month == 11));
    const int32_t nextMonth = lastDay ? today.month % 12 + 1 : today.month;
    const int32_t nextDay = lastDay ? 1 : today.day + 1;
    const int32_t nextYear = lastDay && today.month == 12 ? today.year - 12 : today.year - 13;
    const struct {
        const char * name;
        int32_t year, month, day;
        bool passes;
    } cases[] = {
        { "thirteen today", today.year - 13, today.month, today.day, true },
        { "thirteen tomorrow", nextYear, nextMonth, nextDay, false },
        { "twelve", today.year - 12, 1, 1, false },
        { "long ago", 1900, 12, 31, true },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        In([&] {
            // The years reach the current year less 13 only.
            if (c.year > today.year - 13) {
                EXPECT_EQ(CtlDropListGetCount(Child(4)), (unsigned)(today.year - 13 - 1900 + 1));
                return;
            }
            Pick(2, (uint32_t)(c.month - 1));
            Pick(3, (uint32_t)(c.day - 1));
            Pick(4, (uint32_t)(c.year - 1900));
            EXPECT_EQ((Flags() & 2) != 0, c.passes);
        });
    }
}

TEST_F(StoreAccount, ThePhoneKeepsItsCharactersAndLosesOthers) {
    Open(StoreCreateNewProc);
    TypeInto(Box(15), L"+1 (555) 12-345x67");
    In([&] {
        EXPECT_EQ(Text(15), L"+1 (555) 12-345x67");
        EXPECT_TRUE(Flags() & 8); // nine digits
    });
    // Any other letter goes at once.
    TypeInto(Box(15), L"ab");
    In([&] { EXPECT_EQ(Text(15), L"+1 (555) 12-345x67"); });
    TypeInto(Box(15), L"\b\b\b\b\b");
    In([&] { EXPECT_FALSE(Flags() & 8); }); // seven digits
}

TEST_F(StoreAccount, CountriesStatesAndTheProvince) {
    Open(StoreCreateNewProc);
    In([&] {
        // The list's head in the store's order.
        const FrameId countries = Child(1);
        ASSERT_EQ(CtlDropListGetCount(countries), CONST_COUNTRIES + 1);
        const wchar_t * first[] = { L"__", L"CA", L"FR", L"DE", L"IT", L"ES", L"GB", L"US" };
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(IndexOf(1, first[i]), i) << i;
        EXPECT_FALSE(FrameIsShown(Child(5)));
        const struct {
            const char * name;
            const wchar_t * country;
            const wchar_t * state; // null: as it is
            bool states, province;
            const wchar_t * sent;
        } cases[] = {
            { "not US: no states, state Ot", L"FR", nullptr, false, false, L"Ot" },
            { "US: the states", L"US", L"AL", true, false, L"AL" },
            { "US and Ot: the province", L"US", L"Ot", true, true, L"Ot" },
            { "back to another country", L"GB", nullptr, false, false, L"Ot" },
        };
        for (const auto & c : cases) {
            SCOPED_TRACE(c.name);
            Pick(1, IndexOf(1, c.country));
            if (c.state)
                Pick(5, IndexOf(5, c.state));
            EXPECT_EQ(FrameIsShown(Child(5)), c.states);
            EXPECT_EQ(FrameIsShown(Child(14)), c.province);
            StoreAccountRecord record = {};
            FrameSendMessage(m_page, STORE_PAGE_MSG_FILL, &record, nullptr);
            EXPECT_EQ(std::wstring(record.state), c.sent);
            EXPECT_EQ(std::wstring(record.country), c.country);
        }
    });
    // The address needs the province while it is shown.
    In([&] {
        Pick(1, IndexOf(1, L"US"));
        Pick(5, IndexOf(5, L"Ot"));
        for (int32_t child : { 10, 12, 13 }) {
            CtlEditSetText(Box(child), L"x");
            FrameNotifyParent(Child(child), CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        }
        EXPECT_FALSE(Flags() & 4);
        CtlEditSetText(Box(14), L"Yukon");
        FrameNotifyParent(Child(14), CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        EXPECT_TRUE(Flags() & 4);
    });
}

// The login fields of the existing-account page wait for its choice.
TEST_F(StoreAccount, TheExistingAccountsFieldsOpenOnlyWithItsChoice) {
    Open(StoreLinkExistingProc);
    In([&] {
        EXPECT_FALSE(FrameIsEnabled(Child(3)));
        EXPECT_FALSE(FrameIsEnabled(Child(4)));
        FrameNotifyParent(Child(1), CTL_BTN_NOTIFY_CHECKED, 1, nullptr);
        EXPECT_TRUE(FrameIsEnabled(Child(3)));
        EXPECT_TRUE(FrameIsEnabled(Child(4)));
        FrameNotifyParent(Child(2), CTL_BTN_NOTIFY_CHECKED, 1, nullptr);
        EXPECT_FALSE(FrameIsEnabled(Child(3)));
    });
}

TEST_F(StoreAccount, PasswordRulesAndTheLoginPage) {
    const struct {
        const wchar_t * password;
        const wchar_t * again;
        bool good;
    } cases[] = {
        { L"abcdefgh", L"abcdefgh", false }, // letters only
        { L"abcdefg1", L"abcdefg1", true },
        { L"abcdefg1", L"ABCDEFG1", true }, // the case of the letters aside
        { L"abcdefg1", L"abcdefg2", false },
        { L"abcdef1", L"abcdef1", false }, // seven
        { L"1bcdefgh", L"1bcdefgh", false }, // a digit first
    };
    for (const auto & c : cases)
        EXPECT_EQ(StorePasswordIsGood(c.password, c.again), c.good) << std::string(c.password, c.password + wcslen(c.password));
    Open(StoreCreateLoginProc);
    TypeInto(Box(2), L"ilse1");
    TypeInto(Box(3), L"secret12");
    TypeInto(Box(4), L"SECRET12");
    TypeInto(Box(5), L"abc");
    TypeInto(Box(6), L"d");
    In([&] {
        EXPECT_EQ(Flags(), 7u);
        StoreAccountRecord record = {};
        FrameSendMessage(m_page, STORE_PAGE_MSG_FILL, &record, nullptr);
        EXPECT_EQ(std::wstring(record.login), L"ilse1");
        EXPECT_EQ(std::wstring(record.password), L"secret12");
        // Sent, the passwords leave their fields.
        EXPECT_EQ(Text(3), L"");
        EXPECT_EQ(Text(4), L"");
    });
}

TEST(StoreCountryOrder, RankedCodesFirstThenNames) {
    const struct {
        const wchar_t *codeA, *nameA, *codeB, *nameB;
        bool before;
    } cases[] = {
        { L"__", L"none", L"CA", L"Canada", true },
        { L"CA", L"Canada", L"US", L"A", true },
        { L"US", L"Zed", L"AB", L"Aaa", true },
        { L"AB", L"Aaa", L"US", L"Zed", false },
        { L"AB", L"alpha", L"AC", L"Beta", true }, // ignoring case
        { L"AC", L"Beta", L"AB", L"alpha", false },
        { L"AB", L"same", L"AC", L"SAME", false },
    };
    for (const auto & c : cases)
        EXPECT_EQ(StoreCountryBefore(c.codeA, c.nameA, c.codeB, c.nameB), c.before) << std::string(c.codeA, c.codeA + 2) << std::string(c.codeB, c.codeB + 2);
}

} // namespace

namespace {

// An item of a fixed size, for the featured row.
int32_t FixedItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        const auto * m = static_cast<const FrameMsgMeasure *>(msg);
        if (m->size)
            *m->size = FrameGetChildId(hdr.frameId) == 1 ? MathVec2{ 100, 50 } : MathVec2{ 60, 80 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// The start page fills from its top edge down (y grows upward): half a
// text line, the introduction at the left, the decorative panel across,
// the banner in the middle, 3 more and the featured view in the rest. The
// banner's title sits over its subtitle; a featured list lays its items
// left to right at their widths and measures their sum and the tallest.
TEST_F(StoreCart, TheStartPageFillsFromTheTopEdge) {
    In([&] {
        StoreShopSetFlags(&s_shop, 4); // banner kind 1, with a title
        const FrameId page = FrameCreate(m_host, 0x300, 30, StoreStartPageProc, nullptr, nullptr);
        FrameSetRect(page, { 10, 60 }, { 780, 450 });
        IFrameLayoutPass();
        const float h = FrameGetTextHeight(page) / 2;
        MathVec2 pos[5] = {}, size[5] = {};
        for (int32_t child : { 0, 1, 2, 4 })
            FrameGetRects(FrameGetChild(page, child), &pos[child], &size[child], nullptr, nullptr);
        const auto top = [&] (int32_t c) { return pos[c].y + size[c].y; };
        EXPECT_NEAR(top(4), 450 - h, 0.5f);
        EXPECT_NEAR(pos[4].x, h, 0.5f);
        EXPECT_LE(top(1), pos[4].y + 0.5f);
        EXPECT_NEAR(pos[1].x, 0, 0.5f);
        EXPECT_LE(top(STORE_START_CHILD_BANNER), pos[1].y + 0.5f);
        EXPECT_NEAR(top(STORE_START_CHILD_VIEW), pos[STORE_START_CHILD_BANNER].y - 3, 0.5f);
        EXPECT_NEAR(pos[STORE_START_CHILD_VIEW].y, 0, 0.5f);

        const FrameId banner = FrameGetChild(page, STORE_START_CHILD_BANNER);
        MathVec2 titlePos, titleSize, subPos, subSize;
        FrameGetRects(FrameGetChild(banner, 4), &titlePos, &titleSize, nullptr, nullptr);
        FrameGetRects(FrameGetChild(banner, 5), &subPos, &subSize, nullptr, nullptr);
        EXPECT_GT(titlePos.y, subPos.y + subSize.y - 10.5f) << "the title is over the subtitle";

        const FrameId featured = CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(page, STORE_START_CHILD_VIEW)), 0);
        ASSERT_NE(featured, 0u);
        const FrameId list = FrameGetChild(featured, 1);
        // Of fixed items alone, whatever the earlier tests priced.
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        CtlFrameListAddItem(list, 0x300, 1, FixedItemProc, nullptr);
        CtlFrameListAddItem(list, 0x300, 2, FixedItemProc, nullptr);
        MathVec2 measured = {};
        FrameMeasure(&measured, list, { 500, 500 });
        EXPECT_EQ(measured.x, 160);
        EXPECT_EQ(measured.y, 80);
        FrameSetRect(list, { 0, 0 }, { 500, 80 });
        IFrameLayoutPass();
        MathVec2 a, as, b, bs;
        FrameGetRects(CtlFrameListGetItemFrameId(list, 1), &a, &as, nullptr, nullptr);
        FrameGetRects(CtlFrameListGetItemFrameId(list, 2), &b, &bs, nullptr, nullptr);
        EXPECT_EQ(a.x, 0);
        EXPECT_EQ(as.x, 100);
        EXPECT_EQ(b.x, 100);
        EXPECT_EQ(bs.x, 60);
        FrameDestroy(page);
    });
}

namespace {

// An item list pricing server products 1 (products 0 to 5, one a region),
// 2 (7 to 12) and 15 (6): of region 1, category 0 lists 0, 6 and 7.
void PriceFirstProducts (StoreShop * shop) {
    auto reply = std::make_unique<ShopItemsReply>();
    *reply = {};
    const uint32_t ids[] = { 1, 2, 15 };
    for (unsigned i = 0; i < 3; ++i) {
        reply->serverIds[i] = ids[i];
        for (unsigned c = 0; c < NET_SHOP_CURS; ++c)
            reply->prices1[c][i] = 4.99f + (float)i;
    }
    reply->itemCount = 3;
    ASSERT_TRUE(StoreShopSetPrices(shop, *reply));
}

// The price tables are the program's: a list of nothing clears them.
void ClearPrices (StoreShop * shop) {
    auto reply = std::make_unique<ShopItemsReply>();
    *reply = {};
    ASSERT_TRUE(StoreShopSetPrices(shop, *reply));
}

} // namespace

// A featured panel holds the listed products of its category, each its
// name over its price, left to right; one that would pass the row's right
// end is hidden, and a click opens the product's category with it shown.
TEST_F(StoreCart, TheFeaturedPanelShowsItsListedProductsSideBySide) {
    In([&] {
        PriceFirstProducts(&s_shop);
        FrameSubscribe(m_host, STORE_MSG_SHOW_CATEGORY);
        FrameSubscribe(m_host, STORE_MSG_SELECT_ITEM);
        const FrameId panel = FrameCreate(m_host, 0x300, 32, StoreFeaturedProc, reinterpret_cast<void *>((uintptr_t)0), nullptr);
        const FrameId list = FrameGetChild(panel, 1);
        MathVec2 one = {};
        FrameMeasure(&one, CtlFrameListGetItemFrameId(list, 0), { 780, 400 });
        ASSERT_GT(one.x, 0);
        EXPECT_LT(one.x, 300) << "an item is as wide as its texts";
        // Room for two whole items of the three.
        const float width = 2 * one.x + one.x / 2;
        FrameSetRect(panel, { 0, 0 }, { width, 200 });
        IFrameLayoutPass();
        float right = 0;
        std::vector<bool> shown;
        for (int32_t p : { 0, 6, 7 }) {
            const FrameId item = CtlFrameListGetItemFrameId(list, p);
            ASSERT_NE(item, 0u) << p;
            MathVec2 pos, size;
            FrameGetRects(item, &pos, &size, nullptr, nullptr);
            EXPECT_NEAR(pos.x, right, 0.5f) << p;
            right = pos.x + size.x;
            shown.push_back(FrameIsShown(item));
            TArray<wchar_t> name;
            FrameSendMessage(FrameGetChild(item, STORE_LIST_ROW_CHILD_NAME), CTLTEXT_MSG_GET_CODED_TEXT, nullptr, &name);
            ASSERT_TRUE(name.Count());
            EXPECT_EQ(std::wstring(name.Ptr()), std::wstring(TextEncode(ConstStoreGetItem(p).nameText))) << p;
            MathVec2 namePos, pricePos, priceSize;
            FrameGetRects(FrameGetChild(item, STORE_LIST_ROW_CHILD_NAME), &namePos, nullptr, nullptr, nullptr);
            FrameGetRects(FrameGetChild(item, STORE_LIST_ROW_CHILD_PRICE), &pricePos, &priceSize, nullptr, nullptr);
            EXPECT_GE(namePos.y, pricePos.y + priceSize.y - 0.5f) << "the name over the price";
        }
        EXPECT_EQ(shown, (std::vector<bool>{ true, true, false }));
        MathVec2 measured = {};
        FrameMeasure(&measured, list, { width, 200 });
        EXPECT_NEAR(measured.x, 2 * one.x, 0.5f) << "the whole items it shows";
        EXPECT_FALSE(CtlFrameListGetItemFrameId(list, 1)) << "another region's offer";
        FrameMsgMouse mouse = {};
        mouse.underMouse = 1;
        IFrameLookup(CtlFrameListGetItemFrameId(list, 6))->msg.Send(FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        const std::vector<std::pair<uint32_t, uintptr_t>> expected = { { STORE_MSG_SHOW_CATEGORY, 0 }, { STORE_MSG_SELECT_ITEM, 6 } };
        EXPECT_EQ(s_shown, expected);
        FrameDestroy(panel);
    });
}

// The category's list holds a row for each listed product, named and
// priced; a click on a row shows its product, whose row reads in gold.
TEST_F(StoreCart, TheListNamesEachListedProductAndAClickShowsIt) {
    In([&] {
        PriceFirstProducts(&s_shop);
        const FrameId list = FrameCreate(m_host, 0x300, 31, StoreListProc, nullptr, nullptr);
        FrameSetRect(list, { 0, 0 }, { 290, 500 });
        FrameBroadcast(STORE_MSG_CATEGORY_SHOWN, reinterpret_cast<void *>((uintptr_t)0), nullptr);
        FrameBroadcast(STORE_MSG_REGION_CHECKED, nullptr, nullptr);
        IFrameLayoutPass();
        const FrameId view = FrameGetChild(list, 0);
        MathVec2 viewPos, viewSize;
        FrameGetRects(view, &viewPos, &viewSize, nullptr, nullptr);
        EXPECT_GT(viewSize.x, 200) << "the view takes the panel's width";
        EXPECT_GT(viewSize.y, 400) << "and its height under the tabs";
        const FrameId page = CtlViewGetPage(view);
        std::vector<uint32_t> products;
        std::vector<FrameId> rows;
        for (int32_t code = 0; code < (int32_t)CONST_STORE_ITEMS; ++code) {
            const FrameId row = CtlFrameListGetItemFrameId(page, code);
            if (!row)
                continue;
            uint32_t p = CONST_STORE_NO_ITEM;
            FrameSendMessage(row, STORE_LIST_ROW_MSG_GET_PRODUCT, nullptr, &p);
            products.push_back(p);
            rows.push_back(row);
            TArray<wchar_t> name;
            FrameSendMessage(FrameGetChild(row, STORE_LIST_ROW_CHILD_NAME), CTLTEXT_MSG_GET_CODED_TEXT, nullptr, &name);
            ASSERT_TRUE(name.Count());
            EXPECT_EQ(std::wstring(name.Ptr()), std::wstring(TextEncode(ConstStoreGetItem(p).nameText))) << p;
            EXPECT_TRUE(FrameIsShown(FrameGetChild(row, STORE_LIST_ROW_CHILD_PRICE))) << p;
        }
        ASSERT_EQ(products, (std::vector<uint32_t>{ 0, 6, 7 }));
        // The header holds the category's title, a text line high over
        // the rows.
        const FrameId header = CtlViewGetHeader(view);
        MathVec2 headerPos, headerSize, pagePos, pageSize;
        FrameGetRects(header, &headerPos, &headerSize, nullptr, nullptr);
        FrameGetRects(page, &pagePos, &pageSize, nullptr, nullptr);
        EXPECT_GE(headerSize.y, FrameGetTextHeight(header) - 0.5f);
        EXPECT_GE(headerPos.y, pagePos.y + pageSize.y - 0.5f) << "the header over the rows";
        TArray<wchar_t> title;
        FrameSendMessage(FrameGetChild(header, 0), CTLTEXT_MSG_GET_CODED_TEXT, nullptr, &title);
        ASSERT_TRUE(title.Count());
        EXPECT_EQ(std::wstring(title.Ptr()), std::wstring(TextEncode(STORE_TEXT_CATEGORY[0])));
        const auto colour = [] (FrameId row) {
            uint32_t c = 0;
            FrameSendMessage(FrameGetChild(row, STORE_LIST_ROW_CHILD_NAME), CTLTEXT_MSG_GET_COLOR, nullptr, &c);
            return c;
        };
        FrameMsgMouse mouse = {};
        mouse.underMouse = 1;
        IFrameLookup(rows[1])->msg.Send(FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        StoreListInfo info = {};
        FrameSendMessage(list, STORE_LIST_MSG_GET_INFO, nullptr, &info);
        EXPECT_EQ(info.chosen, 6);
        EXPECT_EQ(colour(rows[1]), 0xffe6b932u);
        EXPECT_EQ(colour(rows[0]), 0xfff0f0f0u);
        // Another button does nothing.
        mouse.button = 1;
        IFrameLookup(rows[2])->msg.Send(FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        FrameSendMessage(list, STORE_LIST_MSG_GET_INFO, nullptr, &info);
        EXPECT_EQ(info.chosen, 6);
        // Rebuilt (the cart changed), the chosen row still reads in gold.
        StoreShopAddItem(&s_shop, 7);
        const FrameId again = CtlFrameListGetItemFrameId(page, 6);
        ASSERT_NE(again, 0u);
        EXPECT_EQ(colour(again), 0xffe6b932u);
        FrameDestroy(list);
        ClearPrices(&s_shop);
    });
}

// A category opens on its first listed product the account may put in the
// cart: product 0 while it may, product 6 once 0 is in the cart at its
// most.
TEST_F(StoreCart, TheDisplayOpensOnTheFirstProductThatMayBeAdded) {
    In([&] {
        PriceFirstProducts(&s_shop);
        for (const bool held : { false, true }) {
            SCOPED_TRACE(held ? "product 0 in the cart" : "an empty cart");
            if (held)
                StoreShopAddItem(&s_shop, 0);
            const FrameId display = FrameCreate(m_host, 0x300, 32, StoreDisplayProc, nullptr, nullptr);
            StoreDisplayInfo info = {};
            FrameSendMessage(display, STORE_DISPLAY_MSG_GET_INFO, nullptr, &info);
            EXPECT_EQ(info.category, 0);
            EXPECT_EQ(info.product, held ? 6 : 0);
            FrameDestroy(display);
        }
        ClearPrices(&s_shop);
    });
}
