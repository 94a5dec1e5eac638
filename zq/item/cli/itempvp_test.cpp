// Equipped items and the PvP item request on an in-memory game connection.
#include "zq/item/cli/itemcli.h"

#include "zq/comm/gameservertest.h"
#include "zq/const/const.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Exercises the equipped item table, the PvP item request and the equipment template over a test
// game connection. Calls that reach the connection run inside In, and Words turns what was sent
// into word lists for comparison; ServerWords feeds a message the other way. The equipped table is
// static and outlives a test, so TearDown clears it before the base fixture is torn down.
class ItemPvp : public gstest::GameServerTest {
protected:
    void TearDown () override {
        ItemCliClearEquippedItems();
        gstest::GameServerTest::TearDown();
    }
    std::vector<std::vector<uint32_t>> Words () {
        std::vector<std::vector<uint32_t>> messages;
        for (const gstest::Sent & s : Received()) {
            // Whole 32-bit words only: the division drops trailing bytes, and the copy uses the
            // rounded size.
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
    // Same slot number as item 100 but another inventory, so the lookups below show that both
    // parts of the key count.
    EXPECT_TRUE(ItemCliSetEquippedItem(6, 2, 200, 0));
    // Starts at neither 0 nor 1, so the checks prove that it is written.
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
    // Inventories 5 and 6 already hold two records, so this fills exactly the rest and 99 finds
    // none. It relies on the lookup of inventory 7 and the refused calls having claimed nothing.
    for (unsigned inv = 10; inv < 10 + ITEM_EQUIPPED_INVENTORIES_MAX - 2; ++inv)
        EXPECT_TRUE(ItemCliSetEquippedItem(inv, 0, inv, 0)) << inv;
    EXPECT_FALSE(ItemCliSetEquippedItem(99, 0, 1, 0));
    EXPECT_TRUE(ItemCliSetEquippedItem(5, 0, 1, 0)); // a kept inventory still takes items
}

// An equipped item's type comes from its record; a slot without an item
// or with an item of no record has none.
TEST_F(ItemPvp, TheTypeOfAnEquippedItem) {
    ItemData data = {};
    data.type = 24;
    ASSERT_TRUE(ItemCliSetData(300, data));
    EXPECT_TRUE(ItemCliSetEquippedItem(5, 0, 300, 0));
    // Item 301 is given no data, which the table accepts; only the type lookup fails.
    EXPECT_TRUE(ItemCliSetEquippedItem(5, 1, 301, 0));
    unsigned type = 99;
    EXPECT_TRUE(ItemCliGetEquippedItemType(5, 0, &type));
    EXPECT_EQ(type, 24u);
    EXPECT_FALSE(ItemCliGetEquippedItemType(5, 1, &type));
    EXPECT_EQ(type, 0u);
    EXPECT_FALSE(ItemCliGetEquippedItemType(5, 2, &type));
    // Clearing the equipped items leaves item data alone, so the test takes its own away.
    ItemCliRemoveData(300);
}

TEST_F(ItemPvp, TheRequestGoesOutWithinItsRanges) {
    const uint32_t unlocks[3] = { 5, 389, 7 };
    // The bad id stands second, so a check of the first id alone would miss it.
    const uint32_t bad[3] = { 5, ITEM_PVP_UNLOCK_COUNT, 7 };
    In([&] {
        // Row 339, unlock 389 and colour 13 are the highest values that pass.
        EXPECT_TRUE(ItemCliCreatePvpItem(8, 339, 2, unlocks, 13, 4, ITEM_PVP_KEEP_IN_BAG));
        // The low end: row 0 and no unlocks, with a null list and the one-past-the-end slot
        // allowed.
        EXPECT_TRUE(ItemCliCreatePvpItem(8, 0, 0, nullptr, 0, ITEM_EQUIP_SLOTS, ITEM_PVP_EQUIP_NOW));
        struct Refused {
            const char * what;
            unsigned inventory, row, count;
            const uint32_t * ids;
            unsigned color, slot;
        };
        // Each row breaks one limit and keeps the others, so a failure points at that limit. The
        // count of 4 goes with an array of three, which works because the count is refused before
        // an id is read.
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
    // Only the two accepted requests appear. Unlock ids travel two to a word, the first in the low
    // half: 5 and 389 make 5 + 389 * 65536 = 25493509. The word after holds the unused third id,
    // followed by colour, slot and flag.
    const std::vector<std::vector<uint32_t>> expected = {
        { 0x8d, 8, 339, 2, 5 | 389u << 16, 0, 13, 4, 255 },
        { 0x8d, 8, 0, 0, 0, 0, 0, ITEM_EQUIP_SLOTS, 0 },
    };
    EXPECT_EQ(Words(), expected);
}

// Clearing an inventory's template asks the server for it; its answer
// 0x160 sets the template, entry by entry.
TEST_F(ItemPvp, TheEquipmentTemplateIsAskedForAndArrives) {
    In([] {
        ItemEquipTemplate t = {};
        t.count = 1;
        // Gives the clear something to remove, so the failed lookup after it means something.
        ASSERT_TRUE(ItemCliSetEquipTemplate(8, t));
        ItemCliClearEquipTemplate(8);
        EXPECT_FALSE(ItemCliGetEquipTemplate(8, &t));
        // Inventories without a 16-bit id are not asked for.
        ItemCliClearEquipTemplate(0);
        ItemCliClearEquipTemplate(0x10000);
    });
    // Three clears, one request: ids 0 and 0x10000 sent nothing.
    EXPECT_EQ(Words(), (std::vector<std::vector<uint32_t>>{ { 0x8c, 8 } }));
    // After the inventory and the entry count come seven words an entry, beginning with slot, row
    // and unlock count and ending with the colour.
    std::vector<uint32_t> answer = { 0x160, 8, 2, 2, 12, 1, 5, 0, 0, 4, 8, 13, 0, 0, 0, 0, 0 };
    // Zeros fill the message up to seven entries, 3 + 7 * 7 = 52 words, although only two are
    // counted.
    answer.resize(3 + 7 * 7);
    ServerWords(answer);
    In([] {
        ItemEquipTemplate t = {};
        ASSERT_TRUE(ItemCliGetEquipTemplate(8, &t));
        EXPECT_EQ(t.count, 2u);
        EXPECT_EQ(t.entry[0].equipSlot, 2u);
        EXPECT_EQ(t.entry[0].pvpItemIndex, 12u);
        EXPECT_EQ(t.entry[0].unlockCount, 1u);
        EXPECT_EQ(t.entry[0].unlockId[0], 5u);
        EXPECT_EQ(t.entry[0].color, 4u);
        EXPECT_EQ(t.entry[1].equipSlot, 8u);
        EXPECT_EQ(t.entry[1].pvpItemIndex, 13u);
        // The fixture's TearDown does not name templates, so this one is cleared here; it comes
        // after the comparison of sent words.
        ItemCliClearEquipTemplate(8);
    });
}

} // namespace
