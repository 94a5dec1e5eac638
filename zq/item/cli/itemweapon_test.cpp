// What may be worn in a weapon set, and the sets' items.
#include "zq/item/cli/itemcli.h"

#include <gtest/gtest.h>

namespace {

TEST(ItemWeaponSets, EquipClassesAndTwoHandedWeapons) {
    ItemCliRemoveAllData();
    ItemCliWeaponSetsReset();
    ASSERT_TRUE(ItemCliSetData(10, { 1, 2, 0, 0, 0, 0 })); // main hand
    ASSERT_TRUE(ItemCliSetData(11, { 1, 12, 0, 0, 0, 0 })); // off hand
    ASSERT_TRUE(ItemCliSetData(12, { 1, 8, 0, 0, 0, 0 })); // not worn
    ASSERT_TRUE(ItemCliSetData(13, { 1, 2, 0, 0, 0, ITEM_FLAG_TWO_HANDED }));
    struct Case {
        unsigned item;
        bool equippable;
        uint32_t equipClass;
    };
    const Case cases[] = { { 10, true, 0x1 }, { 11, true, 0x2 }, { 12, false, 0 }, { 99, false, 0 } };
    for (const Case & c : cases) {
        EXPECT_EQ(ItemCliIsEquippable(c.item), c.equippable) << c.item;
        EXPECT_EQ(ItemCliGetEquipClass(c.item), c.equipClass) << c.item;
    }

    ASSERT_TRUE(ItemCliSetWeaponSetItems(7, 1, 10, 11));
    ASSERT_TRUE(ItemCliSetWeaponSetItems(7, 2, 13, 11));
    ItemWeaponSetItems items;
    ItemCliGetWeaponSetItems(1, &items);
    EXPECT_EQ(items.weaponId, 10u);
    EXPECT_EQ(items.offHandId, 11u);
    ItemCliGetWeaponSetItems(2, &items);
    EXPECT_EQ(items.offHandId, 0u); // both hands
    ItemCliGetWeaponSetItems(ITEM_PLAYER_EQUIP_SETS, &items);
    EXPECT_EQ(items.weaponId, 0u);
    EXPECT_FALSE(ItemCliSetWeaponSetItems(7, ITEM_PLAYER_EQUIP_SETS, 10, 0));
    EXPECT_FALSE(ItemCliSetWeaponSet(7, ITEM_PLAYER_EQUIP_SETS));
    EXPECT_TRUE(ItemCliSetWeaponSet(7, 3));
    EXPECT_EQ(ItemCliGetWeaponSet(), 3u);
    ItemCliWeaponSetsReset();
    ItemCliRemoveAllData();
}

} // namespace
