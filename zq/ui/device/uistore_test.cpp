// The store's cart panel, a product's page, a skill row, the checkout and
// the receipt on the device.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "engine/frame/frlocal.h"

#include "zq/const/const.h"
#include "zq/net/cli/gcstore.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"
#include "zq/ui/ui.h"

#include <map>
#include <string>

namespace {

using namespace uidevice;

StoreShop s_shop;

void Broadcast (void *, uint32_t msg, uintptr_t value) {
    FrameBroadcast(msg, reinterpret_cast<void *>(value), nullptr);
}

// Stands where the store frame does: it answers for the shop.
int32_t HostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == STORE_MSG_GET_SHOP && result)
        *static_cast<StoreShop **>(result) = &s_shop;
    return FrameDefProc(hdr, msg, result);
}

// The store's panels: a dark fill inside a light border (in thirds, drawn
// over a rectangle grown past the panel's client, so the border lies where
// the panel's edges fall: 8 texels in from the art's left, 6 from its
// right, 21 from its top and 11 from its bottom), and
// the small diamond of the cart rows and headers.
void StoreBackgroundArt () {
    for (FileId art : { 200552u, 200554u }) {
        const uint32_t border = art == 200554 ? 0xff80a0e0u : 0xff60c080u;
        StoreArt(art, 128, 128, [border] (unsigned x, unsigned y) {
            if (x < 8 || y < 21 || x >= 122 || y >= 117)
                return 0u;
            const bool edge = x < 11 || y < 24 || x >= 119 || y >= 114;
            return edge ? border : 0xff182438u;
        });
    }
    StoreArt(200559, 16, 16, [] (unsigned x, unsigned y) {
        const int dx = (int)x - 8, dy = (int)y - 8;
        return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= 6 ? 0xffe6b932u : 0u;
    });
}

class StoreOnDevice : public WindowsOnDevice {
protected:
    FrameId m_host = 0;
    CFileTestDir m_strings{ L"zq-uistore" };

    void SetUp () override {
        WindowsOnDevice::SetUp();
        if (!m_device)
            return;
        StoreBackgroundArt();
        In([&] {
            StoreShopInit(&s_shop, Broadcast, nullptr);
            HideRootChildren();
            m_host = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 15, HostProc, nullptr, L"StoreHost");
            FrameSubscribe(m_host, STORE_MSG_GET_SHOP);
        });
    }
    void TearDown () override {
        // The store's file cache lets the archive go.
        if (m_device)
            In([&] {
                FrameDestroy(m_host);
                StoreFilesRelease();
                s_shop = {};
            });
        WindowsOnDevice::TearDown();
    }
};

// The cart panel with three products: a row each, its 16 by 16 diamond at
// the row's left, on the panel's bordered background (blue for the full
// cart).
TEST_F(StoreOnDevice, TheCartPanel) {
    FrameId panel = 0;
    In([&] {
        for (unsigned product : { 0u, 1u, 2u })
            StoreShopAddItem(&s_shop, product);
        panel = FrameCreate(m_host, 0x300, 3, StoreCartPanelProc, nullptr, L"Cart");
        FrameSetPos(panel, { 208, 83 });
        FrameSetSize(panel, { 375, 370 });
    });
    Draw(0.016f);
    Draw(0.5f);
    const std::vector<uint32_t> pixels = Draw(0.5f);
    In([&] {
        EXPECT_TRUE(FrameIsVisible(panel));
        EXPECT_EQ(s_shop.cartCount, 3u);
    });
    CheckGolden("store_cart", pixels);
}

// A skill unlock's page: its 128 by 128 preview picture, a gold ring over
// a gradient to blue, at the page's left; the skill list stays folded (the
// page's texts do not draw in this device run).
TEST_F(StoreOnDevice, AProductsPageShowsItsPicture) {
    constexpr unsigned PRODUCT = 87;
    const ConstStoreItem & row = ConstStoreGetItem(PRODUCT);
    ASSERT_EQ(row.kind, 3u);
    ASSERT_NE(row.files[3], 0u);
    StoreArt(row.files[3], 128, 128, [] (unsigned x, unsigned y) {
        const uint32_t ring = RingTexel(x, y, 128, 0.3f, 0.42f, 0xffe6b932);
        return ring ? ring : 0xff000000u | (y * 2) << 0 | (0x40 + y / 2) << 8 | 0x20 << 16;
    });
    FrameId page = 0;
    In([&] {
        page = FrameCreate(m_host, 0x300, 5, StoreDetailsProc, nullptr, L"Details");
        FrameSetPos(page, { 150, 80 });
        FrameSetSize(page, { 500, 380 });
        FrameSendMessage(page, STORE_PAGE_MSG_FILL, reinterpret_cast<void *>((uintptr_t)PRODUCT), nullptr);
    });
    Draw(0.016f);
    Draw(0.5f);
    const std::vector<uint32_t> pixels = Draw(0.5f);
    In([&] {
        EXPECT_TRUE(FrameIsShown(FrameGetChild(page, STORE_DETAILS_CHILD_PREVIEW)));
        FrameDestroy(page);
    });
    CheckGolden("store_product_page", pixels);
}

// A row of a skill list: two skills, each icon's middle inside the
// overlay's frame (a white ring round a clear middle), the second an elite
// skill with the elite overlay (a gold corner) too; the names do not draw
// in this device run.
TEST_F(StoreOnDevice, ASkillRowShowsItsIconsInTheirFrames) {
    uint32_t skills[2] = {};
    for (uint32_t id = 1; id < SKILLS && !(skills[0] && skills[1]); ++id) {
        const SkillData & r = ConstSkillGetData(id);
        if (r.Id() != id || !r.IconFile() || r.IconFile() == ConstSkillGetData(skills[0]).IconFile())
            continue;
        const bool elite = (r.Flags() & SKILLFLAG_ELITE) != 0;
        if (!skills[0] && !elite)
            skills[0] = id;
        else if (skills[0] && !skills[1] && elite)
            skills[1] = id;
    }
    ASSERT_TRUE(skills[0] && skills[1]);
    StoreArt(ConstSkillGetData(skills[0]).IconFile(), 64, 64, [] (unsigned x, unsigned y) { return (x / 8 + y / 8) % 2 ? 0xffe04040u : 0xff802020u; });
    StoreArt(ConstSkillGetData(skills[1]).IconFile(), 64, 64, [] (unsigned x, unsigned y) { return (x / 8 + y / 8) % 2 ? 0xff40c040u : 0xff206020u; });
    // The overlays, 56 by 56 cells of a 256 by 128 art: 0 the frame, 2 the
    // elite mark.
    StoreArt(104946, 256, 128, [] (unsigned x, unsigned y) {
        const unsigned cell = x / 56 + 4 * (y / 56), cx = x % 56, cy = y % 56;
        if (cell == 0)
            return cx < 4 || cy < 4 || cx >= 52 || cy >= 52 ? 0xffffffffu : 0u;
        if (cell == 2)
            return cx >= 40 && cy < 16 ? 0xffe6b932u : 0u;
        return 0u;
    });
    FrameId row = 0;
    In([&] {
        StoreSkillEntry pair[2] = {};
        for (unsigned i = 0; i < 2; ++i)
            pair[i].skillId = skills[i];
        row = FrameCreate(m_host, 0x300, 6, StoreSkillRowProc, nullptr, L"SkillRow");
        FrameSetPos(row, { 200, 200 });
        FrameSetSize(row, { 400, 60 });
        FrameSendMessage(row, STORE_SKILLS_MSG_SHOW, pair, nullptr);
    });
    // The row asks for its pictures again each tick until they are there.
    for (int i = 0; i < 6; ++i) {
        In([] {
            FrameMsgTick tick = { 0.25f, 0.25f };
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        });
        Draw(0.25f);
    }
    const std::vector<uint32_t> pixels = Draw(0.25f);
    In([&] { FrameDestroy(row); });
    CheckGolden("store_skill_row", pixels);
}

// Two products at 4.99 and 12.50 dollars.
constexpr unsigned CHEAP = 19, DEAR = 58;
// A skill pack at 9.99.
constexpr unsigned PACK = 87;

// The checkout's and receipt's texts in plain words (the months, the
// countries and states as their tables name them, each product by its
// table index).
std::map<uint32_t, std::wstring> CheckoutStrings () {
    std::map<uint32_t, std::wstring> t = {
        { 1, L"" },
        { 2, L" + " },
        { 4, L"%num1%" },
        { 8, L"%str1%" },
        { 40, L"Close" },
        { 79, L"Choose a country" },
        { 32947, L"Cart" },
        { 33142, L"$%str1%" },
        { 34854, L"Credit card" },
        { 34855, L"Debit card" },
        { 34866, L"%str1% (on file)" },
        { 34872, L"Address" },
        { 34879, L"Name on the card" },
        { 34880, L"Subtotal" },
        { 34881, L"Total" },
        { 34882, L"Card number" },
        { 34883, L"Tax" },
        { 34884, L"Security code" },
        { 34885, L"Discount" },
        { 34886, L"Expires" },
        { 34887, L"Postal code" },
        { 34888, L"Count" },
        { 34893, L"Handling" },
        { 34894, L"Thank you for your order. Receipt number %str1%." },
        { 36095, L"City" },
        { 36096, L"State" },
        { 36097, L"Country" },
        { 37711, L"Check your cart, then give your card and billing address." },
        { 38393, L"Close the store" },
        { 38394, L"Keep shopping" },
        { 38536, L"Checkout" },
        { 38551, L"Hide" },
        { 40399, L"Province" },
        { 40461, L"Billing address" },
        { 40462, L"Payment" },
        { 40824, L"Remove" },
        { 43666, L"Valid from" },
    };
    static const wchar_t * const s_months[] = { L"January", L"February", L"March", L"April", L"May", L"June", L"July", L"August", L"September", L"October", L"November", L"December" };
    for (unsigned m = 1; m <= 12; ++m)
        t[ConstTimeGetMonthName(m)] = s_months[m - 1];
    for (unsigned i = 0; i < 196; ++i)
        t[ConstCountryGetName(i)] = std::wstring(L"Country ") + ConstCountryGetCode(i);
    for (unsigned i = 0; i < 61; ++i)
        t[ConstStateGetName(i)] = std::wstring(L"State ") + ConstStateGetCode(i);
    for (unsigned p : { CHEAP, DEAR })
        t[ConstStoreGetItem(p).nameText] = L"Product " + std::to_wstring(p);
    // The skill pack's page.
    const ConstStoreItem & pack = ConstStoreGetItem(PACK);
    t[pack.nameText] = L"Skill pack";
    t[pack.subtitleText] = L"Skills of two professions";
    t[pack.descriptionText] = L"%str1%: unlocks %num3% skills for every character of the account.";
    t[32948] = L"Add to cart";
    t[54218] = L"Show the skills";
    t[54242] = L"Already yours";
    t[71948] = L"Pay by phone";
    return t;
}

// The controls' skins: edit boxes, drop lists (a framed box with a
// downward arrow at its right end) and buttons in plain panels.
void StoreControlArt () {
    StorePanelArt(UI_ART_EDIT, 0xff101010u, 0xff707070u, 32, 16);
    StorePanelArt(UI_ART_EDIT_FOCUS, 0xff101010u, 0xffc0c0c0u, 32, 16);
    for (const uint32_t id : { UI_ART_DROPLIST, UI_ART_DROPLIST_OPEN, UI_ART_DROPLIST_DISABLED }) {
        const uint32_t border = id == UI_ART_DROPLIST_DISABLED ? 0xff606060u : 0xff8090b0u;
        StoreArt(id, 128, 32, [border] (unsigned x, unsigned y) {
            if (x < 2 || y < 2 || x >= 126 || y >= 30)
                return border;
            const bool arrow = x >= 100 && x < 120 && y >= 10 && y < 22 && (x - 100) / 2 >= (y - 10) / 2 && (119 - x) / 2 >= (y - 10) / 2;
            return arrow ? border : 0xff303a50u;
        });
    }
    StorePanelArt(UI_ART_DROPLIST_PANEL, 0xff202838u, 0xff8090b0u);
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE, UI_ART_BTN_HOVER, UI_ART_BTN_DEFAULT_ACTIVE })
        StorePanelArt(id, 0xff306030u, 0xff80c080u);
    StorePanelArt(UI_ART_BTN_DISABLED, 0xff303030u, 0xff606060u);
}

// The server's prices in dollars (currency 1).
void SetDollarPrices () {
    ShopItemsReply items = {};
    items.currency = 1;
    items.itemCount = 3;
    const unsigned products[3] = { CHEAP, DEAR, PACK };
    const float prices[3] = { 4.99f, 12.5f, 9.99f };
    for (unsigned i = 0; i < 3; ++i) {
        items.serverIds[i] = StoreGetServerProductId(products[i]);
        items.prices1[1][i] = prices[i];
    }
    ASSERT_TRUE(StoreShopSetPrices(&s_shop, items));
}

ShopPurchaseReply Amounts (uint32_t receipt) {
    ShopPurchaseReply r = {};
    r.currency = 1;
    r.receipt = receipt;
    r.amounts[0] = 17.49f; // subtotal
    r.amounts[3] = 1.4f; // tax
    r.amounts[4] = 18.89f; // total
    return r;
}

class StoreCheckoutOnDevice : public StoreOnDevice {
protected:
    void SetUp () override {
        StoreOnDevice::SetUp();
        if (!m_device)
            return;
        StoreControlArt();
        In([&] {
            UseStrings(m_strings.Path(L"strings.dat"), CheckoutStrings());
            SetDollarPrices();
        });
    }
    // The colour at a point of the picture, rows counted from the top.
    static uint32_t At (const std::vector<uint32_t> & pixels, unsigned x, unsigned y) { return pixels[y * WIDTH + x] & 0xffffff; }
};

// The checkout of a cart of two products, a unit each, once the
// server has given the subtotal and two payment options: the compact cart
// at the lower left, the totals at the lower right, the card panel (the
// option list with the debit card, the card's name, number and code, the
// expiry month and year) at the upper left and the billing address at the
// upper right, each panel on its green-bordered background.
TEST_F(StoreCheckoutOnDevice, TheCheckoutWithCartCardAndAddressPanels) {
    FrameId page = 0;
    In([&] {
        StoreShopAddItem(&s_shop, CHEAP);
        StoreShopAddItem(&s_shop, DEAR);
        page = FrameCreate(m_host, 0x300, 4, StoreCheckoutProc, nullptr, L"Checkout");
        FrameSetPos(page, { 16, 16 });
        FrameSetSize(page, { 760, 504 });
        ShopSubtotalReply sub = {};
        sub.amounts = Amounts(0);
        sub.optionCount = 2;
        sub.cardKinds[0] = 1;
        sub.cardKinds[1] = 2;
        sub.optionValues[0] = -1;
        sub.optionValues[1] = -1;
        const FrameMsgAppMessage reply = { GC_STORE_REPLY_SUBTOTAL, 0, sizeof(sub), &sub };
        CMsg::Broadcast(FRAME_MSG_APP_MESSAGE, const_cast<FrameMsgAppMessage *>(&reply), nullptr);
    });
    const std::vector<uint32_t> pixels = Settled(8);
    In([&] {
        uint32_t flags = 0;
        FrameSendMessage(page, STORE_CHECKOUT_MSG_GET_FLAGS, nullptr, &flags);
        EXPECT_EQ(flags & 4, 4u) << "the subtotal is taken";
        EXPECT_TRUE(FrameIsShown(FrameGetChild(page, 1)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(page, 2)));
        FrameDestroy(page);
    });
    // The card panel's background shows its fill without the focus.
    EXPECT_EQ(At(pixels, 30, 330), 0x182438u);
    CheckGolden("store_checkout", pixels);
}

// The receipt once the order went through: its number, the totals and the
// two buttons.
TEST_F(StoreCheckoutOnDevice, TheReceipt) {
    FrameId page = 0;
    In([&] {
        page = FrameCreate(m_host, 0x300, 4, StoreConfirmProc, nullptr, L"Receipt");
        FrameAddClass(page, StorePanelClass, 0);
        FrameSetPos(page, { 196, 150 });
        FrameSetSize(page, { 400, 236 });
        ShopPurchaseReply done = Amounts(40317);
        FrameSendMessage(page, STORE_PAGE_MSG_FILL, &done, nullptr);
    });
    const std::vector<uint32_t> pixels = Settled(8);
    In([&] { FrameDestroy(page); });
    EXPECT_EQ(At(pixels, 500, 300), 0x182438u);
    CheckGolden("store_receipt", pixels);
}

// The skill pack's page in words on a bordered panel: the description
// along the top, the preview at the lower left with the skill list's
// toggle under it, the Add to cart button at the lower right, off (the
// account may buy no more here, so no price shows).
TEST_F(StoreCheckoutOnDevice, AProductsPageInWords) {
    const ConstStoreItem & row = ConstStoreGetItem(PACK);
    ASSERT_EQ(row.kind, 3u);
    StoreArt(row.files[3], 128, 128, [] (unsigned x, unsigned y) {
        const uint32_t ring = RingTexel(x, y, 128, 0.3f, 0.42f, 0xffe6b932);
        return ring ? ring : 0xff000000u | (y * 2) << 0 | (0x40 + y / 2) << 8 | 0x20 << 16;
    });
    FrameId page = 0;
    In([&] {
        page = FrameCreate(m_host, 0x300, 5, StoreDetailsProc, nullptr, L"Details");
        FrameAddClass(page, StorePanelClass, 0);
        FrameSetPos(page, { 100, 80 });
        FrameSetSize(page, { 600, 380 });
        FrameSendMessage(page, STORE_PAGE_MSG_FILL, reinterpret_cast<void *>((uintptr_t)PACK), nullptr);
    });
    const std::vector<uint32_t> pixels = Settled(8);
    In([&] {
        // The button and the toggle do not sit on one another.
        MathVec2 addPos, addSize, togglePos, toggleSize, parent;
        uint32_t align;
        FrameGetRects(FrameGetChild(page, STORE_DETAILS_CHILD_ADD), &addPos, &addSize, &parent, &align);
        FrameGetRects(FrameGetChild(page, STORE_DETAILS_CHILD_SKILL_TOGGLE), &togglePos, &toggleSize, &parent, &align);
        EXPECT_TRUE(addPos.x != togglePos.x || addPos.y != togglePos.y);
        FrameDestroy(page);
    });
    CheckGolden("store_product_texts", pixels);
}

} // namespace
