// The stylist and the account storage on the device, over generated art.
#include "zq/ui/device/uidevwnd.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmhairstyle.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/inventory/invaccount.h"
#include "zq/ui/game/inventory/invelementbag.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

using namespace uidevice;

// The fixture sets this id as the current inventory, and the material test names the same id in
// each place it moves an item to, so the two have to agree.
constexpr unsigned INVENTORY = 70;

// Gives a flat tile with a two-texel edge. With w = 32, x of 0, 1, 30 and 31 falls on the edge and
// 2 to 29 in the fill. Adding 2 to x instead of taking 2 from w keeps the unsigned arithmetic from
// wrapping at tiny sizes.
uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

// The lambdas capture nothing, so each repeats its art's size as literals. Change a size in
// StoreArt and in its Tile call together, or the right and bottom edges land in the wrong place.
void StoreStorageArt () {
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    // These four looks share one green picture and the two below share a grey one. A golden can
    // therefore tell an enabled button from a disabled one, or the shown tab from the others, but
    // not the looks within a group.
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE, UI_ART_PAGE_TAB_SHOWN })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    for (const uint32_t id : { UI_ART_BTN_DISABLED, UI_ART_PAGE_TAB })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    StoreArt(GM_GOLD_ART_COINS, 64, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.4f, x < 32 ? 0xffd0d0e0u : 0xffffd040u); });
    StoreArt(UI_ART_SLIDER_TRACK, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff404040u, 0xff909090u); });
    StoreArt(UI_ART_SLIDER_THUMB, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xffc0c0c0u, 0xffffffffu); });
    // The stylist's icon frames: blue, and gold when selected.
    StoreArt(0x2348c, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff102040u, 0xff4060a0u); });
    StoreArt(0x3ec8b, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff403010u, 0xfff0d050u); });
    // The storage tabs' icons: a ring per 32 x 32 cell, its colour by cell.
    StoreArt(INV_ACCOUNT_ART_ICONS, 256, 256, [] (unsigned x, unsigned y) {
        // Eight cells a row: the texel at x = 40, y = 70 lies in column 1 of row 2, which is cell
        // 17.
        const unsigned cell = (y / 32) * 8 + x / 32;
        // Cell 0 comes out black. From cell 23 on the product runs past 24 bits into the alpha
        // byte, but the OR holds that byte at 0xff, so every cell's colour stays opaque.
        return RingTexel(x % 32, y % 32, 32, 0, 0.35f, 0xff000000u | (cell * 0x0b3517u));
    });
    // The bag slots' frames.
    StoreArt(108152, 128, 128, [] (unsigned x, unsigned y) {
        // Frames repeat every 52 texels across and 64 down, which fits two whole columns and two
        // rows in the sheet. The edge is three texels wide on each side: 0 to 2 and 49 to 51
        // across, 0 to 2 and 61 to 63 down.
        const unsigned cx = x % 52, cy = y % 64;
        return cx < 3 || cy < 3 || cx > 48 || cy > 60 ? 0xff808080u : 0xff202020u;
    });
    StoreArt(134698, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff202830u, 0xff505860u); });
    // The element icons: a grey backdrop, and per 16 x 16 cell of the sheet
    // a ring in the cell's colour on clear texels.
    StoreArt(199313, 16, 16, [] (unsigned x, unsigned y) { return Tile(x, y, 16, 16, 0xff606060u, 0xffa0a0a0u); });
    StoreArt(143027, 128, 128, [] (unsigned x, unsigned y) {
        static const uint32_t colors[] = { 0xffe04040u, 0xff40c040u, 0xff4060e0u, 0xffe0c040u };
        // Since a row holds eight cells and there are four colours, a column has the same colour
        // in every row. Column 5 of row 2 is cell 21, and 21 % 4 picks the second colour, green.
        const uint32_t ring = RingTexel(x % 16, y % 16, 16, 0, 0.3f, colors[((y / 16) * 8 + x / 16) % 4]);
        // A texel with no alpha is returned as plain zero, so no ring colour is left behind in the
        // clear part.
        return (ring >> 24) ? ring : 0u;
    });
}

// Each test starts from the same strings, art, controlled character and gold, and adds its own
// bags and items. That client state is reached through free functions and not held by the fixture,
// so TearDown has to put it back for the next test.
class StorageOnDevice : public WindowsOnDevice {
protected:
    void SetUp () override {
        WindowsOnDevice::SetUp();
        // Without a device nothing below is set up. TearDown checks the same pointer, so it undoes
        // only what was done here.
        if (!m_device)
            return;
        In([&] {
            UseStrings(m_dir.Path(L"strings.dat"), {
                                                       { 1, L"" },
                                                       { 24, L"Cancel" },
                                                       { 34, L"Random" },
                                                       { 84434, L"Hair style" },
                                                       { 84435, L"Hair colour" },
                                                       { 84436, L"Face" },
                                                       { 84437, L"Skin" },
                                                       { 84438, L"Height" },
                                                       { 84439, L"Change sex" },
                                                       { 84440, L"Show headgear" },
                                                       { 87740, L"Apply" },
                                                       { GM_HAIR_TEXT_INFO, L"Stylist uses left: %num1%, sex changes: %num2%" },
                                                       { GM_HAIR_TEXT_COST, L"This costs one use." },
                                                       { 796, L"Deposit" },
                                                       { 799, L"Withdraw" },
                                                       { 4, L"%num1%" },
                                                   });
            StoreStorageArt();
            HideRootChildren();
            CharCliAgentSetControlled(7);
            ItemCliSetInventory(INVENTORY);
            // The two amounts differ, so a picture that mixed up the character's gold with the
            // stored gold would not match.
            ItemCliSetGold(4500);
            ItemCliSetStorageGold(120000);
        });
    }
    // Also undoes what single tests add: the bags, the item data, the elements and the raised
    // storage bag count. It runs before the base class is torn down.
    void TearDown () override {
        if (m_device)
            In([] {
                ItemCliRemoveAllBags();
                ItemCliRemoveAllData();
                ItemCliSetGold(0);
                ItemCliSetStorageGold(0);
                ItemCliSetStorageBagCount(1);
                ItemCliRemoveAllElements();
                ItemCliSetInventory(0);
                CharCliAgentSetControlled(0);
            });
        WindowsOnDevice::TearDown();
    }
};

// The stylist: a changed face, so Apply is enabled and the cost shows;
// the pickers' icons in rows, the selected ones in gold frames.
TEST_F(StorageOnDevice, TheStylistWithAChange) {
    FrameId window = 0;
    In([&] {
        // Only the profession and hair style are packed, so the face starts at 0 and the pick of 2
        // below is a real change.
        const uint32_t own = CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, 3) | CharCliAppearancePack(CHAR_APPEARANCE_HAIR_STYLE, 1);
        // This struct is local to the lambda, so the pointer handed to FrameCreate is good only
        // until the lambda ends.
        const GmHairStyleCreate create = { own };
        window = FrameCreate(UiGetRootFrame(), 0, 13, GmHairStyleProc, const_cast<GmHairStyleCreate *>(&create), L"HairStyle");
        FrameSetPos(window, { 96, 2 });
        FrameSetSize(window, { 600, 532 });
        // Sends the window the notification in the face picker's name, so the pick needs no mouse
        // position or icon layout.
        FrameNotifyParent(FrameGetChild(window, GM_HAIR_CHILD_FACE_PICKER), GM_HAIR_PICKER_NOTIFY_CLICK, 2, nullptr);
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] { EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, GM_HAIR_CHILD_APPLY))); });
    CheckGolden("stylist_window", pixels);
    In([&] { FrameDestroy(window); });
}

// The storage: gold above its two buttons, a row of pane tabs (the panes
// past the third padded and disabled, so faded) and the first pane.
TEST_F(StorageOnDevice, TheStorageWithThreePanes) {
    FrameId window = 0;
    In([&] {
        // Fixes the stored page first, so the pane that opens does not depend on a value left by
        // an earlier run.
        PrefSetValue(INV_ACCOUNT_PREF_PAGE, 0);
        ItemCliSetStorageBagCount(3);
        for (unsigned i = 0; i < 3; ++i) {
            ItemData bag = {};
            // A failed ASSERT_TRUE here leaves only the lambda. The test body goes on with window
            // still 0.
            ASSERT_TRUE(ItemCliSetData(800 + i, bag));
            // Pane i gets bag 100 + i made from item 800 + i with ten slots, so the third is bag
            // 102 from item 802.
            ASSERT_TRUE(ItemCliSetBag(ITEM_STORAGE_BAG_SLOT_FIRST + i, { 100 + i, 800 + i, 10 }));
        }
        UiMsgStorageOpen open = { 0, 0, 0 };
        window = FrameCreate(UiGetRootFrame(), 0, 13, InvAccountProc, &open, L"InvAccount");
        FrameSetPos(window, { 40, 60 });
        FrameSetSize(window, { 720, 420 });
    });
    const std::vector<uint32_t> pixels = Settled();
    CheckGolden("storage_window", pixels);
    In([&] { FrameDestroy(window); });
}

// The material pane: elements with items in their normal icons and gold
// counts, empty ones dim with grey zeros, and the element an item is held
// over bright with a white count.
TEST_F(StorageOnDevice, TheMaterialPaneWithAHeldItem) {
    constexpr unsigned WOOD = 90, IRON = 91, HELD = 92;
    FrameId window = 0;
    In([&] {
        ItemData bag = {};
        bag.type = ITEM_TYPE_BAG;
        ASSERT_TRUE(ItemCliSetData(850, bag));
        ASSERT_TRUE(ItemCliSetBag(INV_ELEMENT_BAG_SLOT, { 105, 850, ITEM_ELEMENTS }));
        // An ordinary bag for the held item, apart from the element bag.
        ASSERT_TRUE(ItemCliSetBag(1, { 101, 851, 10 }));
        const struct {
            unsigned id, element, bagSlot, position, quantity;
        } items[] = { { WOOD, 1, INV_ELEMENT_BAG_SLOT, 1, 250 }, { IRON, 5, INV_ELEMENT_BAG_SLOT, 5, 12 }, { HELD, 3, 1, 0, 3 } };
        for (const auto & i : items) {
            ItemData data = {};
            data.fileId = 1;
            data.type = ITEM_TYPE_ELEMENT_MATERIAL;
            ASSERT_TRUE(ItemCliSetData(i.id, data));
            // The item data marks an item only as a material; which element it is gets registered
            // separately, by item id.
            ASSERT_TRUE(ItemCliSetElement(i.id, i.element));
            ASSERT_TRUE(ItemCliMovePlace(i.id, { INVENTORY, i.bagSlot, i.position, ITEM_EQUIP_SLOTS, i.quantity }));
        }
        UiMsgStorageOpen open = { 0, 1, 0 };
        window = FrameCreate(UiGetRootFrame(), 0, 13, InvAccountProc, &open, L"InvAccount");
        FrameSetPos(window, { 40, 60 });
        FrameSetSize(window, { 720, 420 });
        const FrameId pages = FrameGetChild(window, INV_ACCOUNT_CHILD_PAGES);
        // The page index itself travels in the pointer argument, with no object behind it.
        FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)INV_ACCOUNT_PAGE_MATERIALS), nullptr);
        const FrameId pane = CtlPageGetItemFrame(pages, INV_ACCOUNT_PAGE_MATERIALS);
        ASSERT_TRUE(pane);
        uint32_t answer = 0;
        // The held item's id is the drag's payload, and the pane replies through the pointer to
        // answer. No message that ends the drag follows, so the pane is still in its held-over
        // state when the picture is taken.
        FrameMsgDrag over = { 1, 1, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)HELD), &answer, 0, 0 };
        IFrameLookup(pane)->msg.Send(FRAME_MSG_DRAG_OVER, &over, nullptr);
        EXPECT_EQ(answer, INV_ELEMENT_DROP_ACCEPTED);
    });
    const std::vector<uint32_t> pixels = Settled();
    CheckGolden("storage_materials", pixels);
    // The window goes before TearDown empties the item data it shows.
    In([&] { FrameDestroy(window); });
}

} // namespace
