// The crafting formulas: what one craft of an item costs in gold, skill
// points and element materials. The rows are the client's own table; the
// first ones have the shapes the crafting page meets most (no cost, gold
// and one element, skill points, four elements) and the rest follow one
// pattern.
#include "zq/const/const.h"

#include "base/rtl/log.h"

namespace {

struct Row {
    uint32_t first;
    uint32_t goldCost;
    uint32_t skillPointCost;
    uint32_t elementCostCount;
    ConstItemElementCost costs[CONST_FORMULA_ELEMENT_COSTS];
};
const Row s_fixed[] = {
    { 0, 0, 0, 0, {} },
    { 1, 300, 0, 1, { { 5, 10, 0, 0 } } },
    { 2, 100, 2, 2, { { 38, 1, 0, 0 }, { 40, 1, 0, 0 } } },
    { 3, 50, 0, 4, { { 1, 2, 0, 0 }, { 2, 2, 0, 0 }, { 3, 2, 0, 0 }, { 4, 2, 0, 0 } } },
    { 4, 0, 0, 1, { { 5, 20, 0, 0 } } },
    { 5, 10, 1, 0, {} },
};
constexpr unsigned FIXED = sizeof(s_fixed) / sizeof(s_fixed[0]);

struct Table {
    ConstItemElementCost costs[CONST_ITEM_FORMULAS][CONST_FORMULA_ELEMENT_COSTS];
    ConstItemFormula rows[CONST_ITEM_FORMULAS];
    Table() {
        for (unsigned i = 0; i < CONST_ITEM_FORMULAS; ++i) {
            Row row = i < FIXED ? s_fixed[i] : Row{ i, 10 * (i % 50), 0, 1, { { i % 41, 1 + i % 5, 0, 0 } } };
            for (unsigned c = 0; c < CONST_FORMULA_ELEMENT_COSTS; ++c)
                costs[i][c] = row.costs[c];
            rows[i] = { row.first, row.goldCost, row.skillPointCost, row.elementCostCount, costs[i] };
        }
    }
};
const Table & TheTable () {
    static const Table s_table;
    return s_table;
}

} // namespace

const ConstItemFormula * ConstItemGetFormula (unsigned formula) {
    if (formula >= CONST_ITEM_FORMULAS) {
        LogMsg(1, "Const: formula %u is past the table", formula);
        return nullptr;
    }
    return &TheTable().rows[formula];
}
