// The element cache: totals and the smallest-first order, updates, the
// free nodes reused, and the items it must leave out.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include <vector>

namespace {

using namespace vendortest;

// Fills bag 0 with element stacks through the item client and checks the cache's walks, totals and
// node numbers. Material places an item but does not tell the cache, so a test either places its
// stacks before VnElementCacheCreate, which picks them up, or reports them with
// VnElementCacheAddItem. A quantity changed later reaches the cache through
// VnElementCacheUpdateItem or a repeated add.
constexpr uint32_t FIRE = 5, WATER = 7;

class ElementCache : public Vendor {
protected:
    void SetUp () override {
        Vendor::SetUp();
        In([] { Bag(0, 900, 30); });
    }
    void TearDown () override {
        In([] {
            // The check lets a test that never got as far as VnElementCacheCreate tear down as
            // well.
            if (VnElementCacheExists())
                VnElementCacheDestroy();
            // Elements are assigned by item id and the tests share low ids, so they are cleared
            // for the next test.
            ItemCliRemoveAllElements();
        });
        Vendor::TearDown();
    }
    // A material stack of an element in bag 0.
    static void Material (uint32_t id, uint32_t element, unsigned quantity, uint8_t type = ITEM_TYPE_ELEMENT_MATERIAL) {
        Item(id, 1, ITEM_FLAG_STACKABLE, type);
        // A failed assertion leaves only this helper: the test goes on, without the stack in the
        // bag.
        ASSERT_TRUE(ItemCliSetElement(id, element));
        // The slot follows from the id, so ids 1 to 6 take slots 1 to 6 and do not collide.
        InBag(id, 0, id % 30, quantity);
    }
    static std::vector<uint32_t> Walk (uint32_t element) {
        std::vector<uint32_t> items;
        int32_t cursor = 0;
        while (const uint32_t item = VnElementCacheNextItem(element, &cursor))
            items.push_back(item);
        // A finished cursor must keep answering 0 and not start the list over.
        EXPECT_EQ(VnElementCacheNextItem(element, &cursor), 0u);
        return items;
    }
};

TEST_F(ElementCache, StacksSmallestFirstWithTheirTotals) {
    In([] {
        Material(1, FIRE, 5);
        Material(2, FIRE, 2);
        Material(3, FIRE, 5);
        Material(4, WATER, 9);
        // Not materials, or without an element: never counted.
        Material(5, FIRE, 50, 10);
        Material(6, ITEM_ELEMENT_NONE, 50);
        VnElementCacheCreate();
        // Items 1 and 3 tie at 5 and come out in slot order behind the 2; the total is 5 + 2 + 5 =
        // 12, without the 50 of item 5.
        EXPECT_EQ(Walk(FIRE), (std::vector<uint32_t>{ 2, 1, 3 }));
        EXPECT_EQ(VnElementCacheGetTotal(FIRE), 12u);
        EXPECT_EQ(Walk(WATER), (std::vector<uint32_t>{ 4 }));
        EXPECT_EQ(VnElementCacheGetTotal(WATER), 9u);
        EXPECT_TRUE(Walk(0).empty());
        // The calls for a single item filter as the creation does, and return 0 when they change
        // nothing.
        EXPECT_EQ(VnElementCacheAddItem(5), 0u);
        EXPECT_EQ(VnElementCacheAddItem(6), 0u);
        EXPECT_EQ(VnElementCacheUpdateItem(5), 0u);
        EXPECT_EQ(VnElementCacheRemoveItem(5), 0u);
        EXPECT_EQ(VnElementCacheGetTotal(ITEM_ELEMENTS), 0u);
    });
}

TEST_F(ElementCache, UpdatesMoveAStackToItsPlace) {
    In([] {
        Material(1, FIRE, 5);
        Material(2, FIRE, 2);
        Material(3, FIRE, 5);
        VnElementCacheCreate();
        // Unchanged: nothing moves.
        EXPECT_EQ(VnElementCacheUpdateItem(2), 0u);
        EXPECT_EQ(Walk(FIRE), (std::vector<uint32_t>{ 2, 1, 3 }));
        // The smallest grows past the others and goes last.
        ASSERT_TRUE(ItemCliSetPlace(2, { INVENTORY, 0, 2, ITEM_EQUIP_SLOTS, 8 }));
        EXPECT_EQ(VnElementCacheUpdateItem(2), 1u);
        EXPECT_EQ(Walk(FIRE), (std::vector<uint32_t>{ 1, 3, 2 }));
        EXPECT_EQ(VnElementCacheGetTotal(FIRE), 18u);
        // Added again while listed (a move between bags): brought up to
        // date, held once.
        ASSERT_TRUE(ItemCliSetPlace(1, { INVENTORY, 0, 1, ITEM_EQUIP_SLOTS, 1 }));
        // Stack 1 drops from 5 to 1, so the total goes from 18 to 18 - 5 + 1 = 14; a second node
        // would have kept the old 5 in it.
        EXPECT_EQ(VnElementCacheAddItem(1), 1u);
        EXPECT_EQ(Walk(FIRE), (std::vector<uint32_t>{ 1, 3, 2 }));
        EXPECT_EQ(VnElementCacheGetTotal(FIRE), 14u);
    });
}

TEST_F(ElementCache, RemovedNodesAreReusedLastFirst) {
    In([] {
        Material(1, FIRE, 5);
        Material(2, FIRE, 2);
        Material(3, WATER, 5);
        VnElementCacheCreate();
        const uint32_t node1 = VnElementCacheNodeOf(1), node3 = VnElementCacheNodeOf(3);
        EXPECT_EQ(VnElementCacheRemoveItem(99), 0u);
        EXPECT_EQ(VnElementCacheRemoveItem(1), 1u);
        // The second removal finds nothing, so the node is not freed twice.
        EXPECT_EQ(VnElementCacheRemoveItem(1), 0u);
        EXPECT_EQ(VnElementCacheRemoveItem(3), 1u);
        EXPECT_EQ(VnElementCacheGetTotal(FIRE), 2u);
        EXPECT_EQ(VnElementCacheGetTotal(WATER), 0u);
        EXPECT_TRUE(Walk(WATER).empty());
        Material(4, WATER, 1);
        Material(5, FIRE, 1);
        EXPECT_EQ(VnElementCacheAddItem(4), 1u);
        EXPECT_EQ(VnElementCacheAddItem(5), 1u);
        // Item 1 was removed before item 3, so the first add gets the node of 3 and the next one
        // the node of 1.
        EXPECT_EQ(VnElementCacheNodeOf(4), node3);
        EXPECT_EQ(VnElementCacheNodeOf(5), node1);
        EXPECT_EQ(Walk(FIRE), (std::vector<uint32_t>{ 5, 2 }));
        // A list of one: the item, then the end.
        int32_t cursor = 0;
        EXPECT_EQ(VnElementCacheNextItem(WATER, &cursor), 4u);
        // The cursor turns to -1 together with the last item, before the call that returns 0.
        EXPECT_EQ(cursor, -1);
        EXPECT_EQ(VnElementCacheNextItem(WATER, &cursor), 0u);
    });
}

} // namespace
