// The crafter's page on the device: a four-element formula over generated
// art, one element held short.
#include "zq/ui/device/uidevice.h"

#include "engine/controls/ctl.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/ui.h"

#include <iterator>
#include <vector>

namespace {

using namespace uidevice;

// Builds a vendor window with one craft page, whose single item needs four elements while the
// inventory is short of the fourth, and compares the drawn pixels with the golden picture
// traders_crafter. Art is stored first; one block then fills the client's item state, registers
// the cell forms, creates the window, sends it the craft service and lays the page out. Cell forms
// are registered before the window is made, and the item is selected before its formula cells are
// placed. The closing block destroys the window and clears the shared item state.
constexpr unsigned INVENTORY = 70;
// The second name is the formula argument of ItemCliSetFormula; its value 3 is not the number of
// elements.
constexpr uint32_t CRAFTED = 650, FOUR_ELEMENTS = 3;

// The far sides are tested as x + 2 >= w instead of x >= w - 2, so a tile narrower than two texels
// cannot wrap the unsigned value. At w = 16 the edge is columns 0, 1, 14 and 15.
uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

void StoreCrafterArt () {
    StoreArt(UI_ART_PAGE_PANEL, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff202838u, 0xff506078u); });
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    StoreArt(UI_ART_PAGE_TAB_SHOWN, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff405070u, 0xffa0b0d0u); });
    StoreArt(UI_ART_PAGE_TAB, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff283040u, 0xff606880u); });
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    StoreArt(134701, 128, 32, [] (unsigned x, unsigned y) { return Tile(x % 32, y, 32, 32, 0x30ffd040u, 0xffffd040u); });
    StoreArt(UI_ART_EDIT, 64, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 32, 0xff101010u, 0xff909090u); });
    StoreArt(GM_GOLD_ART_COINS, 64, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.4f, x < 32 ? 0xffd0d0e0u : 0xffffd040u); });
    // The elements: 16-texel tiles, a colour each.
    StoreArt(0x22eb3, 128, 128, [] (unsigned x, unsigned y) {
        // Numbers the tiles row by row, eight to a row: texel (20, 35) is in tile 2 * 8 + 1 = 17,
        // and 17 % 6 = 5 picks the last colour.
        const unsigned image = (y / 16) * 8 + x / 16;
        const uint32_t colors[6] = { 0xffe04040u, 0xff40e040u, 0xff4040e0u, 0xffe0e040u, 0xffe040e0u, 0xff40e0e0u };
        return Tile(x % 16, y % 16, 16, 16, colors[image % 6], 0xfff0f0f0u);
    });
}

void RegisterCrafterForms () {
    constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
    // A throwaway frame to register through, as no cell exists yet. It is destroyed before the
    // window is made, so the named forms have to outlast it.
    const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 15, nullptr, nullptr, nullptr);
    // The formula box is 104 wide because four cells of 26 fill it, the width PlaceElements is
    // given for the list row.
    const FrameFormControl row[] = {
        { (uint32_t)VN_ITEM_CHILD_SELECTION, 0, 0, 204, 36, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_IMAGE, 2, 2, 32, 32, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_NAME, 40, 2, 60, 32, LT, 0, 0 },
        { (uint32_t)VN_CRAFT_CELL_CHILD_FORMULA, 100, 8, 104, 20, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnCraft-Item", { 204, 36 }, (unsigned)std::size(row), row);
    const FrameFormControl detail[] = {
        { (uint32_t)VN_ITEM_CHILD_IMAGE, 0, 0, 32, 32, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_NAME, 40, 0, 180, 32, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_DESCRIPTION, 0, 40, 220, 60, LT, 0, 0 },
        { (uint32_t)VN_CRAFT_CELL_CHILD_FORMULA, 0, 110, 220, 24, LT, 0, 0 },
        { (uint32_t)VN_CRAFT_CELL_CHILD_GOLD, 0, 150, 120, 24, LT, 0, 0 },
        { (uint32_t)VN_CRAFT_CELL_CHILD_QUANTITY, 130, 150, 90, 24, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnCraft-Item-Detail", { 220, 200 }, (unsigned)std::size(detail), detail);
    const FrameFormControl quantity[] = {
        { (uint32_t)VN_QUANTITY_CHILD_EDIT, 0, 0, 64, 24, LT, 0, 0 },
        { (uint32_t)VN_QUANTITY_CHILD_SPINNER, 66, 0, 20, 24, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnQuantity", { 90, 24 }, (unsigned)std::size(quantity), quantity);
    FrameDestroy(scratch);
}

// The element cells of a formula cell, side by side.
void PlaceElements (FrameId formula, float width) {
    // Expects a formula cell that already has four children with ids 0 to 3, each with children 0
    // and 1.
    for (int32_t i = 0; i < 4; ++i) {
        const FrameId cell = FrameGetChild(formula, i);
        FrameSetPos(cell, { i * width, 0 });
        // Two less than the step leaves a gap between neighbours. With a width of 26 the cells
        // start at 0, 26, 52 and 78 and are 24 wide; child 1 takes the first 16 and child 0 gets
        // the 6 from 18 to 24.
        FrameSetSize(cell, { width - 2, 20 });
        FrameSetPos(FrameGetChild(cell, 1), { 0, 2 });
        FrameSetSize(FrameGetChild(cell, 1), { 16, 16 });
        FrameSetPos(FrameGetChild(cell, 0), { 18, 0 });
        FrameSetSize(FrameGetChild(cell, 0), { width - 20, 20 });
    }
}

TEST_F(UiOnDevice, TheCraftersFourElementFormula) {
    StoreCrafterArt();
    FrameId window = 0;
    In([&] {
        CharCliAgentSetControlled(7);
        ItemCliSetInventory(INVENTORY);
        ItemCliSetGold(1000);
        ItemData data = {};
        ASSERT_TRUE(ItemCliSetData(900, data));
        ASSERT_TRUE(ItemCliSetBag(0, { 100, 900, 20 }));
        ASSERT_TRUE(ItemCliSetData(CRAFTED, data));
        ASSERT_TRUE(ItemCliSetDetails(CRAFTED, { 5, nullptr, nullptr, false, 0 }));
        ASSERT_TRUE(ItemCliSetFormula(CRAFTED, FOUR_ELEMENTS, 1));
        // Elements 1 to 3 held in full (2 each), element 4 short (1 of 2).
        ItemData material = {};
        material.type = ITEM_TYPE_ELEMENT_MATERIAL;
        material.flags = ITEM_FLAG_STACKABLE;
        for (uint32_t e = 1; e <= 4; ++e) {
            const uint32_t id = 700 + e;
            ASSERT_TRUE(ItemCliSetData(id, material));
            ASSERT_TRUE(ItemCliSetElement(id, e));
            // Ids 701 to 704 go to slots 1 to 4 of bag 0.
            ASSERT_TRUE(ItemCliMovePlace(id, { INVENTORY, 0, e, ITEM_EQUIP_SLOTS, e == 4 ? 1u : 2u }));
        }
        HideRootChildren();
        RegisterCrafterForms();
        window = FrameCreate(UiGetRootFrame(), 0, 13, VnFrameProc, nullptr, L"Vendor");
        FrameSetPos(window, { 156, 86 });
        FrameSetSize(window, { 480, 364 });
        const std::vector<uint32_t> goods = { CRAFTED };
        // The message points into goods, so the vector has to live through the send, and the count
        // before the pointer has to match its size.
        UiMsgVendorService craft = { CHAR_TRANSACTION_CRAFT, 31, 0, 1, 1.0f, 1, goods.data(), 0, 0 };
        FrameSendMessage(window, VN_MSG_ADD_SERVICE, &craft, nullptr);
        const FrameId pages = FrameGetChild(window, VN_CHILD_PAGES);
        FrameSetPos(pages, { 0, 0 });
        FrameSetSize(pages, { 480, 364 });
        const FrameId page = CtlPageGetItemFrame(pages, 0);
        constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
        const FrameFormControl controls[] = {
            { (uint32_t)VN_CRAFT_CHILD_LIST, 8, 8, 220, 300, LT, 0, 0 },
            { (uint32_t)VN_CRAFT_CHILD_DETAIL, 240, 8, 220, 200, LT, 0, 0 },
            { (uint32_t)VN_CRAFT_CHILD_GOLD, 240, 220, 220, 24, LT, 0, 0 },
            { (uint32_t)VN_CRAFT_CHILD_CRAFT, 240, 284, 100, 24, LT, 0, 0 },
            { (uint32_t)VN_CRAFT_CHILD_EXIT, 360, 284, 100, 24, LT, 0, 0 },
        };
        FrameRegisterForm(page, L"VnCraft", { 468, 316 }, (unsigned)std::size(controls), controls);
        CtlFrameListSetSelection(CtlViewGetPage(FrameGetChild(page, VN_CRAFT_CHILD_LIST)), (int32_t)CRAFTED);
        // Four steps of 54 take 216 of the detail's 220.
        PlaceElements(FrameGetChild(FrameGetChild(page, VN_CRAFT_CHILD_DETAIL), VN_CRAFT_CELL_CHILD_FORMULA), 54);
        PlaceElements(FrameGetChild(CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(page, VN_CRAFT_CHILD_LIST)), (int32_t)CRAFTED), VN_CRAFT_CELL_CHILD_FORMULA), 26);
        // Short of element 4: nothing to craft.
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, VN_CRAFT_CHILD_CRAFT)));
    });
    Draw(0.016f);
    // This second frame is the one compared; the first one's pixels are dropped.
    const std::vector<uint32_t> pixels = Draw(0.1f);
    CheckGolden("traders_crafter", pixels);
    In([&] {
        // The window goes first, while the items it shows still exist.
        FrameDestroy(window);
        ItemCliRemoveAllBags();
        ItemCliRemoveAllData();
        ItemCliRemoveAllDetails();
        ItemCliRemoveAllElements();
        ItemCliSetGold(0);
        ItemCliSetInventory(0);
        CharCliAgentSetControlled(0);
    });
}

} // namespace
