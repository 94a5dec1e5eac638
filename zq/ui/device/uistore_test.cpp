// The store's cart panel and a product's page on the device.
#include "zq/ui/device/uidevice.h"

#include "engine/frame/frlocal.h"

#include "zq/const/const.h"
#include "zq/ui/store/store.h"
#include "zq/ui/ui.h"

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

// The store's panels: a dark fill inside a light border (in thirds), and
// the small diamond of the cart rows and headers.
void StorePanelArt () {
    for (FileId art : { 200552u, 200554u }) {
        const uint32_t border = art == 200554 ? 0xff80a0e0u : 0xff60c080u;
        StoreArt(art, 128, 128, [border] (unsigned x, unsigned y) {
            const bool edge = x < 6 || y < 6 || x >= 122 || y >= 122;
            return edge ? border : 0xff182438u;
        });
    }
    StoreArt(200559, 16, 16, [] (unsigned x, unsigned y) {
        const int dx = (int)x - 8, dy = (int)y - 8;
        return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= 6 ? 0xffe6b932u : 0u;
    });
}

class StoreOnDevice : public UiOnDevice {
protected:
    FrameId m_host = 0;

    void SetUp () override {
        UiOnDevice::SetUp();
        if (!m_device)
            return;
        StorePanelArt();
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
            });
        UiOnDevice::TearDown();
    }
};

// The cart panel with three products: a row each, its 16 by 16 diamond at
// the row's left (the panel's bordered background is art of the frame
// system's art cache, which this device run does not draw).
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

} // namespace
