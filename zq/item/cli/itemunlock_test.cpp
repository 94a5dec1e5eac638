// The components' unlock costs: 0 for an item without one, changed in
// place, and bounded.
#include "zq/item/cli/itemcli.h"

#include <gtest/gtest.h>

namespace {

TEST(ItemUnlockCost, KeptChangedAndBounded) {
    ItemCliRemoveAllUnlockCosts();
    EXPECT_EQ(ItemCliGetUnlockCost(10), 0u);
    EXPECT_FALSE(ItemCliSetUnlockCost(0, 5));
    ASSERT_TRUE(ItemCliSetUnlockCost(10, 1000));
    EXPECT_EQ(ItemCliGetUnlockCost(10), 1000u);
    ASSERT_TRUE(ItemCliSetUnlockCost(10, 0));
    EXPECT_EQ(ItemCliGetUnlockCost(10), 0u);
    for (unsigned id = 11; id < 10 + ITEM_DATA_MAX; ++id)
        ASSERT_TRUE(ItemCliSetUnlockCost(id, id)) << id;
    EXPECT_FALSE(ItemCliSetUnlockCost(10 + ITEM_DATA_MAX, 1));
    // A held item still changes.
    EXPECT_TRUE(ItemCliSetUnlockCost(10, 7));
    ItemCliRemoveAllUnlockCosts();
    EXPECT_EQ(ItemCliGetUnlockCost(11), 0u);
}

} // namespace
