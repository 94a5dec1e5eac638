// The store's controls, the banner's choice and the backdrop's table, on
// the interface's frame system.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/uitest.h"

#include "base/rtl/exe/filetestutil.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"

#include <string>

namespace {

// Registered while statics are initialised, before the tests run. GoogleTest takes ownership of
// the environment, so it is not deleted here.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

using StoreControls = uitest::Interface;

std::wstring Text (FrameId edit) {
    // Room for 31 characters and the terminator, enough for the short texts used here.
    wchar_t text[32] = {};
    CtlEditGetText(edit, 32, text);
    return text;
}

TEST_F(StoreControls, EditFilterKeepsAngleBracketsOut) {
    // Declared outside the lambdas because one In block creates the edit box and the next one uses
    // it.
    FrameId edit = 0;
    In([&] {
        edit = FrameCreate(UiGetRootFrame(), 0, 9, UiCtlEditProc, nullptr, nullptr);
        FrameAddClass(edit, StoreEditFilterProc, 0);
        FrameSetFocus(edit);
    });
    In([&] {
        // Set or pasted in one piece: the brackets go as well.
        CtlEditSetText(edit, L"a<script>c");
        EXPECT_EQ(Text(edit), L"ascriptc");
        FrameDestroy(edit);
    });
}

TEST_F(StoreControls, TabLookGlowAndClick) {
    In([&] {
        // 0x1300 contains the 0x1000 bit, which gives look 0 and makes the tab selectable; without
        // a selectable style the check below would not change the image.
        const FrameId tab = FrameCreate(UiGetRootFrame(), 0x1300, 5, StoreTabProc, const_cast<wchar_t *>(TextEncode(32943)), nullptr);
        StoreTabState s = {};
        FrameSendMessage(tab, STORE_TAB_MSG_GET_STATE, nullptr, &s);
        EXPECT_EQ(s.list, 0u);
        EXPECT_EQ(s.image, 0u);
        EXPECT_EQ(s.labelColor, 0xffdcdcdcu);
        FrameSendMessage(tab, STORE_TAB_MSG_CHECK, reinterpret_cast<void *>(1), nullptr);
        FrameSendMessage(tab, STORE_TAB_MSG_GET_STATE, nullptr, &s);
        EXPECT_EQ(s.image, 2u); // checked and selectable
        // A disabled tab: image 0 and the grey label.
        FrameEnable(tab, false);
        FrameSendMessage(tab, STORE_TAB_MSG_GET_STATE, nullptr, &s);
        EXPECT_EQ(s.image, 0u);
        EXPECT_EQ(s.labelColor, 0xff808080u);
        FrameEnable(tab, true);
        // Glow on twice does not start the pulse again.
        FrameSendMessage(tab, STORE_TAB_MSG_GLOW, reinterpret_cast<void *>(1), nullptr);
    });
    // Lets the pulse move away from its start. Otherwise a restart by the second "on" would leave
    // the same values and go unnoticed.
    Advance(200);
    In([&] {
        // The tab is found again by its child number, 5, as the handle was local to the first
        // block.
        const FrameId tab = FrameGetChild(UiGetRootFrame(), 5);
        StoreTabState s = {};
        FrameSendMessage(tab, STORE_TAB_MSG_GET_STATE, nullptr, &s);
        EXPECT_TRUE(s.glow);
        const float position = s.glowPosition, target = s.glowTarget;
        FrameSendMessage(tab, STORE_TAB_MSG_GLOW, reinterpret_cast<void *>(1), nullptr);
        FrameSendMessage(tab, STORE_TAB_MSG_GET_STATE, nullptr, &s);
        // Exact comparison of floats is fine here, since both states are read in one block with no
        // frame advanced between them.
        EXPECT_EQ(s.glowPosition, position);
        EXPECT_EQ(s.glowTarget, target);
        FrameSendMessage(tab, STORE_TAB_MSG_GLOW, nullptr, nullptr);
        FrameSendMessage(tab, STORE_TAB_MSG_GET_STATE, nullptr, &s);
        EXPECT_FALSE(s.glow);
        FrameDestroy(tab);
    });
    // The look by style.
    const struct {
        uint32_t style;
        unsigned list;
    } looks[] = { { 0x1000, 0 }, { 0x10000, 4 }, { 0x4000, 2 }, { 0x2000, 1 }, { 0x8000, 3 }, { 0, 0 } };
    for (const auto & l : looks) {
        In([&] {
            const FrameId tab = FrameCreate(UiGetRootFrame(), l.style | 0x300, 5, StoreTabProc, const_cast<wchar_t *>(TextEncode(32943)), nullptr);
            StoreTabState s = {};
            FrameSendMessage(tab, STORE_TAB_MSG_GET_STATE, nullptr, &s);
            EXPECT_EQ(s.list, l.list) << l.style;
            // Destroyed within each round, because the next one creates its tab under the same
            // child number.
            FrameDestroy(tab);
        });
    }
}

// In a bar taller than its line (the category tabs are 32 high) the label
// stands beside the square, centred on its height, for either end.
TEST_F(StoreControls, TabLabelCentredBesideItsSquare) {
    CFileTestDir dir{ L"zq-storetab" };
    // Gives the label a known, non-empty text, so that it has a real height to be centred.
    In([&] { uitest::UseTexts(dir.Path(L"tab.dat"), { { 32943, L"Extras" } }); });
    // 0x10300 puts the square at the left end and 0x2300 at the right.
    for (const uint32_t style : { 0x10300u, 0x2300u }) {
        In([&] {
            const FrameId tab = FrameCreate(UiGetRootFrame(), style, 5, StoreTabProc, const_cast<wchar_t *>(TextEncode(32943)), nullptr);
            FrameSetRect(tab, { 0, 0 }, { 160, 32 });
        });
        Settle();
        Advance(16);
        In([&] {
            const FrameId tab = FrameGetChild(UiGetRootFrame(), 5);
            // Brings the layout up to date before the rectangles are read.
            IFrameLayoutPass();
            MathVec2 pos = {}, size = {};
            FrameGetRects(FrameGetChild(tab, 0), &pos, &size, nullptr, nullptr);
            EXPECT_GT(size.y, 0) << style;
            // The label must be lower than the bar. One stretched to the full 32 would pass the
            // centring check below without having been centred.
            EXPECT_LT(size.y, 32) << style;
            // A label 14 high, for example, should start near y 9, as 9 + 7 = 16.
            EXPECT_NEAR(pos.y + size.y / 2, 16, 0.5f) << style;
            EXPECT_NEAR(size.x, 160 - 32, 0.01f) << style;
            // The square is 32 wide, so the label starts behind it at 32 when it is on the left,
            // and at 0 when it is on the right.
            EXPECT_NEAR(pos.x, style & 0x10000 ? 32 : 0, 0.01f) << style;
            FrameDestroy(tab);
        });
    }
}

// The rows pin down combinations as well as single flags. With 256, the extra bit 0x20000 keeps
// kind 10 but takes the product away; adding 128 to that gives kind 9 and product 79.
TEST(StoreBanner, KindAndProductByFlags) {
    const struct {
        uint32_t flags, extra;
        unsigned kind, product;
    } cases[] = {
        { 0, 0, 12, CONST_STORE_NO_ITEM },
        { 4, 0, 1, CONST_STORE_NO_ITEM },
        { 8 | 32, 0, 4, 73 },
        { 256, 0, 10, 17 },
        { 256, 0x20000, 10, CONST_STORE_NO_ITEM },
        { 256 | 128, 0x20000, 9, 79 },
        { 0x4000, 0, 16, CONST_STORE_NO_ITEM },
        { 0x20000, 0, 19, 92 },
        { 0x80000, 0, 21, 98 },
    };
    for (const auto & c : cases) {
        EXPECT_EQ(StoreBannerKind(c.flags, c.extra), c.kind) << c.flags;
        EXPECT_EQ(StoreBannerProduct(c.flags, c.extra), c.product) << c.flags;
    }
    EXPECT_EQ(StoreGetBannerLook(12).subtitle, 94066u);
    EXPECT_EQ(StoreGetBannerLook(4).subtitle, 88095u);
    EXPECT_EQ(StoreGetBannerLook(17).subtitleColor, 0xffffba00u);
    // A kind outside the known ones gets the same art as 12, the kind that flags of 0 lead to.
    EXPECT_EQ(StoreGetBannerLook(99).art, StoreGetBannerLook(12).art);
}

// The same product appears in different states and different products in the same state, so a
// lookup that ignored either would fail. Product 16 gives model 0 on the start page but 2 at the
// store's start, where product 100 gives 1.
TEST(StoreBackdrop, ByStateAndProduct) {
    const struct {
        unsigned state, product, model;
        uint8_t r, g, b;
        uint32_t music;
    } cases[] = {
        { STORE_STATE_START_PAGE, 16, 0, 77, 37, 26, 0 },
        { STORE_STATE_STORE_START, 16, 2, 60, 25, 39, 0xf1145736 },
        { STORE_STATE_STORE_START, 100, 1, 95, 66, 22, 0 },
        { STORE_STATE_STORE_LAST, 28, 1, 95, 66, 22, 0x41bdbc26 },
        { STORE_STATE_STORE_LAST, 14, 3, 113, 63, 106, 0x6838b489 },
        { STORE_STATE_CONFIRM, 47, 0, 4, 16, 97, 0xa916deda },
        { STORE_STATE_CONFIRM, 30, 4, 95, 66, 22, 0 },
        { STORE_STATE_PROMO, 18, 2, 60, 25, 39, 0 },
    };
    for (const auto & c : cases) {
        const StoreBackdrop b = StoreGetBackdrop(c.state, c.product);
        EXPECT_EQ(b.model, c.model) << c.state << " " << c.product;
        EXPECT_EQ(b.color[0], c.r) << c.state << " " << c.product;
        EXPECT_EQ(b.color[1], c.g);
        EXPECT_EQ(b.color[2], c.b);
        EXPECT_EQ(b.music, c.music) << c.state << " " << c.product;
    }
}

} // namespace
