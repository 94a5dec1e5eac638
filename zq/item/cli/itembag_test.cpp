// The bags' contents by position, the items' traits and the inventory
// senders' refusals.
#include "zq/item/cli/itemcli.h"

#include <gtest/gtest.h>

namespace {

// The item client's state is global, so it is emptied around each test. The last request is not
// reset, which is why the tests compare its code and words and leave its count alone.
class ItemBags : public testing::Test {
protected:
    void SetUp () override {
        ItemCliRemoveAllData();
        ItemCliRemoveAllBags();
        ItemCliRemoveAllTraits();
    }
    void TearDown () override { SetUp(); }
    // The data record comes first because a place for an item without one is refused. A failed
    // ASSERT here leaves Place, not the test that called it.
    static void Place (unsigned id, uint8_t type, unsigned bagSlot, unsigned position) {
        ASSERT_TRUE(ItemCliSetData(id, { 1, type, 0, 0, 0, 0 }));
        // Inventory 70, worn in no slot, a stack of 1.
        ASSERT_TRUE(ItemCliSetPlace(id, { 70, bagSlot, position, ITEM_EQUIP_SLOTS, 1 }));
    }
    static ItemMoveRequest Last () {
        ItemMoveRequest r;
        ItemCliGetLastBagRequest(&r);
        return r;
    }
};

TEST_F(ItemBags, SlotsByPositionLeaveOutItemsPastTheBag) {
    ASSERT_TRUE(ItemCliSetBag(1, { 101, 0, 4 }));
    Place(20, 11, 1, 2);
    Place(21, 11, 1, 0);
    Place(22, 11, 1, 9); // past the 4 slots: a bad record
    // The sevens tell a written 0 from an entry left alone: four slots are written, so items[4]
    // must still be 7.
    uint32_t items[8] = { 7, 7, 7, 7, 7, 7, 7, 7 };
    EXPECT_EQ(ItemCliGetBagSlotItems(1, items, 8), 4u);
    EXPECT_EQ(std::vector<uint32_t>(items, items + 5), std::vector<uint32_t>({ 21, 0, 20, 0, 7 }));
    // With room for 2, item 20 at position 2 does not fit either.
    EXPECT_EQ(ItemCliGetBagSlotItems(1, items, 2), 2u); // at most the capacity
    EXPECT_EQ(ItemCliGetBagSlotCount(1), 4u);
    EXPECT_EQ(ItemCliGetBagSlotCount(2), 0u);
    EXPECT_EQ(ItemCliGetBagSlotItems(ITEM_BAG_SLOTS, items, 8), 0u);
}

// Item 30 has a data record but no traits at first, so the getters must give their values for
// none.
TEST_F(ItemBags, TraitsDefaultToNone) {
    Place(30, 29, 1, 0);
    EXPECT_EQ(ItemCliGetModifier25e(30), ITEM_TOOLS);
    EXPECT_EQ(ItemCliGetUpgradeType(30), ITEM_UPGRADE_TYPES);
    EXPECT_EQ(ItemCliGetFormula(30), ITEM_FORMULAS);
    ASSERT_TRUE(ItemCliSetTraits(30, { 2, 5, 7, 0x3 }));
    EXPECT_EQ(ItemCliGetModifier25e(30), 2u);
    EXPECT_EQ(ItemCliGetWeaponSetMask(30), 0x3u);
    EXPECT_FALSE(ItemCliSetTraits(31, { 1, 1, 1, 1 })); // no such item
}

// There is no game connection, so each sender returns false whether it refused or tried to send.
// What the cases tell apart is the request kept.
TEST_F(ItemBags, SendersRefuseWhatTheServerWouldNot) {
    // Item 40 is named as the bag item of slot 0, which makes it an equipped bag. Item 41 is
    // merely carried inside that bag.
    ASSERT_TRUE(ItemCliSetBag(0, { 100, 40, 4 }));
    ASSERT_TRUE(ItemCliSetBag(ITEM_BAG_SLOT_AUXILIARY, { 106, 0, 4 }));
    Place(40, 3, ITEM_BAG_SLOTS, 0); // the bag of slot 0
    Place(41, 3, 0, 1); // a loose bag
    struct Case {
        const char * what;
        bool (*send)();
        bool sent;
        uint32_t code, a, b;
    } const cases[] = {
        { "equipped bag", [] { return ItemCliEquipBag(40, 1); }, false, 0x72, 40, 2 },
        { "loose bag", [] { return ItemCliEquipBag(41, 1); }, false, 0x72, 41, 2 }, // no connection
        { "loose bag anywhere", [] { return ItemCliEquipBag(41, ITEM_BAG_SLOTS); }, false, 0x72, 41, 0 },
        { "bag move past the carried bags", [] { return ItemCliMoveBag(0, 5); }, false, 0x7b, 0, 5 },
        { "accept all of another bag", [] { return ItemCliAcceptAll(0); }, false, 0x7a, 0, 0 },
        { "accept all", [] { return ItemCliAcceptAll(ITEM_BAG_SLOT_AUXILIARY); }, false, 0x7a, 106, 0 },
        { "destroy a gone item", [] { return ItemCliDestroyItem(99); }, false, 0x70, 99, 0 },
    };
    for (const Case & c : cases) {
        // The sender has to run before Last is read, as each case overwrites the request of the
        // one before.
        EXPECT_EQ(c.send(), c.sent) << c.what;
        EXPECT_EQ(Last().code, c.code) << c.what;
        EXPECT_EQ(Last().words[0], c.a) << c.what;
        EXPECT_EQ(Last().words[1], c.b) << c.what;
    }
}

} // namespace
