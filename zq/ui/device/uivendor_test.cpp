// The vendor window on the device: a merchant's buy and sell tabs over
// generated art.
#include "zq/ui/device/uidevice.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace uidevice;

// Opens a vendor window with a buy and a sell page, and compares one drawn picture of each with
// vendor_buy and vendor_sell. Items 600 to 602 are the merchant's goods; 603 to 605 lie in the
// player's bag. The first block sets that state, registers the cell forms, creates the window and
// adds the services, buy before sell, which gives the page indices 0 and 1 used later; the page
// forms need those pages and so follow. After the first picture a message switches the tab, and
// the closing block destroys the window and clears the item state.
constexpr unsigned INVENTORY = 70;

// A bordered tile of a colour: a lighter edge of 2 texels.
uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    // Both ends are compared without subtracting, so a small w or h cannot wrap. For the 64 by 32
    // edit art the border is columns 0, 1, 62 and 63 and rows 0, 1, 30 and 31.
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

void StoreVendorArt () {
    // Panels, tabs and buttons.
    StoreArt(UI_ART_PAGE_PANEL, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff202838u, 0xff506078u); });
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    StoreArt(UI_ART_PAGE_TAB_SHOWN, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff405070u, 0xffa0b0d0u); });
    StoreArt(UI_ART_PAGE_TAB, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff283040u, 0xff606880u); });
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    // The bag toggles: 20 images of 32, a colour by slot, brighter when
    // checked.
    StoreArt(VN_ART_BAG_BUTTONS, 256, 128, [] (unsigned x, unsigned y) {
        // Images are numbered row by row, eight to a row: texel (200, 40) is in image 8 + 6 = 14.
        const unsigned image = (y / 32) * 8 + x / 32;
        const uint32_t colors[5] = { 0xffc08040u, 0xff40c080u, 0xff4080c0u, 0xffc040c0u, 0xffc0c040u };
        // Four consecutive images belong to one slot, so image 14 takes colour 3. The remainder
        // keeps the index inside the table for the images past 19 that the sheet also has room
        // for: image 31 gives 7 % 5 = 2.
        const uint32_t base = colors[image / 4 % 5];
        // The last two of each four are the checked ones, so image 14 with 14 % 4 = 2 is bright.
        // The others lose the top bit of each colour byte: 0xffc08040 becomes 0xff400040.
        const bool bright = image % 4 >= 2;
        return Tile(x % 32, y % 32, 32, 32, bright ? base : (base & 0xff7f7f7fu), 0xffe0e0e0u);
    });
    // The selection and hover highlight: four images of 32.
    StoreArt(134701, 128, 32, [] (unsigned x, unsigned y) { return Tile(x % 32, y, 32, 32, 0x30ffd040u, 0xffffd040u); });
    StoreArt(UI_ART_EDIT, 64, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 32, 0xff101010u, 0xff909090u); });
    StoreArt(GM_GOLD_ART_COINS, 64, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.4f, x < 32 ? 0xffd0d0e0u : 0xffffd040u); });
}

// The forms of the pages: the list and the detail side by side, the
// buttons under them.
void RegisterForms (FrameId buy, FrameId sell) {
    constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
    // This form goes on the page itself, so both services have to be added before the call.
    const FrameFormControl buyControls[] = {
        { (uint32_t)VN_BUY_CHILD_LIST, 8, 8, 220, 300, LT, 0, 0 },
        { (uint32_t)VN_BUY_CHILD_DETAIL, 240, 8, 220, 200, LT, 0, 0 },
        { (uint32_t)VN_BUY_CHILD_GOLD, 240, 220, 220, 24, LT, 0, 0 },
        { (uint32_t)VN_BUY_CHILD_BUY, 240, 284, 100, 24, LT, 0, 0 },
        { (uint32_t)VN_BUY_CHILD_EXIT, 360, 284, 100, 24, LT, 0, 0 },
    };
    FrameRegisterForm(buy, L"VnBuy", { 468, 316 }, (unsigned)std::size(buyControls), buyControls);
    // There is no gold row here, because the inventory panel brings its own, at 40 in
    // VnPlayerInventory.
    const FrameFormControl sellControls[] = {
        { (uint32_t)VN_SELL_CHILD_INVENTORY, 8, 8, 220, 300, LT, 0, 0 },
        { (uint32_t)VN_SELL_CHILD_DETAIL, 240, 8, 220, 200, LT, 0, 0 },
        { (uint32_t)VN_SELL_CHILD_SELL, 240, 284, 100, 24, LT, 0, 0 },
        { (uint32_t)VN_SELL_CHILD_EXIT, 360, 284, 100, 24, LT, 0, 0 },
    };
    FrameRegisterForm(sell, L"VnSell", { 468, 316 }, (unsigned)std::size(sellControls), sellControls);
}

// The forms of the panel and the cells, registered before they are made.
void RegisterCellForms () {
    constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
    // No cell exists yet to register through, so a temporary frame is used and destroyed at the
    // end; the named forms have to outlast it.
    const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 15, nullptr, nullptr, nullptr);
    // Fills the 220 by 300 box that VnSell gives the inventory: the list starts at 72 and is 228
    // high.
    const FrameFormControl panel[] = {
        { (uint32_t)VN_INVENTORY_CHILD_BAGS, 0, 0, 192, 32, LT, 0, 0 },
        { (uint32_t)VN_INVENTORY_CHILD_GOLD, 0, 40, 220, 24, LT, 0, 0 },
        { (uint32_t)VN_INVENTORY_CHILD_LIST, 0, 72, 220, 228, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnPlayerInventory", { 220, 300 }, (unsigned)std::size(panel), panel);
    const FrameFormControl row[] = {
        { (uint32_t)VN_ITEM_CHILD_SELECTION, 0, 0, 204, 36, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_IMAGE, 2, 2, 32, 32, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_NAME, 40, 2, 100, 32, LT, 0, 0 },
        { (uint32_t)VN_CELL_CHILD_GOLD, 140, 6, 60, 24, LT, 0, 0 },
        { (uint32_t)VN_SELL_CELL_CHILD_QUANTITY_TEXT, 110, 6, 28, 24, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnBuy-Item", { 204, 36 }, (unsigned)std::size(row), row);
    FrameRegisterForm(scratch, L"VnSell-Item", { 204, 36 }, (unsigned)std::size(row), row);
    const FrameFormControl detail[] = {
        { (uint32_t)VN_ITEM_CHILD_IMAGE, 0, 0, 32, 32, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_NAME, 40, 0, 180, 32, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_DESCRIPTION, 0, 40, 220, 100, LT, 0, 0 },
        { (uint32_t)VN_CELL_CHILD_GOLD, 0, 150, 120, 24, LT, 0, 0 },
        { (uint32_t)VN_BUY_CELL_CHILD_QUANTITY, 130, 150, 90, 24, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnBuy-Item-Detail", { 220, 200 }, (unsigned)std::size(detail), detail);
    FrameFormControl sellDetail[std::size(detail)];
    std::copy(std::begin(detail), std::end(detail), sellDetail);
    // Index 4 is the quantity entry, the last one of detail. An entry added before it, or a new
    // order, would make this line change the id of another child.
    sellDetail[4].childId = (uint32_t)VN_SELL_CELL_CHILD_QUANTITY;
    FrameRegisterForm(scratch, L"VnSell-Item-Detail", { 220, 200 }, (unsigned)std::size(sellDetail), sellDetail);
    const FrameFormControl quantity[] = {
        { (uint32_t)VN_QUANTITY_CHILD_EDIT, 0, 0, 64, 24, LT, 0, 0 },
        { (uint32_t)VN_QUANTITY_CHILD_SPINNER, 66, 0, 20, 24, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnQuantity", { 90, 24 }, (unsigned)std::size(quantity), quantity);
    FrameDestroy(scratch);
}

TEST_F(UiOnDevice, TheVendorsBuyAndSellTabs) {
    StoreVendorArt();
    FrameId window = 0;
    std::vector<std::wstring> names;
    In([&] {
        CharCliAgentSetControlled(7);
        ItemCliSetInventory(INVENTORY);
        ItemCliSetGold(12345);
        PrefSetFlag(61, 1);
        ItemData data = {};
        ASSERT_TRUE(ItemCliSetData(900, data));
        ASSERT_TRUE(ItemCliSetBag(0, { 100, 900, 20 }));
        for (uint32_t id = 600; id < 606; ++id) {
            ASSERT_TRUE(ItemCliSetData(id, data));
            // The remainder spreads the first value: 600 gives 5 + 5 = 10, 601 gives 11, 602 gives
            // 5, and 603 to 605 give 6 to 8, so the six items differ.
            ASSERT_TRUE(ItemCliSetDetails(id, { 5 + id % 7, nullptr, nullptr, false, 0 }));
            if (id >= 603) {
                // Item 603 goes to slot 0 as one piece, 605 to slot 2 as three.
                ASSERT_TRUE(ItemCliMovePlace(id, { INVENTORY, 0, id - 603, ITEM_EQUIP_SLOTS, id - 602 }));
            }
        }
        HideRootChildren();
        RegisterCellForms();
        const FrameId root = UiGetRootFrame();
        window = FrameCreate(root, 0, 13, VnFrameProc, nullptr, L"Vendor");
        FrameSetPos(window, { 156, 86 });
        FrameSetSize(window, { 480, 364 });
        const std::vector<uint32_t> goods = { 600, 601, 602 };
        // The count 3 has to match goods, which the message points into and which must live
        // through the send.
        UiMsgVendorService buy = { CHAR_TRANSACTION_BUY, 31, 0, 1, 1.5f, 3, goods.data(), 0, 0 };
        UiMsgVendorService sell = { CHAR_TRANSACTION_SELL, 31, 0, 0, 0, 0, nullptr, 0, 0 };
        FrameSendMessage(window, VN_MSG_ADD_SERVICE, &buy, nullptr);
        FrameSendMessage(window, VN_MSG_ADD_SERVICE, &sell, nullptr);
        const FrameId pages = FrameGetChild(window, VN_CHILD_PAGES);
        FrameSetPos(pages, { 0, 0 });
        FrameSetSize(pages, { 480, 364 });
        const FrameId buyPage = CtlPageGetItemFrame(pages, 0);
        const FrameId sellPage = CtlPageGetItemFrame(pages, 1);
        RegisterForms(buyPage, sellPage);
        // The second of the merchant's goods chosen.
        CtlFrameListSetSelection(CtlViewGetPage(FrameGetChild(buyPage, VN_BUY_CHILD_LIST)), 601);
    });
    Draw(0.016f);
    // The second frame is the one compared; the first one's pixels are dropped.
    const std::vector<uint32_t> buyPixels = Draw(0.1f);
    CheckGolden("vendor_buy", buyPixels);
    In([&] {
        const FrameId pages = FrameGetChild(window, VN_CHILD_PAGES);
        // The page index 1 travels in the pointer argument itself, as a value and not as an
        // address.
        FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, reinterpret_cast<void *>(1), nullptr);
    });
    Draw(0.016f);
    const std::vector<uint32_t> sellPixels = Draw(0.1f);
    CheckGolden("vendor_sell", sellPixels);
    In([&] {
        // The window goes first, then the bags and item data behind it.
        FrameDestroy(window);
        ItemCliRemoveAllBags();
        ItemCliRemoveAllData();
        ItemCliRemoveAllDetails();
        ItemCliSetGold(0);
        ItemCliSetInventory(0);
        CharCliAgentSetControlled(0);
    });
}

} // namespace
