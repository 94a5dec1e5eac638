// The crafting formulas: every row within the table has a cost list of at
// most four elements of the table, and a formula past it is refused.
#include "zq/const/const.h"

#include <gtest/gtest.h>

namespace {

TEST(ConstFormula, RowsAndTheirBounds) {
    for (unsigned f = 0; f < CONST_ITEM_FORMULAS; ++f) {
        const ConstItemFormula * row = ConstItemGetFormula(f);
        ASSERT_NE(row, nullptr) << f;
        ASSERT_LE(row->elementCostCount, CONST_FORMULA_ELEMENT_COSTS) << f;
        for (unsigned i = 0; i < row->elementCostCount; ++i) {
            EXPECT_LT(row->elementCosts[i].element, 41u) << f;
            EXPECT_NE(row->elementCosts[i].count, 0u) << f;
        }
    }
    EXPECT_EQ(ConstItemGetFormula(1)->goldCost, 300u);
    EXPECT_EQ(ConstItemGetFormula(CONST_ITEM_FORMULAS), nullptr);
    EXPECT_EQ(ConstItemGetFormula(0xffffffffu), nullptr);
}

} // namespace
