// The inventory on the device: the equipment panel, the bag bar and an
// open bag, one of its items being dragged.
#include "zq/ui/device/uidevice.h"

#include "engine/frame/frlocal.h"
#include "zq/char/cli/charagent.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

// The slots' backgrounds: 20 cells of 52 x 64, each a frame of a shade
// by its index; the bag panel's ground and the trash.
void StoreInventoryArt () {
    StoreArt(157728, 260, 256, [] (unsigned x, unsigned y) {
        const unsigned cell = (y / 64) * 5 + x / 52;
        const bool edge = x % 52 < 2 || x % 52 >= 50 || y % 64 < 2 || y % 64 >= 62;
        const uint32_t l = 0x30 + cell * 8;
        return edge ? 0xffc0a060u : 0xff000000u | l << 16 | l << 8 | (l + 0x20);
    });
    StoreArt(134698, 32, 32, [] (unsigned x, unsigned y) { return (x < 3 || x > 28 || y < 3 || y > 28) ? 0xff807060u : 0xff202428u; });
    StoreArt(122676, 32, 32, [] (unsigned x, unsigned y) { return (x + y) % 8 < 2 ? 0xffff4040u : 0xff402020u; });
    // The items' icon (file 1): a green disc; the title band and the
    // border around the equipment.
    StoreArt(1, 64, 64, [] (unsigned x, unsigned y) {
        const int dx = (int)x - 32, dy = (int)y - 32;
        return dx * dx + dy * dy < 26 * 26 ? 0xff30c050u : 0x00000000u;
    });
    StoreArt(UI_ART_HEADING, 512, 32, [] (unsigned, unsigned y) { return y < 2 || y > 29 ? 0xffd0b080u : 0xff503828u; });
    StoreArt(UI_ART_FRAME_BORDER, 32, 32, [] (unsigned x, unsigned y) { return (x < 3 || x > 28 || y < 3 || y > 28) ? 0xffe0e0e0u : 0x00000000u; });
}

TEST_F(UiOnDevice, TheInventoryMidDrag) {
    StoreInventoryArt();
    FrameId window = 0;
    In([&] {
        CharCliAgentSetControlled(7);
        ItemCliSetInventory(70);
        PrefSetValue(INV_PREF_OPEN_BAG, 1); // bag 0
        auto item = [] (unsigned id, uint8_t type) {
            ItemData data = {};
            data.fileId = 1;
            data.type = type;
            ASSERT_TRUE(ItemCliSetData(id, data));
        };
        item(600, ITEM_TYPE_BAG);
        item(604, ITEM_TYPE_BAG);
        ASSERT_TRUE(ItemCliAddBag(0, { 100, 600, 12 }));
        ASSERT_TRUE(ItemCliAddBag(4, { 104, 604, 5 }));
        for (unsigned k = 0; k < 4; ++k) {
            item(610 + k, 11);
            ASSERT_TRUE(ItemCliMovePlace(610 + k, { 70, 0, k * 3, ITEM_EQUIP_SLOTS, 1 }));
        }
        HideRootChildren();
        window = FrameCreate(UiGetRootFrame(), 0x300, 13, Inventory, nullptr, L"Inventory");
        FrameSetPos(window, { 250, 20 });
        FrameSetSize(window, { 300, 500 });
    });
    Draw(0.016f);
    In([&] {
        // The item of the bag's first slot is picked up and moved.
        const FrameId bag = FrameGetChild(window, 0);
        ASSERT_TRUE(bag);
        const FrameId slot = FrameGetChild(bag, INV_BAG_CHILD_FIRST_SLOT);
        FrameMsgMouse down = { 0, 0, 10, 10, 1, 1, 0 }, move = { 0, 0, 20, 20, 1, 1, 0 };
        IFrameLookup(slot)->msg.Send(FRAME_MSG_MOUSE_DOWN, &down, nullptr);
        IFrameLookup(slot)->msg.Send(FRAME_MSG_MOUSE_MOVE, &move, nullptr);
    });
    const std::vector<uint32_t> pixels = Draw(0.5f);
    In([&] { EXPECT_TRUE(FrameIsVisible(window)); });
    CheckGolden("inventory", pixels);
    In([&] {
        FrameMouseOpCancel();
        FrameDestroy(window);
        PrefSetValue(INV_PREF_OPEN_BAG, 0);
        ItemCliRemoveAllBags();
        ItemCliRemoveAllData();
        ItemCliSetInventory(0);
        CharCliAgentSetControlled(0);
    });
}

} // namespace
