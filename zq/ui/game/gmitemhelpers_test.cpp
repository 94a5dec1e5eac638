// The item functions: masks, the owners of inventories, and the equip,
// unequip and move requests of the character and its heroes.
#include "zq/ui/game/gmitemhelpers.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/item/cli/itemcli.h"

#include <vector>

namespace {

constexpr unsigned ME = 10, HERO = 11, STRANGER = 12;
constexpr unsigned MY_INVENTORY = 900, HERO_INVENTORY = 901;

class ItemHelpers : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] {
            CharCliAgentSetControlled(ME);
            ASSERT_TRUE(CharCliHeroSet({ 4, HERO, 0, 0 }));
            ASSERT_TRUE(CharCliHeroSetInventory(4, HERO_INVENTORY));
            ItemCliSetInventory(MY_INVENTORY);
            ASSERT_TRUE(ItemCliSetBag(0, { 0x70, 0, 20 }));
            ASSERT_TRUE(ItemCliSetBag(1, { 0x71, 60, 10 })); // item 60 is the bag
            Item(50, { MY_INVENTORY, 0, 3, ITEM_EQUIP_SLOTS, 10 }); // a stack of 10
            Item(60, { MY_INVENTORY, 0, 4, ITEM_EQUIP_SLOTS, 1 });
            Item(70, { HERO_INVENTORY, ITEM_BAG_SLOTS, 0, 2, 1 }); // the hero's chest
            Item(71, { MY_INVENTORY, ITEM_BAG_SLOTS, 0, 4, 3 }); // the character's helm, a stack of 3
        });
    }
    void TearDown () override {
        In([] {
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
            ItemCliSetInventory(0);
            (void)CharCliHeroSetInventory(4, 0);
            CharCliHeroRemoveAll();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    static void Item (unsigned item, const ItemPlace & place) {
        ASSERT_TRUE(ItemCliSetData(item, { 1, 2, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetPlace(item, place));
    }
    static std::vector<uint32_t> LastMove () {
        ItemMoveRequest r;
        ItemCliGetLastMoveRequest(&r);
        return { r.count, r.code, r.words[0], r.words[1], r.words[2], r.words[3] };
    }
    static std::vector<uint32_t> LastEquip () {
        CharEquipRequest r;
        CharCliGetLastEquipRequest(&r);
        return { r.count, r.code, r.words[0], r.words[1], r.words[2], r.words[3] };
    }
};

TEST_F(ItemHelpers, Masks) {
    EXPECT_FALSE(GmItemEquipMaskHasArmor(0x3));
    EXPECT_TRUE(GmItemEquipMaskHasArmor(0x4));
    EXPECT_TRUE(GmItemEquipMaskHasArmor(0x100));
    EXPECT_FALSE(GmItemEquipMaskHasWeapon(0x1fc));
    EXPECT_TRUE(GmItemEquipMaskHasWeapon(0x2));
    EXPECT_EQ(AssertionOf([] { (void)GmItemEquipMaskHasWeapon(0x200); }), "equipMask == (equipMask & EQUIP_MASK_ALL)");
}

TEST_F(ItemHelpers, InventoriesAndTheirAgents) {
    In([] {
        EXPECT_EQ(GmItemGetInventoryAgent(MY_INVENTORY), ME);
        EXPECT_EQ(GmItemGetInventoryAgent(HERO_INVENTORY), HERO);
        EXPECT_EQ(GmItemGetInventoryAgent(902), 0u);
        EXPECT_EQ(GmItemGetAgentEquip(ME), MY_INVENTORY);
        EXPECT_EQ(GmItemGetAgentEquip(HERO), HERO_INVENTORY);
        EXPECT_EQ(GmItemGetAgentEquip(STRANGER), 0u);
    });
}

TEST_F(ItemHelpers, MovesSplitsAndUnequips) {
    struct Case {
        unsigned item, quantity, bag, position;
        std::vector<uint32_t> move; // code and words; empty: no move
        std::vector<uint32_t> equip; // code and words; empty: no equipment request
    };
    const Case cases[] = {
        { 50, 3, 1, 2, { 0x7c, 50, 3, 0x71, 2 }, {} }, // 3 of 10: a split
        { 50, 10, 1, 2, { 0x79, 50, 0x71, 2, 0 }, {} }, // 10 of 10: a move
        { 60, 1, 0, 7, { 0x84, 60, 0x70, 8, 0 }, {} }, // an empty bag in use
        { 70, 1, 0, 5, {}, { CHAR_MSG_HERO_UNEQUIP_ITEM, HERO, 2, 0x70, 5 } }, // the hero's worn item
        { 71, 1, 0, 6, {}, { CHAR_MSG_UNEQUIP_ITEM, 4, 0x70, 6, 0 } }, // part of a worn stack: whole
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.item * 100 + c.quantity);
        In([&] {
            const auto move = LastMove();
            const auto equip = LastEquip();
            (void)GmItemMoveToBag(c.item, c.quantity, c.bag, c.position);
            const auto moveAfter = LastMove();
            const auto equipAfter = LastEquip();
            if (c.move.empty()) {
                EXPECT_EQ(moveAfter, move);
            } else {
                EXPECT_EQ(moveAfter[0], move[0] + 1);
                EXPECT_EQ(std::vector<uint32_t>(moveAfter.begin() + 1, moveAfter.begin() + 1 + c.move.size()), c.move);
            }
            if (c.equip.empty()) {
                EXPECT_EQ(equipAfter, equip);
            } else {
                EXPECT_EQ(equipAfter[0], equip[0] + 1);
                EXPECT_EQ(std::vector<uint32_t>(equipAfter.begin() + 1, equipAfter.begin() + 1 + c.equip.size()), c.equip);
            }
        });
    }
}

TEST_F(ItemHelpers, WhatDragsMayNoLongerDoIsRefused) {
    In([] {
        // A bag that holds items stays.
        Item(51, { MY_INVENTORY, 1, 0, ITEM_EQUIP_SLOTS, 1 });
        const auto move = LastMove();
        const auto equip = LastEquip();
        EXPECT_FALSE(GmItemMoveToBag(60, 1, 0, 7));
        // An item gone, no quantity, a bag slot past the table.
        EXPECT_FALSE(GmItemMoveToBag(99, 1, 0, 0));
        EXPECT_FALSE(GmItemMoveToBag(50, 0, 0, 0));
        EXPECT_FALSE(GmItemMoveToBag(50, 1, ITEM_BAG_SLOTS, 0));
        // A worn item whose wearer is no longer known.
        Item(72, { 999, ITEM_BAG_SLOTS, 0, 3, 1 });
        EXPECT_FALSE(GmItemMoveToBag(72, 1, 0, 0));
        // Equipping on or unequipping from an agent that is neither.
        EXPECT_FALSE(GmItemEquip(50, STRANGER));
        EXPECT_FALSE(GmItemUnequipToBag(STRANGER, 2, 0, 0));
        EXPECT_EQ(LastMove(), move);
        EXPECT_EQ(LastEquip(), equip);
        (void)GmItemEquip(50, HERO);
        EXPECT_EQ(LastEquip(), (std::vector<uint32_t>{ equip[0] + 1, CHAR_MSG_HERO_EQUIP_ITEM, HERO, 50, 0, 0 }));
        (void)GmItemEquip(50, ME);
        EXPECT_EQ(LastEquip(), (std::vector<uint32_t>{ equip[0] + 2, CHAR_MSG_EQUIP_ITEM, 50, 0, 0, 0 }));
    });
}

} // namespace
