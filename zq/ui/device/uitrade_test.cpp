// The trade window and the dye window on the device, over generated art.
#include "zq/ui/device/uidevwnd.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charplayer.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmdye.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmtrade.h"
#include "zq/ui/game/gmtradecart.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

using namespace uidevice;

// Builds a trade window and a dye window from generated textures and item records made on the
// spot, then compares the settled picture of each with a stored one. The fixture first puts
// strings, art, a controlled agent, an inventory with one bag and a partner player in place; a
// test then adds its items, creates its window under the root frame and drives it with frame
// messages. Items, bags and trade state are reached through free functions and shared between
// tests, so teardown empties them again.
constexpr unsigned INVENTORY = 70;
constexpr FileId ICON_RED = 700600;
constexpr FileId ICON_BLUE = 700601;

// The border is two texels wide: with w = 64 the edge columns are 0, 1, 62 and 63. Writing x + 2
// >= w instead of x >= w - 2 keeps the unsigned sum from wrapping for widths below 2.
uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

void StoreTradeArt () {
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    // Two 32-texel cells side by side, told apart by x: pale grey on the left, yellow on the
    // right.
    StoreArt(GM_GOLD_ART_COINS, 64, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.4f, x < 32 ? 0xffd0d0e0u : 0xffffd040u); });
    // The item frames: grey borders round a dark fill.
    StoreArt(108152, 128, 128, [] (unsigned x, unsigned y) {
        // The pattern repeats every 52 by 64 texels, so cells start at x = 0, 52 and 104, the last
        // one cut off by the 128 width. Each full cell has a border three texels wide: cx 0 to 2
        // and 49 to 51, cy 0 to 2 and 61 to 63.
        const unsigned cx = x % 52, cy = y % 64;
        return cx < 3 || cy < 3 || cx > 48 || cy > 60 ? 0xff808080u : 0xff202020u;
    });
    // The white diagonals run opposite ways in the two icons, so a picture tells them apart by
    // shape as well as by colour.
    StoreArt(ICON_RED, 64, 64, [] (unsigned x, unsigned y) { return x == y ? 0xffffffffu : 0xffc03030u; });
    StoreArt(ICON_BLUE, 64, 64, [] (unsigned x, unsigned y) { return x + y == 63 ? 0xffffffffu : 0xff3060c0u; });
}

// Registers the item, places it in the inventory at the given position, then names it. Callers
// give each item of a test its own position. A failed ASSERT returns from this helper only: the
// test is marked failed, but the caller runs on.
void MakeItem (unsigned id, FileId icon, unsigned position, uint32_t quantity, uint8_t type = 2) {
    ItemData data = {};
    data.fileId = icon;
    data.type = type;
    ASSERT_TRUE(ItemCliSetData(id, data));
    ASSERT_TRUE(ItemCliMovePlace(id, { INVENTORY, 0, position, ITEM_EQUIP_SLOTS, quantity }));
    // String 8 is just "%str1%" in the fixture's table, so the literal comes through unchanged and
    // item 3 reads "Item 3".
    const std::wstring name = TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, (L"Item " + std::to_wstring(id)).c_str(), 0);
    ASSERT_TRUE(ItemCliSetDetails(id, { 1, name.c_str(), nullptr, false, 0 }));
}

class TradeOnDevice : public WindowsOnDevice {
protected:
    void SetUp () override {
        WindowsOnDevice::SetUp();
        // Without a device nothing below is set up, and TearDown makes the same check before it
        // clears anything.
        if (!m_device)
            return;
        In([&] {
            // GM_DYE_WARN_ONE_COLOR serves twice: as a text id here and as the warning value the
            // dye test expects back.
            UseStrings(m_dir.Path(L"strings.dat"), {
                                                       { 1, L"" },
                                                       { 8, L"%str1%" },
                                                       { 24, L"Cancel" },
                                                       { 35, L"Accept" },
                                                       { GM_TRADE_TEXT_PARTNER_OFFER, L"%str1% offers:" },
                                                       { GM_TRADE_TEXT_PLAYER_OFFER, L"You offer:" },
                                                       { GM_TRADE_TEXT_SUBMIT_OFFER, L"Submit Offer" },
                                                       { GM_TRADE_TEXT_WARN_MODIFIED, L"Offer changed!" },
                                                       { GM_TRADE_TEXT_PARTNER_COMPOSING, L"%str1% is composing an offer (%num1%)" },
                                                       { GM_TRADE_CART_TEXT_ONE_ITEM, L"%str1%" },
                                                       { GM_DYE_TEXT_APPLY, L"Apply" },
                                                       { GM_DYE_WARN_ONE_COLOR, L"These dyes are all of one colour." },
                                                   });
            StoreTradeArt();
            HideRootChildren();
            CharCliAgentSetControlled(7);
            ItemCliSetInventory(INVENTORY);
            ItemCliSetGold(4500);
            ItemData bag = {};
            // Item 900 is the one the bag in the next call refers to, so its data goes in first.
            ASSERT_TRUE(ItemCliSetData(900, bag));
            ASSERT_TRUE(ItemCliSetBag(0, { 100, 900, 20 }));
            // The offer test passes this same 12 in its GmTradeCreate.
            CharCliPlayerAdd(12, 0, L"Mhenlo");
        });
    }
    void TearDown () override {
        if (m_device)
            In([] {
                TradeCliReset();
                CharCliReset();
                ItemCliRemoveAllBags();
                ItemCliRemoveAllData();
                ItemCliRemoveAllMods();
                ItemCliRemoveAllDetails();
                ItemCliSetGold(0);
                ItemCliSetInventory(0);
                CharCliAgentSetControlled(0);
            });
        WindowsOnDevice::TearDown();
    }
};

// The offer view: the partner's submitted offer of a stack and an item
// above, the player's two items below, the buttons along the bottom.
TEST_F(TradeOnDevice, ATradesOfferView) {
    FrameId window = 0;
    In([&] {
        // Items 1 and 2 go into the player's cart and 3 and 4 into the partner's, though all four
        // lie in the same bag.
        MakeItem(1, ICON_RED, 0, 1);
        MakeItem(2, ICON_BLUE, 1, 1);
        MakeItem(3, ICON_BLUE, 2, 1);
        MakeItem(4, ICON_RED, 3, 1);
        const GmTradeCreate create = { 0, 12 };
        window = FrameCreate(UiGetRootFrame(), 0, 13, GmTradeProc, const_cast<GmTradeCreate *>(&create), L"DlgTrade");
        FrameSetPos(window, { 196, 60 });
        FrameSetSize(window, { 400, 420 });
        // The partner submitted: its cart gets two items.
        FrameBroadcast(UI_MSG_TRADE_PARTNER_SUBMITTED, nullptr, nullptr);
        for (const uint32_t item : { 3u, 4u }) {
            // A record is the item id followed by the quantity offered. Item 3 goes in as a stack
            // of 5, whatever quantity MakeItem gave it.
            uint32_t record[2] = { item, item == 3 ? 5u : 1u };
            FrameSendMessage(FrameGetChild(window, GM_TRADE_CHILD_CART_PARTNER), GM_TRADE_CART_MSG_ADD, record, nullptr);
        }
        // The player's accepted offer (drops need the server's grant).
        for (const uint32_t item : { 1u, 2u }) {
            uint32_t record[2] = { item, 1 };
            FrameSendMessage(FrameGetChild(window, GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_MSG_ADD, record, nullptr);
        }
    });
    // This picture is also the baseline for the shading comparison further down, so it is taken
    // before the cart is disabled.
    const std::vector<uint32_t> pixels = Settled();
    CheckGolden("trade_offer", pixels);
    // A disabled cart lays a light shade under its slots (the partner's,
    // submitted, shows it above): disabling the player's cart makes its
    // uncovered part lighter and darkens nothing.
    In([&] { FrameSendMessage(FrameGetChild(window, GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_MSG_SET_DISABLED, reinterpret_cast<void *>(1), nullptr); });
    const std::vector<uint32_t> shaded = Settled();
    // The loop indexes both pictures with one counter, so their sizes must match.
    ASSERT_EQ(shaded.size(), pixels.size());
    unsigned lighter = 0, darker = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        unsigned up = 0, down = 0;
        // Only the three low bytes are compared; the top byte is left out. From a channel value of
        // 32, 73 counts as up but 72 does not, and 23 counts as down but 24 does not, which lets
        // small differences pass.
        for (unsigned shift : { 0u, 8u, 16u }) {
            const int before = (int)((pixels[i] >> shift) & 0xff), after = (int)((shaded[i] >> shift) & 0xff);
            up += after > before + 40;
            down += after + 8 < before;
        }
        // Lighter needs all three channels to rise, while a drop in a single channel is enough for
        // darker, so a mere shift of hue does not pass as a light shade.
        lighter += up == 3;
        darker += down != 0;
    }
    EXPECT_GT(lighter, 800u);
    EXPECT_EQ(darker, 0u);
    // The window goes before TearDown empties the items it shows.
    In([&] { FrameDestroy(window); });
}

// The dye window: two blue dyes in the first two slots, the warning that
// keeps Apply disabled.
TEST_F(TradeOnDevice, TheDyeWindowWarns) {
    FrameId window = 0;
    In([&] {
        for (const unsigned id : { 20u, 21u }) {
            // Ids 20 and 21 land on positions 0 and 1, and both get identical mods, which makes
            // them dyes of one colour.
            MakeItem(id, ICON_BLUE, id - 20, 1, 10);
            ASSERT_TRUE(ItemCliSetMods(id, { 0, 1, 0 }));
        }
        MakeItem(22, ICON_RED, 2, 1, 4);
        const GmDyeCreate create = { 20, 22 };
        window = FrameCreate(UiGetRootFrame(), 0, 13, GmDyeProc, const_cast<GmDyeCreate *>(&create), L"Dye");
        FrameSetPos(window, { 196, 60 });
        FrameSetSize(window, { 400, 420 });
        // Item 20 arrives with the create data; 21 is dropped by sending the message straight to
        // the second slot's frame, with no mouse input. The drag data is the item id itself stored
        // in the pointer, not an address to read from.
        FrameMsgDrag d = { 1, 1, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)21), nullptr, 0, 0 };
        IFrameLookup(FrameGetChild(window, GM_DYE_CHILD_SLOT_FIRST + 1))->msg.Send(FRAME_MSG_DRAG_DROP, &d, nullptr);
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        uint32_t warning = 0;
        FrameSendMessage(window, GM_DYE_MSG_GET_WARNING, nullptr, &warning);
        EXPECT_EQ(warning, GM_DYE_WARN_ONE_COLOR);
    });
    CheckGolden("dye_window", pixels);
    In([&] { FrameDestroy(window); });
}

} // namespace
