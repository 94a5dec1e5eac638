// Equipped items and the PvP item request on an in-memory game connection.
#include "zq/item/cli/itemcli.h"

#include "zq/comm/gameservertest.h"
#include "zq/const/const.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class ItemPvp : public gstest::GameServerTest {
protected:
    void TearDown () override {
        ItemCliClearEquippedItems();
        gstest::GameServerTest::TearDown();
    }
    std::vector<std::vector<uint32_t>> Words () {
        std::vector<std::vector<uint32_t>> messages;
        for (const gstest::Sent & s : Received()) {
            std::vector<uint32_t> words(s.record.size() / 4);
            std::memcpy(words.data(), s.record.data(), words.size() * 4);
            messages.push_back(words);
        }
        return messages;
    }
};

TEST_F(ItemPvp, EquippedItemsByInventoryAndSlot) {
    EXPECT_TRUE(ItemCliSetEquippedItem(5, 2, 100, 12));
    EXPECT_TRUE(ItemCliSetEquippedItem(5, 3, 101, 0));
    EXPECT_TRUE(ItemCliSetEquippedItem(6, 2, 200, 0));
    uint32_t inEffect = 7;
    EXPECT_EQ(ItemCliGetEquippedItem(5, 2, &inEffect), 100u);
    EXPECT_EQ(inEffect, 1u);
    EXPECT_EQ(ItemCliGetEquippedItem(5, 4, &inEffect), 0u);
    EXPECT_EQ(inEffect, 0u);
    EXPECT_EQ(ItemCliGetEquippedItem(6, 2, nullptr), 200u);
    EXPECT_EQ(ItemCliGetEquippedItem(7, 2, nullptr), 0u);
    EXPECT_EQ(ItemCliGetEquippedItem(5, ITEM_EQUIP_SLOTS, nullptr), 0u);
    EXPECT_EQ(ItemCliGetPvpItemIndex(100), 12u);
    EXPECT_EQ(ItemCliGetPvpItemIndex(101), 0u);
    EXPECT_EQ(ItemCliGetPvpItemIndex(0), 0u);
    // Emptied, the slot forgets the item's row.
    EXPECT_TRUE(ItemCliSetEquippedItem(5, 2, 0, 12));
    EXPECT_EQ(ItemCliGetEquippedItem(5, 2, nullptr), 0u);
    EXPECT_EQ(ItemCliGetPvpItemIndex(100), 0u);
    // Refused: no inventory, a slot or row out of range, and past the bound.
    EXPECT_FALSE(ItemCliSetEquippedItem(0, 2, 1, 0));
    EXPECT_FALSE(ItemCliSetEquippedItem(5, ITEM_EQUIP_SLOTS, 1, 0));
    EXPECT_FALSE(ItemCliSetEquippedItem(5, 2, 1, ITEM_PVP_ITEM_COUNT));
    for (unsigned inv = 10; inv < 10 + ITEM_EQUIPPED_INVENTORIES_MAX - 2; ++inv)
        EXPECT_TRUE(ItemCliSetEquippedItem(inv, 0, inv, 0)) << inv;
    EXPECT_FALSE(ItemCliSetEquippedItem(99, 0, 1, 0));
    EXPECT_TRUE(ItemCliSetEquippedItem(5, 0, 1, 0)); // a kept inventory still takes items
}

TEST_F(ItemPvp, TheRequestGoesOutWithinItsRanges) {
    const uint32_t unlocks[3] = { 5, 389, 7 };
    const uint32_t bad[3] = { 5, ITEM_PVP_UNLOCK_COUNT, 7 };
    In([&] {
        EXPECT_TRUE(ItemCliCreatePvpItem(8, 339, 2, unlocks, 13, 4, ITEM_PVP_KEEP_IN_BAG));
        EXPECT_TRUE(ItemCliCreatePvpItem(8, 0, 0, nullptr, 0, ITEM_EQUIP_SLOTS, ITEM_PVP_EQUIP_NOW));
        struct Refused {
            const char * what;
            unsigned inventory, row, count;
            const uint32_t * ids;
            unsigned color, slot;
        };
        const Refused refused[] = {
            { "no inventory", 0, 1, 0, nullptr, 0, 2 },
            { "an inventory past 16 bits", 0x10000, 1, 0, nullptr, 0, 2 },
            { "row 340", 8, ITEM_PVP_ITEM_COUNT, 0, nullptr, 0, 2 },
            { "four upgrades", 8, 1, 4, unlocks, 0, 2 },
            { "upgrade 390", 8, 1, 3, bad, 0, 2 },
            { "colour 14", 8, 1, 0, nullptr, 14, 2 },
            { "slot 10", 8, 1, 0, nullptr, 0, 10 },
        };
        for (const Refused & r : refused)
            EXPECT_FALSE(ItemCliCreatePvpItem(r.inventory, r.row, r.count, r.ids, r.color, r.slot, 0)) << r.what;
    });
    const std::vector<std::vector<uint32_t>> expected = {
        { 0x8d, 8, 339, 2, 5 | 389u << 16, 0, 13, 4, 255 },
        { 0x8d, 8, 0, 0, 0, 0, 0, ITEM_EQUIP_SLOTS, 0 },
    };
    EXPECT_EQ(Words(), expected);
}

} // namespace
